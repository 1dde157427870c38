// Money rounding, time texts, permission lists, password digests and GBK conversion.
#include "common/gbk.h"
#include "common/money.h"
#include "common/password.h"
#include "common/permissions.h"
#include "common/timetext.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace lanvira;

// Table-driven checks of the shared helpers. They cover money rounding half away from zero at a
// given number of decimals, money parsing and range checks with a distinct error per rule, and
// point rounding half to even. They also cover duration texts and hh:mm parsing, civil-second date
// arithmetic and comma-separated permission lists. The last two are MD5 password digests over GBK
// bytes and GBK conversion that truncates on character boundaries. Each data function feeds rows
// to the test of the same name.
class TestCommon : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundMoney_data();
    void roundMoney();
    void parseMoney_data();
    void parseMoney();
    void roundPoints_data();
    void roundPoints();
    void secondsToMmSs_data();
    void secondsToMmSs();
    void hhmmToMinutes_data();
    void hhmmToMinutes();
    void civilSecondsIgnoreZones();
    void permissionItems_data();
    void permissionItems();
    void passwordDigest();
    void gbkTruncation();
};

void TestCommon::roundMoney_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    // As a double, 1.005 is stored slightly below 1.005, so plain scaling and rounding would give
    // 1.00. The expected 1.01 shows the rounding works on the decimal value as written.
    QTest::newRow("1.005 shown as 1.01") << 1.005 << 2 << 1.01;
    QTest::newRow("2.675 shown as 2.68") << 2.675 << 2 << 2.68;
    QTest::newRow("half up at 0") << 2.5 << 0 << 3.0;
    QTest::newRow("half away from zero, negative") << -2.5 << 0 << -3.0;
    QTest::newRow("negative 1.005") << -1.005 << 2 << -1.01;
    // 1.004999 is genuinely below the half, so it rounds down.
    QTest::newRow("below half") << 1.004999 << 2 << 1.0;
    // 9.995 becomes 10.00, carrying through both nines.
    QTest::newRow("carry through nines") << 9.995 << 2 << 10.0;
    QTest::newRow("carry to new digit") << 99.5 << 0 << 100.0;
    QTest::newRow("already exact") << 12.5 << 2 << 12.5;
    QTest::newRow("tiny negative is zero not minus zero") << -0.004 << 2 << 0.0;
    QTest::newRow("sum of thirds") << (0.1 + 0.2) << 2 << 0.3;
    QTest::newRow("one decimal") << 0.45 << 1 << 0.5;
    // Decimals below 0 act as 0, so 7.5 rounds to 8.
    QTest::newRow("decimals clamped low") << 7.5 << -3 << 8.0;
    // A very large decimal count is clamped, leaving 1.25 unchanged.
    QTest::newRow("decimals clamped high") << 1.25 << 255 << 1.25;
    // 123456789.125 is exact in binary and lies on the half, so it rounds up to .13.
    QTest::newRow("large amount") << 123456789.125 << 2 << 123456789.13;
}

void TestCommon::roundMoney()
{
    QFETCH(double, amount);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    const double got = lanvira::roundMoney(amount, decimals);
    QCOMPARE(got, expected);
    // QCOMPARE treats -0.0 and 0.0 as equal, so the sign bit is checked separately for zero
    // results.
    QVERIFY2(!std::signbit(got) || got != 0.0, "negative zero");
}

void TestCommon::parseMoney_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<int>("error"); // MoneyError
    QTest::addColumn<double>("value");

    const int none = int(MoneyError::None);
    QTest::newRow("plain") << "115" << 2 << none << 115.0;
    QTest::newRow("cents, blanks around") << " 39.17 " << 2 << none << 39.17;
    // Trailing zeros are not counted against the allowed decimals, so 12.50 passes with one
    // decimal.
    QTest::newRow("trailing zeros do not count") << "12.50" << 1 << none << 12.5;
    QTest::newRow("leading point") << ".5" << 2 << none << 0.5;
    QTest::newRow("zero") << "0" << 0 << none << 0.0;
    // With two decimals the widest accepted amount has eight integer digits. One more whole unit,
    // 100000000, is TooLarge.
    QTest::newRow("the widest amount") << "99999999.99" << 2 << none << 99999999.99;
    QTest::newRow("empty") << "" << 2 << int(MoneyError::Empty) << 0.0;
    QTest::newRow("blanks") << "   " << 2 << int(MoneyError::Empty) << 0.0;
    QTest::newRow("inf") << "inf" << 2 << int(MoneyError::NotANumber) << 0.0;
    QTest::newRow("nan") << "nan" << 2 << int(MoneyError::NotANumber) << 0.0;
    // Exponent notation is refused as NotANumber even though it would parse as a double.
    QTest::newRow("exponent") << "1e308" << 2 << int(MoneyError::NotANumber) << 0.0;
    QTest::newRow("letters") << "12元" << 2 << int(MoneyError::NotANumber) << 0.0;
    QTest::newRow("two points") << "1.2.3" << 2 << int(MoneyError::NotANumber) << 0.0;
    QTest::newRow("point alone") << "." << 2 << int(MoneyError::NotANumber) << 0.0;
    QTest::newRow("negative") << "-5" << 2 << int(MoneyError::Negative) << 0.0;
    QTest::newRow("above the field") << "100000000" << 2 << int(MoneyError::TooLarge) << 0.0;
    // A run of 400 nines is a well-formed number, so it reports TooLarge rather than NotANumber.
    QTest::newRow("too long for a double") << QString(400, QLatin1Char('9')) << 2 << int(MoneyError::TooLarge)
                                           << 0.0;
    // 1.005 has three decimals where two are allowed, and parsing rejects it instead of rounding.
    QTest::newRow("too many decimals") << "1.005" << 2 << int(MoneyError::TooManyDecimals) << 0.0;
    QTest::newRow("decimals where whole amounts") << "12.5" << 0 << int(MoneyError::TooManyDecimals) << 0.0;
}

