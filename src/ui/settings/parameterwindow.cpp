// The parameter window.
#include "settings/parameterwindow.h"

#include "access/roles.h"
#include "backup/backup.h"
#include "backup/backupsettings.h"
#include "backup/restore.h"
#include "common/deskcontext.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "lights/lampsettings.h"
#include "lights/serialports.h"
#include "settings/dataclearing.h"
#include "settings/emergencysql.h"
#include "settings/printerchoices.h"
#include "settings/tablerepair.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Builds the system parameter dialog TSyssetf with four tab pages: per-operator parameters plus
// the venue details, the printers and this workstation's lamp controller, emergency table repair
// with an optional SQL runner, and backup settings with restore. The Save button dispatches on the
// current page to saveParameters, the lamp and printer writes, or saveBackupSettings. On the
// parameter page, choosePage and loadRows fill a read-only grid for the ticked operators. A row
// becomes editable only after its change column is flipped to 是, and saveParameters collects
// exactly those rows. Clearing, table repair, SQL and restore all ask for a password through the
// shared clearPasswordPrompt() first.
enum GridColumn { NameColumn = 0, ValueColumn, DescriptionColumn, ChangeColumn, TypeColumn };
// A custom role on each name-column item that holds the row's value type (per the header, 0 for
// text and 1 for numbers).
constexpr int kValueTypeRole = Qt::UserRole + 1;
// The texts of the change column and of the auto-backup combo; toggleChange, markAndType and
// saveParameters test rows against kYes.
const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

// Number rows take digits only.
class ValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Lets the base delegate build the editor, then, only when it is a line edit and the row's
    // type is 1, restricts it to digits; "[0-9]*" also accepts an empty value. Other editors are
    // returned unchanged.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        // The type is read from the name column of the same row, because only the name item
        // carries kValueTypeRole.
        const int type = index.siblingAtColumn(NameColumn).data(kValueTypeRole).toInt();
        if (line && type == 1)
            line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
        return editor;
    }
};

} // namespace

// A single static prompt shared by every caller; because it is returned by non-const reference,
// code can replace it. It yields nullopt when the dialog is cancelled, otherwise the typed text,
// which may be empty.
PasswordPrompt &clearPasswordPrompt()
{
    static PasswordPrompt prompt = [](QWidget *parent, const QString &title, const QString &label) {
        bool ok = false;
        const QString typed = QInputDialog::getText(parent, title, label, QLineEdit::Password, QString(), &ok);
        return ok ? std::optional<QString>(typed) : std::nullopt;
    };
    return prompt;
}

// The tabs are indexed in the order the build functions add them, and setTabVisible and save()
// look them up by the page constants.
TSyssetf::TSyssetf(DeskContext &context, std::function<void()> quitProgram, QWidget *parent)
    : QDialog(parent), ctx_(context), quitProgram_(std::move(quitProgram))
{
    setObjectName(QStringLiteral("TSyssetf"));
    setWindowTitle(QStringLiteral("系统参数设置"));
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    buildBasicPage();
    buildPrinterPage();
    buildEmergencyPage();
    buildBackupPage();
    // The backup page is shown only to a single-station session; saveBackupSettings repeats the
    // check.
    pages_->setTabVisible(BackupPage, ctx_.session.singleStation);

    auto *clearBusinessButton = makeButton(this, QStringLiteral("Btn_ClearBusiness"), QStringLiteral("清空营业数据"));
    auto *clearBaseButton = makeButton(this, QStringLiteral("Btn_ClearBase"), QStringLiteral("清空基本数据"));
    auto *saveButton = makeButton(this, QStringLiteral("Btn_Save"), QStringLiteral("  保 存"));
    auto *closeButton = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("  关闭"));
    connect(clearBusinessButton, &QPushButton::clicked, this, &TSyssetf::clearBusiness);
    connect(clearBaseButton, &QPushButton::clicked, this, &TSyssetf::clearBase);
    connect(saveButton, &QPushButton::clicked, this, &TSyssetf::save);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttonRow({clearBusinessButton, clearBaseButton, saveButton, closeButton}));
    installFormBehaviour(this);
    resize(760, 560);
    // The tab bar's currentChanged is connected only after its tabs exist, so no signal fills the
    // first page; this call sets the operator ticks and loads page 0's rows.
    choosePage(0);
}

