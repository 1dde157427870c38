// Shift list and handover dialog.
#include "shift/shiftdialogs.h"

#include "checkout/receiptdialog.h"
#include "common/clock.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/timetext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Used both as the print job's title and as the prefix of the suggested PDF file name.
const QString kReportTitle = QStringLiteral("交班报表");

} // namespace

// Runs a modal form with a masked edit box. Returns the typed text, which may be empty, only when
// the dialog is accepted.
std::optional<QString> askShiftPassword(QWidget *parent, const QString &label)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TSQPassF"));
    dialog.setWindowTitle(shiftmsg::PasswordTitle);
    auto *layout = new QFormLayout(&dialog);
    auto *box = new QLineEdit(&dialog);
    box->setObjectName(QStringLiteral("Edt_pass"));
    box->setEchoMode(QLineEdit::Password);
    layout->addRow(label, box);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Enter in the box accepts the dialog, so typing the password and pressing Enter acts like OK.
    installFormBehaviour(&dialog)->onEnter(box, [&dialog] { dialog.accept(); });
    // Any result other than Accepted, including closing the window, gives no value, and callers
    // treat that as cancelled.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return box->text();
}

// ---------------------------------------------------------------------------------------
// TChangeUserF

TChangeUserF::TChangeUserF(ListContext context, const OpenShift &shift, QWidget *parent)
    : QDialog(parent), ctx_(context), shift_(shift), askPassword_(askShiftPassword)
{
    // The widgets must exist before they are filled. recompute then fills the time and the preview
    // report from the shift service.
    build();
    outgoing_->setText(shift_.operatorName);
    recompute();
}

// viewOnly_ is set in the initializer list, before build connects the checkbox. When setChecked
// below fires toggled, setCloseDay returns at once instead of recomputing. shift_ keeps its
// default value in this mode.
TChangeUserF::TChangeUserF(ListContext context, const StoredShiftReport &stored, QWidget *parent)
    : QDialog(parent), ctx_(context), viewOnly_(true), askPassword_(askShiftPassword)
{
    build();
    outgoing_->setText(stored.outgoing);
    // When the day was closed, the stored successor is the kDayCloseSuccessor marker rather than a
    // name. The box is then ticked and the successor combo is left blank.
    const bool closedDay = stored.successor == kDayCloseSuccessor;
    closeDay_->setChecked(closedDay);
    incoming_->setCurrentText(closedDay ? QString() : stored.successor);
    time_->setText(stored.end);
    report_->setPlainText(stored.text);
    // Each element is cast to QWidget * so the braced list has a single element type.
    for (QWidget *w : {static_cast<QWidget *>(incoming_), static_cast<QWidget *>(closeDay_),
                       static_cast<QWidget *>(handOverButton_)})
        w->setEnabled(false);
}

void TChangeUserF::build()
{
    setObjectName(QStringLiteral("TChangeUserF"));
    setWindowTitle(QStringLiteral("交接班管理"));
    auto *layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    layout->addWidget(tabs_);

    auto *page = new QWidget(tabs_);
    auto *pageLayout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    pageLayout->addLayout(form);
    outgoing_ = makeEdit(page, QStringLiteral("Edt_OldOPName"), QStringLiteral("交班人"), 20);
    outgoing_->setReadOnly(true);
    incoming_ = makeCombo(page, QStringLiteral("Cmb_jbr"), QStringLiteral("接班人"), false);
    // The empty first item at index 0 means "no successor"; setCloseDay selects it when the day is
    // being closed.
    incoming_->addItem(QString());
    incoming_->addItems(handOverOperatorNames(ctx_.db));
    time_ = makeEdit(page, QStringLiteral("Edt_datetime"), QStringLiteral("交班时间"), 19);
    time_->setReadOnly(true);
    closeDay_ = new QCheckBox(QStringLiteral("打烊结算"), page);
    closeDay_->setObjectName(QStringLiteral("chk_dy"));
    form->addRow(QStringLiteral("交班人："), outgoing_);
    form->addRow(QStringLiteral("接班人："), incoming_);
    form->addRow(QStringLiteral("交班时间："), time_);
    form->addRow(QString(), closeDay_);
    handOverButton_ = makeButton(page, QStringLiteral("Btn_jb"), QStringLiteral("交班"));
    closeButton_ = makeButton(page, QStringLiteral("Btn_close"), QStringLiteral("关闭"));
    printButton_ = makeButton(page, QStringLiteral("Btn_print"), QStringLiteral("打印交班报表"));
    pdfButton_ = makeButton(page, QStringLiteral("Btn_pdf"), QStringLiteral("PDF"));
    pageLayout->addLayout(buttonRow({handOverButton_, closeButton_, printButton_, pdfButton_}));
    pageLayout->addStretch();
    tabs_->addTab(page, QStringLiteral("营业员交接班"));

    report_ = new QPlainTextEdit(tabs_);
    report_->setObjectName(QStringLiteral("Br"));
    report_->setReadOnly(true);
    report_->setFont(receiptFont());
    report_->setLineWrapMode(QPlainTextEdit::NoWrap);
    tabs_->addTab(report_, QStringLiteral("交接状况报表："));

    connect(handOverButton_, &QPushButton::clicked, this, &TChangeUserF::handOver);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(printButton_, &QPushButton::clicked, this, &TChangeUserF::print);
    connect(pdfButton_, &QPushButton::clicked, this, &TChangeUserF::saveAsPdf);
    connect(closeDay_, &QCheckBox::toggled, this, &TChangeUserF::setCloseDay);
    EditingKeys *keys = installFormBehaviour(this);
    // Enter in either field only moves focus to the handover button, so a second Enter (on the
    // button) is needed to start the handover.
    keys->onEnter(incoming_, [this] { handOverButton_->setFocus(); });
    keys->onEnter(outgoing_, [this] { handOverButton_->setFocus(); });
    resize(560, 460);
}

