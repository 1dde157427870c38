// Building, cutting and checking the synchronisation records.
#include "sync/cardrecord.h"

#include "common/timetext.h"
#include "members/membertext.h"

#include <QRegularExpression>
#include <cmath>

namespace lanvira::sync {
namespace {

// Field counts: a sent record has 22 fields, each followed by a comma; a received record has 21
// fields joined by commas.
constexpr int kSentFields = 22;
constexpr int kReceivedFields = 21;

QString orZero(const QString &text)
{
    // Empty text is written as "0", matching recordFields, which reads an empty field as "0".
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString numberText(double value)
{
    // 'g' with 15 significant digits: 12.5 gives "12.5" and 100 gives "100".
    return QString::number(value, 'g', 15);
}

QString flagText(bool yes)
{
    // The readers treat any text other than exactly "False" as true.
    return yes ? QStringLiteral("True") : QStringLiteral("False");
}

bool hasSeparator(const QString &text)
{
    // True when the text holds any character of kMemberTextForbidden.
    for (const QChar c : kMemberTextForbidden)
        if (text.contains(c))
            return true;
    return false;
}

bool hasControl(const QString &text)
{
    // True when any character has Unicode category Cc.
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// Field readers: each returns false and sets the refusal when the text is not acceptable.
struct Reader {
    // Refers to the caller's list, so a Reader must not outlive it. `refusal` holds the last
    // failure.
    const QStringList &fields;
    QString refusal;

    QString text(int i) const { return fields.at(i); }

    bool number(int i, const char *what, double *out)
    {
        bool ok = false;
        const double v = fields.at(i).toDouble(&ok);
        // Rejects text that is not a number, NaN, infinity and any magnitude above 1e12.
        if (!ok || !std::isfinite(v) || std::fabs(v) > 1e12)
            return fail(i, what, "不是有效的数值");
        *out = v;
        return true;
    }

    bool count(int i, const char *what, qint64 *out)
    {
        bool ok = false;
        const qint64 v = fields.at(i).toLongLong(&ok);
        // Only non-negative whole numbers pass; text such as "1.5" fails toLongLong.
        if (!ok || v < 0)
            return fail(i, what, "不是有效的次数");
        *out = v;
        return true;
    }

    // "0" (an empty field) stands for no date.
    bool date(int i, const char *what, QString *out)
    {
        // "0" means no date and clears the output. Any other text must parse, have no outer
        // spaces, be 10 or 19 characters long and pass isSaneMoment. The text is kept as received.
        const QString t = fields.at(i);
        if (t == QLatin1String("0")) {
            out->clear();
            return true;
        }
        const QDateTime at = parseDateTimeText(t);
        if (!at.isValid() || t != t.trimmed() || (t.size() != 10 && t.size() != 19) || !isSaneMoment(at))
            return fail(i, what, "不是有效的日期");
        *out = t;
        return true;
    }

    bool plain(int i, const char *what, int maxLength, QString *out)
    {
        const QString t = fields.at(i);
        // Length is QString::size, counted in UTF-16 units.
        if (t.size() > maxLength)
            return fail(i, what, "过长");
        if (hasControl(t))
            return fail(i, what, "含有控制字符");
        *out = t;
        return true;
    }

    bool fail(int i, const char *what, const char *why)
    {
        // The message names the zero-based field index, the label and the reason.
        refusal = QStringLiteral("第%1项(%2)%3").arg(i).arg(QString::fromUtf8(what), QString::fromUtf8(why));
        return false;
    }
};

bool readPassword(Reader &r, int i, QString *out)
{
    // Requires exactly 32 hex digits. The stored value is upper-cased, so digests differing only
    // in case end up equal.
    static const QRegularExpression digest(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    if (!digest.match(r.text(i)).hasMatch())
        return r.fail(i, "密码", "不是有效的密码摘要");
    *out = r.text(i).toUpper();
    return true;
}

// Fields of the card shared by the sent and received forms, 0 to 14.
bool readCommon(Reader &r, CardRecord &c)
{
    // The card number is checked first. The other fields follow in order and stop at the first
    // failure. Index 9, the second copy of the password written by both record texts, is not read.
    c.card = r.text(0);
    if (const QString bad = cardNumberRefusal(c.card); !bad.isEmpty()) {
        r.refusal = bad;
        return false;
    }
    if (!r.number(1, "余额", &c.balance) || !r.number(2, "基础消费", &c.baseFee) || !r.number(3, "商品消费", &c.goodsFee)
        || !r.number(4, "租赁消费", &c.rentFee) || !r.number(5, "服务消费", &c.servicesFee)
        || !r.count(6, "消费次数", &c.visits) || !r.plain(7, "会员类别", 50, &c.memberClass)
        || !r.plain(8, "会员姓名", 20, &c.name) || !readPassword(r, 10, &c.password)
        || !r.date(11, "有效终止日期", &c.validTo) || !r.date(12, "登记日期", &c.registered)
        || !r.number(14, "积分", &c.points))
        return false;
    // "0" counts as empty here, since recordFields and orZero turn empty text into "0".
    if (c.memberClass.isEmpty() || c.memberClass == QLatin1String("0"))
        return r.fail(7, "会员类别", "为空");
    // Anything but exactly "False" marks the card as lost.
    c.lost = r.text(13) != QLatin1String("False");
    return true;
}

} // namespace

QString cardNumberRefusal(const QString &card)
{
    // An empty result means the number is acceptable. "0" is rejected like an empty number, as
    // orZero writes it.
    if (card.isEmpty() || card == QLatin1String("0"))
        return QStringLiteral("会员卡号为空");
    // Numbers over 15 characters are refused, and the message quotes at most 20 of them.
    if (card.size() > 15)
        return QStringLiteral("会员卡号%1过长").arg(card.left(20));
    if (card != card.trimmed() || hasControl(card) || hasSeparator(card))
        return QStringLiteral("会员卡号%1格式不正确").arg(card);
    return QString();
}

QStringList fieldsWithSeparators(const CardRecord &card)
{
    QStringList bad;
    // Pairs each text field with its column name. The result lists the columns whose values hold a
    // separator character.
    const struct {
        const char *column;
        const QString &value;
    } texts[] = {{"M_id", card.card},      {"MC_MemberClass", card.memberClass}, {"M_Name", card.name},
                 {"M_IDCode", card.idCode}, {"M_tel", card.telephone},          {"M_Memo", card.memo},
                 {"M_Password", card.password}};
    for (const auto &t : texts)
        if (hasSeparator(t.value))
            bad << QString::fromLatin1(t.column);
    return bad;
}

QString sentRecordText(const CardRecord &c)
{
    // Empty card, name, password, ID and phone are written as "0" and an empty memo as its fixed
    // text. Field 20 is always "False", and the registration date is repeated last. Each field is
    // followed by a comma and the record ends with "|", so records can be concatenated.
    const QStringList fields = {orZero(c.card),
                                numberText(c.balance),
                                numberText(c.baseFee),
                                numberText(c.goodsFee),
                                numberText(c.rentFee),
                                numberText(c.servicesFee),
                                QString::number(c.visits),
                                c.memberClass,
                                orZero(c.name),
                                orZero(c.password),
                                orZero(c.password),
                                c.validTo,
                                c.registered,
                                flagText(c.lost),
                                numberText(c.points),
                                c.card,
                                orZero(c.idCode),
                                orZero(c.telephone),
                                c.memo.isEmpty() ? QStringLiteral("无") : c.memo,
                                flagText(c.icCard),
                                QStringLiteral("False"),
                                c.registered};
    Q_ASSERT(fields.size() == kSentFields);
    QString text;
    for (const QString &f : fields)
        text += f + QLatin1Char(',');
    return text + QLatin1Char('|');
}

QStringList replyPieces(const QString &reply)
{
    // Keeps the text before kReplyEnd and splits it on "|". No terminator, or no "|", gives an
    // empty list. Example: "a|b|" before the end marker gives "a", "b" and a final empty piece.
    const qsizetype end = reply.indexOf(kReplyEnd);
    if (end < 0)
        return {};
    const QString list = reply.left(end);
    if (!list.contains(QLatin1Char('|')))
        return {};
    return list.split(QLatin1Char('|'));
}

QStringList recordFields(const QString &piece)
{
    QStringList fields = piece.split(QLatin1Char(','));
    // Empty fields read as "0", the same form orZero writes.
    for (QString &f : fields)
        if (f.isEmpty())
            f = QStringLiteral("0");
    return fields;
}

ParsedRecord parseReceivedRecord(const QStringList &fields)
{
    // Exactly 21 fields are accepted; any other count is refused with both counts in the message.
    if (fields.size() != kReceivedFields)
        return {std::nullopt, QStringLiteral("记录有%1项，应为%2项").arg(fields.size()).arg(kReceivedFields)};
    Reader r{fields, {}};
    ReceivedRecord rec;
    CardRecord &c = rec.card;
    if (!readCommon(r, c) || !r.plain(15, "分店", 50, &rec.origin) || !r.plain(17, "身份证号", 18, &c.idCode)
        || !r.plain(18, "电话", 30, &c.telephone) || !r.plain(19, "备注", 50, &c.memo))
        return {std::nullopt, r.refusal};
    // Field 16 repeats the card number. A different value would change the card, so the record is
    // refused.
    if (fields.at(16) != c.card)
        return {std::nullopt, QStringLiteral("记录要把会员卡%1改为%2，不予接受").arg(c.card, fields.at(16))};
    // Field 20 is the IC card flag; anything but "False" reads as true.
    c.icCard = fields.at(20) != QLatin1String("False");
    return {rec, QString()};
}

ParsedSent parseSentRecords(const QString &changedCard)
{
    ParsedSent out;
    // Empty input gives no cards and no refusal.
    if (changedCard.isEmpty())
        return out;
    QStringList records = changedCard.split(QLatin1Char('|'));
    // The text must end with "|", so splitting leaves an empty last piece, which is removed next.
    if (!records.last().isEmpty()) {
        out.refusal = QStringLiteral("会员卡记录没有以“|”结束");
        return out;
    }
    records.removeLast();
    for (const QString &text : records) {
        QStringList fields = text.split(QLatin1Char(','));
        // Every field is followed by ",": the text after the last one is empty.
        if (fields.size() != kSentFields + 1 || !fields.last().isEmpty()) {
            out.refusal = QStringLiteral("会员卡记录有%1项，应为%2项").arg(fields.size() - 1).arg(kSentFields);
            return out;
        }
        fields.removeLast();
        Reader r{fields, {}};
        CardRecord c;
        // Fields left empty by the sender read as "0", as on the receiving side.
        for (int i : {11, 12})
            if (fields[i].isEmpty())
                fields[i] = QStringLiteral("0");
        // Sent records have no origin field, so ID, phone and memo sit one index lower than in
        // received records.
        if (!readCommon(r, c) || !r.plain(16, "身份证号", 18, &c.idCode) || !r.plain(17, "电话", 30, &c.telephone)
            || !r.plain(18, "备注", 50, &c.memo)) {
            out.refusal = QStringLiteral("会员卡%1：%2").arg(fields.at(0), r.refusal);
            return out;
        }
        // Field 15 repeats the card number and must equal field 0.
        if (fields.at(15) != c.card) {
            out.refusal = QStringLiteral("会员卡%1的记录两次给出的卡号不同").arg(c.card);
            return out;
        }
        c.icCard = fields.at(19) != QLatin1String("False");
        out.cards << c;
    }
    return out;
}

QString receivedRecordText(const ReceivedRecord &rec)
{
    const CardRecord &c = rec.card;
    // Unlike sentRecordText, empty values are written as they are and no comma follows the last
    // field. replyText adds the "|" separator.
    const QStringList fields = {c.card,
                                numberText(c.balance),
                                numberText(c.baseFee),
                                numberText(c.goodsFee),
                                numberText(c.rentFee),
                                numberText(c.servicesFee),
                                QString::number(c.visits),
                                c.memberClass,
                                c.name,
                                c.password,
                                c.password,
                                c.validTo,
                                c.registered,
                                flagText(c.lost),
                                numberText(c.points),
                                rec.origin,
                                c.card,
                                c.idCode,
                                c.telephone,
                                c.memo,
                                flagText(c.icCard)};
    Q_ASSERT(fields.size() == kReceivedFields);
    return fields.join(QLatin1Char(','));
}

QString replyText(const QList<ReceivedRecord> &records)
{
    // No records gives kNoChange instead of an empty list with a terminator.
    if (records.isEmpty())
        return kNoChange;
    QString text;
    for (const ReceivedRecord &r : records)
        text += receivedRecordText(r) + QLatin1Char('|');
    return text + kReplyEnd;
}

} // namespace lanvira::sync
