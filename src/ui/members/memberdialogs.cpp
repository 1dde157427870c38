// The member card windows.
#include "members/memberdialogs.h"

#include "access/authorisedialog.h"
#include "checkout/receiptdialog.h"
#include "common/clock.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/sortablegrid.h"
#include "members/cardcheck.h"
#include "members/memberclasses.h"
#include "members/membercards.h"
#include "members/memberqueries.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Creates a date field with ISO yyyy-MM-dd display and a calendar popup, starting at `date`.
QDateEdit *makeDate(QWidget *parent, const QString &objectName, const QDate &date)
{
    auto *d = new QDateEdit(date, parent);
    d->setObjectName(objectName);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

// Formats money with the same cellText rule the Money columns use, so the editor and the lists
// show amounts alike.
QString moneyShown(double v)
{
    return cellText(Column::Money, v);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Issue / edit

TMemberInfF::TMemberInfF(ListContext context, const QString &card, QWidget *parent)
    : QDialog(parent), ctx_(context), loadedCard_(card)
{
    setObjectName(QStringLiteral("TMemberInfF"));
    setWindowTitle(QStringLiteral("发放会员卡"));
    // An empty loaded card means a new card is being issued. This decides whether the card number
    // can be typed, the last makeEdit argument of both password boxes, the password hint and the
    // save caption.
    const bool issuing = loadedCard_.isEmpty();
    card_ = makeEdit(this, QStringLiteral("Edt_CardId"), QStringLiteral("会员卡号"), 15, true);
    card_->setReadOnly(!issuing);
    name_ = makeEdit(this, QStringLiteral("Edt_Name"), QStringLiteral("会员姓名"), 20, true);
    class_ = makeCombo(this, QStringLiteral("Cmb_MemberClass"), QStringLiteral("会员类别"), false, true);
    class_->addItems(memberClassNames(ctx_.db));
    // No class is preselected. The index-change connection is made later, so filling the items
    // here does not run classChosen.
    class_->setCurrentIndex(-1);
    // The date 1975-01-01 is the fallback birth date. It is also used for a stored invalid date
    // and when the form is cleared.
    born_ = makeDate(this, QStringLiteral("Edt_BornDate"), QDate(1975, 1, 1));
    tel_ = makeEdit(this, QStringLiteral("Edt_Tel"), QStringLiteral("电话"), 30, true);
    idCode_ = makeEdit(this, QStringLiteral("Edt_IDCode"), QStringLiteral("身份证号"), 18);
    password_ = makeEdit(this, QStringLiteral("Edt_Password"), QStringLiteral("消费密码"), 20, issuing);
    password2_ = makeEdit(this, QStringLiteral("Edt_Password2"), QStringLiteral("确认密码"), 20, issuing);
    for (QLineEdit *p : {password_, password2_})
        p->setEchoMode(QLineEdit::Password);
    if (!issuing)
        password_->setPlaceholderText(QStringLiteral("不修改密码时请留空"));
    // The balance is read-only and only shows the stored amount; the hint below points to 充值 for
    // changing it.
    balance_ = makeEdit(this, QStringLiteral("Edt_YE"), QStringLiteral("卡内余额"), 12);
    balance_->setReadOnly(true);
    balance_->setText(QStringLiteral("0"));
    recommender_ = makeEdit(this, QStringLiteral("Edt_TJR"), QStringLiteral("推荐人"), 10);
    const QDate today = ctx_.clock.now().date();
    from_ = makeDate(this, QStringLiteral("Edt_MinDate"), today);
    // Validity defaults to today through one year later, using the injected clock rather than the
    // system date.
    to_ = makeDate(this, QStringLiteral("Edt_MaxDate"), today.addYears(1));
    auto *stateBox = new QGroupBox(QStringLiteral("卡状态"), this);
    auto *stateRow = new QHBoxLayout(stateBox);
    const QStringList states = cardStates();
    // One radio button per state, using the first three entries of cardStates(). The index i links
    // button i to states[i] here, when loading, and in state().
    for (int i = 0; i < 3; ++i) {
        states_[i] = new QRadioButton(states[i], stateBox);
        states_[i]->setObjectName(QStringLiteral("Rb_State%1").arg(i));
        stateRow->addWidget(states_[i]);
    }
    states_[0]->setChecked(true);
    swipe_ = new QCheckBox(QStringLiteral("必须刷卡消费"), this);
    swipe_->setObjectName(QStringLiteral("swip_chk"));
    memo_ = makeEdit(this, QStringLiteral("Edt_Memo"), QStringLiteral("备注"), 50);
    memo_->setText(QStringLiteral("无"));
    totals_ = new QLabel(QStringLiteral("总消费额：0    总积分：0"), this);
    totals_->setObjectName(QStringLiteral("Lbl_Totals"));
    photo_ = new QLabel(this);
    photo_->setObjectName(QStringLiteral("Img_Photo"));
    photo_->setFixedSize(120, 150);
    photo_->setFrameShape(QFrame::Box);
    photo_->setAlignment(Qt::AlignCenter);
    auto *choosePhoto = makeButton(this, QStringLiteral("Btn_Photo"), QStringLiteral("选择照片"));
    auto *clearPhoto = makeButton(this, QStringLiteral("Btn_ClearPhoto"), QStringLiteral("清除照片"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号："), card_);
    form->addRow(QStringLiteral("会员姓名："), name_);
    form->addRow(QStringLiteral("会员类别："), class_);
    form->addRow(QStringLiteral("出生日期："), born_);
    form->addRow(QStringLiteral("电话："), tel_);
    form->addRow(QStringLiteral("身份证号："), idCode_);
    form->addRow(QStringLiteral("消费密码："), password_);
    form->addRow(QStringLiteral("确认密码："), password2_);
    form->addRow(QStringLiteral("卡内余额："), balance_);
    form->addRow(QStringLiteral("推荐人："), recommender_);
    form->addRow(QStringLiteral("有效开始日期："), from_);
    form->addRow(QStringLiteral("有效终止日期："), to_);
    form->addRow(stateBox);
    form->addRow(swipe_);
    form->addRow(QStringLiteral("备注："), memo_);
    form->addRow(totals_);
    auto *photoBox = new QGroupBox(QStringLiteral("会员照片"), this);
    auto *photoLayout = new QVBoxLayout(photoBox);
    photoLayout->addWidget(photo_);
    photoLayout->addWidget(choosePhoto);
    photoLayout->addWidget(clearPhoto);
    photoLayout->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(form);
    top->addWidget(photoBox);
    auto *hint = new QLabel(QStringLiteral("如需充值请使用\"充值\"功能！"), this);
    auto *save = makeButton(this, QStringLiteral("Btn_Save"), issuing ? QStringLiteral("保存") : QStringLiteral("修改"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(hint);
    layout->addLayout(buttonRow({save, close}));

    // Connected before the record is loaded, so setCurrentText below runs classChosen and sets the
    // swipe box from the class's default first.
    connect(class_, &QComboBox::currentIndexChanged, this, &TMemberInfF::classChosen);
    connect(save, &QPushButton::clicked, this, &TMemberInfF::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A cancelled file dialog returns an empty name and changes nothing.
    connect(choosePhoto, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("会员照片"), QString(),
                                                          QStringLiteral("图片 (*.bmp *.jpg *.jpeg *.png)"));
        if (!file.isEmpty())
            loadPhoto(file);
    });
    // Clearing empties photoBytes_, so the next save stores no photo for the card.
    connect(clearPhoto, &QPushButton::clicked, this, [this] {
        photoBytes_.clear();
        photo_->clear();
    });

    if (!issuing) {
        if (const auto r = memberRecord(ctx_.db, loadedCard_)) {
            card_->setText(r->card);
            name_->setText(r->name);
            // setCurrentText selects the item with this text. A class not in the list leaves the
            // selection unchanged.
            class_->setCurrentText(r->memberClass);
            born_->setDate(r->birthDate.isValid() ? r->birthDate : QDate(1975, 1, 1));
            tel_->setText(r->telephone);
            idCode_->setText(r->idCode);
            balance_->setText(moneyShown(r->balance));
            recommender_->setText(r->recommender);
            if (r->validFrom.isValid())
                from_->setDate(r->validFrom);
            if (r->validTo.isValid())
                to_->setDate(r->validTo);
            // Each button is checked only if its state equals the record's state. A state not
            // among the three leaves none checked, and state() then falls back to the first state.
            for (int i = 0; i < 3; ++i)
                states_[i]->setChecked(states[i] == r->state);
            swipe_->setChecked(r->mustSwipe); // after the class: the card's own flag
            memo_->setText(r->memo);
            totals_->setText(QStringLiteral("总消费额：%1    总积分：%2").arg(moneyShown(r->totalPaid), moneyShown(r->points)));
            photoBytes_ = r->photo;
            QPixmap picture;
            // The picture is shown only if the bytes decode. Bytes that do not decode stay in
            // photoBytes_ and are saved back unchanged.
            if (!photoBytes_.isEmpty() && picture.loadFromData(photoBytes_))
                photo_->setPixmap(picture.scaled(photo_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
    }
    installFormBehaviour(this);
}

// Copies the chosen class's must-swipe default into the card's check box. A name with no class
// record, including the empty text of no selection, leaves the box as it was.
void TMemberInfF::classChosen()
{
    if (const auto c = memberClass(ctx_.db, class_->currentText()))
        swipe_->setChecked(c->mustSwipe);
}

// The file is read whole, and photoBytes_ is replaced only after the bytes decode as an image. A
// file that cannot be opened or decoded keeps the previous photo.
void TMemberInfF::loadPhoto(const QString &file)
{
    QFile f(file);
    QPixmap picture;
    if (!f.open(QIODevice::ReadOnly)) {
        warn(this, QStringLiteral("无法读取照片文件！"));
        return;
    }
    const QByteArray bytes = f.readAll();
    if (!picture.loadFromData(bytes)) {
        warn(this, QStringLiteral("此文件不是图片！"));
        return;
    }
    photoBytes_ = bytes;
    photo_->setPixmap(picture.scaled(photo_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Returns the state of the first checked button. If none is checked, it returns the first state of
// cardStates().
QString TMemberInfF::state() const
{
    for (int i = 0; i < 3; ++i)
        if (states_[i]->isChecked())
            return cardStates().at(i);
    return cardStates().constFirst();
}

// Prepares the form for issuing the next card after a successful save. The validity dates, swipe
// box and balance are kept as they are; the photo and both passwords are cleared.
void TMemberInfF::clearForNext()
{
    for (QLineEdit *e : {card_, name_, tel_, idCode_, password_, password2_, recommender_})
        e->clear();
    class_->setCurrentIndex(-1);
    born_->setDate(QDate(1975, 1, 1));
    memo_->setText(QStringLiteral("无"));
    states_[0]->setChecked(true);
    photoBytes_.clear();
    photo_->clear();
    card_->setFocus();
}

// Reads the form into a MemberSaveRequest. For an edit it asks for the Modify authorisation and
// then each authorisation editAuthorisations derives from the request. It then calls saveMember
// through runService and moves focus to the field named by a failed outcome.
void TMemberInfF::save()
{
    if (checkRequiredFields(this, kRequiredTag))
        return;
    MemberSaveRequest request;
    // The request edits when the dialog was opened with a card and issues otherwise.
    request.modify = !loadedCard_.isEmpty();
    request.operatorName = ctx_.session.operatorName;
    MemberRecord &r = request.record;
    r.card = card_->text();
    r.name = name_->text();
    r.memberClass = class_->currentText();
    r.birthDate = born_->date();
    r.telephone = tel_->text();
    r.idCode = idCode_->text();
    r.recommender = recommender_->text();
    r.validFrom = from_->date();
    r.validTo = to_->date();
    r.state = state();
    r.mustSwipe = swipe_->isChecked();
    r.memo = memo_->text();
    r.photo = photoBytes_;
    // The password and its confirmation are sent separately rather than compared here.
    request.password = password_->text();
    request.confirmation = password2_->text();
    if (request.modify) {
        // The edit itself, then each kind of change it makes.
        if (!authorise(this, ctx_.db, ctx_.clock, ctx_.session, kMemberCardModule, AuthKind::Modify))
            return;
        // editAuthorisations is asked for the kinds after the record is filled, because they
        // depend on the request. The first refusal ends the save before saveMember runs.
        for (const AuthKind kind : editAuthorisations(ctx_.db, request))
            if (!authorise(this, ctx_.db, ctx_.clock, ctx_.session, kMemberCardModule, kind))
                return;
    }
    // As in the class editor, the confirmation flag runService passes is written into the request
    // before each call.
    const AdminOutcome out = runService(this, [&](bool confirmed) {
        request.confirmed = confirmed;
        return saveMember(ctx_.db, ctx_.clock, request);
    });
    // A successful edit closes the dialog; a successful issue keeps it open and clears it for the
    // next card.
    if (out.ok()) {
        if (request.modify)
            accept();
        else
            clearForNext();
        return;
    }
    // Maps the outcome's focusField names to widgets. A name not in the map gives nullptr from
    // value(), so focus stays where it was.
    const QHash<QString, QWidget *> focus{{QStringLiteral("card"), card_},        {QStringLiteral("name"), name_},
                                          {QStringLiteral("class"), class_},      {QStringLiteral("telephone"), tel_},
                                          {QStringLiteral("password"), password_}, {QStringLiteral("confirmation"), password2_},
                                          {QStringLiteral("memo"), memo_}};
    if (QWidget *w = focus.value(out.focusField))
        w->setFocus();
}

// ---------------------------------------------------------------------------------------
// Register list

struct TMembserSetF::Filters {
    // The class filter combo. Its first item is empty.
    QComboBox *memberClass = nullptr;
    // The card-number filter. Each text change reloads the list.
    QLineEdit *card = nullptr;
};

namespace {

// Declared ahead so the delegating constructor can build the definition before the function body
// appears below.
RecordList::Definition memberListDefinition(const ListContext &ctx, const std::shared_ptr<TMembserSetF::Filters> &filters);

} // namespace

// Creates the Filters shared between this window and its row loader. The definition is built
// before the filter widgets exist, so both must hold the same object.
TMembserSetF::TMembserSetF(ListContext context, QWidget *parent)
    : TMembserSetF(context, std::make_shared<Filters>(), parent)
{
}

// The RecordList base is constructed with the shared Filters while its pointers are still null.
// The widgets are created afterwards and stored in that same object, where the row loader reads
// them.
TMembserSetF::TMembserSetF(ListContext context, std::shared_ptr<Filters> filters, QWidget *parent)
    : RecordList(context, memberListDefinition(context, filters), parent), filters_(filters)
{
    filters_->memberClass = makeCombo(this, QStringLiteral("Cmb_Class"), QStringLiteral("类别"), false);
    // An empty first entry is the initial selection, so the list first loads with an empty class
    // text.
    filters_->memberClass->addItem(QString());
    filters_->memberClass->addItems(memberClassNames(context.db));
    filters_->card = makeEdit(this, QStringLiteral("Edt_CardId"), QStringLiteral("卡号"), 15);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("类别："), this));
    row->addWidget(filters_->memberClass);
    row->addWidget(new QLabel(QStringLiteral("卡号："), this));
    row->addWidget(filters_->card);
    row->addStretch();
    topArea()->addLayout(row);
    auto *unlock = makeButton(this, QStringLiteral("Btn_Unlock"), QStringLiteral("密码解锁"));
    auto *detail = makeButton(this, QStringLiteral("Btn_Detail"), QStringLiteral("卡信息"));
    sideArea()->addWidget(unlock);
    sideArea()->addWidget(detail);
    sideArea()->addStretch();
    // Changing the class or typing a card number reloads the rows at once.
    connect(filters_->memberClass, &QComboBox::currentIndexChanged, this, &RecordList::refresh);
    connect(filters_->card, &QLineEdit::textChanged, this, &RecordList::refresh);
    connect(unlock, &QPushButton::clicked, this, &TMembserSetF::unlockPassword);
    connect(detail, &QPushButton::clicked, this, &TMembserSetF::showDetail);
    // The first load happens here, after the filters exist, because the definition turns off
    // loading on creation.
    refresh();
}

namespace {

RecordList::Definition memberListDefinition(const ListContext &ctx, const std::shared_ptr<TMembserSetF::Filters> &filters)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TMembserSetF");
    listDef.title = QStringLiteral("会员管理");
    listDef.exportTitle = QStringLiteral("会员列表");
    listDef.module = kMemberCardModule;
    listDef.addCaption = QStringLiteral("新建");
    // Loading at creation is off because the filter widgets do not exist yet when the base is
    // built.
    listDef.loadOnCreate = false;
    listDef.columns = {{QStringLiteral("会员编号")},
                    {QStringLiteral("会员姓名")},
                    {QStringLiteral("会员类别")},
                    {QStringLiteral("出生日期"), Column::Date},
                    {QStringLiteral("电话")},
                    {QStringLiteral("余额"), Column::Money},
                    {QStringLiteral("消费总额"), Column::Money},
                    {QStringLiteral("积分"), Column::Number},
                    {QStringLiteral("有效开始日期"), Column::Date},
                    {QStringLiteral("有效终止日期"), Column::Date},
                    {QStringLiteral("卡状态")},
                    {QStringLiteral("登记日期")},
                    {QStringLiteral("登记人")},
                    {QStringLiteral("必须刷卡")},
                    {QStringLiteral("备注")}};
    // Reads both filter widgets through the shared pointer on every refresh, so each load uses the
    // current class and card text.
    listDef.rows = [ctx, filters] {
        QList<ListRow> rows;
        // Returns no rows while the filter widgets are not yet created.
        if (!filters->memberClass)
            return rows;
        // A card whose password failures reach kCardPasswordAttempts shows its state with "(已锁定)"
        // appended. This is the same threshold unlockPassword checks.
        for (const MemberRecord &r : memberList(ctx.db, filters->memberClass->currentText(), filters->card->text()))
            rows << ListRow{r.card,
                            {r.card, r.name, r.memberClass, r.birthDate, r.telephone, r.balance, r.totalPaid, r.points,
                             r.validFrom, r.validTo,
                             r.passwordFailures >= kCardPasswordAttempts ? r.state + QStringLiteral("(已锁定)") : r.state,
                             r.registered, r.recorder, r.mustSwipe ? QStringLiteral("是") : QStringLiteral("否"),
                             r.memo}};
        return rows;
    };
    listDef.edit = [ctx](QWidget *parent, const QVariant &card) {
        TMemberInfF editor(ctx, card.toString(), parent);
        editor.exec();
    };
    // A card with the icCard flag is refused with the IcCard message. Any other card, including
    // one with no record, gives an empty string.
    listDef.refuseModify = [ctx](const QVariant &card) {
        const auto r = memberRecord(ctx.db, card.toString());
        return r && r->icCard ? membermsg::IcCard : QString();
    };
    listDef.remove = [ctx](const QVariant &card, bool confirmed) {
        return deleteMember(ctx.db, ctx.clock, card.toString(), ctx.session.operatorName, confirmed);
    };
    return listDef;
}

} // namespace

// Unlocks the selected card's password. It needs a selected row and a card whose failure count has
// reached the lock threshold, asks TSQPassF for the CardPassword authorisation, then calls
// unlockCardPassword. The list is refreshed whatever the outcome.
void TMembserSetF::unlockPassword()
{
    const QString card = currentKey().toString();
    if (card.isEmpty()) {
        warn(this, kChooseRowFirst);
        return;
    }
    // The count is read from the database again here, not from the list row, so it reflects the
    // current value.
    if (cardPasswordFailures(context().db, card) < kCardPasswordAttempts) {
        warn(this, QStringLiteral("此会员卡未被锁定！"));
        return;
    }
    // Always a supervisor, whatever the operator's role.
    TSQPassF dialog(context().db, context().clock, kMemberCardModule, AuthKind::CardPassword, kAuthPasswordLabel,
                    context().session.operatorName, false, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Both the signed-in operator and the authoriser returned by the dialog are passed to the
    // unlock.
    const CardUnlockOutcome out =
        unlockCardPassword(context().db, context().clock, card, context().session.operatorName, dialog.authoriser());
    if (out.ok)
        inform(this, out.message);
    else
        warn(this, out.message);
    // Refreshing updates the state column, e.g. removing "(已锁定)" after a successful unlock.
    refresh();
}

// Opens the read-only detail window for the selected card, or warns when no row is selected.
void TMembserSetF::showDetail()
{
    const QString card = currentKey().toString();
    if (card.isEmpty()) {
        warn(this, kChooseRowFirst);
        return;
    }
    TMemberinfDetailF detail(context(), card, this);
    detail.exec();
}

// ---------------------------------------------------------------------------------------
// Change log

struct TQueryChangelogF::Filters {
    // Start date of the log query; it defaults to today.
    QDateEdit *from = nullptr;
    // End date of the log query; it also defaults to today.
    QDateEdit *to = nullptr;
    // Log type filled from memberChangeTypes(). Its current text is passed to memberChangeLog
    // unchanged.
    QComboBox *type = nullptr;
};

TQueryChangelogF::TQueryChangelogF(ListContext context, QWidget *parent)
    : TQueryChangelogF(context, std::make_shared<Filters>(), parent)
{
}

// The definition is built in a lambda that runs at once, because the RecordList base needs it
// before the body can create the filter widgets. The row loader keeps copies of the context and of
// the shared Filters.
TQueryChangelogF::TQueryChangelogF(ListContext context, std::shared_ptr<Filters> filters, QWidget *parent)
    : RecordList(context,
                 [&] {
                     RecordList::Definition listDef;
                     listDef.name = QStringLiteral("TQueryChangelogF");
                     listDef.title = QStringLiteral("会员卡信息变动日志");
                     listDef.exportTitle = QStringLiteral("会员卡信息变动日志__");
                     // Only exporting is offered, and double-clicking a row does not open an
                     // editor.
                     listDef.actions = RecordList::Export;
                     listDef.loadOnCreate = false;
                     listDef.doubleClickModifies = false;
                     listDef.columns = {{QStringLiteral("操作类型")},
                                     {QStringLiteral("会员卡号")},
                                     {QStringLiteral("变动前金额"), Column::Money},
                                     {QStringLiteral("变动前积分"), Column::Number},
                                     {QStringLiteral("变动金额"), Column::Money},
                                     {QStringLiteral("变动积分"), Column::Number},
                                     {QStringLiteral("对应小票号")},
                                     {QStringLiteral("变动时间"), Column::DateTime}};
                     // Returns nothing until the type combo exists. After that it returns
                     // memberChangeLog's rows for the dates and type as they are at refresh time.
                     listDef.rows = [context, filters] {
                         if (!filters->type)
                             return QList<ListRow>();
                         return memberChangeLog(context.db, filters->from->date(), filters->to->date(),
                                                filters->type->currentText());
                     };
                     return listDef;
                 }(),
                 parent),
      filters_(filters)
{
    const QDate today = context.clock.now().date();
    filters_->from = makeDate(this, QStringLiteral("Edt_Start"), today);
    filters_->to = makeDate(this, QStringLiteral("Edt_End"), today);
    filters_->type = makeCombo(this, QStringLiteral("Cmb_Type"), QStringLiteral("日志类型"), false);
    filters_->type->addItems(memberChangeTypes());
    auto *query = makeButton(this, QStringLiteral("Btn_Query"), QStringLiteral("查询"));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("开始日期："), this));
    row->addWidget(filters_->from);
    row->addWidget(new QLabel(QStringLiteral("结束日期："), this));
    row->addWidget(filters_->to);
    row->addWidget(new QLabel(QStringLiteral("日志类型："), this));
    row->addWidget(filters_->type);
    row->addWidget(query);
    row->addStretch();
    topArea()->addLayout(row);
    // Only the 查询 button reloads, so changing a date or the type has no effect until it is
    // pressed.
    connect(query, &QPushButton::clicked, this, &RecordList::refresh);
    // The first load, with both dates set to today and the first log type selected.
    refresh();
}

// ---------------------------------------------------------------------------------------
// Member query

TQueryMemberF::TQueryMemberF(ListContext context, QWidget *parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TQueryMemberF"));
    setWindowTitle(QStringLiteral("会员信息查询"));
    class_ = makeCombo(this, QStringLiteral("Cmb_Class"), QStringLiteral("类别"), false);
    // kAllMemberClasses is the first item, so the first search covers every class.
    class_->addItem(kAllMemberClasses);
    class_->addItems(memberClassNames(ctx_.db));
    text_ = makeEdit(this, QStringLiteral("Edt_Text"), QStringLiteral("查询内容"), 30);
    auto *find = makeButton(this, QStringLiteral("Btn_Query"), QStringLiteral("查询"));
    auto *exportMembers = makeButton(this, QStringLiteral("Btn_ExportMembers"), QStringLiteral("导出Excel"));
    members_ = new SortableGrid(QList<Column>{{QStringLiteral("会员卡号")},
                                              {QStringLiteral("会员姓名")},
                                              {QStringLiteral("会员类别")},
                                              {QStringLiteral("电话")},
                                              {QStringLiteral("身份证号")},
                                              {QStringLiteral("出生日期"), Column::Date},
                                              {QStringLiteral("余额"), Column::Money},
                                              {QStringLiteral("积分"), Column::Number},
                                              {QStringLiteral("消费总额"), Column::Money},
                                              {QStringLiteral("卡状态")}},
                                this);
    members_->setObjectName(QStringLiteral("Grid_Members"));

    const QDate today = ctx_.clock.now().date();
    // The history period defaults to the month up to today.
    from_ = makeDate(this, QStringLiteral("Edt_Start"), today.addMonths(-1));
    to_ = makeDate(this, QStringLiteral("Edt_End"), today);
    operator_ = makeCombo(this, QStringLiteral("Cmb_Operator"), QStringLiteral("操作员"), false);
    operator_->addItems(historyOperators(ctx_.db));
    auto *exportHistory = makeButton(this, QStringLiteral("Btn_ExportHistory"), QStringLiteral("导出Excel"));
    tabs_ = new QTabWidget(this);
    const QList<QList<Column>> columns{
        {{QStringLiteral("小票号")},
         {QStringLiteral("桌台名称")},
         {QStringLiteral("开台时间"), Column::DateTime},
         {QStringLiteral("结账时间"), Column::DateTime},
         {QStringLiteral("消费合计"), Column::Money},
         {QStringLiteral("卡内扣除"), Column::Money},
         {QStringLiteral("现金支付"), Column::Money},
         {QStringLiteral("收银员")}},
        {{QStringLiteral("外卖单号")},
         {QStringLiteral("商品名称")},
         {QStringLiteral("数量"), Column::Number},
         {QStringLiteral("单价"), Column::Money},
         {QStringLiteral("金额"), Column::Money},
         {QStringLiteral("外卖时间"), Column::DateTime},
         {QStringLiteral("操作员")}},
        {{QStringLiteral("充值前余额"), Column::Money},
         {QStringLiteral("充值金额"), Column::Money},
         {QStringLiteral("充值后余额"), Column::Money},
         {QStringLiteral("赠送积分"), Column::Number},
         {QStringLiteral("赠送金额"), Column::Money},
         {QStringLiteral("充值时间"), Column::DateTime},
         {QStringLiteral("操作员")}},
        {{QStringLiteral("兑换前积分"), Column::Number},
         {QStringLiteral("兑换积分"), Column::Number},
         {QStringLiteral("对应单号")},
         {QStringLiteral("兑换时间"), Column::DateTime},
         {QStringLiteral("操作员")}}};
    const QStringList tabNames{QStringLiteral("消费记录"), QStringLiteral("外卖记录"), QStringLiteral("充值记录"),
                               QStringLiteral("积分兑换记录")};
    // Index i ties together columns[i], tabNames[i] and a history grid: 0 checkouts, 1 take-aways,
    // 2 recharges, 3 exchanges. showHistory fills them in that order.
    for (int i = 0; i < 4; ++i) {
        history_[i] = new SortableGrid(columns[i], this);
        history_[i]->setObjectName(QStringLiteral("Grid_History%1").arg(i));
        tabs_->addTab(history_[i], tabNames[i]);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("类别："), this));
    top->addWidget(class_);
    top->addWidget(new QLabel(QStringLiteral("查询内容："), this));
    top->addWidget(text_);
    top->addWidget(find);
    top->addWidget(exportMembers);
    top->addStretch();
    auto *lower = new QHBoxLayout;
    lower->addWidget(new QLabel(QStringLiteral("从："), this));
    lower->addWidget(from_);
    lower->addWidget(new QLabel(QStringLiteral("到："), this));
    lower->addWidget(to_);
    lower->addWidget(new QLabel(QStringLiteral("操作员："), this));
    lower->addWidget(operator_);
    lower->addWidget(exportHistory);
    lower->addStretch();
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(members_, 1);
    layout->addLayout(lower);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttonRow({close}));

    // The member list is searched on 查询, on Enter in the text box and on each class change.
    connect(find, &QPushButton::clicked, this, &TQueryMemberF::search);
    connect(text_, &QLineEdit::returnPressed, this, &TQueryMemberF::search);
    connect(class_, &QComboBox::currentIndexChanged, this, &TQueryMemberF::search);
    // The history follows the selected member and is reloaded when either date or the operator
    // changes.
    connect(members_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TQueryMemberF::showHistory);
    for (QDateEdit *d : {from_, to_})
        connect(d, &QDateEdit::dateChanged, this, &TQueryMemberF::showHistory);
    connect(operator_, &QComboBox::currentIndexChanged, this, &TQueryMemberF::showHistory);
    // Only the checkout tab reprints on double-click; its rows are keyed by the ticket number.
    connect(history_[0], &QAbstractItemView::doubleClicked, this, &TQueryMemberF::reprint);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(exportMembers, &QPushButton::clicked, this,
            [this] { members_->exportToExcel(this, QStringLiteral("会员信息"), ctx_.outputDir); });
    // Exports whichever history tab is showing, titled with that tab's name.
    connect(exportHistory, &QPushButton::clicked, this, [this] {
        history_[tabs_->currentIndex()]->exportToExcel(this, tabs_->tabText(tabs_->currentIndex()), ctx_.outputDir);
    });
    search();
}

// Loads members matching the class and text into the upper grid, keyed by card number. It then
// reloads the history so the tabs follow the member list.
void TQueryMemberF::search()
{
    QList<ListRow> rows;
    for (const MemberRecord &r : queryMembers(ctx_.db, class_->currentText(), text_->text()))
        rows << ListRow{r.card,
                        {r.card, r.name, r.memberClass, r.telephone, r.idCode, r.birthDate, r.balance, r.points,
                         r.totalPaid, r.state}};
    members_->setRecords(rows);
    showHistory();
}

void TQueryMemberF::showHistory()
{
    // With no selected member, all four history grids are emptied.
    const QString card = members_->currentKey().toString();
    if (card.isEmpty()) {
        for (SortableGrid *g : history_)
            g->clearRows();
        return;
    }
    // The history is limited to the selected card, the date range and the chosen operator.
    const MemberHistory h = memberHistory(ctx_.db, card, from_->date(), to_->date(), operator_->currentText());
    history_[0]->setRecords(h.checkouts);
    history_[1]->setRecords(h.takeAways);
    history_[2]->setRecords(h.recharges);
    history_[3]->setRecords(h.exchanges);
}

// Reprints the stored bill of the double-clicked checkout. A row without a key does nothing.
void TQueryMemberF::reprint()
{
    const QString playId = history_[0]->currentKey().toString();
    if (playId.isEmpty())
        return;
    TPayPrintF dialog(ctx_.db, storedBillText(ctx_.db, playId), this, ctx_.outputDir);
    dialog.setObjectName(QStringLiteral("TPayPrintF3"));
    dialog.exec();
}

// ---------------------------------------------------------------------------------------
// Card detail

TMemberinfDetailF::TMemberinfDetailF(ListContext context, const QString &card, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TMemberinfDetailF"));
    setWindowTitle(QStringLiteral("会员卡信息"));
    box_ = new QPlainTextEdit(this);
    box_->setObjectName(QStringLiteral("Memo_Inf"));
    box_->setReadOnly(true);
    box_->setFont(receiptFont());
    // The detail text is read once when the window opens and does not change while it is shown.
    box_->setPlainText(memberDetailText(context.db, card));
    auto *print = makeButton(this, QStringLiteral("Btn_Print"), QStringLiteral("  打印"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("   关闭"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box_);
    layout->addLayout(buttonRow({print, close}));
    connect(print, &QPushButton::clicked, this, &TMemberinfDetailF::print);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 420);
}

QString TMemberinfDetailF::text() const
{
    return box_->toPlainText();
}

void TMemberinfDetailF::print()
{
    // The heading is the window's; the page carries the details.
    const QString body = text().section(QLatin1Char('\n'), 1);
    // The body is everything after the first line. For example, "Title\nA\nB" gives "A\nB", and
    // text with no newline gives an empty body.
    QString error;
    // printPlainText reports failure through its return value and fills `error`, which is then
    // shown in a warning.
    if (!printPlainText(body, QString(), QStringLiteral("会员信息_"), &error))
        warn(this, error);
}

} // namespace lanvira::ui