// ---------------------------------------------------------------------------------------
// Page 1: the parameters

void TSyssetf::buildBasicPage()
{
    auto *page = new QWidget(pages_);
    parameterTabs_ = new QTabBar(page);
    parameterTabs_->setObjectName(QStringLiteral("Tab_SysSetClass"));
    catalogue_ = lanvira::parameterPages(ctx_.db);
    for (const ParameterPage &p : catalogue_)
        parameterTabs_->addTab(p.caption);

    operators_ = new QListWidget(page);
    operators_->setObjectName(QStringLiteral("CMB_SYSUser"));
    operators_->setMaximumHeight(90);
    // The first item acts as a master tick; every real operator follows it, in SU_ID order.
    auto *all = new QListWidgetItem(kAllOperators, operators_);
    all->setCheckState(Qt::Unchecked);
    Query q = ctx_.db.exec(QStringLiteral("SELECT SU_Name FROM SysUser ORDER BY SU_ID"));
    while (q.next())
        (new QListWidgetItem(q.text(0), operators_))->setCheckState(Qt::Unchecked);
    // Ticking the master copies its state to each operator under a signal blocker, so the copies
    // don't fire itemChanged again; any tick then reloads the rows once for the new set of
    // operators.
    connect(operators_, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (item->text() == kAllOperators) {
            const QSignalBlocker block(operators_);
            for (int i = 1; i < operators_->count(); ++i)
                operators_->item(i)->setCheckState(item->checkState());
        }
        loadRows();
    });

    grid_ = new QTableWidget(0, 5, page);
    grid_->setObjectName(QStringLiteral("bsg"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("系统项目"), QStringLiteral("项目值"), QStringLiteral("项目值说明"),
                                      QStringLiteral("是否修改"), QStringLiteral("结果类型(0:字符;1:数值)")});
    // Only the first four columns get fixed widths; the type column stretches to the remaining
    // space.
    const int widths[] = {150, 100, 220, 60};
    for (int c = 0; c < 4; ++c)
        grid_->setColumnWidth(c, widths[c]);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    grid_->setItemDelegateForColumn(ValueColumn, new ValueDelegate(grid_));
    // A click on the change column toggles the row instead of editing it; the items there are
    // never editable.
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == ChangeColumn)
            toggleChange(row);
    });
    connect(parameterTabs_, &QTabBar::currentChanged, this, &TSyssetf::choosePage);

    venueName_ = makeEdit(page, QStringLiteral("Edt_VenueName"), QStringLiteral("使用单位"), 50);
    venueAddress_ = makeEdit(page, QStringLiteral("Edt_VenueAddress"), QStringLiteral("地址"), 100);
    venuePhone_ = makeEdit(page, QStringLiteral("Edt_VenuePhone"), QStringLiteral("电话"), 50);
    venueName_->setText(ctx_.venue.name);
    venueAddress_->setText(ctx_.venue.address);
    venuePhone_->setText(ctx_.venue.telephone);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(parameterTabs_);
    auto *who = new QHBoxLayout;
    who->addWidget(new QLabel(QStringLiteral("针对："), page));
    who->addWidget(operators_, 1);
    who->addWidget(new QLabel(QStringLiteral("的参数设置。"), page));
    layout->addLayout(who);
    layout->addWidget(grid_, 1);
    layout->addWidget(new QLabel(QStringLiteral("*  修改前，先将修改项的是否修改列点为\"是\",然后修改该项值！"), page));
    auto *venue = new QHBoxLayout;
    venue->addWidget(new QLabel(QStringLiteral("使用单位："), page));
    venue->addWidget(venueName_, 2);
    venue->addWidget(new QLabel(QStringLiteral("地址："), page));
    venue->addWidget(venueAddress_, 3);
    venue->addWidget(new QLabel(QStringLiteral("电话："), page));
    venue->addWidget(venuePhone_, 2);
    layout->addLayout(venue);
    pages_->addTab(page, QStringLiteral("基本参数"));
}