QString TChangeUserF::reportText() const
{
    return report_->toPlainText();
}

// A fresh request is built on every call from the session and the current state of the controls.
// Preview and handover therefore always use what the dialog shows at that moment.
HandOverRequest TChangeUserF::request() const
{
    const OperatorSession &s = ctx_.session;
    HandOverRequest r;
    r.station = s.station;
    r.stockBarCounter = s.stockBarCounter;
    r.loggedInOperator = s.operatorName;
    r.loggedInRole = s.role;
    r.outgoing = shift_.operatorName;
    // While close of day is ticked, incoming is sent blank whatever text the combo holds.
    r.incoming = closeDay_->isChecked() ? QString() : incoming_->currentText().trimmed();
    r.closeDay = closeDay_->isChecked();
    r.venueName = readVenue(ctx_.db).name;
    r.decimals = s.moneyDecimals;
    return r;
}

// The stored-report dialog never recomputes. When preview yields nothing, the report is cleared
// and the time field shows the clock's current time instead of a period end.
void TChangeUserF::recompute()
{
    if (viewOnly_)
        return;
    ShiftService service(ctx_.db, ctx_.clock);
    const std::optional<ShiftReport> report = service.preview(request());
    if (!report) {
        report_->clear();
        time_->setText(dateTimeText(ctx_.clock.now()));
        return;
    }
    time_->setText(dateTimeText(report->period.end));
    report_->setPlainText(report->text);
}

void TChangeUserF::setCloseDay(bool closeDay)
{
    if (viewOnly_)
        return;
    // Selecting the blank item before disabling the combo keeps it empty. recompute then runs
    // because the request, and so the preview, depends on the checkbox.
    if (closeDay)
        incoming_->setCurrentIndex(0);
    incoming_->setEnabled(!closeDay);
    recompute();
}

void TChangeUserF::handOver()
{
    // ended_ blocks a second handover once one has succeeded, even if this slot is called again.
    if (viewOnly_ || ended_)
        return;
    ShiftService service(ctx_.db, ctx_.clock);
    HandOverRequest r = request();
    // The service may answer with a password step instead of a result. Each typed answer is stored
    // in the request and the handover is tried again. For example, an AskIncomingPassword step
    // fills r.incomingPassword and the next call may then return Done, Refused or another step.
    for (;;) {
        const HandOverOutcome out = service.handOver(r);
        if (out.step == HandOverStep::Refused) {
            warn(this, out.message);
            return;
        }
        if (out.step == HandOverStep::Done) {
            // ended_ is set before accept, so a caller reading shiftEnded after exec returns sees
            // true.
            ended_ = true;
            report_->setPlainText(out.report.text);
            time_->setText(dateTimeText(out.report.period.end));
            handOverButton_->setEnabled(false);
            incoming_->setEnabled(false);
            closeDay_->setEnabled(false);
            inform(this, out.message);
            accept();
            return;
        }
        // A wrong or cancelled password leaves the dialog open.
        const std::optional<QString> typed = askPassword_(this, out.message);
        if (!typed)
            return;
        (out.step == HandOverStep::AskIncomingPassword ? r.incomingPassword : r.closingPassword) = *typed;
    }
}

void TChangeUserF::print()
{
    QString error;
    // What gets printed is the text currently shown in the report tab: the live preview, the
    // handover result or the stored report.
    if (!printPlainText(reportText(), printerNamed(reportPrinterSetting(ctx_.db)), kReportTitle, &error))
        warn(this, error);
}

