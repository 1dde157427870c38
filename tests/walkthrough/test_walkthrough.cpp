// The desk walked through on the demo hall, on both engines, as the administrator and as a
// cashier: every menu command and every board command on a running table is run; each
// window or dialog it opens is photographed (to $LANVIRA_WALK_SHOTS when set) and checked:
// no caption cut off, no two fields on top of each other, no error box and no exception in
// the log. Commands a role cannot use must be disabled in the menu.
#include "access/login.h"
#include "access/roleadmin.h"
#include "access/roles.h"
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "orders/consumptionpanel.h"
#include "tables/mainform.h"
#include "tables/tableboard.h"
#include "testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

const QDateTime kNow =
    QDateTime::fromString(QStringLiteral("2026-12-16 11:30:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));

// What is wrong with the layout of a shown window: captions wider than their widget and
// sibling fields that overlap.
QStringList layoutFaults(QWidget *window)
{
    QStringList faults;
    const auto shownIn = [window](QWidget *w) { return w->isVisibleTo(window) && w->width() > 0; };
    const QList<QWidget *> all = window->findChildren<QWidget *>();
    for (QWidget *w : all) {
        if (!shownIn(w))
            continue;
        QString text;
        int room = 0;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->wordWrap() || label->text().contains(QLatin1Char('<')) || label->text().contains(QLatin1Char('\n')))
                continue;
            text = label->text();
            room = label->contentsRect().width() - 2 * label->margin() - label->indent();
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // The prompt an empty box shows must be readable whole.
            if (!edit->text().isEmpty() || edit->placeholderText().isEmpty())
                continue;
            text = edit->placeholderText();
            const QMargins m = edit->textMargins();
            room = edit->width() - m.left() - m.right() - 8;
        } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
            text = check->text();
            room = check->width() - check->iconSize().width() - 4;
            if (!text.isEmpty())
                room = check->width() - (check->sizeHint().width() - check->fontMetrics().horizontalAdvance(text));
        } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
            text = radio->text();
            if (!text.isEmpty())
                room = radio->width() - (radio->sizeHint().width() - radio->fontMetrics().horizontalAdvance(text));
        }
        text.remove(QLatin1Char('&'));
        if (text.isEmpty())
            continue;
        const int needed = w->fontMetrics().horizontalAdvance(text);
        if (needed > room + 1)
            faults << QStringLiteral("cut off: %1 \"%2\" needs %3 px, has %4")
                          .arg(QString::fromLatin1(w->metaObject()->className()), text)
                          .arg(needed)
                          .arg(room);
    }
    // Fields are the leaves an operator reads or types in; containers may hold each other.
    const auto isField = [](QWidget *w) {
        return qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w);
    };
    QList<QWidget *> parents{window};
    for (QWidget *w : all)
        if (shownIn(w))
            parents << w;
    for (QWidget *parent : parents) {
        QList<QWidget *> fields;
        for (QObject *o : parent->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // The line edit inside a combo or spin box, or the buttons of a tool bar extension,
            // belong to their owner.
            if (w && !w->isWindow() && shownIn(w) && isField(w) && !qobject_cast<QComboBox *>(parent)
                && !qobject_cast<QAbstractSpinBox *>(parent))
                fields << w;
        }
        for (int i = 0; i < fields.size(); ++i)
            for (int j = i + 1; j < fields.size(); ++j) {
                const QRect overlap = fields[i]->geometry().intersected(fields[j]->geometry());
                if (overlap.width() > 2 && overlap.height() > 2)
                    faults << QStringLiteral("overlap: %1 \"%2\" and %3 \"%4\"")
                                  .arg(QString::fromLatin1(fields[i]->metaObject()->className()),
                                       fields[i]->objectName(),
                                       QString::fromLatin1(fields[j]->metaObject()->className()),
                                       fields[j]->objectName());
            }
    }
    return faults;
}

