// The shared list window.
#include "common/recordlist.h"

#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "data/inifile.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// The INI section holding one "width,height" entry per list window, keyed by the window's object
// name.
const QString kSizeSection = QStringLiteral("ListWindows");
// The lowest height fittingSize gives, so a list with few rows still opens with some room.
constexpr int kMinimumHeight = 420;

} // namespace

ListContext listContext(const DeskContext &desk)
{
    // The export folder and the SysSet.ini path both come from the desk's data folder.
    return ListContext{desk.db, desk.clock, desk.session, desk.folder.outputDir(), desk.folder.sysSetIni()};
}

QSize storedListSize(const QString &sysSetIni, const QString &window)
{
    if (sysSetIni.isEmpty() || window.isEmpty())
        return {};
    // "800, 600" gives 800x600 because each part is trimmed. "800", "800,0", "a,600" or a missing
    // entry all give an invalid QSize, which callers read as "none kept".
    const QStringList parts = readIniString(sysSetIni, kSizeSection, window).split(QLatin1Char(','));
    if (parts.size() != 2)
        return {};
    bool okW = false;
    bool okH = false;
    const QSize size(parts.at(0).trimmed().toInt(&okW), parts.at(1).trimmed().toInt(&okH));
    return okW && okH && size.width() > 0 && size.height() > 0 ? size : QSize();
}

void storeListSize(const QString &sysSetIni, const QString &window, const QSize &size)
{
    // Writes nothing in the cases storedListSize would reject anyway: no ini path, no window name,
    // or an invalid size.
    if (sysSetIni.isEmpty() || window.isEmpty() || !size.isValid())
        return;
    writeIniString(sysSetIni, kSizeSection, window,
                   QString::number(size.width()) + QLatin1Char(',') + QString::number(size.height()));
}

