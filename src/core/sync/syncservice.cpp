// SOAP calls to the central synchronisation service.
#include "sync/syncservice.h"

#include "sync/soap.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace lanvira::sync {
namespace {

// Upper bound in bytes on how much of a reply body is read; only the first 64 MiB of a longer
// answer reach the SOAP parser.
constexpr qint64 kLargestAnswer = 64 * 1024 * 1024;

} // namespace

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

SyncEndpoint syncEndpoint(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return {{}, QStringLiteral("会员卡信息同步服务器地址为空")};
    // Whether a scheme was typed decides below whether a loopback host may be moved down to plain
    // HTTP.
    const bool schemeGiven = text.contains(QLatin1String("://"));
    QUrl url = QUrl::fromUserInput(schemeGiven ? text : QStringLiteral("https://") + text);
    // The address must name only a server: user info, a path other than "/", a query or a fragment
    // are refused, because the path is replaced by the SOAP endpoint path.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()
        || (url.path() != QString() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        return {{}, QStringLiteral("会员卡信息同步服务器地址不正确：%1").arg(text)};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return {{}, QStringLiteral("会员卡信息同步服务器地址不正确：%1").arg(text)};
    const bool loopback = isLoopbackHost(url.host());
    if (!schemeGiven && loopback)
        url.setScheme(QStringLiteral("http"));
    if (url.scheme() == QLatin1String("http") && !loopback)
        return {{}, QStringLiteral("同步服务器%1不在本机，只能用HTTPS连接").arg(url.host())};
    url.setPath(soap::kEndpointPath);
    return {url, QString()};
}

// The network manager is created with the service, so the service has to be constructed on the
// thread that will call it.
SoapSyncService::SoapSyncService(SyncEndpoint endpoint, SyncCredentials credentials)
    : endpoint_(std::move(endpoint)), credentials_(std::move(credentials)),
      network_(std::make_unique<QNetworkAccessManager>())
{
}

SoapSyncService::~SoapSyncService() = default;

QString SoapSyncService::sendChangedCard(const QString &changedCard, const QString &branch)
{
    return call(soap::SendChangedCard, {{QStringLiteral("ChangedCard"), changedCard},
                                        {QStringLiteral("LogInf"), QString()},
                                        {QStringLiteral("LostIcCard"), QString()},
                                        {QStringLiteral("VPart_id"), branch}});
}

QString SoapSyncService::changeState(const QString &branch)
{
    return call(soap::ChangeState, {{QStringLiteral("VPart_id"), branch}});
}

QString SoapSyncService::call(const QString &operation, const QList<QPair<QString, QString>> &parameters)
{
    // Checked on each call instead of at construction, so a bad address or a missing secret turns
    // into a SyncFailure at every stage that calls the service.
    if (!endpoint_.refusal.isEmpty())
        throw SyncFailure(endpoint_.refusal);
    if (credentials_.secret.isEmpty())
        throw SyncFailure(QStringLiteral("没有本分店的同步密钥（数据目录中的Sync.ini）"));

    QNetworkRequest request(endpoint_.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml; charset=utf-8"));
    request.setRawHeader("SOAPAction", QByteArray('"' + soap::soapAction(operation).toUtf8() + '"'));
    // HTTP basic authentication: the base64 of "branch:secret".
    const QByteArray user = credentials_.branch.toUtf8() + ':' + credentials_.secret.toUtf8();
    request.setRawHeader("Authorization", "Basic " + user.toBase64());
    // Qt aborts the request when no data moves for this long, so the time-out bounds silence, not
    // the whole transfer.
    request.setTransferTimeout(credentials_.timeoutMs);
    // Redirects are not followed; a 3xx answer ends in the last throw below, with its status in
    // the message.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (endpoint_.url.scheme() == QLatin1String("https")) {
        // Starting from the default configuration keeps the system's authorities; the configured
        // certificates are added to them, not used in their place.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!credentials_.trusted.isEmpty())
            tls.addCaCertificates(credentials_.trusted);
        request.setSslConfiguration(tls);
    }

    // The reply is owned here and deleted on return. The local loop blocks this thread until the
    // reply finishes, with user input excluded.
    std::unique_ptr<QNetworkReply> reply(network_->post(request, soap::requestEnvelope(operation, parameters)));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that already finished emitted its signal before the connect, and exec() would then
    // never return.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is read before the error checks, and only while the reply is still open.
    const QByteArray body = reply->isOpen() ? reply->read(kLargestAnswer) : QByteArray();
    // The message gives the time-out in seconds: 30000 ms shows as 30.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        throw SyncFailure(QStringLiteral("同步服务器在%1秒内没有应答").arg(credentials_.timeoutMs / 1000.0));
    // A refused identity is reported before any body is parsed.
    if (status == 401 || status == 403)
        throw SyncFailure(QStringLiteral("同步服务器拒绝了本分店的身份（分店名称或同步密钥不正确）"));
    // A SOAP fault comes with status 500 and a body that says why.
    if (status == 200 || status == 500) {
        // Only a parsed answer with status 200 returns; a fault in a 200 or 500 body is thrown
        // with its text, and anything else falls through to the generic errors.
        const soap::Response answer = soap::parseResponse(body);
        if (answer.ok && status == 200)
            return answer.result;
        if (!answer.fault.isEmpty())
            throw SyncFailure(QStringLiteral("同步服务器：%1").arg(answer.fault));
    }
    // A transport error, including HTTP errors Qt reports such as 404, names Qt's error text; a
    // reply without an error but with an unreadable body names its status.
    if (reply->error() != QNetworkReply::NoError)
        throw SyncFailure(QStringLiteral("同步服务器连接失败：%1").arg(reply->errorString()));
    throw SyncFailure(QStringLiteral("同步服务器的应答无法读取（HTTP %1）").arg(status));
}

} // namespace lanvira::sync
