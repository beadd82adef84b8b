#include "io/output_file.h"

#include <QFile>
#include <cerrno>

#include "io/native_path.h"
#include "io/system_reason.h"
#include "io/write_error.h"

#ifdef _WIN32
#include <QSaveFile>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <mutex>
#endif

namespace plenvor {

namespace {

[[noreturn]] void fail(int err, const QString& fallback) {
    throw WriteError((err ? system_reason(err) : fallback).toStdString());
}

}  // namespace

#ifdef _WIN32

struct OutputFile::Impl {
    QSaveFile file;
};

OutputFile::OutputFile(const QString& path) : impl_(std::make_unique<Impl>()) {
    impl_->file.setFileName(path);
    if (!impl_->file.open(QIODevice::WriteOnly)) fail(0, impl_->file.errorString());
}

OutputFile::~OutputFile() = default;
QFileDevice& OutputFile::device() { return impl_->file; }
bool OutputFile::in_place() const { return false; }

void OutputFile::close() {}

void OutputFile::commit() {
    if (!impl_->file.commit()) fail(0, impl_->file.errorString());
}

#else

namespace {

// Whether `path` leads, through symbolic links, into /proc: /dev/stdout and /dev/fd/N are links
// to /proc/self/fd/N, which may name a regular file that the shell opened, never to be renamed.
bool through_proc(QByteArray path) {
    for (int depth = 0; depth < 16; ++depth) {
        if (path.startsWith("/proc/")) return true;
        char target[4096];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        if (n < 0) return false;
        const QByteArray link(target, n);
        if (link.startsWith('/')) {
            path = link;
        } else {
            const qsizetype slash = path.lastIndexOf('/');
            path = (slash < 0 ? QByteArray() : path.left(slash + 1)) + link;
        }
    }
    return false;
}

}  // namespace

// A write past the file-size limit (ulimit -f) raises SIGXFSZ, which ends the process and leaves
// the temporary file behind. Ignored, the write fails with EFBIG, reported like a full disk.
void ignore_file_size_signal() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

struct OutputFile::Impl {
    QFile file;
    QByteArray target;     // native name
    QByteArray temporary;  // empty when written in place
    bool committed = false;
};

OutputFile::OutputFile(const QString& path) : impl_(std::make_unique<Impl>()) {
    ignore_file_size_signal();
    Impl& d = *impl_;
    d.target = native_path(path);
    int fd = -1;
    struct stat st {};
    const bool exists = ::stat(d.target.constData(), &st) == 0;
    if (path == QLatin1String("-")) {
        fd = ::dup(STDOUT_FILENO);
        if (fd < 0) fail(errno, {});
    } else if (exists && S_ISDIR(st.st_mode)) {
        fail(EISDIR, {});
    } else if ((exists && !S_ISREG(st.st_mode)) || through_proc(d.target)) {
        // Opened as it is: no truncation, which a device or pipe has no use for and which would
        // empty a file the shell gave as standard output after it wrote to it.
        fd = ::open(d.target.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENXIO) fail(0, QStringLiteral("目标是套接字，无法写入"));
            fail(errno, {});
        }
    } else {
        const qsizetype slash = d.target.lastIndexOf('/');
        const QByteArray dir = slash < 0 ? QByteArray() : d.target.left(slash + 1);
        const QByteArray name = d.target.mid(slash + 1);
        d.temporary = dir + '.' + name + ".XXXXXX";
        fd = ::mkstemp(d.temporary.data());
        if (fd < 0) {
            const int err = errno;
            d.temporary.clear();
            fail(err, {});
        }
        // A new file gets the usual permissions (0666 less the umask), a replaced one its own.
        mode_t mode = 0;
        if (exists) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd, mode);
    }
    if (!d.file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (!d.temporary.isEmpty()) ::unlink(d.temporary.constData());
        fail(0, d.file.errorString());
    }
}

OutputFile::~OutputFile() {
    Impl& d = *impl_;
    d.file.close();
    if (!d.committed && !d.temporary.isEmpty()) ::unlink(d.temporary.constData());
}

QFileDevice& OutputFile::device() { return impl_->file; }
bool OutputFile::in_place() const { return impl_->temporary.isEmpty(); }

void OutputFile::close() {
    Impl& d = *impl_;
    if (!d.file.isOpen()) return;
    errno = 0;
    if (!d.file.flush()) fail(errno, d.file.errorString());
    if (!d.temporary.isEmpty() && ::fsync(d.file.handle()) != 0) fail(errno, {});
    d.file.close();
}

void OutputFile::commit() {
    Impl& d = *impl_;
    close();
    if (d.temporary.isEmpty()) {
        d.committed = true;
        return;
    }
    if (::rename(d.temporary.constData(), d.target.constData()) != 0) fail(errno, {});
    d.committed = true;
}

#endif

}  // namespace plenvor
