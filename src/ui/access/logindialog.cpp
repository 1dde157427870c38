// Login dialog.
#include "access/logindialog.h"

#include "access/roles.h"
#include "common/formfields.h"
#include "common/messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// Draws a strip 64 pixels high: a diagonal green gradient, a 6-pixel brown band at y 58 to 63, and
// the title left-aligned in the top 58 pixels with an 18-pixel margin and 100 pixels kept clear at
// the right. The two balls are centred at width−70 and width−40, so with the 380 the constructor
// passes they sit at x 310 and 340.
QPixmap banner(int width)
{
    QPixmap pix(width, 64);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient felt(0, 0, width, 64);
    felt.setColorAt(0, QColor(12, 90, 50));
    felt.setColorAt(1, QColor(30, 140, 80));
    p.fillRect(pix.rect(), felt);
    p.fillRect(QRect(0, 58, width, 6), QColor(95, 55, 25));
    QFont f = p.font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(250, 245, 225));
    p.drawText(QRect(18, 0, width - 100, 58), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lanvira"));
    // Two balls at the right end of the strip.
    for (auto [x, colour] : {std::pair{width - 70, QColor(200, 30, 30)}, std::pair{width - 40, QColor(245, 245, 235)}}) {
        // The gradient centre is 4 pixels left of and 5 pixels above the ball centre (y 24 against
        // 29), which places the light spot at the upper left of each ball.
        QRadialGradient shade(QPointF(x - 4, 24), 16);
        shade.setColorAt(0, colour.lighter(160));
        shade.setColorAt(1, colour.darker(200));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawEllipse(QPointF(x, 29), 11, 11);
    }
    return pix;
}

} // namespace

TLoginF::TLoginF(Db &db, LoginService &service, const QString &adapterText, QWidget *parent)
    : QDialog(parent), db_(db), service_(service), adapterText_(adapterText)
{
    setObjectName(QStringLiteral("TLoginF"));
    setWindowTitle(QStringLiteral("系统登录"));
    setModal(true);

    auto *picture = new QLabel(this);
    picture->setPixmap(banner(380));

    user_ = new QComboBox(this);
    user_->setObjectName(QStringLiteral("Edt_User"));
    // Editable with NoInsert: the cashier can type any name, but typed names are never added to
    // the list.
    user_->setEditable(true);
    user_->setInsertPolicy(QComboBox::NoInsert);
    user_->addItems(loginUserNames(db_));
    // Index −1 leaves the box empty, so no account is preselected.
    user_->setCurrentIndex(-1);

    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("Edt_pass"));
    password_->setEchoMode(QLineEdit::Password);

    station_ = new QComboBox(this);
    station_->setObjectName(QStringLiteral("Cmb_Bar"));
    stationLabel_ = new QLabel(kDefaultStationLabel, this);
    stationLabel_->setObjectName(QStringLiteral("sslb"));

    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("lbl_hint"));
    hint_->setWordWrap(true);
    hint_->setStyleSheet(QStringLiteral("color: rgb(170, 60, 0);"));
    // The initial-password hint is shown and set as the password tooltip only when
    // isNewInstallation reports true; otherwise it is hidden, and the fixed-size layout below
    // leaves no room for it.
    if (isNewInstallation(db_)) {
        hint_->setText(kInitialPasswordHint);
        password_->setToolTip(kInitialPasswordHint);
    } else {
        hint_->hide();
    }

    login_ = new QPushButton(QStringLiteral("登  录"), this);
    login_->setObjectName(QStringLiteral("Btn_Login"));
    cancel_ = new QPushButton(QStringLiteral("取  消"), this);
    cancel_->setObjectName(QStringLiteral("Btn_Cancel"));
    // With autoDefault off, Enter presses no button by default; Enter is handled per field by
    // EditingKeys below.
    for (QPushButton *b : {login_, cancel_})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->setContentsMargins(24, 16, 24, 4);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("登录帐号："), user_);
    form->addRow(QStringLiteral("登录密码："), password_);
    form->addRow(stationLabel_, station_);
    form->addRow(hint_);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 6, 24, 16);
    buttons->addStretch();
    buttons->addWidget(login_);
    buttons->addWidget(cancel_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog take exactly its layout's size hint, so the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The user box decides the station list; every change of its text looks the role up again.
    connect(user_, &QComboBox::currentTextChanged, this, &TLoginF::userChanged);
    connect(login_, &QPushButton::clicked, this, &TLoginF::tryLogin);
    connect(cancel_, &QPushButton::clicked, this, &TLoginF::reject);

    auto *keys = new EditingKeys(this);
    // The Admin account goes straight from the user box to the password, while every other account
    // passes through the station box first. Enter in the station box goes to the password, and
    // Enter in the password box clicks Login.
    keys->onEnter(user_, [this] {
        (user_->currentText() == role::AdminAccount ? static_cast<QWidget *>(password_) : station_)->setFocus();
    });
    keys->onEnter(station_, [this] { password_->setFocus(); });
    keys->onEnter(password_, [this] { login_->click(); });

    // The currentTextChanged connection was made after setCurrentIndex(-1), so this explicit call
    // fills the station list and label for the still empty user.
    userChanged(user_->currentText());
    user_->setFocus();
}

// The station list is rebuilt on each change of user. Index 0 is selected only when the choice
// carries a bound station; otherwise nothing is selected and the cashier has to pick one.
void TLoginF::userChanged(const QString &user)
{
    const StationChoice choice = stationChoiceFor(db_, user, adapterText_);
    station_->clear();
    station_->addItems(choice.stations);
    station_->setCurrentIndex(choice.boundStation.isEmpty() ? -1 : 0);
    stationLabel_->setText(choice.label);
}

// outcome.focusField names the field. Any other text, including an empty one, focuses the user
// box.
void TLoginF::focusField(const QString &field)
{
    if (field == QLatin1String("station"))
        station_->setFocus();
    else if (field == QLatin1String("password"))
        password_->setFocus();
    else
        user_->setFocus();
}

// Login can take two rounds: if the service asks to confirm the shift start, a Yes resends the
// same request with confirmShiftStart set, and a No leaves the dialog open without a message. Any
// final step other than LoggedIn shows the message, clears the password when asked, and focuses
// the named field.
void TLoginF::tryLogin()
{
    LoginRequest request;
    request.user = user_->currentText();
    request.password = password_->text();
    // With no station selected (index −1), an empty station is sent instead of the combo's typed
    // text.
    request.station = station_->currentIndex() >= 0 ? station_->currentText() : QString();
    request.stationLabel = stationLabel_->text();

    LoginOutcome outcome = service_.login(request);
    if (outcome.step == LoginStep::ConfirmShiftStart) {
        if (!ask(this, outcome.message))
            return;
        request.confirmShiftStart = true;
        outcome = service_.login(request);
    }
    if (outcome.step != LoginStep::LoggedIn) {
        warn(this, outcome.message);
        if (outcome.clearPassword)
            password_->clear();
        focusField(outcome.focusField);
        return;
    }
    // The session is stored before accept(), so session() already holds it when exec() returns
    // Accepted.
    session_ = outcome.session;
    accept();
}

void TLoginF::reject()
{
    // Closing happens only on Yes; No keeps the dialog and whatever has been typed.
    if (ask(this, QStringLiteral("您是否要退出本系统？")))
        QDialog::reject();
}

} // namespace lanvira::ui