// The signal blocker keeps the per-item tick changes from each triggering a reload, so loadRows
// runs once, at the end. An index outside the catalogue counts as not common, which clears every
// tick.
void TSyssetf::choosePage(int index)
{
    // The common page is saved for every operator; the others for the ones ticked.
    const bool common = index >= 0 && index < catalogue_.size() && catalogue_.at(index).caption == kCommonParametersPage;
    {
        const QSignalBlocker block(operators_);
        for (int i = 0; i < operators_->count(); ++i)
            operators_->item(i)->setCheckState(common ? Qt::Checked : Qt::Unchecked);
        operators_->setEnabled(!common);
    }
    loadRows();
}

// Item 0 is included too, so the master caption appears in the list whenever it is ticked.
QStringList TSyssetf::tickedOperators() const
{
    QStringList out;
    for (int i = 0; i < operators_->count(); ++i)
        if (operators_->item(i)->checkState() == Qt::Checked)
            out << operators_->item(i)->text();
    return out;
}

// Rebuilds the grid from parameterRows for the current page's index and the ticked operators.
// Every cell starts read-only and the change column starts at 否, so any earlier marks are dropped.
void TSyssetf::loadRows()
{
    const int index = parameterTabs_->currentIndex();
    // There is nothing to load before any tab exists, or while the catalogue is empty.
    if (index < 0 || index >= catalogue_.size())
        return;
    const QList<ParameterRow> rows = parameterRows(ctx_.db, catalogue_.at(index).index, tickedOperators());
    grid_->clearContents();
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const ParameterRow &p = rows.at(r);
        auto fixed = [](const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            return item;
        };
        QTableWidgetItem *name = fixed(p.name);
        name->setData(kValueTypeRole, p.valueType);
        grid_->setItem(r, NameColumn, name);
        grid_->setItem(r, ValueColumn, fixed(p.value));
        grid_->setItem(r, DescriptionColumn, fixed(p.description));
        grid_->setItem(r, ChangeColumn, fixed(kNo));
        grid_->setItem(r, TypeColumn, fixed(QString::number(p.valueType)));
        // The business-day start is edited with a time picker parsed from HH:mm:ss. The picker
        // starts disabled until toggleChange enables it, and each change writes the text back into
        // the value item, because saveParameters reads only the item text.
        if (p.name == param::BusinessDayStart) {
            auto *picker = new QTimeEdit(QTime::fromString(p.value, QStringLiteral("HH:mm:ss")), grid_);
            picker->setObjectName(QStringLiteral("DTP_BusinessStart"));
            picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            picker->setEnabled(false);
            // r is the row index at build time; it stays valid until the next loadRows rebuilds
            // the grid.
            connect(picker, &QTimeEdit::timeChanged, this, [this, r](const QTime &t) {
                if (QTableWidgetItem *value = grid_->item(r, ValueColumn))
                    value->setText(t.toString(QStringLiteral("HH:mm:ss")));
            });
            grid_->setCellWidget(r, ValueColumn, picker);
        } else if (p.name == param::LampPort) {
            // The ports this PC offers; another name may still be typed.
            auto *ports = new QComboBox(grid_);
            ports->setObjectName(QStringLiteral("Cmb_LampPort"));
            ports->setEditable(true);
            ports->addItems(detectSerialPorts());
            ports->setCurrentText(p.value);
            ports->setEnabled(false);
            // As with the picker, the combo mirrors its text into the value item, so a typed port
            // name is saved too.
            connect(ports, &QComboBox::currentTextChanged, this, [this, r](const QString &text) {
                if (QTableWidgetItem *value = grid_->item(r, ValueColumn))
                    value->setText(text);
            });
            grid_->setCellWidget(r, ValueColumn, ports);
        }
    }
}

