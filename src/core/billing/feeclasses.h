// The four consumption classes a bill is split into, and the names that stand for "none".
#pragma once

#include <QString>
#include <array>

namespace lanvira {

inline const QString kBaseFeeClass = QStringLiteral("基础消费类");     // table time and other base fees
inline const QString kGoodsFeeClass = QStringLiteral("消费类商品");    // drinks, snacks, bundles
inline const QString kServicesFeeClass = QStringLiteral("服务类商品"); // services
inline const QString kRentalsFeeClass = QStringLiteral("租赁类商品");  // cues and the like

// In the order bills, the board and reports show them.
inline const std::array<QString, 4> &feeClasses()
{
    static const std::array<QString, 4> all{kBaseFeeClass, kGoodsFeeClass, kServicesFeeClass,
                                            kRentalsFeeClass};
    return all;
}

// "无" as a plan means no plan; as a member class it means a guest without a card.
inline const QString kNoPlan = QStringLiteral("无");
inline const QString kNoMemberClass = QStringLiteral("无");
// Fee-mode rows of guests without a card are stored under this member class.
inline const QString kNonMemberFeeMode = QStringLiteral("非会员");

} // namespace lanvira