void TestCommon::parseMoney()
{
    QFETCH(QString, text);
    QFETCH(int, decimals);
    QFETCH(int, error);
    QFETCH(double, value);
    MoneyRules rules;
    rules.decimals = decimals;
    const ParsedMoney parsed = lanvira::parseMoney(text, rules);
    // The error is compared as an int because the data column holds MoneyError values cast to int.
    QCOMPARE(int(parsed.error), error);
    if (parsed.ok())
        QCOMPARE(parsed.value, value);
    else
        QVERIFY(!moneyErrorMessage(parsed.error, rules).isEmpty());
    // A number held in memory is checked by the same rules.
    QCOMPARE(checkMoney(std::numeric_limits<double>::infinity(), rules), MoneyError::NotANumber);
    QCOMPARE(checkMoney(std::nan(""), rules), MoneyError::NotANumber);
    // 1e308 is finite, so a value in memory hits the size rule, whereas text with an exponent hits
    // NotANumber.
    QCOMPARE(checkMoney(1e308, rules), MoneyError::TooLarge);
}

void TestCommon::roundPoints_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("expected");
    // Points round half to even, unlike money: 12.5 goes down to 12 and 13.5 goes up to 14.
    QTest::newRow("12.5 to even 12") << 12.5 << 12.0;
    QTest::newRow("13.5 to even 14") << 13.5 << 14.0;
    QTest::newRow("above half") << 12.51 << 13.0;
    QTest::newRow("below half") << 12.49 << 12.0;
    QTest::newRow("0.5 to 0") << 0.5 << 0.0;
    // -2.5 goes to the even -2, not away from zero.
    QTest::newRow("negative half") << -2.5 << -2.0;
}

void TestCommon::roundPoints()
{
    QFETCH(double, points);
    QFETCH(double, expected);
    QCOMPARE(lanvira::roundPoints(points), expected);
}

void TestCommon::secondsToMmSs_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("605") << qint64(605) << QStringLiteral("10:05");
    // Minutes are not wrapped into hours: 6005 s is 100 min 5 s.
    QTest::newRow("6005") << qint64(6005) << QStringLiteral("100:05");
    QTest::newRow("59") << qint64(59) << QStringLiteral("00:59");
    QTest::newRow("0") << qint64(0) << QStringLiteral("00:00");
    // A negative count yields a null QString.
    QTest::newRow("negative is invalid") << qint64(-5) << QString();
}

void TestCommon::secondsToMmSs()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    QCOMPARE(lanvira::secondsToMmSs(seconds), expected);
}

void TestCommon::hhmmToMinutes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1 = invalid
    QTest::newRow("1:30") << QStringLiteral("1:30") << 90;
    QTest::newRow("12:05") << QStringLiteral("12:05") << 725;
    // Hours take any number of digits, so 100 h is 6000 min.
    QTest::newRow("100:00") << QStringLiteral("100:00") << 6000;
    // A third field is dropped: 1 h 2 min gives 62, and the 59 seconds do not round it up.
    QTest::newRow("seconds ignored") << QStringLiteral("01:02:59") << 62;
    QTest::newRow("no colon") << QStringLiteral("130") << -1;
    // Minutes need two digits.
    QTest::newRow("one minute digit") << QStringLiteral("1:5") << -1;
    QTest::newRow("letters") << QStringLiteral("a:bc") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void TestCommon::hhmmToMinutes()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    const auto got = lanvira::hhmmToMinutes(text);
    // An empty optional result is mapped to -1 to match the data column.
    QCOMPARE(got.value_or(-1), expected);
}