// Each call flips the row between 否 and 是: a marked row gets an editable value item and an enabled
// cell widget, while unmarking locks both again without restoring the old value.
void TSyssetf::toggleChange(int row)
{
    QTableWidgetItem *change = grid_->item(row, ChangeColumn);
    QTableWidgetItem *value = grid_->item(row, ValueColumn);
    if (!change || !value)
        return;
    // A row counts as marked only when its change text was not already 是; for example, 否 becomes
    // 是.
    const bool marked = change->text() != kYes;
    change->setText(marked ? kYes : kNo);
    value->setFlags(marked ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                           : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    // A password is typed anew, never edited from its mask.
    if (marked && value->text() == kMaskedValue)
        value->setText(QString());
    if (QWidget *cell = grid_->cellWidget(row, ValueColumn))
        cell->setEnabled(marked);
}

// Finds the first row named `parameter`, marks it if it isn't marked, and pushes the value into
// the row's picker or combo. It then sets the item text directly, so the value holds even without
// a cell widget or when the time doesn't parse. If no row matches, nothing changes.
void TSyssetf::markAndType(const QString &parameter, const QString &value)
{
    for (int r = 0; r < grid_->rowCount(); ++r) {
        if (grid_->item(r, NameColumn)->text() != parameter)
            continue;
        if (grid_->item(r, ChangeColumn)->text() != kYes)
            toggleChange(r);
        if (auto *picker = qobject_cast<QTimeEdit *>(grid_->cellWidget(r, ValueColumn)))
            picker->setTime(QTime::fromString(value, QStringLiteral("HH:mm:ss")));
        else if (auto *ports = qobject_cast<QComboBox *>(grid_->cellWidget(r, ValueColumn)))
            ports->setCurrentText(value);
        grid_->item(r, ValueColumn)->setText(value);
        return;
    }
}

// Only rows whose change column reads 是 are saved, each as a name and value-text pair. The venue
// edits are compared separately, so a venue-only change is saved even when no row is marked.
void TSyssetf::saveParameters()
{
    QList<ParameterChange> changes;
    int firstRow = -1;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        if (grid_->item(r, ChangeColumn)->text() != kYes)
            continue;
        if (firstRow < 0)
            firstRow = r;
        changes << ParameterChange{grid_->item(r, NameColumn)->text(), grid_->item(r, ValueColumn)->text()};
    }
    // Each venue field is compared trimmed with the current value but stored untrimmed when it
    // differs. For example, " Hall " against "Hall" compares equal and gives nullopt, meaning
    // unchanged.
    const VenueChange venue{venueName_->text().trimmed() != ctx_.venue.name ? std::optional(venueName_->text()) : std::nullopt,
                            venueAddress_->text().trimmed() != ctx_.venue.address ? std::optional(venueAddress_->text())
                                                                                   : std::nullopt,
                            venuePhone_->text().trimmed() != ctx_.venue.telephone ? std::optional(venuePhone_->text())
                                                                                   : std::nullopt};
    // With nothing changed, the method returns without any message.
    if (changes.isEmpty() && venue.isEmpty())
        return;
    // The refusal check runs before the confirmation question. When it refuses, every row named in
    // focusField gets its value cell made current, so the operator lands on the rejected
    // parameter.
    if (const auto refusal = parameterChangesRefusal(ctx_.db, changes)) {
        warn(this, refusal->message);
        for (int r = 0; r < grid_->rowCount(); ++r)
            if (grid_->item(r, NameColumn)->text() == refusal->focusField)
                grid_->setCurrentCell(r, ValueColumn);
        return;
    }
    if (!ask(this, QStringLiteral("您是否要修改系统参数设置？")))
        return;
    try {
        if (!changes.isEmpty()) {
            // The changes go to the operators ticked at save time, and the saving operator's name
            // is passed along with them.
            const AdminOutcome out =
                lanvira::saveParameters(ctx_.db, ctx_.clock, ctx_.session.operatorName, tickedOperators(), changes);
            if (!out.ok()) {
                warn(this, out.message);
                return;
            }
            // The operator's own session follows at once; the others' at their next login.
            if (tickedOperators().contains(ctx_.session.operatorName))
                applyOperatorParameters(ctx_.session, readOperatorParameters(ctx_.db, ctx_.session.operatorName));
        }
        // ctx_.venue takes what changeVenue returns, so later comparisons run against the saved
        // values.
        if (!venue.isEmpty())
            ctx_.venue = changeVenue(ctx_.db, venue);
    } catch (const DbError &e) {
        showError(this, e.message());
        return;
    }
    // The reload resets every change mark to 否 and shows the stored values.
    loadRows();
    inform(this, kParametersSavedMessage);
}

