// Table, play record and bill line state codes and the texts the board shows for them.
#pragma once

#include <QString>

namespace lanvira {

enum class TableState { Idle = 0, InUse = 1, Paused = 2, Maintenance = 3 };

inline QString tableStateText(TableState s)
{
    switch (s) {
    case TableState::Idle: return QStringLiteral("空闲");
    case TableState::InUse: return QStringLiteral("使用中");
    case TableState::Paused: return QStringLiteral("暂停中");
    case TableState::Maintenance: return QStringLiteral("维修中");
    }
    return {};
}

// T_CurrentState as stored; anything unknown is treated as maintenance (never operated).
inline TableState tableStateFromCode(int code)
{
    return (code >= 0 && code <= 3) ? static_cast<TableState>(code) : TableState::Maintenance;
}

// PlayRecord.P_State
inline constexpr int kPlayOpen = 0;
inline constexpr int kPlayClosed = 1;
inline constexpr int kPlayMoved = 3;

// TableConsumerDetail.p_state
inline constexpr int kLineReturned = -1;
inline constexpr int kLineOrdered = 0;
inline constexpr int kLineConsumed = 1;
inline constexpr int kLineSettled = 2;
inline constexpr int kLineEnded = 3;

inline QString lineStateText(int state)
{
    switch (state) {
    case kLineReturned: return QStringLiteral("已退货");
    case kLineOrdered: return QStringLiteral("已点单");
    case kLineConsumed: return QStringLiteral("已消费");
    case kLineSettled: return QStringLiteral("已结账");
    case kLineEnded: return QStringLiteral("已结束");
    }
    return {};
}

// The message every operation shows when the table changed under it.
inline const QString kStateChangedMessage = QStringLiteral("对不起，此桌台状态在您操作前已经发生变化，您不能进行此操作！");

} // namespace lanvira
