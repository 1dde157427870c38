// HTTP connections of lanvira-syncd.
#include "syncserver.h"

#include "data/db.h"
#include "sync/soap.h"
#include "syncstore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

namespace lanvira::syncd {
namespace {

// A head still without its blank line after 64 KiB is answered with 400 and the connection is
// closed.
constexpr qsizetype kLargestHead = 64 * 1024;
// Largest Content-Length accepted, 32 MiB; a larger one is answered with 413 before any of the
// body is read.
constexpr qsizetype kLargestBody = 32 * 1024 * 1024;
// A connection that sends nothing for 60 seconds is aborted; each read restarts the count.
constexpr int kIdleMs = 60000;

// What finish writes back: status, content type and body; askForCredentials adds the
// basic-authentication challenge header.
struct Answer {
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    bool askForCredentials = false;
};

// Only the statuses this server sends have their own phrase; any other status gets "Error".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Error";
    }
}

// SOAP faults go out with HTTP status 500; client selects a client fault (the caller's request was
// refused) over a server fault (the store failed).
Answer fault(bool client, const QString &text)
{
    return {500, "text/xml; charset=utf-8", sync::soap::faultEnvelope(client, text), false};
}

// A short text answer for HTTP-level errors, ended with a newline.
Answer plain(int status, const QByteArray &text)
{
    return {status, "text/plain; charset=utf-8", text + '\n', false};
}

// One connection: reads one request after another (keep-alive), answers each.
class Connection : public QObject {
public:
    // The connection is a child of its socket, so the socket's deleteLater on disconnect also
    // deletes the connection and its timer.
    Connection(QTcpSocket *socket, SyncStore &store, QString scheme, QString listenHost)
        : QObject(socket), socket_(socket), store_(store), scheme_(std::move(scheme)), listenHost_(std::move(listenHost))
    {
        idle_.setSingleShot(true);
        idle_.setInterval(kIdleMs);
        connect(&idle_, &QTimer::timeout, socket_, &QTcpSocket::abort);
        connect(socket_, &QTcpSocket::readyRead, this, &Connection::readSome);
        connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
        idle_.start();
    }

private:
    // Appends what arrived and answers every complete request now in the buffer, so several
    // pipelined requests received together are answered in order within one call.
    void readSome()
    {
        idle_.start();
        buffer_ += socket_->readAll();
        for (;;) {
            // bodyLength_ below 0 means the head of the next request has not been read yet.
            if (bodyLength_ < 0) {
                const qsizetype end = buffer_.indexOf("\r\n\r\n");
                if (end < 0) {
                    // Without the blank line the head is incomplete; keep waiting unless it
                    // already exceeds the limit.
                    if (buffer_.size() > kLargestHead)
                        finish(plain(400, "request head too large"), true);
                    return;
                }
                // On failure readHead has already written an error answer with close, so reading
                // stops here.
                if (!readHead(buffer_.left(end)))
                    return;
                // Drops the head and its 4-byte blank line, leaving the body and anything after it
                // at the front of the buffer.
                buffer_.remove(0, end + 4);
            }
            // Waits for the whole body; with Content-Length 0 this passes at once.
            if (buffer_.size() < bodyLength_)
                return;
            const QByteArray body = buffer_.left(bodyLength_);
            buffer_.remove(0, bodyLength_);
            // Back to expecting a head, so the next pass of the loop looks for the following
            // request.
            bodyLength_ = -1;
            finish(answer(body), closeAfter_);
            // Stops after an answer with close, or when the socket dropped while answering, for
            // instance by an idle abort.
            if (closeAfter_ || socket_->state() != QAbstractSocket::ConnectedState)
                return;
        }
    }

