// Tariff and play rows written into a test database, shared by the billing data tests.
#pragma once

#include "billing/feeclasses.h"
#include "data/db.h"

#include <QString>
#include <QVariant>

namespace lanvira::test::rows {

// These names are written into the rows and passed back to the lookups. A test matches the seeded
// tariff only by using these same constants.
const QString kPlan = QStringLiteral("日常价");
const QString kTableClass = QStringLiteral("斯诺克");
const QString kTableFee = QStringLiteral("台费");
const QString kCola = QStringLiteral("可乐");
const QString kCoach = QStringLiteral("陪练");

// Builds the text of a time of day on the one fixed day all tests play on. This is the form both
// at() and the stored time columns read.
inline QString monday(const QString &time)
{
    return QStringLiteral("2026-06-01 ") + time;
}

inline void addItem(Db &db, const QString &className, const QString &name, double fee, double countUnit,
                    int freeMinutes, int feeType, int feeUnit)
{
    // Values bind to :v1 to :v8 in list order, and CM_Unit is always the same piece word. In the
    // seeded tariff, feeType is 2 for timed items and 1 for counted ones.
    db.execute(
        QStringLiteral("INSERT INTO Consumer (CM_ClassName, CM_Name, CM_Unit, CM_CountUnit, CM_Fee, "
                       "CM_MinStart, CM_FeeType, Fee_unit) VALUES (:v1, :v2, :v3, :v4, :v5, :v6, :v7, :v8)"),
        {className, name, QStringLiteral("次"), countUnit, fee, freeMinutes, feeType, feeUnit});
}

inline void addWindow(Db &db, const QString &plan, const QString &item, const QString &memberClass,
                      bool discount, const QString &start, const QString &end, double rate,
                      double packageMinutes = 0, double packagePrice = 0)
{
    // The one rate is written into all eight day columns, so weekday and holiday never change the
    // price. DS_ISClass is fixed at 0 and DS_IsDefault at 1. The package goes to DS_MinMinutes and
    // DS_MinPay.
    db.execute(QStringLiteral(
                   "INSERT INTO DisCountStyle (DS_Name, TC_Name, CM_Name, MC_MemberClass, DS_ISClass, "
                   "DS_IsDisCount, DS_StartTime, DS_EndTime, DS_W1_DisCountValue, DS_W2_DisCountValue, "
                   "DS_W3_DisCountValue, DS_W4_DisCountValue, DS_W5_DisCountValue, DS_W6_DisCountValue, "
                   "DS_W7_DisCountValue, DS_W8_DisCountValue, DS_MinMinutes, DS_MinPay, DS_IsDefault) "
                   "VALUES (:v1, :v2, :v3, :v4, 0, :v5, :v6, :v7, :v8, :v9, :v10, :v11, :v12, :v13, :v14, "
                   ":v15, :v16, :v17, 1)"),
               {plan, kTableClass, item, memberClass, discount, start, end, rate, rate, rate, rate, rate,
                rate, rate, rate, packageMinutes, packagePrice});
}

inline void addFeeMode(Db &db, const QString &plan, const QString &item, const QString &memberClass, int unit,
                       int grace, double minPay = 0)
{
    // The plan is written into CM_ClassName and the member class into MC_Name, the columns that
    // key a fee mode. Grace lands in BCFee and the unit in Fee_unit. AutoChangeMinutes, MaxMinutes
    // and CFM_Type are fixed at 0.
    db.execute(QStringLiteral("INSERT INTO ConsumerFeeModeSet (CM_ClassName, CM_Name, MC_Name, MinPay, "
                              "AutoChangeMinutes, BCFee, MaxMinutes, CFM_Type, Fee_unit) "
                              "VALUES (:v1, :v2, :v3, :v4, 0, :v5, 0, 0, :v6)"),
               {plan, item, memberClass, minPay, grace, unit});
}

// 台费 60 per 60 minutes billed in 30-minute units under 日常价 (whole day, rate 1);
// 可乐 5 a piece; 陪练 a timed service at 60 an hour with 60 free minutes.
inline void seedTariff(Db &db)
{
    addItem(db, kBaseFeeClass, kTableFee, 60, 60, 0, 2, 1);
    addItem(db, kGoodsFeeClass, kCola, 5, 1, 0, 1, 1);
    addItem(db, kServicesFeeClass, kCoach, 60, 60, 60, 2, 1);
    // Windows are keyed by member class. The 金卡 window's rate of 0.5 halves the charge, so 90 for
    // 75 minutes becomes 45 in the tests.
    addWindow(db, kPlan, kTableFee, kNoMemberClass, true, QStringLiteral("00:00:00"),
              QStringLiteral("23:59:59"), 1);
    addWindow(db, kPlan, kTableFee, QStringLiteral("金卡"), true, QStringLiteral("00:00:00"),
              QStringLiteral("23:59:59"), 0.5);
    // A 30-minute unit with no grace rounds play up. For example, 75 minutes is three units, 90
    // minutes, which at 60 per 60 minutes costs 90.
    addFeeMode(db, kPlan, kTableFee, kNonMemberFeeMode, 30, 0);
    addFeeMode(db, kPlan, kTableFee, QStringLiteral("金卡"), 30, 0);
    // Holidays are stored as month-day text without a year. The tariff test reads this row back as
    // isHoliday(10, 1).
    db.execute(QStringLiteral(
        "INSERT INTO Holiday (Holiday_date, Discription, VMemo) VALUES ('10-01', '国庆', '')"));
}

inline void addPlayRecord(Db &db, const QString &playId, const QString &table, const QString &start,
                          int state = 0, const QString &memberClass = QStringLiteral("无"),
                          const QString &parent = QString())
{
    // Each play record also gets its table row, with T_No and T_Name both bound to :v1. State 0 is
    // an open record, and the plan goes into P_DisCountType.
    db.execute(QStringLiteral("INSERT INTO TableInf (T_No, T_Name, TC_Name, T_ControlIndex, T_CurrentState) "
                              "VALUES (:v1, :v1, :v2, 0, 1)"),
               {table, kTableClass});
    db.execute(
        QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, M_Class, P_Oprationer, P_TCName, "
                       "P_DisCountType, P_State, p_parentid) VALUES (:v1, :v2, :v3, :v4, 'Admin', :v5, :v6, "
                       ":v7, :v8)"),
        {playId, table, start, memberClass, kTableClass, kPlan, state, parent});
}

