// Guest storage: a guest's belongings kept in a locker, for a member card or a walk-in guest
// named in the card's place, and released against the card password or, for a walk-in
// guest, the identity question kept in the memo. Storing and releasing are each one
// transaction with their system log row.
#pragma once

#include "common/maintenance.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace lanvira {

class Db;
class Clock;

// Authorisation module of the storage list.
inline const QString kStorageModule = QStringLiteral("物品寄存");
inline const QString kStored = QStringLiteral("在存");
inline const QString kTakenOut = QStringLiteral("已取出");

namespace storagemsg {
inline const QString HolderRequired = QStringLiteral("请输入会员卡号！");
inline const QString ItemRequired = QStringLiteral("寄存物品不能为空！");
inline const QString BoxRequired = QStringLiteral("储物柜不能为空！");
inline const QString UnknownBox = QStringLiteral("对不起，此储物柜不存在！");
inline const QString WalkInQuestion = QStringLiteral("非会员存放物品请在备注中填写取货身份确认问题");
inline const QString Stored = QStringLiteral("物品寄存成功！");
inline const QString Released = QStringLiteral("寄存物品取出成功！");
inline const QString NothingStored = QStringLiteral("对不起，此物品已经取出！");
inline const QString NotConfirmed = QStringLiteral("请核对客户的备注问题后再取出寄存物品！");
inline const QString ReleaseHint = QStringLiteral("寄存取物时，会员先刷卡，然后双击列表中对应物品，会员输入会员卡密码。");
inline const QString WalkInReleaseHint =
    QStringLiteral("寄存取物时，散客输入姓名，然后双击列表中对应物品，核对备注问题。");
QString memoQuestion(const QString &memo); // 此客户的备注信息是：… 核对是否正确？
} // namespace storagemsg

namespace storagefield {
inline const QString Holder = QStringLiteral("holder");
inline const QString Item = QStringLiteral("item");
inline const QString Box = QStringLiteral("box");
inline const QString Memo = QStringLiteral("memo");
inline const QString Password = QStringLiteral("password");
} // namespace storagefield

// The item choices offered (free text is allowed too).
QStringList storageItemChoices();
// The lockers (StoreBox), by name.
QStringList storageBoxes(Db &db);

// True when the holder text is the number of a member card (else a walk-in guest's name).
bool holderIsCard(Db &db, const QString &holder);

struct StorageOutcome {
    bool ok = false;
    QString message;
    QString focusField;
    bool passwordRefused = false;
    int rows = 0; // rows stored or released
};

struct StoreRequest {
    QString holder;       // card number, or the walk-in guest's name
    QString item;
    QString box;
    QString memo;         // a walk-in guest's identity question; empty for a card: 无
    QString operatorName; // the logged-in operator
};

StorageOutcome storeGoods(Db &db, const Clock &clock, const StoreRequest &request);

struct ReleaseRequest {
    QString holder;
    QString item;
    QString password;          // a card's password as typed
    bool memoConfirmed = false; // a walk-in guest answered the memo question
    QString operatorName;
};

// Releases every row of the holder with that item still 在存: a card against its password
// (a wrong one counts towards the card's lock), a walk-in guest once the memo question was
// checked.
StorageOutcome releaseGoods(Db &db, const Clock &clock, const ReleaseRequest &request);

struct StorageRow {
    QString holder;
    QString item;
    QString box;
    QString storedAt;
    QString outAt;
    QString lastOperator;
    QString state;
    QString memo;
};

// The rows of a holder (empty: everyone), only those still stored when `storedOnly`, newest first.
std::vector<StorageRow> storageRows(Db &db, const QString &holder, bool storedOnly);

// Changes the item, locker and memo of one row still stored (the holder stays), logged.
StorageOutcome modifyStorageRow(Db &db, const Clock &clock, const StorageRow &row, const StoreRequest &change);

// Deletes one storage row as the list shows it: unconfirmed the question, confirmed the
// delete and its log row.
AdminOutcome deleteStorageRow(Db &db, const Clock &clock, const StorageRow &row, const QString &operatorName,
                              bool confirmed);

} // namespace lanvira
