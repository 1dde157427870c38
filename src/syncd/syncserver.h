// The HTTP side of lanvira-syncd: serves the service description and answers the SOAP calls
// of the port type. Every call names its branch and secret by HTTP basic authentication;
// the branch named in a call must be the authenticated one. HTTPS with the given
// certificate and key; plain HTTP is only offered on a loopback address.
#pragma once

#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

namespace lanvira::syncd {

class SyncStore;

struct ServerTls {
    QSslCertificate certificate;
    QList<QSslCertificate> chain; // intermediate certificates sent with it
    QSslKey key;
    bool enabled() const { return !certificate.isNull(); }
};

class SyncServer : public QTcpServer {
    Q_OBJECT
public:
    SyncServer(SyncStore &store, ServerTls tls, QObject *parent = nullptr);

    // Listens; false with `error` when the address is not loopback and there is no TLS, or
    // the port cannot be taken.
    bool start(const QHostAddress &address, quint16 port, QString *error);
    // "https://host:port" or "http://host:port" of the listening socket.
    QString baseUrl() const;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    SyncStore &store_;
    ServerTls tls_;
};

// Reads the certificate (with any chain after it) and the key; an error text when they
// cannot be used together.
QString loadServerTls(const QString &certificateFile, const QString &keyFile, ServerTls *tls);

} // namespace lanvira::syncd