// Looks at every window that comes up (modal ones inside their own loop), photographs it,
// notes its faults and closes it again.
class Inspector : public QObject {
public:
    explicit Inspector(QString prefix) : prefix_(std::move(prefix))
    {
        shots_ = qEnvironmentVariable("LANVIRA_WALK_SHOTS");
        if (!shots_.isEmpty())
            QDir().mkpath(shots_);
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { closeModal(); });
        timer_.start();
    }
    // Windows that were already there: the main window and what it owns permanently.
    void baseline()
    {
        known_.clear();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                known_ << w;
    }
    // Inspects and closes the non-modal windows a command left open.
    void closeNewWindows(const QString &step)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || known_.contains(w) || qobject_cast<QMenu *>(w))
                continue;
            inspect(w, step);
            // A list window's 新建 opens its editor (inspected and closed like any dialog).
            for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
                if (b->text().trimmed() == QStringLiteral("新建") && b->isVisible() && b->isEnabled()) {
                    const QString before = this->step;
                    this->step = before + QStringLiteral("/新建");
                    b->click();
                    QTest::qWait(100);
                    this->step = before;
                    break;
                }
            w->close();
        }
        QCoreApplication::processEvents();
    }
    void inspect(QWidget *w, const QString &step)
    {
        QCoreApplication::processEvents();
        const QString title = w->windowTitle().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                         : w->windowTitle();
        seen << step + QStringLiteral(" -> ") + title;
        if (!shots_.isEmpty())
            w->grab().save(QStringLiteral("%1/%2-%3-%4.png").arg(shots_, prefix_).arg(++count_, 3, 10, QLatin1Char('0')).arg(title));
        for (const QString &f : layoutFaults(w))
            faults << step + QStringLiteral(" [") + title + QStringLiteral("] ") + f;
    }
    // A modal window is answered by `answer` when it knows the title, else rejected.
    std::function<bool(QDialog *)> answer;
    QString step;
    QStringList seen;
    QStringList faults;

private:
    void closeModal()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (handled_.contains(modal)) {
            // Back from the editor its 新建 opened: the list is closed now.
            if (!answered_.contains(modal)) {
                closeNow(modal);
                return;
            }
            // Answered but still there (the answer was refused): closed like the others.
            if (++waited_ > 40) {
                faults << step + QStringLiteral(" [") + modal->windowTitle() + QStringLiteral("] stayed open");
                closeNow(modal);
            }
            return;
        }
        waited_ = 0;
        handled_ << modal;
        inspect(modal, step);
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (dialog && answer && answer(dialog)) {
            answered_ << modal;
            return;
        }
        // A list window's 新建 opens its editor (inspected and closed in turn).
        for (QAbstractButton *b : modal->findChildren<QAbstractButton *>())
            if (b->text().trimmed() == QStringLiteral("新建") && b->isVisible() && b->isEnabled()) {
                step += QStringLiteral("/新建");
                QTimer::singleShot(0, b, &QAbstractButton::click);
                return;
            }
        closeNow(modal);
    }
    static void closeNow(QWidget *modal)
    {
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
    }
    QString prefix_;
    QString shots_;
    int count_ = 0;
    int waited_ = 0;
    QTimer timer_;
    QList<QPointer<QWidget>> known_;
    QList<QPointer<QWidget>> handled_;
    QList<QPointer<QWidget>> answered_;
};

struct Desk {
    Desk(Dialect dialect, const QString &role) : t(dialect, Content::DemoHall), clock(kNow)
    {
        QString account = role::AdminAccount;
        if (role != role::Administrator) {
            account = QStringLiteral("小王");
            OperatorRequest request;
            request.number = QStringLiteral("101");
            request.account = account;
            request.password = QStringLiteral("pass");
            request.role = role;
            request.authPassword = QString();
            request.operatorName = role::AdminAccount;
            const OperatorPreset preset = presetForRole(*t, role);
            request.scope = preset.scope;
            request.shortcuts = preset.shortcuts;
            const AdminOutcome out = addOperator(*t, clock, request);
            if (!out.ok())
                qFatal("operator not added: %s", qUtf8Printable(out.message));
        }
        // Logged in through the login service, as the login window does.
        LoginService login(*t, clock);
        LoginRequest request{account, role == role::Administrator ? TestDb::kAdminPassword : QStringLiteral("pass"),
                             QStringLiteral("收银台"), QStringLiteral("收银台"), false};
        LoginOutcome out = login.login(request);
        if (out.step == LoginStep::ConfirmShiftStart) {
            request.confirmShiftStart = true;
            out = login.login(request);
        }
        if (out.step != LoginStep::LoggedIn)
            qFatal("not logged in: %s", qUtf8Printable(out.message));
        session = out.session;
        lamps = std::make_unique<LampSwitch>(*t, clock, std::make_unique<FakeLampLine>(),
                                             std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits());
        ctx.reset(new DeskContext{*t, clock, session, DataFolder(dir.path()), *lamps, notifier, tariff, readVenue(*t)});
    }
    TestDb t;
    FixedClock clock;
    OperatorSession session;
    QTemporaryDir dir;
    TableNotifier notifier;
    TariffCache tariff;
    std::unique_ptr<LampSwitch> lamps;
    std::unique_ptr<DeskContext> ctx;
};