    // Parses the request line and headers into method_, target_, headers_, closeAfter_ and
    // bodyLength_; returns false after writing a 400, 411 or 413 answer with close.
    bool readHead(const QByteArray &head)
    {
        // Splitting on '\n' and trimming each line also removes the '\r' of CRLF line endings.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> request = lines.first().trimmed().split(' ');
        // The line must be exactly three words, such as "POST /path HTTP/1.1"; a target with a
        // space in it or a version other than 1.x is refused.
        if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) {
            finish(plain(400, "bad request line"), true);
            return false;
        }
        method_ = request[0];
        target_ = QString::fromUtf8(request[1]);
        headers_.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // A line with no colon, or one that starts with it, is a bad header.
            if (colon <= 0) {
                finish(plain(400, "bad header"), true);
                return false;
            }
            // Names are stored lower-cased so lookups ignore case; a repeated header keeps only
            // its last value.
            headers_.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // HTTP/1.0 always closes after the answer, even when it asks for keep-alive; HTTP/1.1
        // closes only on "Connection: close".
        closeAfter_ = headers_.value("connection").toLower() == "close" || request[2] == "HTTP/1.0";
        // Only Content-Length framing is read, so chunked or any other transfer encoding is
        // refused with 411.
        if (headers_.contains("transfer-encoding")) {
            finish(plain(411, "a Content-Length is required"), true);
            return false;
        }
        bool ok = true;
        // No Content-Length means an empty body, which is what a GET for the service description
        // sends.
        const QByteArray length = headers_.value("content-length", "0");
        bodyLength_ = length.toLongLong(&ok);
        if (!ok || bodyLength_ < 0) {
            finish(plain(400, "bad Content-Length"), true);
            return false;
        }
        if (bodyLength_ > kLargestBody) {
            finish(plain(413, "request too large"), true);
            return false;
        }
        return true;
    }

    // The host the caller used, when it is a plain host name or address (it goes into the
    // service description).
    QString host() const
    {
        // Accepts a host name or IPv4 address, or a bracketed IPv6 address, each with an optional
        // port of up to five digits; anything else, such as text with spaces or slashes, falls
        // back to the listening address.
        static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9.\\-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
        const QString h = QString::fromLatin1(headers_.value("host"));
        return safe.match(h).hasMatch() ? h : listenHost_;
    }

    Answer answer(const QByteArray &body)
    {
        // Only the path selects the resource; the query counts only for the "?wsdl" form.
        const QString path = QUrl(target_).path();
        // The description is served at its own path, or at the endpoint when the query is exactly
        // "wsdl", both compared without regard to case.
        const bool isWsdl = path.compare(sync::soap::kWsdlPath, Qt::CaseInsensitive) == 0
                            || (path.compare(sync::soap::kEndpointPath, Qt::CaseInsensitive) == 0
                                && QUrl(target_).query().compare(QLatin1String("wsdl"), Qt::CaseInsensitive) == 0);
        if (isWsdl) {
            if (method_ != "GET")
                return plain(405, "GET only");
            // The endpoint written into the description uses this connection's scheme and the host
            // the caller used, so the client calls back the way it came.
            const QString endpoint = scheme_ + QStringLiteral("://") + host() + sync::soap::kEndpointPath;
            return {200, "text/xml; charset=utf-8", sync::soap::wsdl(endpoint), false};
        }
        if (path.compare(sync::soap::kEndpointPath, Qt::CaseInsensitive) != 0)
            return plain(404, "not found");
        if (method_ != "POST")
            return plain(405, "POST only");

        // Who calls.
        const QByteArray auth = headers_.value("authorization");
        QString branch;
        bool known = false;
        // Basic credentials are base64 of "branch:secret"; the split is at the first colon, which
        // is why branch names may not contain one.
        if (auth.startsWith("Basic ")) {
            const QByteArray pair = QByteArray::fromBase64(auth.mid(6).trimmed());
            const qsizetype colon = pair.indexOf(':');
            // No colon, or an empty branch name before it, leaves known false and gets the 401
            // below.
            if (colon > 0) {
                branch = QString::fromUtf8(pair.left(colon));
                try {
                    known = store_.authenticate(branch, QString::fromUtf8(pair.mid(colon + 1)));
                } catch (const DbError &e) {
                    // A store failure while checking the secret is a server fault, not a refusal
                    // of the caller.
                    return fault(false, e.message());
                }
            }
        }
        // Authentication comes before the body is parsed, so an unauthenticated caller gets this
        // 401 with the challenge header and its body is never parsed.
        if (!known) {
            Answer a = plain(401, "branch name or secret not accepted");
            a.askForCredentials = true;
            return a;
        }

        // readSome has read the body in full before answer runs; a body that does not parse is a
        // client fault.
        const sync::soap::Request call = sync::soap::parseRequest(body);
        if (!call.error.isEmpty())
            return fault(true, call.error);
        const QString part = call.parameters.value(QStringLiteral("VPart_id"));
        try {
            // Only these two operations reach the store; every other operation falls through to
            // the fault after the try.
            if (call.operation == sync::soap::SendChangedCard || call.operation == sync::soap::ChangeState) {
                // A branch may only report for itself: VPart_id must equal the name that
                // authenticated.
                if (part != branch)
                    return fault(true, QStringLiteral("VPart_id不是已验证的分店%1").arg(branch));
                const QString result = call.operation == sync::soap::SendChangedCard
                                           ? store_.sendChangedCard(branch, call.parameters.value(QStringLiteral("ChangedCard")))
                                           : store_.changeState(branch);
                return {200, "text/xml; charset=utf-8", sync::soap::responseEnvelope(call.operation, result), false};
            }
        } catch (const Refusal &r) {
            return fault(true, r.message());
        } catch (const DbError &e) {
            return fault(false, e.message());
        }
        // The file operations of the port type are declared but this service keeps no files.
        return fault(true, QStringLiteral("%1 is not offered by this service").arg(call.operation));
    }

    void finish(const Answer &a, bool close)
    {
        // The head always carries Content-Length, so the client can find the end of the body on a
        // connection kept open.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + ' ' + reasonPhrase(a.status) + "\r\n";
        out += "Content-Type: " + a.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        if (a.askForCredentials)
            out += "WWW-Authenticate: Basic realm=\"lanvira-syncd\", charset=\"UTF-8\"\r\n";
        if (close)
            out += "Connection: close\r\n";
        out += "\r\n" + a.body;
        socket_->write(out);
        // disconnectFromHost closes only after the answer written above has been sent.
        if (close)
            socket_->disconnectFromHost();
    }

    QTcpSocket *socket_;
    SyncStore &store_;
    QString scheme_;
    QString listenHost_;
    QTimer idle_;
    QByteArray buffer_;
    QByteArray method_;
    QString target_;
    QHash<QByteArray, QByteArray> headers_;
    // -1 while waiting for a head; otherwise the body length of the request being read.
    qsizetype bodyLength_ = -1;
    // Set for each request by readHead; true ends the connection after its answer.
    bool closeAfter_ = false;
};

} // namespace

