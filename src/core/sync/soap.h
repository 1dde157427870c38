// The SOAP 1.1 messages (rpc style, literal, UTF-8) of the branch synchronisation service
// and its service description. The client (the sync worker) and the central service program
// both speak through these.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace lanvira::sync::soap {

inline const QString kNamespace = QStringLiteral("urn:IMyFirstWSIntf-IIMyFirstWS");
inline const QString kPortType = QStringLiteral("IIMyFirstWS");
inline const QString kServiceName = QStringLiteral("IIMyFirstWSservice");
// Where the service description and the endpoint live on the service's host.
inline const QString kWsdlPath = QStringLiteral("/test/cgi-bin/MyFileUDP_New17.dll/wsdl/IIMyFirstWS");
inline const QString kEndpointPath = QStringLiteral("/test/cgi-bin/MyFileUDP_New17.dll/soap/IIMyFirstWS");

inline const QString SendChangedCard = QStringLiteral("SendChangedCard");
inline const QString ChangeState = QStringLiteral("ChangeState");

// "urn:IMyFirstWSIntf-IIMyFirstWS#" + operation.
QString soapAction(const QString &operation);

using Parameters = QList<QPair<QString, QString>>;

QByteArray requestEnvelope(const QString &operation, const Parameters &parameters);

struct Request {
    QString operation;
    QHash<QString, QString> parameters; // by accessor name
    QString error; // not a SOAP request this service can read
};
Request parseRequest(const QByteArray &body);

QByteArray responseEnvelope(const QString &operation, const QString &result);
// faultcode "soap:Client" (the caller's fault) or "soap:Server".
QByteArray faultEnvelope(bool clientFault, const QString &text);

struct Response {
    bool ok = false;
    QString result; // ok
    QString fault;  // not ok: the fault text or why the answer cannot be read
};
Response parseResponse(const QByteArray &body);

// The service description with its endpoint at `endpointUrl`.
QByteArray wsdl(const QString &endpointUrl);

} // namespace lanvira::sync::soap
