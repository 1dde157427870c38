// SOAP envelopes and the service description.
#include "sync/soap.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace lanvira::sync::soap {
namespace {

// Envelope, Body and Fault are written and matched in this SOAP 1.1 namespace, and toBodyChild
// refuses a root element in any other.
const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString kWsdlNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
const QString kWsdlSoapNs = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");

// One message part of an operation: its accessor name and its XML Schema type without a prefix.
// wsdl adds "xs:", so "base64Binary" becomes "xs:base64Binary".
struct Part {
    const char *name;
    const char *type; // xsd type
};
// One operation of the port type: its request parts in order, and the schema type of its single
// "return" result part.
struct Operation {
    const char *name;
    QList<Part> parts;
    const char *result;
};

// The port type, in its declared order.
const QList<Operation> &operations()
{
    // A function-local static, built once on the first call. The three loops of wsdl share it, so
    // the messages, the port type and the binding all list the operations in the same order.
    static const QList<Operation> ops = {
        {"GetFileList", {{"Vtype", "string"}, {"VPart_ID", "string"}}, "string"},
        {"UploadFile",
         {{"UserId", "string"},
          {"Password", "string"},
          {"part_Name", "string"},
          {"vtype", "string"},
          {"VFile", "base64Binary"},
          {"VFileName", "string"}},
         "string"},
        {"GetFileSize", {{"sFileName", "string"}, {"Vtype", "string"}}, "int"},
        {"MyGetFile", {{"UserId", "string"}, {"Password", "string"}, {"FileName", "string"}, {"Vtype", "int"}},
         "base64Binary"},
        {"DeleteMyFile", {{"UserId", "string"}, {"Password", "string"}, {"vFileName", "string"}}, "string"},
        {"MyFileExists", {{"sFileName", "string"}}, "string"},
        {"SetState", {{"Vpart_id", "string"}, {"sFileName", "string"}}, "string"},
        {"SendChangedCard",
         {{"ChangedCard", "string"}, {"LogInf", "string"}, {"LostIcCard", "string"}, {"VPart_id", "string"}},
         "string"},
        {"ChangeState", {{"VPart_id", "string"}}, "string"},
    };
    return ops;
}

// The two namespace declarations land on the Envelope start element that follows, so the soap and
// ns1 prefixes are in scope for the whole message. The caller then writes its payload element
// under Body and finishes with endEnvelope.
void startEnvelope(QXmlStreamWriter &w)
{
    w.writeStartDocument();
    w.writeNamespace(kEnvelopeNs, QStringLiteral("soap"));
    w.writeNamespace(kNamespace, QStringLiteral("ns1"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
}

// writeEndDocument closes every element still open (the payload if left open, Body and Envelope).
// The bytes in `out` are complete only after it, and the writer must have been built on `out`.
QByteArray endEnvelope(QXmlStreamWriter &w, QByteArray &out)
{
    w.writeEndDocument();
    return out;
}

// Reads up to the first child element of the Body; false (with `error`) when there is none.
// Documents with a DTD are refused: a SOAP message never has one.
bool toBodyChild(QXmlStreamReader &r, QString *error)
{
    // Depth counts open elements: 1 is the Envelope, 2 its children (Header or Body), 3 the
    // element inside Body that names the operation or the Fault.
    int depth = 0;
    bool inBody = false;
    // Ends true with the reader on the start tag of the first element inside Body. Reaching the
    // end of input instead reports the parser's error if there is one, otherwise an empty body.
    while (!r.atEnd()) {
        switch (r.readNext()) {
        // QXmlStreamReader reports undeclared or DTD-defined entities as EntityReference tokens,
        // so either token ends reading at once.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            *error = QStringLiteral("XML with a document type is not accepted");
            return false;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1 && (r.name() != QLatin1String("Envelope") || r.namespaceUri() != kEnvelopeNs)) {
                *error = QStringLiteral("not a SOAP 1.1 envelope");
                return false;
            }
            // Any other child of the Envelope, such as a Header, is skipped whole.
            // skipCurrentElement also consumes that child's end tag, so depth is lowered by hand
            // to stay in step.
            if (depth == 2 && r.name() == QLatin1String("Body") && r.namespaceUri() == kEnvelopeNs)
                inBody = true;
            else if (depth == 2)
                r.skipCurrentElement(), --depth;
            else if (depth == 3 && inBody)
                return true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    *error = r.hasError() ? r.errorString() : QStringLiteral("the SOAP body is empty");
    return false;
}

// The text of the current element; nested elements are an error (parameters are plain).
bool elementText(QXmlStreamReader &r, QString *text, QString *error)
{
    *text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    // ErrorOnUnexpectedElement turns a child element into a reader error, so a parameter such as
    // <a><b/></a> is refused rather than read as flattened text.
    if (r.hasError()) {
        *error = r.errorString();
        return false;
    }
    return true;
}

} // namespace

QString soapAction(const QString &operation)
{
    return kNamespace + QLatin1Char('#') + operation;
}

// Parameters go out in list order as unqualified child elements of an operation element in
// kNamespace (prefix ns1). For example, ChangeState with VPart_id "07" gives
// <ns1:ChangeState><VPart_id>07</VPart_id></ns1:ChangeState>.
QByteArray requestEnvelope(const QString &operation, const Parameters &parameters)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    startEnvelope(w);
    w.writeStartElement(kNamespace, operation);
    for (const auto &[name, value] : parameters)
        w.writeTextElement(name, value);
    w.writeEndElement();
    return endEnvelope(w, out);
}

Request parseRequest(const QByteArray &body)
{
    Request req;
    QXmlStreamReader r(body);
    if (!toBodyChild(r, &req.error))
        return req;
    // Only the first element inside Body is read. Its namespace must be the service's, and its
    // local name is taken as the operation without checking it against the port type.
    if (r.namespaceUri() != kNamespace) {
        req.error = QStringLiteral("unknown namespace %1").arg(r.namespaceUri().toString());
        return req;
    }
    req.operation = r.name().toString();
    // readNextStartElement returns false at the operation's end tag, so each direct child becomes
    // one parameter. A repeated name overwrites the earlier value in the hash.
    while (r.readNextStartElement()) {
        const QString name = r.name().toString();
        QString text;
        if (!elementText(r, &text, &req.error))
            return req;
        req.parameters.insert(name, text);
    }
    // Malformed XML after the last parameter also surfaces here, so a request is error-free only
    // when the whole operation element parsed.
    if (r.hasError())
        req.error = r.errorString();
    return req;
}

// The answer element is the operation name plus "Response", in kNamespace, with one unqualified
// "return" child. For example, SendChangedCard yields ns1:SendChangedCardResponse holding the
// reply text.
QByteArray responseEnvelope(const QString &operation, const QString &result)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    startEnvelope(w);
    w.writeStartElement(kNamespace, operation + QStringLiteral("Response"));
    w.writeTextElement(QStringLiteral("return"), result);
    w.writeEndElement();
    return endEnvelope(w, out);
}

// Fault sits in the envelope namespace, while faultcode and faultstring are unqualified children.
// The code text relies on the soap prefix that startEnvelope declared.
QByteArray faultEnvelope(bool clientFault, const QString &text)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    startEnvelope(w);
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Fault"));
    w.writeTextElement(QStringLiteral("faultcode"), clientFault ? QStringLiteral("soap:Client") : QStringLiteral("soap:Server"));
    w.writeTextElement(QStringLiteral("faultstring"), text);
    w.writeEndElement();
    return endEnvelope(w, out);
}

