// The batch order and commission dialogs.
#include "orders/orderdialogs.h"

#include "common/deskcontext.h"
#include "common/formfields.h"
#include "common/messages.h"
#include "goods/goodsoutcome.h"
#include "stock/stock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lanvira::ui {

// ---------------------------------------------------------------------------------------
// 批量消费

TPLCusmerF::TPLCusmerF(DeskContext &context, std::function<std::optional<OrderRequest>()> request,
                       std::function<void()> ordered, QWidget *parent)
    : QDialog(parent), ctx_(context), request_(std::move(request)), ordered_(std::move(ordered))
{
    setObjectName(QStringLiteral("TPLCusmerF"));
    setWindowTitle(QStringLiteral("批量消费"));
    // The dialog is not modal, so the main window stays usable while it is open; the selected
    // table is only read when 消费 is pressed, through request_.
    setModal(false);

    // The name box starts out holding the prompt text, which the event filter clears on first
    // focus; both boxes are filtered so that Enter moves from the name to the quantity and then to
    // 消费.
    name_ = new QLineEdit(kBatchNamePrompt, this);
    name_->setObjectName(QStringLiteral("Edt_Gname"));
    name_->installEventFilter(this);
    quantity_ = new QSpinBox(this);
    quantity_->setObjectName(QStringLiteral("edt_sl"));
    // The spin box keeps the quantity between 1 and 50, so the count sent by consume() is never
    // zero.
    quantity_->setRange(1, 50);
    quantity_->setValue(1);
    quantity_->installEventFilter(this);

    auto *list = new QGroupBox(QStringLiteral("商品列表"), this);
    list->setObjectName(QStringLiteral("BSPanel_List"));
    grid_ = new QTreeWidget(list);
    grid_->setObjectName(QStringLiteral("Bsdbg"));
    grid_->setRootIsDecorated(false);
    grid_->setHeaderLabels({QStringLiteral("商品名称"), QStringLiteral("名称缩写"), QStringLiteral("收费类型"),
                            QStringLiteral("价格"), QStringLiteral("计价单元")});
    // Only the first four columns get a fixed width of 70; the fifth, 计价单元, keeps its default
    // width.
    for (int c = 0; c < 4; ++c)
        grid_->setColumnWidth(c, 70);
    // The grid never takes focus, so clicking a row leaves focus where it was; the click handler
    // copies the row's name into the name box.
    grid_->setFocusPolicy(Qt::NoFocus);
    // A click writes the row's full name into the name box, and that text change refills the grid
    // for the new name.
    connect(grid_, &QTreeWidget::itemClicked, this, [this] { takeGridRow(); });
    auto *listLayout = new QVBoxLayout(list);
    listLayout->addWidget(grid_);

    consume_ = new QPushButton(QStringLiteral("消费"), this);
    consume_->setObjectName(QStringLiteral("Btn_Consume"));
    auto *close = new QPushButton(QStringLiteral("  关闭"), this);
    close->setObjectName(QStringLiteral("Btn_Close"));
    // With auto-default off, Enter in either box reaches the event filter instead of pressing a
    // button.
    for (QPushButton *b : {consume_, close})
        b->setAutoDefault(false);
    connect(consume_, &QPushButton::clicked, this, &TPLCusmerF::consume);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Emptying the box (consume() and the first focus both clear it) leaves the grid as it was
    // instead of filling it for an empty name.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.isEmpty())
            fillGrid();
    });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("消费商品缩写："), name_);
    form->addRow(QStringLiteral("消费数量："), quantity_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(consume_);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    resize(420, 360);
}

void TPLCusmerF::setGoods(const QString &name)
{
    name_->setText(name);
}

void TPLCusmerF::start()
{
    // Each new use starts at quantity 1; if reading whether the station keeps stock fails, the
    // earlier stationKeeps_ value stays in use and the grid is still filled.
    quantity_->setValue(1);
    try {
        stationKeeps_ = stationKeepsStock(ctx_.db, ctx_.session.station);
    } catch (const DbError &e) {
        warn(this, e.message());
    }
    // The grid is filled for the name box as it stands: the prompt text, or a name put there by
    // setGoods.
    fillGrid();
    show();
    raise();
    activateWindow();
    quantity_->setFocus();
    quantity_->selectAll();
}

void TPLCusmerF::fillGrid()
{
    // The grid is cleared first, so a database error leaves it empty rather than showing the goods
    // of the previous name.
    grid_->clear();
    try {
        for (const OrderGoods &g : batchGoods(ctx_.db, name_->text(), ctx_.session.stockBarCounter, stationKeeps_)) {
            auto *item = new QTreeWidgetItem(grid_, {g.name, g.shortName, QString::number(g.feeType),
                                                     goods::numberText(g.price), goods::numberText(g.countUnit)});
            // The full name is stored in column 0's user role, and takeGridRow reads it from
            // there.
            item->setData(0, Qt::UserRole, g.name);
        }
    } catch (const DbError &e) {
        warn(this, e.message());
    }
    // Making the first row current gives takeGridRow a row to take on focus-out or consume, even
    // when nothing was clicked.
    if (grid_->topLevelItemCount() > 0)
        grid_->setCurrentItem(grid_->topLevelItem(0));
}