RecordList::RecordList(ListContext context, Definition listDef, QWidget *parent)
    : QDialog(parent), ctx_(context), listDef_(std::move(listDef))
{
    setObjectName(listDef_.name);
    setWindowTitle(listDef_.title);
    setSizeGripEnabled(true);
    grid_ = new SortableGrid(listDef_.columns, this);
    grid_->setObjectName(QStringLiteral("Grid_") + listDef_.name);

    // Each action button is recorded with its action; the connect loop and button() look it up
    // there.
    auto addButton = [this](Action action, const QString &name, const QString &text) {
        QPushButton *b = makeButton(this, name, text);
        buttons_ << qMakePair(action, b);
        return b;
    };
    QList<QPushButton *> row;
    // Add and Modify need an edit function and Delete needs remove. An action flagged without its
    // function gets no button, and button() then returns nullptr. 关闭 is always added.
    if (listDef_.actions.testFlag(Add) && listDef_.edit)
        row << addButton(Add, QStringLiteral("Btn_Add"), listDef_.addCaption);
    if (listDef_.actions.testFlag(Modify) && listDef_.edit)
        row << addButton(Modify, QStringLiteral("Btn_Modify"), QStringLiteral("修改"));
    if (listDef_.actions.testFlag(Delete) && listDef_.remove)
        row << addButton(Delete, QStringLiteral("Btn_Delete"), QStringLiteral("删除"));
    if (listDef_.actions.testFlag(Export))
        row << addButton(Export, QStringLiteral("Btn_Excel"), QStringLiteral("导出Excel"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    row << close;

    top_ = new QVBoxLayout;
    side_ = new QVBoxLayout;
    auto *body = new QHBoxLayout;
    // The grid takes the room the window gains; what stands beside it keeps its own width.
    body->addWidget(grid_, 1);
    body->addLayout(side_, 0);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top_);
    layout->addLayout(body, 1);
    layout->addLayout(buttonRow(row));

    for (const auto &[action, b] : std::as_const(buttons_)) {
        switch (action) {
        case Add: connect(b, &QPushButton::clicked, this, &RecordList::add); break;
        case Modify: connect(b, &QPushButton::clicked, this, &RecordList::modify); break;
        case Delete: connect(b, &QPushButton::clicked, this, &RecordList::remove); break;
        case Export: connect(b, &QPushButton::clicked, this, &RecordList::exportRows); break;
        }
    }
    // The close button is not in buttons_, so it is wired on its own.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Double-click goes through modify(), so it runs the same choose-a-row, authorisation and
    // refuseModify checks as the button.
    if (listDef_.doubleClickModifies && listDef_.edit && listDef_.actions.testFlag(Modify))
        connect(grid_, &QAbstractItemView::doubleClicked, this, &RecordList::modify);
    // Forwards the key of the new current row, which is invalid when no row is current.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { Q_EMIT currentChanged(grid_->currentKey()); });
    installFormBehaviour(this);
    // Windows with a filter set loadOnCreate to false and call refresh() once their own controls
    // exist.
    if (listDef_.loadOnCreate)
        refresh();
}

QPushButton *RecordList::button(Action action) const
{
    for (const auto &[a, b] : buttons_)
        if (a == action)
            return b;
    return nullptr;
}

void RecordList::refresh()
{
    // With no rows function, the grid is emptied. setRecords reselects the previous row if its key
    // is still present, and currentChanged is emitted after that, so listeners see the row as it
    // is after the reload.
    grid_->setRecords(listDef_.rows ? listDef_.rows() : QList<ListRow>{});
    Q_EMIT refreshed();
    Q_EMIT currentChanged(grid_->currentKey());
}

bool RecordList::authorised(AuthKind kind)
{
    // An empty module skips authorisation entirely.
    if (listDef_.module.isEmpty())
        return true;
    return authorise(this, ctx_.db, ctx_.clock, ctx_.session, listDef_.module, kind, listDef_.authorisation);
}

// Writes the current key to *key and shows the warning when there is none; callers stop on false.
bool RecordList::chosen(QVariant *key)
{
    *key = grid_->currentKey();
    if (key->isValid())
        return true;
    warn(this, kChooseRowFirst);
    return false;
}

void RecordList::add()
{
    // The invalid key tells the editor to add. The list is refreshed after the editor returns,
    // whatever it did.
    if (!listDef_.edit || !authorised(AuthKind::Add))
        return;
    listDef_.edit(this, QVariant());
    refresh();
}

void RecordList::modify()
{
    QVariant key;
    // The checks run in order: a row is chosen, then authorisation, then refuseModify. So a
    // missing selection is reported before the operator is asked to authorise.
    if (!listDef_.edit || !chosen(&key) || !authorised(AuthKind::Modify))
        return;
    if (listDef_.refuseModify) {
        const QString refusal = listDef_.refuseModify(key);
        if (!refusal.isEmpty()) {
            warn(this, refusal);
            return;
        }
    }
    listDef_.edit(this, key);
    refresh();
}

void RecordList::remove()
{
    QVariant key;
    if (!listDef_.remove || !chosen(&key) || !authorised(AuthKind::Delete))
        return;
    // runService may call remove twice, first unconfirmed and then confirmed after 是. key is
    // captured by reference and lives until this function returns. The refresh runs even after a
    // refusal or a 否.
    runService(this, [&](bool confirmed) { return listDef_.remove(key, confirmed); });
    refresh();
}

void RecordList::exportRows()
{
    // The title comes from exportTitleOf if it is set, else from exportTitle if that is non-empty,
    // else from the window title.
    const QString title = listDef_.exportTitleOf         ? listDef_.exportTitleOf()
                          : listDef_.exportTitle.isEmpty() ? listDef_.title
                                                          : listDef_.exportTitle;
    // The date passed is taken from the context's clock, not the system clock.
    grid_->exportToExcel(this, title, ctx_.outputDir,
                         ctx_.clock.now().date());
}

QSize RecordList::fittingSize()
{
    // The window is as wide as its grid showing every column, plus what stands around the grid.
    const QSize hint = sizeHint();
    // around is the width of what stands beside the grid. For example, with a dialog hint of 700
    // and a grid hint of 500, around is 200; if the columns need 900, the window becomes 1100
    // wide.
    const int around = qMax(0, hint.width() - grid_->sizeHint().width());
    QSize size(qMax(hint.width(), grid_->widthForAllColumns() + around), qMax(hint.height(), kMinimumHeight));
    // The window's own screen is used, or the primary screen before the window has one. The size
    // never exceeds that screen's available area.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    return size;
}

void RecordList::showEvent(QShowEvent *event)
{
    // This runs only on the first show. Columns are sized to their contents before fittingSize
    // measures them, and a kept size wins over the fitting size. openedAt_ lets done() tell
    // whether the operator resized the window.
    if (!sized_) {
        sized_ = true;
        grid_->resizeColumnsToContents();
        const QSize kept = storedListSize(ctx_.sysSetIni, objectName());
        resize(kept.isValid() ? kept : fittingSize());
        openedAt_ = size();
    }
    QDialog::showEvent(event);
}

void RecordList::done(int result)
{
    // Only a size the operator gave the window is kept; the fitting size follows the columns.
    if (sized_ && size() != openedAt_)
        storeListSize(ctx_.sysSetIni, objectName(), size());
    QDialog::done(result);
}

} // namespace lanvira::ui