Response parseResponse(const QByteArray &body)
{
    Response res;
    QXmlStreamReader r(body);
    if (!toBodyChild(r, &res.fault))
        return res;
    // A Fault is recognised by its name and the envelope namespace. Only faultstring is kept and
    // every other child is skipped. A fault without text still ends not ok, with a generic
    // message.
    if (r.name() == QLatin1String("Fault") && r.namespaceUri() == kEnvelopeNs) {
        QString code;
        while (r.readNextStartElement()) {
            if (r.name() == QLatin1String("faultstring")) {
                elementText(r, &res.fault, &res.fault);
            } else {
                r.skipCurrentElement();
            }
        }
        if (res.fault.isEmpty())
            res.fault = QStringLiteral("SOAP fault");
        return res;
    }
    // Otherwise the first child of the response element is taken as the result whatever its name,
    // so this reader does not require "return".
    if (!r.readNextStartElement()) {
        res.fault = QStringLiteral("the answer holds no result");
        return res;
    }
    if (!elementText(r, &res.result, &res.fault))
        return res;
    // ok is set only after the result text has parsed. Every earlier return leaves it false, with
    // fault saying why.
    res.ok = true;
    return res;
}

// Four sections are written inside definitions: a Request and a Response message per operation,
// the port type, the rpc/literal SOAP-over-HTTP binding, and the service with one port at
// endpointUrl.
QByteArray wsdl(const QString &endpointUrl)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeNamespace(kWsdlNs, QStringLiteral("wsdl"));
    w.writeNamespace(kXsdNs, QStringLiteral("xs"));
    w.writeNamespace(kWsdlSoapNs, QStringLiteral("soap"));
    w.writeNamespace(kNamespace, QStringLiteral("tns"));
    w.writeStartElement(kWsdlNs, QStringLiteral("definitions"));
    w.writeAttribute(QStringLiteral("name"), kPortType);
    w.writeAttribute(QStringLiteral("targetNamespace"), kNamespace);

    const auto type = [](const char *t) { return QStringLiteral("xs:") + QString::fromLatin1(t); };
    for (const Operation &op : operations()) {
        const QString name = QString::fromLatin1(op.name);
        w.writeStartElement(kWsdlNs, QStringLiteral("message"));
        w.writeAttribute(QStringLiteral("name"), name + QStringLiteral("Request"));
        for (const Part &p : op.parts) {
            w.writeEmptyElement(kWsdlNs, QStringLiteral("part"));
            w.writeAttribute(QStringLiteral("name"), QString::fromLatin1(p.name));
            w.writeAttribute(QStringLiteral("type"), type(p.type));
        }
        w.writeEndElement();
        w.writeStartElement(kWsdlNs, QStringLiteral("message"));
        w.writeAttribute(QStringLiteral("name"), name + QStringLiteral("Response"));
        w.writeEmptyElement(kWsdlNs, QStringLiteral("part"));
        w.writeAttribute(QStringLiteral("name"), QStringLiteral("return"));
        w.writeAttribute(QStringLiteral("type"), type(op.result));
        w.writeEndElement();
    }

    w.writeStartElement(kWsdlNs, QStringLiteral("portType"));
    w.writeAttribute(QStringLiteral("name"), kPortType);
    for (const Operation &op : operations()) {
        const QString name = QString::fromLatin1(op.name);
        w.writeStartElement(kWsdlNs, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeEmptyElement(kWsdlNs, QStringLiteral("input"));
        w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + name + QStringLiteral("Request"));
        w.writeEmptyElement(kWsdlNs, QStringLiteral("output"));
        w.writeAttribute(QStringLiteral("message"), QStringLiteral("tns:") + name + QStringLiteral("Response"));
        w.writeEndElement();
    }
    w.writeEndElement();

    // The derived names are binding "IIMyFirstWSbinding" and port "IIMyFirstWSPort". The tns:
    // prefix lets these attributes refer to names declared in kNamespace.
    const QString binding = kPortType + QStringLiteral("binding");
    w.writeStartElement(kWsdlNs, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("name"), binding);
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("tns:") + kPortType);
    w.writeEmptyElement(kWsdlSoapNs, QStringLiteral("binding"));
    w.writeAttribute(QStringLiteral("style"), QStringLiteral("rpc"));
    w.writeAttribute(QStringLiteral("transport"), QStringLiteral("http://schemas.xmlsoap.org/soap/http"));
    for (const Operation &op : operations()) {
        const QString name = QString::fromLatin1(op.name);
        w.writeStartElement(kWsdlNs, QStringLiteral("operation"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeEmptyElement(kWsdlSoapNs, QStringLiteral("operation"));
        // Each operation's soapAction is built by soapAction, e.g.
        // "urn:IMyFirstWSIntf-IIMyFirstWS#GetFileList". The same literal body namespace applies to
        // its input and its output.
        w.writeAttribute(QStringLiteral("soapAction"), soapAction(name));
        w.writeAttribute(QStringLiteral("style"), QStringLiteral("rpc"));
        for (const char *direction : {"input", "output"}) {
            w.writeStartElement(kWsdlNs, QString::fromLatin1(direction));
            w.writeEmptyElement(kWsdlSoapNs, QStringLiteral("body"));
            w.writeAttribute(QStringLiteral("use"), QStringLiteral("literal"));
            w.writeAttribute(QStringLiteral("namespace"), kNamespace);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(kWsdlNs, QStringLiteral("service"));
    w.writeAttribute(QStringLiteral("name"), kServiceName);
    w.writeStartElement(kWsdlNs, QStringLiteral("port"));
    w.writeAttribute(QStringLiteral("name"), kPortType + QStringLiteral("Port"));
    w.writeAttribute(QStringLiteral("binding"), QStringLiteral("tns:") + binding);
    w.writeEmptyElement(kWsdlSoapNs, QStringLiteral("address"));
    w.writeAttribute(QStringLiteral("location"), endpointUrl);
    w.writeEndElement();
    w.writeEndElement();

    // Closes definitions, after which writeEndDocument finishes the document.
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace lanvira::sync::soap