QString TChangeUserF::suggestedPdfPath() const
{
    QString folder = ctx_.outputDir;
    // Falls back to the Documents folder when no output folder is set or it cannot be created.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString stamp = time_->text();
    // Builds the stamp from the time field: dashes and colons are dropped and the space becomes an
    // underscore, so "A-B C:D" becomes "AB_CD" and the name contains no characters that are
    // awkward in paths.
    stamp.remove(QLatin1Char('-')).remove(QLatin1Char(':')).replace(QLatin1Char(' '), QLatin1Char('_'));
    return QDir(folder).filePath(kReportTitle + QLatin1Char('_') + outgoing_->text() + QLatin1Char('_') + stamp +
                                 QStringLiteral(".pdf"));
}

void TChangeUserF::saveAsPdf()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("输出PDF"), suggestedPdfPath(),
                                                      QStringLiteral("PDF (*.pdf)"));
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    if (!printPlainTextToPdf(reportText(), path, kReportTitle, &error))
        warn(this, error);
}

// ---------------------------------------------------------------------------------------
// TChangeUserInfF

namespace {

// The callbacks copy ctx. self, ended and asker point into the TChangeUserInfF being constructed
// and are used only when a callback runs. asker is dereferenced at that time, so setPasswordAsker
// called after construction still applies.
RecordList::Definition shiftListDefinition(const ListContext &ctx, TChangeUserInfF *self,
                               const std::function<void()> &ended, const TChangeUserF::PasswordAsker *asker)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TChangeUserInfF");
    listDef.title = QStringLiteral("当班管理");
    listDef.exportTitle = QStringLiteral("当班记录列表");
    listDef.module = kShiftModule;
    listDef.addCaption = QStringLiteral("增加");
    listDef.columns = {{QStringLiteral("当班人")},
                    {QStringLiteral("当班吧台")},
                    {QStringLiteral("当班时间"), Column::DateTime},
                    {QStringLiteral("接班人")},
                    {QStringLiteral("接班时间"), Column::DateTime},
                    {QStringLiteral("交班状况")},
                    {QStringLiteral("状态"), Column::Number}};
    listDef.rows = [ctx] { return shiftListRows(ctx.db); };
    // Returns an empty string to allow opening the row; otherwise returns the reason the stored
    // report could not be read.
    listDef.refuseModify = [ctx](const QVariant &key) {
        const StoredShiftReport stored = storedShiftReport(ctx.db, key.toLongLong());
        return stored.ok ? QString() : stored.message;
    };
    listDef.edit = [ctx, self, ended, asker](QWidget *parent, const QVariant &key) {
        // A valid key is an existing row and opens its stored report read-only. An invalid key
        // (the "增加" action) starts the handover of the station's open shift.
        if (key.isValid()) {
            TChangeUserF view(ctx, storedShiftReport(ctx.db, key.toLongLong()), parent);
            view.exec();
            return;
        }
        const OperatorSession &s = ctx.session;
        const HandOverStart start = handOverStart(ctx.db, s.station, s.operatorName, s.role);
        if (!start.ok) {
            warn(parent, start.message);
            return;
        }
        TChangeUserF dialog(ctx, start.shift, parent);
        // An empty asker leaves the dialog's default askShiftPassword in place.
        if (*asker)
            dialog.setPasswordAsker(*asker);
        dialog.exec();
        // After a handover or close of day, the list records that it ended and closes itself with
        // accept, so the caller can check shiftEnded after exec.
        if (dialog.shiftEnded()) {
            ended();
            self->accept();
        }
    };
    listDef.remove = [ctx](const QVariant &key, bool confirmed) {
        // The confirmed flag is passed through unchanged; the deleting operator's name and the
        // clock go with the request.
        return deleteShift(ctx.db, ctx.clock, key.toLongLong(), ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

// The lambda and &asker_ refer to members that are initialised only after the RecordList base.
// This works because they are used only when a list action runs, after construction has finished.
TChangeUserInfF::TChangeUserInfF(ListContext context, QWidget *parent)
    : RecordList(context, shiftListDefinition(context, this, [this] { ended_ = true; }, &asker_), parent)
{
    auto *title = new QLabel(QStringLiteral("历史当班列信息表："), this);
    topArea()->addWidget(title);
    auto *legend = new QLabel(QStringLiteral("状态0：表示此记录还没有交班；1：表示已交班！"), this);
    legend->setObjectName(QStringLiteral("Lbl_state"));
    topArea()->addWidget(legend);
}

} // namespace lanvira::ui