// ---------------------------------------------------------------------------------------
// Pages 2 and 3: printers, emergency tools

void TSyssetf::buildPrinterPage()
{
    auto *page = new QWidget(pages_);
    receiptPrinter_ = new QComboBox(page);
    receiptPrinter_->setObjectName(QStringLiteral("Printer_cmb"));
    reportPrinter_ = new QComboBox(page);
    reportPrinter_->setObjectName(QStringLiteral("Printer_cmb2"));
    // A stored printer setting may be an index or a printer name. With printers [A, B], "1"
    // selects B; "5" is not a valid index, so it is looked up as a name. A name that isn't found
    // gives findText's -1, which leaves no selection, and an empty setting keeps the combo's
    // default.
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    const PrinterChoices chosen = readPrinterChoices(ctx_.db);
    for (auto [box, setting] : {std::pair{receiptPrinter_, chosen.receipts}, std::pair{reportPrinter_, chosen.reports}}) {
        box->addItems(printers);
        bool isIndex = false;
        const int index = setting.toInt(&isIndex);
        if (isIndex && index >= 0 && index < printers.size())
            box->setCurrentIndex(index);
        else if (!setting.isEmpty())
            box->setCurrentIndex(box->findText(setting));
    }
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("外卖及结账小票打印："), receiptPrinter_);
    form->addRow(QStringLiteral("营业报表打印："), reportPrinter_);

    // This workstation's lamp controller: the serial waits and the local port of the datagrams.
    auto *lamp = new QGroupBox(QStringLiteral("本机灯控设置（重新启动软件后生效）"), page);
    auto *lampForm = new QFormLayout(lamp);
    const LampOptions options = readLampOptions(ctx_.folder.sysSetIni());
    // Builds a labelled spin box in the lamp group; the port box's minimum is 1, while the wait
    // boxes start at 0.
    const auto spin = [lamp, lampForm](const QString &name, const QString &caption, int value, int highest) {
        auto *box = new QSpinBox(lamp);
        box->setObjectName(name);
        box->setRange(name == QLatin1String("Spn_LampPort") ? 1 : 0, highest);
        box->setValue(value);
        lampForm->addRow(caption, box);
        return box;
    };
    // The order of lampWaits_ matters, because save() reads entries 0 to 3 into the same four
    // fields.
    lampWaits_ = {spin(QStringLiteral("Spn_WaitOpen"), QStringLiteral("打开串口前等待(毫秒)："), options.waitBeforeOpenMs, 10000),
                  spin(QStringLiteral("Spn_WaitWrite"), QStringLiteral("发送命令前等待(毫秒)："), options.waitBeforeWriteMs, 10000),
                  spin(QStringLiteral("Spn_WaitReply"), QStringLiteral("等待应答(毫秒)："), options.waitForReplyMs, 10000),
                  spin(QStringLiteral("Spn_WaitAck"), QStringLiteral("应答后等待(毫秒)："), options.waitAfterAcknowledgeMs, 10000)};
    lampPort_ = spin(QStringLiteral("Spn_LampPort"), QStringLiteral("本机信息端口："), options.localUdpPort, 65535);
    form->addRow(lamp);
    pages_->addTab(page, QStringLiteral("打印机相关设置"));
}