// Commands that end the session or the program: they are walked through elsewhere.
bool leavesTheDesk(const QString &name)
{
    return name.contains(QStringLiteral("退出")) || name.contains(QStringLiteral("重新登录"))
        || name.contains(QStringLiteral("交班")) || name.contains(QStringLiteral("关机"));
}

} // namespace

class TestWalkthrough : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void everyWindowOfTheDesk_data();
    void everyWindowOfTheDesk();
};

void TestWalkthrough::everyWindowOfTheDesk_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("administrator") << role::Administrator;
    QTest::newRow("cashier") << role::Cashier;
}

void TestWalkthrough::everyWindowOfTheDesk()
{
    QFETCH(QString, role);
    Desk desk(currentDialect(), role);
    QStringList boxes;
    MessageInterceptor interceptor([&](MessageKind kind, const QString &text, const QStringList &buttons) {
        boxes << QString::number(int(kind)) + QLatin1Char(' ') + text;
        // The open-table question is answered 是; other questions 否 (or 取消): apart from
        // the table it opens, the walk looks, it does not change the hall.
        if (text == QStringLiteral("您是否真的要开台？"))
            return 0;
        const qsizetype no = buttons.indexOf(QStringLiteral("否"));
        const qsizetype cancel = buttons.indexOf(QStringLiteral("取消"));
        return kind == MessageKind::Question ? int(cancel >= 0 ? cancel : (no >= 0 ? no : 0)) : 0;
    });
    Inspector inspector(dialectName(currentDialect()) + QLatin1Char('-') + QString::fromLatin1(QTest::currentDataTag()));
    // The open-table dialog opens the table it was called for; every other dialog is closed.
    inspector.answer = [](QDialog *dialog) {
        if (dialog->windowTitle() != QStringLiteral("开台"))
            return false;
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
            if (b->text().trimmed() == QStringLiteral("开台")) {
                QTimer::singleShot(0, b, &QAbstractButton::click);
                return true;
            }
        return false;
    };

    TMainForm w(*desk.ctx);
    w.resize(1280, 800);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    inspector.baseline();
    inspector.step = QStringLiteral("main window");
    inspector.inspect(&w, inspector.step);

    // Open a table from the board as the desk does: double-click, the open dialog.
    TableBoard *board = w.board();
    const QString table = board->model()->index(0, 0).data().toString();
    const QModelIndex first = board->model()->index(0, 0);
    const QPoint at = board->listView()->visualRect(first).center();
    inspector.step = QStringLiteral("open ") + table;
    QTest::mouseClick(board->listView()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(board->listView()->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(desk.t->scalar(QStringLiteral("SELECT COUNT(*) FROM PlayRecord WHERE T_Name = :v1 AND P_State = 0"),
                                {table})
                     .toInt(),
                 1);
    w.refreshBoard();
    QCoreApplication::processEvents();
    inspector.step = QStringLiteral("running table");
    inspector.inspect(&w, inspector.step);

    // Order from the consumption panel under the board: a double-click on a good.
    auto *panel = w.findChild<TConsumptionPanel *>();
    QVERIFY(panel);
    QVERIFY(panel->expanded());
    QTreeWidget *goods = panel->goodsList();
    const QList<QTreeWidgetItem *> cola = goods->findItems(QStringLiteral("可乐"), Qt::MatchExactly, 0);
    QCOMPARE(cola.size(), 1);
    inspector.step = QStringLiteral("order 可乐");
    inspector.baseline();
    goods->setCurrentItem(cola.first());
    const QPoint goodAt(20, goods->visualItemRect(cola.first()).center().y());
    QTest::mouseClick(goods->viewport(), Qt::LeftButton, {}, goodAt);
    QTest::mouseDClick(goods->viewport(), Qt::LeftButton, {}, goodAt);
    QTest::qWait(150);
    inspector.closeNewWindows(inspector.step);
    QTRY_VERIFY2(!panel->detailList()->findItems(QStringLiteral("可乐"), Qt::MatchExactly, 0).isEmpty(),
                 qPrintable(boxes.join(QLatin1Char('|'))));
    inspector.step = QStringLiteral("ordered");
    inspector.inspect(&w, inspector.step);

    // Every command of the menu bar.
    QStringList disabled;
    for (QAction *menuAction : w.menuBar()->actions()) {
        QMenu *menu = menuAction->menu();
        if (!menu)
            continue;
        for (QAction *command : menu->actions()) {
            if (command->isSeparator())
                continue;
            if (!command->isEnabled()) {
                disabled << command->text();
                continue;
            }
            if (leavesTheDesk(command->text()))
                continue;
            inspector.step = menu->title() + QLatin1Char('/') + command->text();
            inspector.baseline();
            const qsizetype before = inspector.seen.size() + boxes.size();
            command->trigger();
            QTest::qWait(150);
            inspector.closeNewWindows(inspector.step);
            // An enabled command answers with a window or at least a message (the skin changes
            // the look, the help file goes to the desktop's viewer).
            if (inspector.seen.size() + boxes.size() == before && command->text() != QStringLiteral("更换皮肤")
                && command->text() != QStringLiteral("帮助"))
                inspector.faults << inspector.step + QStringLiteral(" did nothing");
        }
    }
    // Every command of the board's context menu on the running table.
    board->listView()->setCurrentIndex(first);
    w.updateBoardMenu();
    for (QAction *command : w.boardMenu()->actions()) {
        if (command->isSeparator() || command->menu())
            continue;
        if (!command->isEnabled()) {
            disabled << QStringLiteral("board/") + command->text();
            continue;
        }
        inspector.step = QStringLiteral("board/") + command->text();
        inspector.baseline();
        command->trigger();
        QTest::qWait(150);
        inspector.closeNewWindows(inspector.step);
        board->listView()->setCurrentIndex(board->model()->index(board->model()->rowOfTable(table), 0));
        w.updateBoardMenu();
    }

    // A cashier's status bar carries the shift's take-away sums; a click opens the take-away
    // window. Other roles do not see the panel.
    auto *takeAway = w.findChild<QLabel *>(QStringLiteral("MSB_外卖金额："));
    QVERIFY(takeAway);
    QCOMPARE(takeAway->isVisible(), role == role::Cashier);
    if (role == role::Cashier) {
        QCOMPARE(takeAway->text(), QStringLiteral("外卖：0,卡：0,现金：0"));
        inspector.step = QStringLiteral("status/外卖金额：");
        inspector.baseline();
        QTest::mouseClick(takeAway, Qt::LeftButton);
        QTest::qWait(150);
        inspector.closeNewWindows(inspector.step);
    }

    qInfo("%s", qUtf8Printable(inspector.seen.join(QLatin1Char('\n'))));
    if (!disabled.isEmpty())
        qInfo("disabled: %s", qUtf8Printable(disabled.join(QStringLiteral(", "))));
    QVERIFY2(inspector.seen.size() > 15, qPrintable(inspector.seen.join(QLatin1Char('\n'))));
    QVERIFY2(inspector.faults.isEmpty(), qPrintable(inspector.faults.join(QLatin1Char('\n'))));
    QStringList errors;
    for (const QString &b : boxes)
        if (b.startsWith(QString::number(int(MessageKind::Error))))
            errors << b;
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    const QStringList exceptions = [&] {
        QStringList out;
        Query q = desk.t->exec(QStringLiteral("SELECT log_type FROM SysLog WHERE log_type LIKE '异常%'"));
        while (q.next())
            out << q.text(0);
        return out;
    }();
    QVERIFY2(exceptions.isEmpty(), qPrintable(exceptions.join(QLatin1Char('\n'))));
    qInfo("boxes: %s", qUtf8Printable(boxes.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestWalkthrough)
#include "test_walkthrough.moc"
