#pragma once
// A second start of the program with files hands them to the running window, which adds them
// to its invoice list, instead of stopping at the "already running" box.
//
// The channel is a local socket only this user can reach: on Linux a socket file in the user's
// private runtime folder (the single-instance lock's), whose peer's user is checked on both
// ends; on Windows a named pipe per user and session that Qt gives an access list of the user
// alone. The message is bounded and every path in it is untrusted: the window opens it as it
// opens any file the user chose.
#include <QByteArray>
#include <QLocalServer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace plenvor {

inline constexpr qsizetype kHandoverMaxBytes = 1 << 20;  // the whole message
inline constexpr qsizetype kHandoverMaxFiles = 1000;
inline constexpr int kHandoverTimeoutMs = 10000;  // to connect, to send, to be answered

// The files a start was given, in order: every argument after the program's name that is not
// an option (starts with '-'), and every one after "--", made absolute against the current
// folder.
QStringList given_files(const QStringList& arguments);

// The message for `paths` (absolute): a header line "PLENVOR-FILES 1 <bytes>\n", then the
// paths (the file system's bytes on Linux, UTF-8 on Windows), each ended by a NUL byte.
QByteArray encode_handover(const QStringList& paths);

// The paths of a whole message, or nothing when it is not one: a wrong header, a size that
// does not match or exceeds kHandoverMaxBytes, more than kHandoverMaxFiles paths, an empty or
// relative path, a path with bytes after its last NUL.
std::optional<QStringList> decode_handover(const QByteArray& message);

// The channel's name for this user (a full socket path on Linux), or "" when no private place
// for it exists (the runtime folder is another user's or open to others).
QString handover_channel();

// Sends `paths` to the window listening on `channel` and waits for its answer. True when the
// window took them; false when none listens, it is another user's, or it did not answer in
// time. Needs a QCoreApplication.
bool hand_files_to_running_window(const QString& channel, const QStringList& paths);

// The running window's end: listens on the channel and hands the paths of every well-formed
// message to `deliver`, on the thread that owns the receiver. A connection from another user,
// a malformed or oversized message, or one not complete within kHandoverTimeoutMs is closed
// with nothing delivered.
class HandoverReceiver : public QObject {
  public:
    HandoverReceiver(std::function<void(const QStringList&)> deliver, QObject* parent);
    // Starts listening; false (and nothing listens) when the channel cannot be had.
    bool listen(const QString& channel);

  private:
    void accept_pending();

    std::function<void(const QStringList&)> deliver_;
    QLocalServer server_;
};

// Whether the process at the other end of the connected local socket `fd` runs as this user.
// Always true on Windows, where the pipe's access list already admits this user alone.
bool peer_is_this_user(qintptr fd);

}  // namespace plenvor
