// The per-user instance lock: held while its process lives, free again once it dies.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

#include "app/single_instance.h"

using namespace plenvor;

class SingleInstanceTest : public QObject {
    Q_OBJECT
  private slots:
    void lock_follows_the_holders_life() {
        QTemporaryDir dir;
        const QString path = dir.filePath("instance.lock");
        int ready[2];
        QVERIFY(pipe(ready) == 0);
        const pid_t child = fork();
        if (child == 0) {
            const bool ok = acquire_instance_lock(path) == LockResult::Acquired;
            char c = ok ? '1' : '0';
            (void)!write(ready[1], &c, 1);
            pause();  // hold the lock until killed
            _exit(0);
        }
        char c = 0;
        QCOMPARE(read(ready[0], &c, 1), ssize_t(1));
        QCOMPARE(c, '1');
        QCOMPARE(acquire_instance_lock(path), LockResult::HeldElsewhere);

        // A holder that dies without cleaning up leaves no lock behind.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        QCOMPARE(acquire_instance_lock(path), LockResult::Acquired);
    }

    void unusable_lock_file_lets_start_up_go_on() {
        QCOMPARE(acquire_instance_lock("/nonexistent-folder/sub/instance.lock"),
                 LockResult::Unavailable);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
