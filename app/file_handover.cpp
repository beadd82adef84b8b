#include "app/file_handover.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace plenvor {

namespace {

const QByteArray kHeader = QByteArrayLiteral("PLENVOR-FILES 1 ");
const QByteArray kTaken = QByteArrayLiteral("OK\n");
constexpr qsizetype kMaxHeaderLine = 40;  // the header, up to 7 digits, the newline

// Paths travel as the file system's bytes on Linux, where a name need not be UTF-8, and as
// UTF-8 on Windows, whose 8-bit code page cannot hold every name.
QByteArray path_bytes(const QString& path) {
#ifdef _WIN32
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

QString path_from_bytes(const QByteArray& bytes) {
#ifdef _WIN32
    return QString::fromUtf8(bytes);
#else
    return QFile::decodeName(bytes);
#endif
}

// The whole message's size once its header line has arrived: 0 while more is needed, -1 when
// the start cannot be a message.
qsizetype expected_size(const QByteArray& start) {
    const qsizetype end = start.indexOf('\n');
    if (end < 0) return start.size() < kMaxHeaderLine ? 0 : -1;
    if (!start.startsWith(kHeader)) return -1;
    const QByteArray digits = start.mid(kHeader.size(), end - kHeader.size());
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    if (!ok || n < 0 || n > kHandoverMaxBytes || digits.startsWith('+') || digits.startsWith('-'))
        return -1;
    return end + 1 + qsizetype(n);
}

// One connection of the receiver: collects the message within the time limit, answers and
// hands the paths on, or drops the connection.
void serve(QLocalSocket* socket, QObject* owner,
           const std::function<void(const QStringList&)>& deliver) {
    auto* buffer = new QByteArray;
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, buffer] {
        delete buffer;
        socket->deleteLater();
    });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [=] {
        buffer->append(socket->read(kHandoverMaxBytes + kMaxHeaderLine - buffer->size() + 1));
        const qsizetype want = expected_size(*buffer);
        if (want < 0 || (want > 0 && buffer->size() > want)) return socket->abort();
        if (want == 0 || buffer->size() < want) return;  // more to come
        const std::optional<QStringList> paths = decode_handover(*buffer);
        if (!paths) return socket->abort();
        socket->write(kTaken);
        socket->flush();
        socket->disconnectFromServer();
        // Outside the socket's signal, so that a modal box the window shows cannot run into it.
        QTimer::singleShot(0, owner, [deliver, files = *paths] { deliver(files); });
    });
    timer->start(kHandoverTimeoutMs);
}

}  // namespace

QStringList given_files(const QStringList& arguments) {
    QStringList files;
    bool options_end = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (!options_end && a == QLatin1String("--")) {
            options_end = true;
            continue;
        }
        if (a.isEmpty() || (!options_end && a.startsWith('-'))) continue;
        files.append(QFileInfo(a).absoluteFilePath());
    }
    return files;
}

QByteArray encode_handover(const QStringList& paths) {
    QByteArray body;
    for (const QString& p : paths) body += path_bytes(p) + '\0';
    return kHeader + QByteArray::number(body.size()) + '\n' + body;
}

std::optional<QStringList> decode_handover(const QByteArray& message) {
    const qsizetype want = expected_size(message);
    if (want <= 0 || message.size() != want) return std::nullopt;
    const QByteArray body = message.mid(message.indexOf('\n') + 1);
    if (body.isEmpty() || !body.endsWith('\0')) return std::nullopt;
    QStringList paths;
    for (const QByteArray& raw : body.first(body.size() - 1).split('\0')) {
        const QString path = path_from_bytes(raw);
        if (raw.isEmpty() || QFileInfo(path).isRelative() || paths.size() == kHandoverMaxFiles)
            return std::nullopt;
        paths.append(path);
    }
    return paths;
}

bool hand_files_to_running_window(const QString& channel, const QStringList& paths) {
    if (channel.isEmpty() || paths.isEmpty()) return false;
    const QByteArray message = encode_handover(paths);
    if (message.size() > kHandoverMaxBytes + kMaxHeaderLine) return false;
    const QDeadlineTimer deadline(kHandoverTimeoutMs);
    QLocalSocket socket;
    // The running copy may still be starting: it listens once it holds the lock.
    for (;;) {
        socket.connectToServer(channel);
        if (socket.waitForConnected(int(deadline.remainingTime()))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(100);
    }
    if (!peer_is_this_user(socket.socketDescriptor())) return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return false;
    QByteArray answer;
    while (answer.size() < kTaken.size()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) break;
        answer += socket.readAll();
    }
    return answer.startsWith(kTaken);
}

HandoverReceiver::HandoverReceiver(std::function<void(const QStringList&)> deliver, QObject* parent)
    : QObject(parent), deliver_(std::move(deliver)), server_(this) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] { accept_pending(); });
}

bool HandoverReceiver::listen(const QString& channel) {
    if (channel.isEmpty()) return false;
#ifndef _WIN32
    // A socket file left by a copy that ended without closing it: the lock is ours now.
    QLocalServer::removeServer(channel);
#endif
    return server_.listen(channel);
}

void HandoverReceiver::accept_pending() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        if (!peer_is_this_user(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket, this, deliver_);
    }
}

}  // namespace plenvor