void TPLCusmerF::takeGridRow()
{
    QTreeWidgetItem *item = grid_->currentItem();
    if (!item)
        return;
    const QString name = item->data(0, Qt::UserRole).toString();
    // The name is written only when it differs; a new text fires textChanged, which refills the
    // grid and again makes its first row current.
    if (name_->text() != name)
        name_->setText(name);
}

bool TPLCusmerF::eventFilter(QObject *watched, QEvent *event)
{
    // The prompt is cleared only while it is still the box's text, so a typed or set name survives
    // a later focus.
    if (watched == name_ && event->type() == QEvent::FocusIn && name_->text() == kBatchNamePrompt)
        name_->clear();
    // Leaving the name box replaces the typed abbreviation with the current grid row's full name;
    // for example, typing an abbreviation and pressing Tab puts the first matching good's name in
    // the box.
    if (watched == name_ && event->type() == QEvent::FocusOut)
        takeGridRow();
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and keypad Enter both move the focus one step, name to quantity to 消费; returning
        // true swallows the key. Any other key, or Enter elsewhere, goes on to QDialog.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == name_) {
                quantity_->setFocus();
                quantity_->selectAll();
                return true;
            }
            if (watched == quantity_) {
                consume_->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TPLCusmerF::consume()
{
    // The button is disabled while the order runs so a second click cannot place it twice; the
    // scope guard turns it back on at every return, the early ones included.
    consume_->setEnabled(false);
    const auto enable = qScopeGuard([this] { consume_->setEnabled(true); });
    // Taking the grid row first makes sure the name box holds a good's full name before the
    // request is built.
    takeGridRow();
    // When request_ is unset or yields no order, the dialog returns without ordering anything.
    const std::optional<OrderRequest> order = request_ ? request_() : std::nullopt;
    if (!order)
        return;
    BatchOrderRequest r;
    r.order = *order;
    // The good and the count come from the dialog; every other field of the request is kept as
    // request_ returned it.
    r.order.goods = name_->text().trimmed();
    r.count = quantity_->value();
    BatchOrderOutcome out = batchOrder(ctx_.db, ctx_.clock, r);
    // A failure that carries a question is put to the user; on yes, the same request is sent once
    // more with confirmedShort set. There is at most one retry, and its failure is shown as a
    // warning.
    if (!out.ok && !out.question.isEmpty()) {
        if (!ask(this, out.question))
            return;
        r.confirmedShort = true;
        out = batchOrder(ctx_.db, ctx_.clock, r);
    }
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    inform(this, out.message);
    // After a success the fields are reset for the next use; ordered_ runs before accept() hides
    // the dialog.
    name_->clear();
    name_->setFocus();
    quantity_->setValue(1);
    if (ordered_)
        ordered_();
    accept();
}

// ---------------------------------------------------------------------------------------
// 设置提成人

namespace {
constexpr int kLineRole = Qt::UserRole;
}

TTcSetF::TTcSetF(DeskContext &context, const QString &table, const QString &playId,
                 const std::vector<DetailLine> &lines, QWidget *parent)
    : QDialog(parent), ctx_(context), playId_(playId)
{
    setObjectName(QStringLiteral("TTcSetF"));
    setWindowTitle(QStringLiteral("设置提成人"));

    auto *page = new QGroupBox(QStringLiteral("提成人信息"), this);
    table_ = new QLineEdit(table, page);
    table_->setObjectName(QStringLiteral("Edt_Tn"));
    table_->setReadOnly(true);
    goods_ = new QComboBox(page);
    goods_->setObjectName(QStringLiteral("cmb_tcsp"));
    person_ = new QComboBox(page);
    person_->setObjectName(QStringLiteral("cmb_tcr"));
    allRoles_ = new QCheckBox(QStringLiteral("显示所有角色"), page);
    allRoles_->setObjectName(QStringLiteral("bscrb"));
    grid_ = new QTableWidget(0, 3, page);
    grid_->setObjectName(QStringLiteral("bsg"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("消费商品"), QStringLiteral("消费时间"), QStringLiteral("提成人")});
    for (int c = 0; c < 3; ++c)
        grid_->setColumnWidth(c, 150);
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The empty last row.
    grid_->setRowCount(1);
    // The chosen detail lines fill the rows above the empty last row, each with its line id and no
    // person yet.
    for (const DetailLine &l : lines)
        addRow({l.id, l.goods, l.orderedAt, QString()});

    try {
        // The empty first entry lets the goods box start with nothing chosen; goodsChosen ignores
        // it.
        goods_->addItem(QString());
        goods_->addItems(commissionGoods(ctx_.db, playId_));
    } catch (const DbError &e) {
        warn(this, e.message());
    }
    // The person list is filled again each time 显示所有角色 is toggled, and the box's state is passed
    // to commissionPersons.
    fillPersons();
    // textActivated fires only on a user's choice, so filling the boxes in code adds no rows and
    // sets no persons.
    connect(goods_, &QComboBox::textActivated, this, &TTcSetF::goodsChosen);
    connect(person_, &QComboBox::textActivated, this, &TTcSetF::personChosen);
    connect(allRoles_, &QCheckBox::toggled, this, [this] { fillPersons(); });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("桌台："), table_);
    form->addRow(QStringLiteral("提成商品："), goods_);
    auto *personRow = new QHBoxLayout;
    personRow->addWidget(person_, 1);
    personRow->addWidget(allRoles_);
    form->addRow(QStringLiteral("提成人："), personRow);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(form);
    pageLayout->addWidget(grid_, 1);

    auto *ok = new QPushButton(QStringLiteral("  确定"), this);
    ok->setObjectName(QStringLiteral("Btn_Ok"));
    auto *close = new QPushButton(QStringLiteral(" 关闭"), this);
    close->setObjectName(QStringLiteral("Btn_Close"));
    for (QPushButton *b : {ok, close})
        b->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &TTcSetF::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(page, 1);
    layout->addLayout(buttons);
    installFormBehaviour(this);
    resize(520, 380);
}

