// Play record summaries.
#include "checkout/playsummary.h"

#include "data/db.h"

namespace lanvira {

// Reads the single PlayRecord row for the id and maps its columns by position. The SELECT list and
// the indexes below must therefore change together.
QJsonObject playRecordSummary(Db &db, const QString &playId)
{
    Query q = db.exec(QStringLiteral("SELECT P_ID, T_Name, P_State, P_StartTime, P_EndTime, M_ID, M_Class, P_FeeType, "
                                     "P_DisCountType, P_BaseFee, P_GoodsFee, P_ServicesFee, P_RentFee, P_TotalFee, "
                                     "P_YS, P_KNKC, P_XJZF, p_zl, P_BindFee, P_Bindtablescount, P_PayType, "
                                     "P_CashOp, P_TotalPlayTime FROM PlayRecord WHERE P_ID = :v1"),
                      {playId});
    // With no matching row the caller gets an empty object, never a partial one.
    if (!q.next())
        return {};
    // Null numeric columns become 0. The two integer columns, 19 and 22, get the same null check
    // inline, while the text columns are passed through text() unchecked.
    auto number = [&](int column) { return q.isNull(column) ? 0.0 : q.number(column); };
    return QJsonObject{
        {QStringLiteral("id"), q.text(0)},
        {QStringLiteral("table"), q.text(1)},
        {QStringLiteral("state"), q.integer(2)},
        {QStringLiteral("start"), q.text(3)},
        {QStringLiteral("end"), q.text(4)},
        {QStringLiteral("card"), q.text(5)},
        {QStringLiteral("memberClass"), q.text(6)},
        {QStringLiteral("feeMode"), q.text(7)},
        {QStringLiteral("plan"), q.text(8)},
        {QStringLiteral("fees"),
         QJsonObject{{QStringLiteral("base"), number(9)},
                     {QStringLiteral("goods"), number(10)},
                     {QStringLiteral("services"), number(11)},
                     {QStringLiteral("rentals"), number(12)},
                     {QStringLiteral("total"), number(13)}}},
        {QStringLiteral("amountDue"), number(14)},
        {QStringLiteral("cardDeduction"), number(15)},
        {QStringLiteral("cash"), number(16)},
        {QStringLiteral("change"), number(17)},
        {QStringLiteral("mergedFees"), number(18)},
        {QStringLiteral("mergedTables"), q.isNull(19) ? 0 : q.integer(19)},
        {QStringLiteral("payStyle"), q.text(20)},
        {QStringLiteral("cashier"), q.text(21)},
        {QStringLiteral("minutes"), q.isNull(22) ? 0 : q.integer(22)},
    };
}

} // namespace lanvira