void TSyssetf::buildEmergencyPage()
{
    auto *page = new QWidget(pages_);
    tables_ = new QComboBox(page);
    tables_->setObjectName(QStringLiteral("cmb_tables"));
    auto *repair = makeButton(page, QStringLiteral("Btn_ChangeState"), QStringLiteral("改变桌台状态"));
    connect(repair, &QPushButton::clicked, this, &TSyssetf::repairTable);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("桌台："), page));
    row->addWidget(tables_, 1);
    row->addWidget(repair);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(row);
    // When the SQL tool is disabled, statement_ is not created on this page, and runStatement
    // returns at its null check.
    if (emergencySqlEnabled(ctx_.folder)) {
        statement_ = new QPlainTextEdit(page);
        statement_->setObjectName(QStringLiteral("M_SQL"));
        // A prepared repair may stand in sql.txt beside the program.
        QFile prepared(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sql.txt")));
        // A missing or unreadable sql.txt simply leaves the editor empty; the file is read as
        // UTF-8.
        if (prepared.open(QIODevice::ReadOnly | QIODevice::Text))
            statement_->setPlainText(QString::fromUtf8(prepared.readAll()));
        layout->addWidget(statement_, 1);
        auto *run = makeButton(page, QStringLiteral("Btn_RunSql"), QStringLiteral("处理数据库"));
        connect(run, &QPushButton::clicked, this, &TSyssetf::runStatement);
        layout->addWidget(run, 0, Qt::AlignRight);
    } else {
        auto *note = new QLabel(QStringLiteral("处理数据库语句的功能未在本安装中启用。"), page);
        note->setObjectName(QStringLiteral("Lbl_SqlDisabled"));
        layout->addWidget(note);
        layout->addStretch();
    }
    pages_->addTab(page, QStringLiteral("其他应急处理"));
    // The combo is filled at build time with the names from suspectTables(), and again after each
    // successful repair or statement.
    loadSuspectTables();
}

void TSyssetf::loadSuspectTables()
{
    tables_->clear();
    for (const SuspectTable &t : suspectTables(ctx_.db))
        tables_->addItem(t.name);
}

// Refuses silently when no table is listed. The typed password is handed to repairTableState,
// which decides whether the change is allowed. On success, listeners are notified and the suspect
// list is queried again.
void TSyssetf::repairTable()
{
    const QString table = tables_->currentText();
    if (table.isEmpty())
        return;
    const std::optional<QString> typed =
        clearPasswordPrompt()(this, QStringLiteral("请输入管理员权限密码"), QStringLiteral("权限密码："));
    if (!typed)
        return;
    const AdminOutcome out = repairTableState(ctx_.db, ctx_.clock, table, ctx_.session.operatorName, *typed);
    if (!out.ok()) {
        warn(this, out.message);
        return;
    }
    ctx_.notifier.tablesChanged(ctx_.db, QStringLiteral("改变桌台状态"));
    loadSuspectTables();
    inform(this, out.message);
}

// The statement, the operator's name and role, the admin account constant and the typed password
// all go to runEmergencySql. Only its outcome decides success, after which listeners are notified
// and the suspect list is refreshed.
void TSyssetf::runStatement()
{
    if (!statement_)
        return;
    if (statement_->toPlainText().trimmed().isEmpty()) {
        warn(this, QStringLiteral("请输入处理语句！"));
        statement_->setFocus();
        return;
    }
    const std::optional<QString> typed =
        clearPasswordPrompt()(this, QStringLiteral("请输入管理员权限密码"), QStringLiteral("权限密码："));
    if (!typed)
        return;
    const EmergencySqlOutcome out =
        runEmergencySql(ctx_.db, ctx_.clock, ctx_.folder,
                        {statement_->toPlainText(), ctx_.session.operatorName, ctx_.session.role,
                         role::AdminAccount, *typed});
    if (!out.outcome.ok()) {
        warn(this, out.outcome.message);
        return;
    }
    ctx_.notifier.tablesChanged(ctx_.db, QStringLiteral("处理数据库"));
    loadSuspectTables();
    inform(this, out.outcome.message);
}

// ---------------------------------------------------------------------------------------
// Page 4: backups