SyncServer::SyncServer(SyncStore &store, ServerTls tls, QObject *parent)
    : QTcpServer(parent), store_(store), tls_(std::move(tls))
{
}

bool SyncServer::start(const QHostAddress &address, quint16 port, QString *error)
{
    // Without a certificate only loopback addresses are served, so the basic-authentication
    // secrets go unencrypted only over loopback.
    if (!tls_.enabled() && !address.isLoopback()) {
        *error = QStringLiteral("plain HTTP is only offered on a loopback address: give --certificate and --key");
        return false;
    }
    if (!listen(address, port)) {
        *error = errorString();
        return false;
    }
    return true;
}

QString SyncServer::baseUrl() const
{
    const QHostAddress a = serverAddress();
    // IPv6 addresses are bracketed so that the port can follow, as in "[::1]:8080".
    const QString host = a.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + a.toString() + QLatin1Char(']')
                                                                       : a.toString();
    return (tls_.enabled() ? QStringLiteral("https://") : QStringLiteral("http://")) + host + QLatin1Char(':')
           + QString::number(serverPort());
}

void SyncServer::incomingConnection(qintptr socketDescriptor)
{
    const QHostAddress a = serverAddress();
    // Handed to each connection as its fallback host for the service description when the caller's
    // Host header is refused.
    const QString listenHost = a.toString() + QLatin1Char(':') + QString::number(serverPort());
    if (tls_.enabled()) {
        // Sockets are children of the server; one whose descriptor cannot be taken is deleted at
        // once.
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(tls_.certificate);
        // The chain sent to clients starts with the server's own certificate, followed by the
        // intermediates.
        config.setLocalCertificateChain(QList<QSslCertificate>{tls_.certificate} + tls_.chain);
        config.setPrivateKey(tls_.key);
        config.setPeerVerifyMode(QSslSocket::VerifyNone); // branches prove themselves by their secret
        socket->setSslConfiguration(config);
        // The connection is attached before encryption starts, so its readyRead handler is in
        // place for the first decrypted data.
        new Connection(socket, store_, QStringLiteral("https"), listenHost);
        // Any TLS error during the handshake drops the connection.
        connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
        socket->startServerEncryption();
    } else {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
        new Connection(socket, store_, QStringLiteral("http"), listenHost);
    }
}

QString loadServerTls(const QString &certificateFile, const QString &keyFile, ServerTls *tls)
{
    // The first certificate in the file is taken as the server's own and any that follow as its
    // chain.
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(certificateFile, QSsl::Pem);
    if (certs.isEmpty())
        return QStringLiteral("no certificate can be read from %1").arg(certificateFile);
    QFile keyIn(keyFile);
    if (!keyIn.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read the key %1: %2").arg(keyFile, keyIn.errorString());
    const QByteArray pem = keyIn.readAll();
    // QSslKey must be told the algorithm, so RSA is tried first, then EC; no passphrase is given,
    // so an encrypted key fails both.
    QSslKey key(pem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
    if (key.isNull())
        return QStringLiteral("the key in %1 cannot be read (PEM, RSA or EC, not encrypted)").arg(keyFile);
    if (!QSslSocket::supportsSsl())
        return QStringLiteral("this Qt has no TLS support");
    // tls is filled only after every check has passed, so on any error it stays as it was.
    tls->certificate = certs.first();
    tls->chain = certs.mid(1);
    tls->key = key;
    return QString();
}

} // namespace lanvira::syncd