inline void addStretch(Db &db, const QString &playId, const QString &start,
                       const QString &end = QStringLiteral("0"))
{
    // The default end "0" is how the tests write a stretch still running. Its minutes are counted
    // up to the request's now.
    db.execute(QStringLiteral("INSERT INTO TimeRecord (P_ID, P_StartTime, P_EndTime) VALUES (:v1, :v2, :v3)"),
               {playId, start, end});
}

inline qint64 addLine(Db &db, const QString &playId, const QString &item, double count, int feeType,
                      const QString &booked, int state = 1, const QVariant &storedFee = {},
                      const QString &parent = QString())
{
    // Returns the new TCD_ID. P_ssFee starts null unless a stale fee is given, which tests then
    // check is kept or replaced. As the tests use them, state -1 marks a returned line and state 2
    // a line carried to the bill named in parent.
    return db.insertReturningId(
        QStringLiteral(
            "INSERT INTO TableConsumerDetail (P_ID, T_Name, CM_Name, P_Count, P_FeeType, P_ConsumerTime, "
            "P_Fee, P_ssFee, p_state, p_parentid) VALUES (:v1, 'T', :v2, :v3, :v4, :v5, 0, :v6, :v7, :v8)"),
        {playId, item, count, feeType, booked, storedFee, state, parent}, QStringLiteral("TCD_ID"));
}

inline QVariant storedFee(Db &db, qint64 lineId)
{
    // Null when no fee has ever been stored on the line.
    return db.scalar(QStringLiteral("SELECT P_ssFee FROM TableConsumerDetail WHERE TCD_ID = :v1"), {lineId});
}

} // namespace lanvira::test::rows
