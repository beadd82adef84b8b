// Files given to a second start reach the running window: the message, the real second program
// against a window listening in this process, and clients that must get nothing.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QListWidget>
#include <QLocalSocket>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

#include "app/app.h"
#include "app/file_handover.h"
#include "app/single_instance.h"
#include "fake_dialogs.h"
#include "printing/fake_spooler.h"

using namespace plenvor;

namespace {

QString write_png(const QString& path, QColor colour) {
    QImage img(64, 40, QImage::Format_RGB888);
    img.fill(colour);
    if (!img.save(path, "PNG")) qFatal("cannot write fixture");
    return path;
}

QStringList rows(const QListWidget* lb) {
    QStringList out;
    for (int i = 0; i < lb->count(); ++i) out << lb->item(i)->text();
    return out;
}

}  // namespace

class FileHandoverTest : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;  // this test's own runtime folder: its lock and socket
    QTemporaryDir files_;
    test::DialogLog log_;
    printing::FakeSpooler spooler_;
    std::unique_ptr<QMainWindow> root_;
    std::unique_ptr<App> app_;
    std::unique_ptr<HandoverReceiver> receiver_;

    // Sends raw bytes as a client would and returns what came back before the window hung up.
    QByteArray send_raw(const QByteArray& bytes) {
        QLocalSocket s;
        s.connectToServer(handover_channel());
        if (!s.waitForConnected(2000)) return "no connection";
        s.write(bytes);
        QByteArray answer;
        QElapsedTimer t;
        t.start();
        while (s.state() == QLocalSocket::ConnectedState && t.elapsed() < 2 * kHandoverTimeoutMs) {
            QCoreApplication::processEvents();
            s.waitForReadyRead(50);
            answer += s.readAll();
        }
        return answer;
    }

  private slots:
    void initTestCase() {
        QVERIFY(runtime_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        QCOMPARE(acquire_instance_lock(instance_lock_path()), LockResult::Acquired);
        root_ = std::make_unique<QMainWindow>();
        AppServices services;
        services.dialogs = std::make_unique<test::FakeDialogs>(log_);
        services.spooler = &spooler_;
        app_ = std::make_unique<App>(root_.get(), std::move(services));
        receiver_ = std::make_unique<HandoverReceiver>(
            [this](const QStringList& paths) { app_->_open_given_files(paths); }, nullptr);
        QVERIFY(receiver_->listen(handover_channel()));
    }
    void cleanupTestCase() {
        receiver_.reset();
        app_.reset();
        root_.reset();
    }

    void message_round_trip_and_refusals() {
        const QStringList paths{"/票据/发票 1.pdf", "/tmp/a.ofd"};
        QCOMPARE(decode_handover(encode_handover(paths)), std::optional<QStringList>(paths));
        const QByteArray good = encode_handover(paths);
        const QByteArray bad[] = {
            "",
            "PLENVOR-FILES 1 5\nabc",                     // shorter than it says
            good + "x",                                   // longer
            "PLENVOR-FILES 2 5\n/a\0\0\0",                // another version
            "PLENVOR-FILES 1 -5\n",                       // no size
            QByteArray("PLENVOR-FILES 1 3\nab\0", 21),    // relative path
            QByteArray("PLENVOR-FILES 1 4\n/a\0\0", 22),  // an empty path
            "PLENVOR-FILES 1 2\n/a",                      // no end
            "PLENVOR-FILES 1 99999999\n",                 // over the limit
        };
        for (const QByteArray& b : bad) QVERIFY2(!decode_handover(b), b.constData());
        QStringList many;
        for (int i = 0; i <= kHandoverMaxFiles; ++i) many << QStringLiteral("/f%1").arg(i);
        QVERIFY(!decode_handover(encode_handover(many)));
    }

    void given_files_are_the_arguments_made_absolute() {
        QCOMPARE(given_files({"plenvor"}), QStringList());
        QCOMPARE(given_files({"plenvor", "-style", "/a.pdf", "--", "-b.png"}),
                 QStringList({"/a.pdf", QDir::current().absoluteFilePath("-b.png")}));
        QCOMPARE(given_files({"plenvor", "发票.ofd"}),
                 QStringList({QDir::current().absoluteFilePath("发票.ofd")}));
    }

    // The real program, started with files while this window holds the lock, hands them over
    // in their order and ends with 0.
    void second_start_hands_its_files_to_the_window() {
        const QString a = write_png(files_.filePath("发票甲.png"), Qt::red);
        write_png(files_.filePath("发票乙.png"), Qt::blue);
        QProcess second;
        second.setWorkingDirectory(files_.path());
        second.start(QStringLiteral(PLENVOR_EXE), {a, QStringLiteral("发票乙.png")});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(rows(app_->_inv_lb), QStringList({"发票甲.png", "发票乙.png"}),
                                  10000);
        QCOMPARE(app_->nb->currentIndex(), 0);
        QVERIFY(log_.boxes.empty());
    }

    // Garbage, a flood and a slow client get no answer and change nothing.
    void hostile_clients_get_nothing() {
        const QStringList before = rows(app_->_inv_lb);
        QCOMPARE(send_raw("GET / HTTP/1.0\r\n\r\n" + QByteArray(100, 'x')), QByteArray());
        QCOMPARE(send_raw(QByteArray("PLENVOR-FILES 1 900\n") + QByteArray(2000, '/')),
                 QByteArray());
        QCOMPARE(send_raw(QByteArray(100 << 20, 'z')), QByteArray());  // 100 MB
        QCOMPARE(send_raw("PLENVOR-FILES 1 10\n/a"), QByteArray());    // never finished
        QTest::qWait(300);
        QCOMPARE(rows(app_->_inv_lb), before);
        QVERIFY(log_.boxes.empty());
    }

    // A well-formed message naming what is not a readable file (missing, a FIFO that would
    // block a reader, an endless device) gets the usual box, no row and no hang.
    void untrusted_paths_are_opened_as_any_chosen_file() {
        const QString fifo = files_.filePath("管道.pdf");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        for (const QString& path :
             {files_.filePath("没有这个文件.pdf"), fifo, QStringLiteral("/dev/zero")}) {
            const QStringList before = rows(app_->_inv_lb);
            log_.boxes.clear();
            QCOMPARE(send_raw(encode_handover({path})), QByteArray("OK\n"));
            QTRY_COMPARE_WITH_TIMEOUT(log_.boxes.size(), size_t(1), 5000);
            QVERIFY2(log_.boxes[0].text.startsWith("无法打开") && log_.boxes[0].text.contains(path),
                     qPrintable(log_.boxes[0].text));
            QCOMPARE(rows(app_->_inv_lb), before);
        }
        log_.boxes.clear();
    }

    // The kernel's word on the peer: a client of another user is not this user.
    void another_users_client_is_refused() {
        if (geteuid() != 0) QSKIP("needs root to connect as another user");
        QTemporaryDir open_dir;  // a folder the other user can reach, for this check only
        QFile::setPermissions(open_dir.path(), QFileDevice::Permissions(0x7777));
        const QByteArray path = QFile::encodeName(open_dir.filePath("s"));
        const int server = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
        QVERIFY(bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
        chmod(path.constData(), 0777);
        QVERIFY(listen(server, 1) == 0);
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            const int c = socket(AF_UNIX, SOCK_STREAM, 0);
            _exit(::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : 1);
        }
        const int conn = accept(server, nullptr, nullptr);
        QVERIFY(conn >= 0);
        QVERIFY(!peer_is_this_user(conn));
        int status = 0;
        waitpid(child, &status, 0);
        QCOMPARE(WEXITSTATUS(status), 0);
        ::close(conn);
        ::close(server);

        int pair[2];
        QVERIFY(socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
        QVERIFY(peer_is_this_user(pair[0]));
        ::close(pair[0]);
        ::close(pair[1]);
    }
};

QTEST_MAIN(FileHandoverTest)
#include "test_file_handover.moc"
