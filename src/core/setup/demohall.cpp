// The demo hall added by `lanvira-admin init --demo`: eight tables in two classes, a
// default charge plan the fee engine can price, goods with stock, a member class and two
// cards, holidays.
#include "access/roles.h"
#include "billing/feeclasses.h"
#include "common/clock.h"
#include "common/logs.h"
#include "common/money.h"
#include "common/password.h"
#include "setup/installer.h"
#include "setup/referencedata.h"

#include <array>

namespace lanvira {
namespace {

// Turns the UTF-8 literals of the demo tables into QString; every text taken from them passes
// through here.
QString u8(const char *s)
{
    const QString out = QString::fromUtf8(s);
    return out.isEmpty() ? QStringLiteral("") : out;
}

// The classes a table may consume besides its table time (as the class editor ticks them).
const QString kTableConsumptionClasses[] = {kGoodsFeeClass, kServicesFeeClass, kRentalsFeeClass};

// The mode, plan and member class names are shared by both table classes, so both join the same
// default plan.
const QString kMode = QStringLiteral("计时收费");
const QString kPlan = QStringLiteral("标准收费");
const QString kMemberClass = QStringLiteral("金卡会员");
// Applied to every window price of the table-time item for the member class, then rounded to
// cents. For example, the snooker day price of 50 becomes 40.
const double kMemberPriceFactor = 0.8; // members pay 80 % of the table prices

// Timed play is billed in half hours; a remainder of under 5 minutes is dropped, and a
// table closed within 5 minutes of opening costs nothing.
const int kFeeUnitMinutes = 30;
const int kGraceMinutes = 5;
const int kFreeMinutes = 5;

// Prices per hour of one table class's time, by window: night 00:00-10:00 (its Monday
// price is the item's base price), day 10:00-18:00, evening 18:00-24:00; weekends charge
// the night price in the day, holidays the evening price all day.
struct TableClassDemo {
    const char *name;
    const char *item;
    const char *itemShortName;
    double nightPrice;
    double dayPrice;
    double eveningPrice;
    int firstTable; // tables firstTable .. firstTable + 3
};

// Each class's night price is also the item's base fee. Snooker gets tables 1 to 4 and eight-ball
// gets tables 5 to 8.
const TableClassDemo kTableClasses[] = {
    {"斯诺克", "斯诺克台费", "SNKTF", 60, 50, 70, 1},
    {"中式八球", "中式八球台费", "ZSBQTF", 30, 25, 35, 5},
};
// Four tables per class, starting at 1 and 5, give the numbers 1 to 8 with no overlap.
const int kTablesPerClass = 4;
const char *const kIconBilliards = "1";

struct Window {
    const char *start;
    const char *end;
};
const Window kNight{"00:00:00", "10:00:00"};
const Window kDay{"10:00:00", "18:00:00"};
// The evening window ends at 23:59:59, so the windows cover the day to its last second.
const Window kEvening{"18:00:00", "23:59:59"};

// Monday .. Sunday, holiday.
using WeekRates = std::array<double, 8>;

// Five weekday slots, two weekend slots, then the holiday slot, in the order of the eight
// DS_W*_DisCountValue columns.
WeekRates weekRates(double weekday, double weekend, double holiday)
{
    return {weekday, weekday, weekday, weekday, weekday, weekend, weekend, holiday};
}

// Each entry goes to insertCatalogueGoods as it stands. Its name also keys the two stock rows
// added for it.
const CatalogueGoods kGoods[] = {
    {"矿泉水", "KQS", "饮料", "瓶", 1, 3, 3, 200, 20, 30, ""},
    {"可乐", "KL", "饮料", "瓶", 2, 5, 5, 200, 20, 50, ""},
    {"绿茶", "LC", "饮料", "瓶", 2, 5, 5, 200, 20, 50, ""},
    {"啤酒", "PJ", "酒水", "瓶", 3.5, 10, 8, 200, 24, 0, ""},
    {"香烟", "XY", "香烟", "盒", 15, 25, 25, 100, 10, 0, ""},
    {"瓜子", "GZ", "零食", "盘", 3, 10, 10, 100, 10, 0, ""},
    {"花生", "HS", "零食", "盘", 3, 10, 10, 100, 10, 0, ""},
};
// Each good gets 100 in the warehouse and 24 at the bar counter. The voucher gets 1000 at the bar
// only.
const double kWarehouseStock = 100;
const double kBarStock = 24;
const char *const kVoucher = "1元代金券";
const double kBarVouchers = 1000;

struct CardDemo {
    const char *card;
    const char *holder;
    const char *telephone;
    double balance;
    double points;
};

// The first card opens with 500 yuan and no points, the second with 200 yuan and 120 points. These
// amounts are also logged as the cards' issue.
const CardDemo kCards[] = {
    {"80000001", "张明", "13800000001", 500, 0},
    {"80000002", "李华", "13800000002", 200, 120},
};
// The password of both demo cards; a demo database is not for real money.
const char *const kDemoCardPassword = "2468";

struct HolidayDemo {
    const char *monthDay;
    const char *name;
};
// Stored as month-day with no year.
const HolidayDemo kHolidays[] = {{"05-01", "劳动节"}, {"10-01", "国庆节"}};

// Eight fixed values, then eight rates, then three trailing values fill the 19 placeholders in
// column order.
void insertPlanRow(Db &db, const QString &tableClass, const QString &itemOrClass, const QString &memberClass,
                   bool isClass, bool isDiscount, const Window &w, const WeekRates &rates)
{
    QVariantList values{kPlan, tableClass, itemOrClass, memberClass, isClass, isDiscount, u8(w.start), u8(w.end)};
    for (double r : rates)
        values << r;
    // The zeros go to DS_MinMinutes and DS_MinPay, and the 1 to DS_IsDefault.
    values << 0 << 0 << 1; // no package; the default plan
    db.execute(QStringLiteral("INSERT INTO DisCountStyle (DS_Name, TC_Name, CM_Name, MC_MemberClass, DS_ISClass, "
                              "DS_IsDisCount, DS_StartTime, DS_EndTime, DS_W1_DisCountValue, DS_W2_DisCountValue, "
                              "DS_W3_DisCountValue, DS_W4_DisCountValue, DS_W5_DisCountValue, DS_W6_DisCountValue, "
                              "DS_W7_DisCountValue, DS_W8_DisCountValue, DS_MinMinutes, DS_MinPay, DS_IsDefault) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13, :v14, "
                              ":v15, :v16, :v17, :v18, :v19)"),
               values);
}

// Card discount of the member class per consumption class (when the balance is not 0);
// the plan's class rows for members carry the same rate.
double memberClassRate(const QString &consumptionClass)
{
    // Goods get 0.9 and every other class 1.0, so members pay 90 % for goods and full price for
    // services and rentals.
    return consumptionClass == kGoodsFeeClass ? 0.9 : 1.0;
}

void insertTableClass(Db &db, const TableClassDemo &tc)
{
    const QString cls = u8(tc.name);
    const QString item = u8(tc.item);
    // The class's change, minimum and maximum minutes are all stored as zero.
    db.execute(QStringLiteral("INSERT INTO TableClass (TC_Name, TC_ImageName, TC_Memo, TC_ChangeMinutes, "
                              "TC_MinMinutes, TC_MaxMinutes) VALUES (:v1, :v2, :v3, 0, 0, 0)"),
               {cls, u8(kIconBilliards), QStringLiteral("")});
    // Links the table class to goods, services and rentals, each with 无 as the item.
    for (const QString &consumption : kTableConsumptionClasses)
        db.execute(QStringLiteral("INSERT INTO TableClassConsumerInf (TC_Name, CM_Name, CM_ClassName, TC_IsBaseFee, "
                                  "TC_IsUsed) VALUES (:v1, :v2, :v3, 0, 1)"),
                   {cls, QStringLiteral("无"), consumption});

    // The table-time item: priced per 60 minutes, billed in fee units.
    db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                              "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                              "CM_Isdiscount, CM_IsMinusStore, CM_ISShare, CM_ISBaseFee, CM_ShortName, Fee_unit) "
                              "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13, :v14, "
                              ":v15, :v16, :v17)"),
               {kBaseFeeClass, item, QStringLiteral("小时"), 60, tc.nightPrice, 0, kFreeMinutes, 2, 0,
                QStringLiteral("无"), QStringLiteral("无"), true, false, false, true, u8(tc.itemShortName),
                kFeeUnitMinutes});
    // Ties the table-time item to the mode 计时收费 for this table class only.
    db.execute(QStringLiteral("INSERT INTO ConsumerStyle (CS_Name, TC_Name, CM_Name) VALUES (:v1, :v2, :v3)"),
               {kMode, cls, item});

    // The default plan: price windows ("优惠") for the item, rate rows for the other classes.
    for (const QString &member : {kNoMemberClass, kMemberClass}) {
        // The price windows and rate rows are written twice: at full price for non-members, and at
        // 0.8 for the member class.
        const double f = member == kNoMemberClass ? 1.0 : kMemberPriceFactor;
        auto price = [f](double p) { return roundMoney(p * f, 2); };
        // In the night window, weekdays and weekends charge the night price and holidays the
        // evening price. For snooker non-members that is 60 from Monday to Sunday and 70 on a
        // holiday.
        insertPlanRow(db, cls, item, member, false, false, kNight,
                      weekRates(price(tc.nightPrice), price(tc.nightPrice), price(tc.eveningPrice)));
        // In the day window, weekends charge the night price. Snooker is 50 on weekdays, 60 on
        // weekends and 70 on holidays; for members these are 40, 48 and 56.
        insertPlanRow(db, cls, item, member, false, false, kDay,
                      weekRates(price(tc.dayPrice), price(tc.nightPrice), price(tc.eveningPrice)));
        // In the evening window, all eight slots carry the evening price: 70 for snooker, 56 for
        // snooker members.
        insertPlanRow(db, cls, item, member, false, false, kEvening,
                      weekRates(price(tc.eveningPrice), price(tc.eveningPrice), price(tc.eveningPrice)));
        // Each other consumption class gets one whole-day row flagged as a class and a discount,
        // carrying the rate in every slot. For members, goods carry 0.9.
        for (const QString &consumption : kTableConsumptionClasses) {
            const double rate = member == kNoMemberClass ? 1.0 : memberClassRate(consumption);
            insertPlanRow(db, cls, consumption, member, true, true, Window{"00:00:00", "23:59:59"},
                          weekRates(rate, rate, rate));
        }
        // Non-members are stored under kNonMemberFeeMode and members under the member class name.
        // BCFee takes the 5 grace minutes, MaxMinutes the 5 free minutes, and Fee_unit the
        // 30-minute unit.
        db.execute(QStringLiteral("INSERT INTO ConsumerFeeModeSet (CM_ClassName, CM_Name, MC_Name, MinPay, "
                                  "AutoChangeMinutes, BCFee, MaxMinutes, CFM_Type, Fee_unit) "
                                  "VALUES (:v1, :v2, :v3, 0, 0, :v4, :v5, 0, :v6)"),
                   {kPlan, item, member == kNoMemberClass ? kNonMemberFeeMode : member, kGraceMinutes, kFreeMinutes,
                    kFeeUnitMinutes});
    }

    // T_No is zero-padded to two digits ("01" to "08"), and the same number is the control index.
    // Each table starts idle with its lamp off.
    for (int i = 0; i < kTablesPerClass; ++i) {
        const int number = tc.firstTable + i;
        db.execute(QStringLiteral("INSERT INTO TableInf (T_No, T_Name, TC_Name, T_ControlIndex, T_Waiter, "
                                  "T_CurrentState, T_LightState, T_LastOP, T_Memo) "
                                  "VALUES (:v1, :v2, :v3, :v4, :v5, 0, 0, :v6, :v7)"),
                   {QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')), QStringLiteral("%1号台").arg(number),
                    cls, number, QStringLiteral(""), QStringLiteral("0"), QStringLiteral("")});
    }
}