void TTcSetF::fillPersons()
{
    person_->clear();
    try {
        person_->addItems(commissionPersons(ctx_.db, allRoles_->isChecked()));
    } catch (const DbError &e) {
        warn(this, e.message());
    }
    // The first person is preselected; when the list is empty there is nothing to select.
    person_->setCurrentIndex(0);
}

void TTcSetF::addRow(const CommissionRow &row)
{
    // Before the empty last row.
    const int at = grid_->rowCount() - 1;
    // New rows go in at rowCount() - 1, just above the empty last row; for example, with two
    // filled rows plus the empty one the new row lands at index 2.
    grid_->insertRow(at);
    auto *goods = new QTableWidgetItem(row.goods);
    // The line id is stored in the goods cell's role and read back by rows(); goods added from the
    // goods box carry id 0.
    goods->setData(kLineRole, row.lineId);
    grid_->setItem(at, 0, goods);
    grid_->setItem(at, 1, new QTableWidgetItem(row.orderedAt));
    grid_->setItem(at, 2, new QTableWidgetItem(row.person));
}

void TTcSetF::goodsChosen(const QString &goods)
{
    if (goods.isEmpty())
        return;
    // A good already in the grid is not added again; a new one gets the person currently in the
    // person box and no order time.
    for (const CommissionRow &r : rows())
        if (r.goods == goods)
            return;
    addRow({0, goods, QString(), person_->currentText()});
}

void TTcSetF::personChosen(const QString &person)
{
    // Choosing a person sets it on every row that has a good, not only on a selected row; the
    // empty last row is skipped.
    for (int r = 0; r + 1 < grid_->rowCount(); ++r)
        if (grid_->item(r, 0) && !grid_->item(r, 0)->text().isEmpty())
            grid_->item(r, 2)->setText(person);
}

std::vector<CommissionRow> TTcSetF::rows() const
{
    std::vector<CommissionRow> out;
    // Reading stops before the empty last row; a missing cell reads as empty text, and a missing
    // goods cell gives id 0.
    for (int r = 0; r + 1 < grid_->rowCount(); ++r) {
        auto text = [&](int c) { return grid_->item(r, c) ? grid_->item(r, c)->text() : QString(); };
        out.push_back({grid_->item(r, 0) ? grid_->item(r, 0)->data(kLineRole).toLongLong() : 0, text(0), text(1),
                       text(2)});
    }
    return out;
}

void TTcSetF::confirm()
{
    const std::vector<CommissionRow> chosen = rows();
    // The rows are checked before anything is asked; a non-empty problem text is shown and nothing
    // is saved.
    const QString problem = commissionRowsProblem(chosen);
    if (!problem.isEmpty()) {
        warn(this, problem);
        return;
    }
    if (!ask(this, commissionpersonmsg::Question))
        return;
    // Every row is sent in one call, together with the bill's play id and the operator.
    const CommissionOutcome out = assignCommission(ctx_.db, ctx_.clock, playId_, chosen, ctx_.session.operatorName);
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    inform(this, out.message);
    // Cutting the grid back to one row leaves only the empty last row.
    grid_->setRowCount(1);
    accept();
}

} // namespace lanvira::ui