void TSyssetf::buildBackupPage()
{
    auto *page = new QWidget(pages_);
    const BackupSettings settings = readBackupSettings(ctx_.folder);
    autoBackup_ = new QComboBox(page);
    autoBackup_->setObjectName(QStringLiteral("Cmb_AutoBak"));
    autoBackup_->addItems({kYes, kNo});
    // Index 0 is 是, so the stored automatic flag maps to index 0, and saveBackupSettings turns the
    // combo text back into the flag.
    autoBackup_->setCurrentIndex(settings.automatic ? 0 : 1);
    backupPath_ = makeEdit(page, QStringLiteral("Edt_BakPath"), QStringLiteral("备份路径"), 260);
    backupPath_->setText(settings.folder);
    auto *browse = makeButton(page, QStringLiteral("Btn_BakPath"), QStringLiteral("..."));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(this, QStringLiteral("备份路径："), backupPath_->text());
        if (!chosen.isEmpty())
            backupPath_->setText(chosen);
    });
    interval_ = new QSpinBox(page);
    interval_->setObjectName(QStringLiteral("Spn_Interval"));
    // The interval is in minutes, from 1 to 100000, so zero or a negative period can't be entered.
    interval_->setRange(1, 100000);
    interval_->setValue(settings.intervalMinutes);
    backupFiles_ = new QListWidget(page);
    backupFiles_->setObjectName(QStringLiteral("Lst_Backups"));
    auto *restore = makeButton(page, QStringLiteral("Btn_Restore"), QStringLiteral("还    原"));
    connect(restore, &QPushButton::clicked, this, &TSyssetf::restoreChosen);
    auto *backupNow = makeButton(page, QStringLiteral("Btn_BackupNow"), QStringLiteral("立即备份"));
    connect(backupNow, &QPushButton::clicked, this, &TSyssetf::backupNow);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("是否自动备份："), autoBackup_);
    auto *path = new QHBoxLayout;
    path->addWidget(backupPath_, 1);
    path->addWidget(browse);
    form->addRow(QStringLiteral("备份路径："), path);
    form->addRow(QStringLiteral("自动备份周期："), interval_);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    auto *caption = new QLabel(QStringLiteral("历史备份记录（选择历史备份文件，点击“还原”按钮即可还原到历史，此功能仅限于单机版）"), page);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    layout->addWidget(backupFiles_, 1);
    layout->addLayout(buttonRow({backupNow, restore}));
    pages_->addTab(page, QStringLiteral("数据备份设置"));
    loadBackupFiles();
}

// Lists the saved backup folder, not the text in the path edit, so an unsaved path shows nothing
// new until it is saved. The *.db names are sorted in reverse name order and the -log.db files are
// skipped. Each item keeps its full path in UserRole for restoreChosen.
void TSyssetf::loadBackupFiles()
{
    backupFiles_->clear();
    const QDir dir(readBackupSettings(ctx_.folder).folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name | QDir::Reversed)) {
        if (name.endsWith(QLatin1String("-log.db")))
            continue;
        auto *item = new QListWidgetItem(name, backupFiles_);
        item->setData(Qt::UserRole, dir.filePath(name));
    }
}

void TSyssetf::backupNow()
{
    // The backup goes to the saved folder, not the edited path, and is stamped with the context
    // clock's time.
    const BackupOutcome out = backupDatabase(ctx_.db, readBackupSettings(ctx_.folder).folder, ctx_.clock.now());
    if (!out.ok) {
        showError(this, out.message);
        return;
    }
    loadBackupFiles();
    inform(this, out.message);
}

// A non-single-station session is refused and sent back to the basic page. A blank path is refused
// with focus on the edit. The automatic flag, the interval and the trimmed folder are written
// together, and the list is then reloaded from the new folder.
void TSyssetf::saveBackupSettings()
{
    if (!ctx_.session.singleStation) {
        warn(this, kSingleStationOnlyMessage);
        pages_->setCurrentIndex(BasicPage);
        return;
    }
    const QString folder = backupPath_->text().trimmed();
    if (folder.isEmpty()) {
        warn(this, QStringLiteral("备份路径不能为空！"));
        backupPath_->setFocus();
        return;
    }
    if (!writeBackupSettings(ctx_.folder, {autoBackup_->currentText() == kYes, interval_->value(), folder})) {
        showError(this, QStringLiteral("设置保存失败：") + ctx_.folder.databaseIni());
        return;
    }
    loadBackupFiles();
    inform(this, QStringLiteral("自动备份信息设置成功！"));
}