// Per-round play at the eight-ball tables: the mode 计局 books one round fee per round.
const char *const kRoundClass = "中式八球";
const char *const kRoundItem = "中式八球局费";
const double kRoundPrice = 20;

void insertRoundMode(Db &db)
{
    // The round item is priced 20 per 局 with a count unit of 1 and CM_FeeType 1, where the
    // table-time item uses 60 and 2. It is neither discounted nor shared.
    db.execute(QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                              "CM_OutSalePrice, CM_MinStart, CM_FeeType, CM_TC_Point, CM_TC_Employee, CM_TC_Role, "
                              "CM_Isdiscount, CM_IsMinusStore, CM_ISShare, CM_ISBaseFee, CM_ShortName, Fee_unit) "
                              "VALUES (:v1, :v2, :v3, 1, :v4, 0, 0, 1, 0, :v5, :v6, :v7, :v8, :v9, :v10, :v11, 0)"),
               {kBaseFeeClass, u8(kRoundItem), QStringLiteral("局"), kRoundPrice, QStringLiteral("无"),
                QStringLiteral("无"), false, false, false, true, QStringLiteral("ZSBQJF")});
    // Only the eight-ball class gets the 计局 mode.
    db.execute(QStringLiteral("INSERT INTO ConsumerStyle (CS_Name, TC_Name, CM_Name) VALUES (:v1, :v2, :v3)"),
               {QStringLiteral("计局"), u8(kRoundClass), u8(kRoundItem)});
}

