// The synchronisation records (sent text, reply pieces, field checks), the SOAP messages and
// the service address rules; no database.
#include "sync/cardrecord.h"
#include "sync/soap.h"
#include "sync/syncservice.h"
#include "sync/syncworker.h"

#include <QTest>

using namespace lanvira;
using namespace lanvira::sync;

namespace {

// Exercises the card sync codec through its free functions. A sample card is written as sent text
// and parsed back, then rewritten in received form, whose fields the received-record checks patch
// one position at a time. Further tests split service replies into pieces, round-trip SOAP
// envelopes, check the service description, turn typed addresses into service URLs and convert a
// pause in minutes into a duration. Every row builds its data fresh from sampleCard, so rows share
// no state. kDigest is a 32-character hex string that the password check accepts, unlike the
// "secret" row below.
const QString kDigest = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// The four fees 10 + 20.5 + 3 + 4 add to 37.5, the figure receivedRecordChecks expects from
// totalPaid(). lost is true and icCard false, so the flag tests can flip both. memo is left at its
// default, which shows up as 无 in the sent text.
CardRecord sampleCard()
{
    CardRecord c;
    c.card = QStringLiteral("8001");
    c.balance = 123.45;
    c.baseFee = 10;
    c.goodsFee = 20.5;
    c.rentFee = 3;
    c.servicesFee = 4;
    c.visits = 7;
    c.memberClass = QStringLiteral("金卡会员");
    c.name = QStringLiteral("张三");
    c.password = kDigest;
    c.validTo = QStringLiteral("2030-12-31");
    c.registered = QStringLiteral("2026-01-02 03:04:05");
    c.lost = true;
    c.points = 99;
    c.telephone = QStringLiteral("139");
    c.icCard = false;
    return c;
}

// A received record: 21 fields, with `changes` put in by position.
QStringList receivedFields(const QHash<int, QString> &changes = {})
{
    // The received form carries origin 分店B. Positions used by the tests are 0 card, 1 balance, 6
    // visits, 7 class, 8 name, 10 password, 11 end date, 12 registered, 13 lost, 15 origin, 16
    // card again and 20 IC flag.
    QStringList f = recordFields(receivedRecordText({sampleCard(), QStringLiteral("分店B")}));
    // Each change replaces a whole field by index, so keys must lie in 0..20 because the list
    // holds 21 fields.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        f[it.key()] = it.value();
    return f;
}

} // namespace

class TestSyncCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Counting the expected text gives 22 fields and then ",|". The digest appears twice, the card
    // reappears as field 16 followed by "0", and the registration time closes the record. Whole
    // numbers print without decimals, and booleans print as True/False.
    void sentRecordHas22FieldsEndingInCommaBar()
    {
        const QString text = sentRecordText(sampleCard());
        QCOMPARE(text,
                 QStringLiteral("8001,123.45,10,20.5,3,4,7,金卡会员,张三,%1,%1,2030-12-31,2026-01-02 03:04:05,True,99,"
                                "8001,0,139,无,False,False,2026-01-02 03:04:05,|")
                     .arg(kDigest));
        // An empty card reads "0"; the service refuses such a record.
        CardRecord empty = sampleCard();
        // A cleared card is written as "0", the same text recordFields gives an empty field. The
        // parser therefore refuses it rather than storing a card with no number.
        empty.card.clear();
        QVERIFY(sentRecordText(empty).startsWith(QLatin1String("0,")));
        QVERIFY(!parseSentRecords(sentRecordText(empty)).refusal.isEmpty());
    }

    // Two sent records concatenated parse as two cards in order. The second proves that lost=false
    // and a cleared validTo come back as false and a null QString.
    void sentRecordsRoundTripThroughTheService()
    {
        CardRecord second = sampleCard();
        second.card = QStringLiteral("8002");
        second.lost = false;
        second.validTo.clear();
        const ParsedSent parsed = parseSentRecords(sentRecordText(sampleCard()) + sentRecordText(second));
        QVERIFY2(parsed.refusal.isEmpty(), qPrintable(parsed.refusal));
        QCOMPARE(parsed.cards.size(), 2);
        QCOMPARE(parsed.cards[0].balance, 123.45);
        QCOMPARE(parsed.cards[0].lost, true);
        QCOMPARE(parsed.cards[1].lost, false);
        QCOMPARE(parsed.cards[1].validTo, QString());
        QCOMPARE(parsed.cards[0].memo, QStringLiteral("无"));
        // ... and back out in the received form, with the origin at field 15.
        const QStringList fields = recordFields(receivedRecordText({parsed.cards[0], QStringLiteral("分店A")}));
        QCOMPARE(fields.size(), 21);
        QCOMPARE(fields[15], QStringLiteral("分店A"));
        QCOMPARE(fields[16], QStringLiteral("8001"));
        QCOMPARE(fields[13], QStringLiteral("True"));
    }

    // Only M_Name and M_Memo are reported here, in that order: "," separates fields and "》" ends a
    // reply, so "张》" counts as well as "a,b".
    void separatorsAreFound()
    {
        CardRecord c = sampleCard();
        QVERIFY(fieldsWithSeparators(c).isEmpty());
        c.memo = QStringLiteral("a,b");
        c.name = QStringLiteral("张》");
        QCOMPARE(fieldsWithSeparators(c), (QStringList{QStringLiteral("M_Name"), QStringLiteral("M_Memo")}));
    }

    // Traced on these rows, the text before 》 is split on "|" only if it holds at least one bar.
    // For example, "a|b|》tail" gives "a|b|", which splits into a, b and an empty last piece. No
    // bar before 》, no 》 at all, or a plain "NoChanged" gives an empty list. Commas are never
    // split.
    void replyPieces_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("one record, bar, end") << "a,b|》" << QStringList{"a,b", ""};
        QTest::newRow("two records") << "a|b|》tail" << QStringList{"a", "b", ""};
        QTest::newRow("no bar before the end") << "a,b》" << QStringList{};
        QTest::newRow("no end") << "a,b|" << QStringList{};
        QTest::newRow("bar only after the end") << "a》|" << QStringList{};
        QTest::newRow("text after the last bar") << "a|b》" << QStringList{"a", "b"};
        QTest::newRow("empty list") << "|》" << QStringList{"", ""};
        QTest::newRow("NoChanged") << "NoChanged" << QStringList{};
    }
    void replyPieces()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, pieces);
        QCOMPARE(sync::replyPieces(reply), pieces);
    }

    // The trailing comma also yields a field, so "a,,b," gives four fields, two of them "0".
    void emptyFieldsReadAsZero()
    {
        QCOMPARE(recordFields(QStringLiteral("a,,b,")), (QStringList{"a", "0", "b", "0"}));
    }

    // refusal holds only a fragment of the message, so a row passes if the actual message contains
    // it.
    void receivedRecordChecks_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("refusal"); // a part of it; empty = accepted
        QTest::newRow("good") << receivedFields() << QString();
        // "0" in both date fields is accepted as no date, because recordFields turns empty fields
        // into "0".
        QTest::newRow("empty dates are none") << receivedFields({{11, "0"}, {12, "0"}}) << QString();
        QTest::newRow("renumbers the card") << receivedFields({{16, "8002"}}) << QStringLiteral("改为8002");
        QTest::newRow("balance not a number") << receivedFields({{1, "12a"}}) << QStringLiteral("余额");
        QTest::newRow("balance infinite") << receivedFields({{1, "inf"}}) << QStringLiteral("余额");
        QTest::newRow("negative visits") << receivedFields({{6, "-1"}}) << QStringLiteral("消费次数");
        QTest::newRow("bad end date") << receivedFields({{11, "2030-13-01"}}) << QStringLiteral("有效终止日期");
        QTest::newRow("date with a trailing text") << receivedFields({{12, "2026-01-02 03:04:05x"}})
                                                  << QStringLiteral("登记日期");
        QTest::newRow("password not a digest") << receivedFields({{10, "secret"}}) << QStringLiteral("密码");
        // Both card positions are set to the same 16 characters, so the renumbering check at 16
        // cannot fire first and only the length rule refuses.
        QTest::newRow("card too long") << receivedFields({{0, "1234567890123456"}, {16, "1234567890123456"}})
                                       << QStringLiteral("过长");
        QTest::newRow("card empty") << receivedFields({{0, "0"}}) << QStringLiteral("卡号为空");
        // A 21-character name is refused.
        QTest::newRow("name too long") << receivedFields({{8, QString(21, QLatin1Char('x'))}}) << QStringLiteral("会员姓名");
        QTest::newRow("no class") << receivedFields({{7, "0"}}) << QStringLiteral("会员类别");
        QTest::newRow("control character") << receivedFields({{19, "a\nb"}}) << QStringLiteral("控制字符");
        // The field count must be exactly 21. The message names the count found, here 22 or 20.
        QStringList longer = receivedFields();
        longer << QStringLiteral("extra");
        QTest::newRow("22 fields") << longer << QStringLiteral("22");
        QStringList shorter = receivedFields();
        shorter.removeLast();
        QTest::newRow("20 fields") << shorter << QStringLiteral("20");
    }
    // Accepted rows must still carry origin 分店B and totalPaid 37.5, showing that the patched date
    // fields leave the fees untouched.
    void receivedRecordChecks()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, refusal);
        const ParsedRecord parsed = parseReceivedRecord(fields);
        if (refusal.isEmpty()) {
            QVERIFY2(parsed.record.has_value(), qPrintable(parsed.refusal));
            QCOMPARE(parsed.record->origin, QStringLiteral("分店B"));
            QCOMPARE(parsed.record->card.totalPaid(), 37.5);
        } else {
            QVERIFY(!parsed.record);
            QVERIFY2(parsed.refusal.contains(refusal), qPrintable(parsed.refusal));
        }
    }

    void receivedFlags()
    {
        // "0" at 13 still reads as lost, because only the exact text "False" clears the flag.
        // "True" at 20 sets icCard.
        const ParsedRecord lostIc = parseReceivedRecord(receivedFields({{13, "0"}, {20, "True"}}));
        QVERIFY(lostIc.record);
        QVERIFY(lostIc.record->card.lost); // anything but "False"
        QVERIFY(lostIc.record->card.icCard);
        const ParsedRecord normal = parseReceivedRecord(receivedFields({{13, "False"}, {20, "False"}}));
        QVERIFY(!normal.record->card.lost);
        QVERIFY(!normal.record->card.icCard);
    }

    // Each refused text is derived from one good record.
    void sentRecordRefusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        const QString good = sentRecordText(sampleCard());
        // chopped(1) drops the final "|".
        QTest::newRow("not ended by a bar") << good.chopped(1) << QStringLiteral("“|”");
        // Replacing ",8001,0," with ",8001," removes field 17 and leaves 21 fields.
        QTest::newRow("a field missing") << QString(good).replace(QLatin1String(",8001,0,"), QLatin1String(",8001,"))
                                         << QStringLiteral("21");
        // Replacing ",99,8001," with ",99,8009," makes the repeated card at field 16 differ from
        // field 1.
        QTest::newRow("card given twice differently") << QString(good).replace(QLatin1String(",99,8001,"), QLatin1String(",99,8009,"))
                                                      << QStringLiteral("卡号不同");
        // 1e400 overflows a double and is refused under 余额.
        QTest::newRow("bad number") << QString(good).replace(QLatin1String("123.45"), QLatin1String("1e400"))
                                    << QStringLiteral("余额");
    }
    void sentRecordRefusals()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        const ParsedSent parsed = parseSentRecords(text);
        QVERIFY2(parsed.refusal.contains(refusal), qPrintable(parsed.refusal));
    }

    // An empty list gives kNoChange. One record yields text ending "|》", which replyPieces splits
    // into the record and an empty last piece.
    void replyTextOfNothingIsNoChanged()
    {
        QCOMPARE(replyText({}), kNoChange);
        const QString reply = replyText({{sampleCard(), QStringLiteral("分店B")}});
        QVERIFY(reply.endsWith(QStringLiteral("|》")));
        QCOMPARE(sync::replyPieces(reply).size(), 2);
    }

    void soapRequestRoundTrip()
    {
        // tricky mixes XML-special characters, both quote kinds, 》, "|" and ",", so the test shows
        // that escaping in each envelope restores the exact text.
        const QString tricky = QStringLiteral("a<b>&\"'》|,");
        const QByteArray xml = soap::requestEnvelope(soap::SendChangedCard, {{QStringLiteral("ChangedCard"), tricky},
                                                                             {QStringLiteral("VPart_id"), QStringLiteral("分店A")}});
        const soap::Request req = soap::parseRequest(xml);
        QVERIFY2(req.error.isEmpty(), qPrintable(req.error));
        QCOMPARE(req.operation, soap::SendChangedCard);
        QCOMPARE(req.parameters.value(QStringLiteral("ChangedCard")), tricky);
        QCOMPARE(req.parameters.value(QStringLiteral("VPart_id")), QStringLiteral("分店A"));
        const soap::Response res = soap::parseResponse(soap::responseEnvelope(soap::ChangeState, tricky));
        QVERIFY(res.ok);
        QCOMPARE(res.result, tricky);
        const soap::Response fault = soap::parseResponse(soap::faultEnvelope(true, QStringLiteral("不行")));
        QVERIFY(!fault.ok);
        QCOMPARE(fault.fault, QStringLiteral("不行"));
    }

    // Every body must be refused by both parsers: text that is not XML, a root that is not an
    // envelope, a DOCTYPE declaring an entity, an operation in a foreign namespace, and an element
    // nested inside a parameter.
    void soapRefusesWhatItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not xml") << QByteArray("hello");
        QTest::newRow("not an envelope") << QByteArray("<a/>");
        QTest::newRow("document type with entities")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x \"xx\">]>"
                          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<ns1:ChangeState xmlns:ns1=\"urn:IMyFirstWSIntf-IIMyFirstWS\"><VPart_id>&x;</VPart_id>"
                          "</ns1:ChangeState></soap:Body></soap:Envelope>");
        QTest::newRow("other namespace")
            << QByteArray("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<x:ChangeState xmlns:x=\"urn:other\"/></soap:Body></soap:Envelope>");
        QTest::newRow("nested parameter")
            << QByteArray("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<ns1:ChangeState xmlns:ns1=\"urn:IMyFirstWSIntf-IIMyFirstWS\"><VPart_id><b/></VPart_id>"
                          "</ns1:ChangeState></soap:Body></soap:Envelope>");
    }
    void soapRefusesWhatItCannotRead()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!soap::parseRequest(body).error.isEmpty());
        QVERIFY(!soap::parseResponse(body).ok);
    }

    // All nine operations must carry soapAction "urn:IMyFirstWSIntf-IIMyFirstWS#<name>".
    // GetFileList must come before ChangeState, and the binding must be rpc style. The location is
    // the address passed in, unchanged.
    void serviceDescriptionDeclaresThePortType()
    {
        const QString wsdl = QString::fromUtf8(soap::wsdl(QStringLiteral("http://127.0.0.1:1/x")));
        for (const char *op : {"GetFileList", "UploadFile", "GetFileSize", "MyGetFile", "DeleteMyFile", "MyFileExists",
                               "SetState", "SendChangedCard", "ChangeState"})
            QVERIFY2(wsdl.contains(QStringLiteral("soapAction=\"urn:IMyFirstWSIntf-IIMyFirstWS#%1\"").arg(QLatin1String(op))), op);
        QVERIFY(wsdl.indexOf(QLatin1String("\"GetFileList\"")) < wsdl.indexOf(QLatin1String("\"ChangeState\"")));
        QVERIFY(wsdl.contains(QLatin1String("portType name=\"IIMyFirstWS\"")));
        QVERIFY(wsdl.contains(QLatin1String("service name=\"IIMyFirstWSservice\"")));
        QVERIFY(wsdl.contains(QLatin1String("style=\"rpc\"")));
        QVERIFY(wsdl.contains(QLatin1String("location=\"http://127.0.0.1:1/x\"")));
    }

    // Going by these rows, a bare loopback host gets http and a bare remote host gets https. An
    // explicit https is kept, while http to a remote host is refused. Empty input, credentials,
    // other schemes and paths are also refused. Every accepted URL ends in kEndpointPath.
    void endpoints_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("url"); // empty: refused
        const QString path = soap::kEndpointPath;
        QTest::newRow("loopback default") << "127.0.0.1" << QStringLiteral("http://127.0.0.1") + path;
        QTest::newRow("loopback with port") << "localhost:8080" << QStringLiteral("http://localhost:8080") + path;
        QTest::newRow("remote is HTTPS") << "sync.example.org:8443" << QStringLiteral("https://sync.example.org:8443") + path;
        QTest::newRow("HTTPS asked for loopback") << "https://127.0.0.1:9" << QStringLiteral("https://127.0.0.1:9") + path;
        QTest::newRow("plain HTTP to a remote host") << "http://10.0.0.5" << QString();
        QTest::newRow("empty") << "" << QString();
        QTest::newRow("credentials in the address") << "https://u:p@host" << QString();
        QTest::newRow("other scheme") << "ftp://host" << QString();
        QTest::newRow("a path") << "host/other" << QString();
    }
    void endpoints()
    {
        QFETCH(QString, address);
        QFETCH(QString, url);
        const SyncEndpoint e = syncEndpoint(address);
        if (url.isEmpty()) {
            QVERIFY(!e.refusal.isEmpty());
        } else {
            QVERIFY2(e.refusal.isEmpty(), qPrintable(e.refusal));
            QCOMPARE(e.url.toString(), url);
        }
    }

    void pauseCountsIn64Bits()
    {
        // The default 9000000 minutes is more milliseconds than 32 bits hold.
        const auto pause = syncPause(9000000);
        // 9000000 × 60000 = 540,000,000,000 ms, about 250 times INT32_MAX.
        QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(pause).count(), 9000000LL * 60000);
        // Zero minutes is raised to a count of 1, not left at zero.
        QCOMPARE(syncPause(0).count(), 1);
        // The largest qint64 input is capped so the count stays below 60*24*366*200 = 105,408,000.
        QVERIFY(syncPause(std::numeric_limits<qint64>::max()).count() < 60LL * 24 * 366 * 200);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSyncCodec)
#include "test_synccodec.moc"