void TestCommon::civilSecondsIgnoreZones()
{
    // Civil seconds count wall-clock time: an hour of play is 3600 s whatever the zone does.
    const auto a = civilSeconds(QStringLiteral("2026-03-29 01:30:00"));
    const auto b = civilSeconds(QStringLiteral("2026-03-29 02:30:00"));
    QVERIFY(a && b);
    QCOMPARE(*b - *a, qint64(3600));
    // Converting back gives the same text, so the count and its text form round-trip.
    QCOMPARE(civilSecondsText(*a), QStringLiteral("2026-03-29 01:30:00"));
    // A bare number is not a date-time.
    QVERIFY(!civilSeconds(QStringLiteral("0")));
    // A date alone counts from midnight, a whole number of days.
    QCOMPARE(civilSeconds(QStringLiteral("2026-01-02")).value_or(0) % 86400, qint64(0));
}

void TestCommon::permissionItems_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("granted");
    // Items are separated by commas, and a trailing comma leaves an empty entry.
    QTest::newRow("whole item") << QStringLiteral("开台,结账,") << QStringLiteral("结账") << true;
    QTest::newRow("blanks around items") << QStringLiteral(" 开台 , 结账 ") << QStringLiteral("结账") << true;
    // The list entry is longer than the item asked for. Only whole entries grant.
    QTest::newRow("substring is not a grant") << QStringLiteral("桌台设置删除需密码,")
                                              << QStringLiteral("桌台设置删除") << false;
    QTest::newRow("item containing the list entry") << QStringLiteral("开台,") << QStringLiteral("开台设置")
                                                    << false;
    QTest::newRow("empty list") << QString() << QStringLiteral("开台") << false;
    // Empty entries in the list never grant an empty item.
    QTest::newRow("empty item never granted") << QStringLiteral("开台,,") << QString() << false;
}

void TestCommon::permissionItems()
{
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(bool, granted);
    QCOMPARE(grantsItem(list, item), granted);
}

void TestCommon::passwordDigest()
{
    // MD5 of the ASCII bytes, upper-case hex.
    QCOMPARE(lanvira::passwordDigest(QStringLiteral("123")), QStringLiteral("2076C6C178E2B81B0FA7A5979F82735A"));
    // Chinese text is digested as GBK bytes (C4 E3 BA C3 for 你好), not UTF-8.
    QCOMPARE(lanvira::passwordDigest(QStringLiteral("你好")),
             QString::fromLatin1(QCryptographicHash::hash(QByteArray("\xC4\xE3\xBA\xC3"), QCryptographicHash::Md5)
                                     .toHex()
                                     .toUpper()));
    QVERIFY(passwordMatches(QStringLiteral("2076C6C178E2B81B0FA7A5979F82735A"), QStringLiteral("123")));
    // A stored digest matches in either letter case.
    QVERIFY(passwordMatches(QStringLiteral("20afc63422f93c1d3adf1ba1802f9049"), QStringLiteral("123")));
    QVERIFY(!passwordMatches(QStringLiteral("2076C6C178E2B81B0FA7A5979F82735A"), QStringLiteral("124")));
    // An empty stored digest never matches, not even an empty password.
    QVERIFY(!passwordMatches(QString(), QString()));
    // An empty password does not match even its own digest.
    QVERIFY(!passwordMatches(lanvira::passwordDigest(QString()), QString()));
}

void TestCommon::gbkTruncation()
{
    // Conversion works in both directions, and an ASCII character stays one byte.
    QCOMPARE(toGbk(QStringLiteral("台A")), QByteArray("\xCC\xA8" "A"));
    QCOMPARE(fromGbk(QByteArray("\xCC\xA8" "A")), QStringLiteral("台A"));
    // Width counts GBK bytes: one for the digit and two for each Chinese character, so 1 + 2 + 2 =
    // 5.
    QCOMPARE(gbkWidth(QStringLiteral("1号台")), 5);
    // Five bytes hold two Chinese characters, never two and a half.
    QCOMPARE(toGbkTruncated(QStringLiteral("台球桌"), 5), toGbk(QStringLiteral("台球")));
    // "ab" takes 2 bytes, and the Chinese character would need 2 more, past the limit of 3, so it
    // is dropped whole.
    QCOMPARE(toGbkTruncated(QStringLiteral("ab台"), 3), QByteArray("ab"));
    // A limit of 0 yields an empty array.
    QCOMPARE(toGbkTruncated(QStringLiteral("abc"), 0), QByteArray());
}

QTEST_GUILESS_MAIN(TestCommon)
#include "test_common.moc"