void insertMemberClass(Db &db)
{
    QString payable;
    // Only level-1 consumption classes, in display order, become payable by card and get a
    // discount row.
    Query q = db.exec(QStringLiteral("SELECT cm_ClassName FROM ConsumerClass WHERE CM_Level = 1 ORDER BY CM_showindex"));
    QStringList classes;
    while (q.next())
        classes << q.text(0);
    // Each name is followed by a comma, including the last; two classes A and B give "A,B,". The
    // same text fills both MC_CardConsumer and mc_consumers.
    for (const QString &c : classes)
        payable += c + QLatin1Char(',');
    // Every yuan paid by card earns a point; every 100 yuan recharged earns 10.
    db.execute(QStringLiteral("INSERT INTO MemberClass (MC_MemberClass, MC_CardConsumer, MC_BasePoint, MC_ChangeUnit, "
                              "MC_ChangePoint, mc_consumers, MC_InputUnit, MC_InpuntSendPoint, MC_Memo, MC_Swip, "
                              "MC_AutoChange) VALUES (:v1, :v2, 0, 1, 1, :v3, 100, 10, :v4, :v5, 0)"),
               {kMemberClass, payable, payable, QStringLiteral("否"), QStringLiteral("否")});
    // Each class gets Card_ZeroDiscount 1, and Card_Discount from memberClassRate, so goods get
    // 0.9.
    for (const QString &c : classes)
        db.execute(QStringLiteral("INSERT INTO ConsumerDiscount (Mc_Name, ConsumerClass, Card_ZeroDiscount, "
                                  "Card_Discount) VALUES (:v1, :v2, 1, :v3)"),
                   {kMemberClass, c, memberClassRate(c)});
}

