/*
 * Converts between the byte-string file names of POSIX systems and QString without losing bytes
 * that are not valid UTF-8, and opens, lists, creates and removes files through those names.
 * path_from_native turns each stray byte into a lone low surrogate, which native_path turns back
 * into the same byte. A name listed by native_dir_entries can therefore be joined to its directory
 * and handed to the other calls. On Windows the work is left to Qt and no escaping takes place.
 */
#include "io/native_path.h"

#include <cerrno>

#ifdef _WIN32
#include <QDir>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace plenvor {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // + a byte of 0x80 to 0xFF

// The length of the valid UTF-8 sequence at s[i], or 0 when there is none.
int utf8_sequence(const QByteArray& s, qsizetype i) {
    // Reads past the end yield 0, which is no continuation byte, so a sequence cut off by the end
    // of the name counts as invalid.
    const auto b = [&](qsizetype k) { return k < s.size() ? uchar(s[k]) : 0; };
    const uchar c = b(i);
    const auto cont = [&](qsizetype k) { return (b(k) & 0xC0) == 0x80; };
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // No overlong forms, no surrogates.
        const uchar n = b(i + 1);
        if ((c == 0xE0 && n < 0xA0) || (c == 0xED && n > 0x9F)) return 0;
        return cont(i + 1) && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const uchar n = b(i + 1);
        // F0 below 90 would be overlong, and F4 above 8F would lie beyond U+10FFFF.
        if ((c == 0xF0 && n < 0x90) || (c == 0xF4 && n > 0x8F)) return 0;
        return cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

QString path_from_native(const QByteArray& name) {
#ifdef _WIN32
    return QString::fromUtf8(name);
#else
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        const int n = utf8_sequence(name, i);
        if (n == 0) {
            // Byte 0xFF becomes U+DCFF. Valid UTF-8 never decodes to a lone surrogate, so the
            // escape cannot collide with real text.
            out.append(QChar(char16_t(kEscapeBase + uchar(name[i]))));
            ++i;
        } else {
            out.append(QString::fromUtf8(name.constData() + i, n));
            i += n;
        }
    }
    return out;
#endif
}

QByteArray native_path(const QString& path) {
#ifdef _WIN32
    return path.toUtf8();
#else
    QByteArray out;
    out.reserve(path.size());
    qsizetype start = 0;  // of the run of ordinary text not yet converted
    // The extra pass at i == size() flushes the last run. U+1F480 is D83D DC80, whose second half
    // lies in the escape range, hence the look at the unit before.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        // The second half of a surrogate pair (an emoji) is text, not an escaped byte.
        const bool escaped = i < path.size() && path[i].unicode() >= kEscapeBase + 0x80 &&
                             path[i].unicode() <= kEscapeBase + 0xFF &&
                             !(i > 0 && path[i - 1].isHighSurrogate());
        if (i < path.size() && !escaped) continue;
        out += path.mid(start, i - start).toUtf8();
        if (escaped) out.append(char(path[i].unicode() - kEscapeBase));
        start = i + 1;
    }
    return out;
#endif
}

bool open_native_for_reading(QFile& file, const QString& path) {
#ifdef _WIN32
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly)) return true;
    errno = ENOENT;
    return false;
#else
    const int fd = ::open(native_path(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // Non-blocking only so that opening a FIFO cannot hang; reads block as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the QFile owns the descriptor and closes it.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    errno = EIO;
    return false;
#endif
}

bool make_native_dirs(const QString& path) {
#ifdef _WIN32
    return QDir().mkpath(path);
#else
    const QByteArray name = native_path(path);
    // Creates each prefix in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 keeps a leading
    // slash from producing an empty prefix.
    for (qsizetype at = 1; at <= name.size(); ++at) {
        if (at < name.size() && name[at] != '/') continue;
        const QByteArray part = name.left(at);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir reports for a plain file, so the final path is checked to be a
    // directory.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
#endif
}

QStringList native_dir_entries(const QString& path) {
#ifdef _WIN32
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
#else
    QStringList names;
    DIR* dir = ::opendir(native_path(path).constData());
    // A directory that cannot be opened gives the same empty list as an empty one.
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << path_from_native(name);
    }
    ::closedir(dir);
    return names;
#endif
}

bool remove_native_file(const QString& path) {
#ifdef _WIN32
    return QFile::remove(path);
#else
    return ::unlink(native_path(path).constData()) == 0;
#endif
}

}  // namespace plenvor
