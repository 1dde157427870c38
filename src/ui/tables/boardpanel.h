// The board panel of the main window: the table board (BSLV) with its context menu (BSPM2),
// its refreshes (every 60 s, on notices, after every operation), the current-object record
// of the selected table, the double-click and Enter rules that lead to the open and checkout
// dialogs, the running-table commands plugged in by other parts, the lamp commands and the
// automatic lamp-off.
#pragma once

#include "common/session.h"
#include "lights/boardlamps.h"
#include "shell/viewoptions.h"
#include "tables/boardentry.h"
#include "tables/rowactions.h"
#include "venue/tariffrevision.h"

#include <QHash>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace lanvira::ui {

struct DeskContext;
class TableBoard;

// Entries of the board's context menu (BSPM2), in their order.
namespace boardmenu {
inline const QString OpenOrCheckout = QStringLiteral("开台/结账");
inline const QString MergeCheckout = QStringLiteral("并单结账");
inline const QString CancelMerge = QStringLiteral("取消并单");
inline const QString ChangeCard = QStringLiteral("变更会员卡");
inline const QString ChangeTable = QStringLiteral("换台");
inline const QString Pause = QStringLiteral("暂停计时");
inline const QString Resume = QStringLiteral("恢复计时");
inline const QString RestoreCheckout = QStringLiteral("恢复到结账前状态");
inline const QString DepositTopUp = QStringLiteral("补交押金");
inline const QString TemporaryLamp = QStringLiteral("临时开灯(3分钟后自动关灯)");
inline const QString ResendOn = QStringLiteral("重发开灯命令");
inline const QString ResendOff = QStringLiteral("重发关灯命令");
inline const QString Reminder = QStringLiteral("到时提醒");
inline const QString ListView = QStringLiteral("列表显示");
inline const QString IconView = QStringLiteral("图标显示");
inline const QString IconsFromTop = QStringLiteral("上对齐显示");
inline const QString IconsFromLeft = QStringLiteral("左对齐显示");
inline const QString ShowMainMenu = QStringLiteral("显示主菜单栏");
inline const QString ShowToolbar = QStringLiteral("显示快捷工具栏");
inline const QString ShowLeftPanel = QStringLiteral("显示左侧菜单栏");
inline const QString ShowBarView = QStringLiteral("显示吧台功能界面");
inline const QString Refresh = QStringLiteral("刷新");
} // namespace boardmenu

class BoardPanel : public QWidget {
    Q_OBJECT
public:
    using RowCommand = std::function<void(QWidget *parent, const BoardRow &row)>;

    // `permittedItems` is the role's permitted-item text; `view` the stored view options.
    BoardPanel(DeskContext &context, RowActions &actions, const QString &permittedItems, const ViewOptions &view,
               QWidget *parent = nullptr);

    TableBoard *board() const { return board_; }
    QMenu *menu() const { return menu_; }
    QAction *action(const QString &entry) const { return actions_.value(entry); }

    // Rebuilds every row; on a database error the rows stay and the error is logged once.
    void refresh();
    // A refresh soon, once for a burst of notices.
    void scheduleRefresh();
    // Double-click, Enter and "开台/结账" on a table.
    void enterTable(const QString &table);
    // The named commands "开台" and "结账" on the selected table.
    void openCommand();
    void checkoutCommand();
    // The selected table as the operation dialogs read it.
    const CurrentObject &currentObject() const { return current_; }
    QString selectedTable() const;
    int tablesInUse() const;
    // Sets which entries are enabled for the selected row (done each time the menu opens).
    void updateMenu();
    // One tick of the automatic lamp-off (every 10 s); skipped while the previous one runs.
    void lampOffTick();

    void setLayoutMode(BoardLayout layout);
    void setLargeIcons(bool large);

    void setRowCommand(const QString &entry, RowCommand run);
    void setRoundsDialog(std::function<bool(QWidget *parent, const BoardRow &row)> dialog);

    // The 60-second refresh and the 10-second lamp-off; stop() ends both and any pending refresh.
    void start(bool refreshTimer, bool lampTimer);
    void stop();

    // Logs a failure of the board's own reads ("异常__刷新桌台：" + message).
    void logError(const QString &message);

Q_SIGNALS:
    // The rows or the selection changed: the frame shows its status.
    void changed();
    // An entry of the context menu that shows or hides a part of the frame was toggled.
    void areaToggled(const QString &entry, bool shown);

private:
    void buildMenu();
    void showMenu(const QPoint &globalPos);
    void fillCurrentObject();
    std::optional<BoardRow> rowOf(const QString &table) const;
    BoardOperator boardOperator() const;
    void followEntry(const BoardRow &row, const BoardEntryOutcome &outcome);
    void openTable(const BoardRow &row);
    void checkout(const BoardRow &row, bool swipeFirst);
    void runLampCommand(BoardLampCommand command);

    DeskContext &ctx_;
    RowActions &rowActions_;
    QString permittedItems_;
    ViewOptions view_;
    TableBoard *board_;
    QMenu *menu_ = nullptr;
    QHash<QString, QAction *> actions_;
    QHash<QString, RowCommand> rowCommands_;
    std::function<bool(QWidget *, const BoardRow &)> roundsDialog_;
    CurrentObject current_;
    TariffWatch tariffWatch_;
    QStringList lastPriceErrors_;
    bool refreshing_ = false;
    bool lampTickRunning_ = false;

    QTimer refreshTimer_;
    QTimer lampTimer_;
    QTimer refreshSoon_;
};

} // namespace lanvira::ui