void insertCards(Db &db, const Clock &clock)
{
    // The clock is read once, so both cards share the same record date and time.
    const QDateTime now = clock.now();
    // The digest is computed once, and both cards store it.
    const QString digest = passwordDigest(u8(kDemoCardPassword));
    for (const CardDemo &c : kCards) {
        db.execute(QStringLiteral("INSERT INTO Member (M_id, M_Name, MC_MemberClass, M_Borndate, M_tel, M_IDCode, "
                                  "M_Password, M_YE, M_XFZE, M_JF, M_TJR, M_Mindate, M_MaxDate, M_State, "
                                  "M_RecordDate, M_Recorder, M_TotalBasefee, M_TotalGoodsfee, M_totalServicesfee, "
                                  "M_TotalRentfee, M_totalotherfee, M_TotalTimes, M_IsICCard, M_Memo, M_Swip) "
                                  "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8, 0, :v9, :v10, :v11, :v12, :v13, "
                                  ":v14, :v15, 0, 0, 0, 0, 0, 0, :v16, :v17, :v18)"),
                   {u8(c.card), u8(c.holder), kMemberClass, QDate(1975, 1, 1), u8(c.telephone), QStringLiteral(""),
                    digest, c.balance, c.points, QStringLiteral(""), now.date(), QDate(2099, 12, 31),
                    QStringLiteral("正常"), now, role::AdminAccount, false, QStringLiteral("无"),
                    QStringLiteral("否")});
        // One change-log row per card, typed 新发卡 and referenced by the card number, records its
        // opening balance and points.
        MemberChange issue;
        issue.type = QStringLiteral("新发卡");
        issue.amountChange = c.balance;
        issue.pointsChange = c.points;
        issue.reference = u8(c.card);
        issue.card = u8(c.card);
        issue.operatorName = role::AdminAccount;
        writeMemberChangeLog(db, clock, issue);
    }
}

