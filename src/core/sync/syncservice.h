// The central synchronisation service as the hall's worker calls it: SendChangedCard and
// ChangeState over SOAP, through a network manager of the calling thread. Every call is
// authenticated (the branch name and its secret, HTTP basic authentication), times out, and
// goes over HTTPS with the service's certificate verified; plain HTTP only to the machine
// itself.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

namespace lanvira::sync {

// A call that did not come back with an answer: refused, unreachable, timed out, a fault.
class SyncFailure : public std::runtime_error {
public:
    explicit SyncFailure(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// What the worker calls; tests put a scripted service in its place.
class SyncService {
public:
    virtual ~SyncService() = default;
    // Both throw SyncFailure.
    virtual QString sendChangedCard(const QString &changedCard, const QString &branch) = 0;
    virtual QString changeState(const QString &branch) = 0;
};

struct SyncEndpoint {
    QUrl url;             // the SOAP endpoint
    QString refusal;      // why there is none (a bad address)
};

// The endpoint of a service address setting: "host", "host:port", or with "https://" or
// "http://" in front. Without a scheme it is HTTPS, or HTTP when the host is the machine
// itself (127.0.0.1, ::1, localhost); plain HTTP to any other host is refused.
SyncEndpoint syncEndpoint(const QString &address);
bool isLoopbackHost(const QString &host);

struct SyncCredentials {
    QString branch;
    QString secret;
    QList<QSslCertificate> trusted; // added to the system's certificate authorities
    int timeoutMs = 30000;
};

class SoapSyncService final : public SyncService {
public:
    SoapSyncService(SyncEndpoint endpoint, SyncCredentials credentials);
    ~SoapSyncService() override;
    QString sendChangedCard(const QString &changedCard, const QString &branch) override;
    QString changeState(const QString &branch) override;

private:
    QString call(const QString &operation, const QList<QPair<QString, QString>> &parameters);

    SyncEndpoint endpoint_;
    SyncCredentials credentials_;
    std::unique_ptr<QNetworkAccessManager> network_;
};

} // namespace lanvira::sync