// Restoring needs a selected file, and the clear password is checked here with
// clearPasswordMatches before stageRestore touches anything. After staging succeeds, the dialog is
// accepted and the quit callback runs when one was given, so the restore takes effect at the next
// start.
void TSyssetf::restoreChosen()
{
    QListWidgetItem *chosen = backupFiles_->currentItem();
    if (!chosen) {
        warn(this, kChooseRestoreFileMessage);
        return;
    }
    const std::optional<QString> typed = clearPasswordPrompt()(this, QStringLiteral("请输入清空密码"), QStringLiteral("清空密码："));
    if (!typed)
        return;
    if (!clearPasswordMatches(ctx_.db, *typed)) {
        warn(this, kClearPasswordWrong);
        return;
    }
    const RestoreOutcome out = stageRestore(ctx_.folder, chosen->data(Qt::UserRole).toString());
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    inform(this, QStringLiteral("所选备份已检查无误，程序将退出；重新启动本程序时数据库即被还原。"));
    accept();
    if (quitProgram_)
        quitProgram_();
}

// ---------------------------------------------------------------------------------------
// Saving and clearing

void TSyssetf::save()
{
    switch (pages_->currentIndex()) {
    case BasicPage:
        saveParameters();
        break;
    case PrinterPage:
    case EmergencyPage: {
        LampOptions lamp;
        lamp.waitBeforeOpenMs = lampWaits_.at(0)->value();
        lamp.waitBeforeWriteMs = lampWaits_.at(1)->value();
        lamp.waitForReplyMs = lampWaits_.at(2)->value();
        lamp.waitAfterAcknowledgeMs = lampWaits_.at(3)->value();
        lamp.localUdpPort = quint16(lampPort_->value());
        // When the lamp settings file can't be written, the branch stops before the printer
        // choices are saved.
        if (!writeLampOptions(ctx_.folder.sysSetIni(), lamp)) {
            showError(this, QStringLiteral("设置保存失败：") + ctx_.folder.sysSetIni());
            break;
        }
        const AdminOutcome out =
            savePrinterChoices(ctx_.db, {receiptPrinter_->currentText(), reportPrinter_->currentText()});
        out.ok() ? inform(this, out.message) : warn(this, out.message);
        break;
    }
    case BackupPage:
        saveBackupSettings();
        break;
    default:
        break;
    }
}

// Asks for the clear password, then hands the request to clearBusinessData through runService.
// Listeners hear about changed tables only on success, and a cancelled prompt does nothing.
void TSyssetf::clearBusiness()
{
    const std::optional<QString> typed = clearPasswordPrompt()(this, QStringLiteral("请输入清空密码"), QStringLiteral("清空密码："));
    if (!typed)
        return;
    const ClearRequest request{ctx_.session.operatorName, ctx_.session.role, *typed, readBackupSettings(ctx_.folder).folder};
    const AdminOutcome out = runService(this, [this, &request](bool confirmed) {
        return clearBusinessData(ctx_.db, ctx_.clock, request, confirmed);
    });
    if (out.ok())
        ctx_.notifier.tablesChanged(ctx_.db, QStringLiteral("清空"));
}

// Follows the same steps as clearBusiness but calls clearBaseData; the request carries the same
// operator, role, password and backup folder.
void TSyssetf::clearBase()
{
    const std::optional<QString> typed = clearPasswordPrompt()(this, QStringLiteral("请输入清空密码"), QStringLiteral("清空密码："));
    if (!typed)
        return;
    const ClearRequest request{ctx_.session.operatorName, ctx_.session.role, *typed, readBackupSettings(ctx_.folder).folder};
    const AdminOutcome out = runService(this, [this, &request](bool confirmed) {
        return clearBaseData(ctx_.db, ctx_.clock, request, confirmed);
    });
    if (out.ok())
        ctx_.notifier.tablesChanged(ctx_.db, QStringLiteral("清空"));
}

} // namespace lanvira::ui