void insertGoodsAndStock(Db &db)
{
    // The demo's bar counter is the one every installation ships with.
    const QString bar = db.scalar(QStringLiteral("SELECT bc_name FROM BarCounter ORDER BY bc_name")).toString();
    for (const CatalogueGoods &g : kGoods) {
        insertCatalogueGoods(db, g);
        db.execute(QStringLiteral("INSERT INTO Stocks (s_gn, s_GC) VALUES (:v1, :v2)"), {u8(g.name), kWarehouseStock});
        db.execute(QStringLiteral("INSERT INTO Bar_Stocks (s_gn, s_gc, bar_name) VALUES (:v1, :v2, :v3)"),
                   {u8(g.name), kBarStock, bar});
    }
    // The voucher is not inserted as a catalogue good and gets bar stock only.
    db.execute(QStringLiteral("INSERT INTO Bar_Stocks (s_gn, s_gc, bar_name) VALUES (:v1, :v2, :v3)"),
               {u8(kVoucher), kBarVouchers, bar});
}

void markStepsDone(Db &db)
{
    // Marks done only the steps this demo fills; every other step stays pending, so the guide
    // still leads to it.
    for (int step : {setupstep::Holidays, setupstep::Goods, setupstep::TableClasses, setupstep::Tables,
                     setupstep::MemberClasses, setupstep::ConsumptionModes, setupstep::ChargePlans})
        db.execute(QStringLiteral("UPDATE SysSetStemp SET isover = 1 WHERE stemp = :v1"), {step});
}

} // namespace

void insertDemoHall(Db &db, const Clock &clock)
{
    // The member class is inserted before the plan and fee-mode rows that name it.
    Transaction tx(db);
    insertMemberClass(db);
    for (const TableClassDemo &tc : kTableClasses)
        insertTableClass(db, tc);
    // Runs after the table classes because the round mode names the eight-ball class created
    // there.
    insertRoundMode(db);
    insertGoodsAndStock(db);
    insertCards(db, clock);
    for (const HolidayDemo &h : kHolidays)
        db.execute(QStringLiteral("INSERT INTO Holiday (Holiday_date, Discription, VMemo) VALUES (:v1, :v2, :v3)"),
                   {u8(h.monthDay), u8(h.name), QStringLiteral("")});
    // The steps are marked done inside the same transaction as the data they describe.
    markStepsDone(db);
    tx.commit();
}

} // namespace lanvira
