// The recharge, points exchange and guest storage windows offscreen on the demo hall (class
// 金卡会员 giving 10 points per 100 yuan, cards 80000001 with 500 yuan and 80000002 with 120
// points, password 2468): each window saves through its service and shows what it saved; the
// announcer is started after a recharge only when 结账语音提示 is 是.
// With LANVIRA_SCREENSHOTS=DIR the windows are also saved there as pictures.
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/sortablegrid.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "members/cardcheck.h"
#include "members/pointsexchange.h"
#include "members/rechargedialogs.h"
#include "members/storage.h"
#include "tables/mainform.h"
#include "testdb.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// While a Boxes object lives, it catches each message box: it records the text and answers with
// the next queued button index, or 0 once the queue is empty. answers_ is declared before
// interceptor_, so it is built before the callback can use it. The tests open a Boxes per step, so
// texts holds only that step's messages.
class Boxes {
public:
    explicit Boxes(QList<int> answers = {})
        : answers_(std::move(answers)), interceptor_([this](MessageKind, const QString &text, const QStringList &) {
              texts << text;
              // Given the answers in the tests, 0 picks the first button (是) and 1 the second (否);
              // for example, {1} declines printing.
              return answers_.isEmpty() ? 0 : answers_.takeFirst();
          })
    {
    }
    QStringList texts;

private:
    QList<int> answers_;
    MessageInterceptor interceptor_;
};

// Finds a named child or aborts the whole run with qFatal, so a renamed widget fails loudly
// instead of causing a null dereference.
template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

QString text(QWidget *parent, const QString &name)
{
    return child<QLineEdit>(parent, name)->text();
}

// setText does not emit editingFinished, so it is emitted by hand. The dialogs recompute figures
// such as Edt_After on that signal, as rechargeWithGift shows by reading them right after.
void setText(QWidget *parent, const QString &name, const QString &value)
{
    QLineEdit *e = child<QLineEdit>(parent, name);
    e->setText(value);
    Q_EMIT e->editingFinished();
}

void click(QWidget *parent, const QString &button)
{
    QTest::mouseClick(child<QPushButton>(parent, button), Qt::LeftButton);
}

// Reads the display text of column c in every grid row, including a totals row.
QStringList column(const SortableGrid *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->gridModel()->index(r, c).data().toString();
    return out;
}

// Saves a picture only when LANVIRA_SCREENSHOTS is set; it creates the folder as needed and names
// the file after the given name.
void shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("LANVIRA_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// The modal window opened by `action`: its object name and, for a receipt, its text.
struct Modal {
    QString name;
    QString text;
};
// action blocks in the modal's exec, and the zero timer fires inside that event loop. It records
// the active modal's name and its Memo_Print text, saves a picture, then rejects the dialog so
// action returns. The cast assumes the modal is a QDialog.
template <typename F>
Modal modalOpenedBy(F action)
{
    Modal m;
    // A timer of this call only: when no window opens it is stopped, not left for the next test.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&m] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            m.name = modal->objectName();
            if (auto *box = modal->findChild<QPlainTextEdit *>(QStringLiteral("Memo_Print")))
                m.text = box->toPlainText();
            shoot(modal, m.name + QStringLiteral("_opened"));
            static_cast<QDialog *>(modal)->reject();
        }
    });
    timer.start(0);
    action();
    timer.stop();
    return m;
}

// Returns an asker that hands out the given passwords in order and then nullopt. The shared list
// lets every copy of the asker consume the same queue.
PasswordAsker answering(QStringList passwords)
{
    auto left = std::make_shared<QStringList>(std::move(passwords));
    return [left](QWidget *) -> std::optional<QString> {
        if (left->isEmpty())
            return std::nullopt;
        return left->takeFirst();
    };
}

} // namespace

// init gives each test a fresh SQLite demo hall and a reset session, so the tests do not share
// data; only the announcer script and its output file outlive a single test.
class TestRechargeDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void rechargeWithGift();
    void rechargeRefusals();
    void announcedOnlyWhenSwitchedOn_data();
    void announcedOnlyWhenSwitchedOn();
    void rechargeListAndReprint();
    void exchange();
    void storeAndTakeOut();
    void menuCommandsOpenTheWindows();

private:
    std::unique_ptr<TestDb> t_;
    // A fixed clock keeps recorded times the same on every run.
    FixedClock clock_{QDateTime(QDate(2026, 12, 16), QTime(20, 0))};
    OperatorSession session_;
    QTemporaryDir out_;
    QString announcer_; // a stand-in announcer beside the test program
    QString announced_; // where it writes what it was asked to say
    // A context is built on each call, so changes to session_ made within a test, such as
    // parameters, reach the next window created.
    ListContext ctx() { return ListContext{t_->db(), clock_, session_, out_.path()}; }
    void recharge(const QString &card, const QString &amount, const QString &gift);
};

void TestRechargeDialogs::initTestCase()
{
    // The program starts the announcer beside itself: put one there that notes its argument.
    announcer_ = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sayfee"));
    announced_ = out_.filePath(QStringLiteral("announced.txt"));
    QFile script(announcer_);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // printf '%s\n' appends one line per call, which lets lines() in announcedOnlyWhenSwitchedOn
    // split the file into one entry per announcement.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$LANVIRA_TEST_ANNOUNCED\"\n");
    script.close();
    // The owner needs the execute bit, or the program cannot start the script.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script finds its output file through this variable, which child processes inherit.
    qputenv("LANVIRA_TEST_ANNOUNCED", announced_.toLocal8Bit());
}

void TestRechargeDialogs::cleanupTestCase()
{
    QFile::remove(announcer_);
}

void TestRechargeDialogs::init()
{
    t_ = std::make_unique<TestDb>(Dialect::Sqlite, Content::DemoHall);
    session_ = OperatorSession{};
    session_.operatorName = QStringLiteral("Admin");
    session_.role = QStringLiteral("系统管理员");
    session_.stockBarCounter = QStringLiteral("吧台");
    session_.zeroStockSale = QStringLiteral("否");
    // Removing the output here keeps one test's announcements out of the next test's check.
    QFile::remove(announced_);
}

void TestRechargeDialogs::cleanup()
{
    t_.reset();
}

// Recharges one card with the receipt hidden. The answer 1 declines printing, and the check makes
// sure the print question was the only message, so a refusal would fail here.
void TestRechargeDialogs::recharge(const QString &card, const QString &amount, const QString &gift)
{
    TResultRecordF dialog(ctx(), {});
    dialog.setShowReceipt(false);
    setText(&dialog, QStringLiteral("Edt_CN"), card);
    dialog.readCard();
    setText(&dialog, QStringLiteral("Edt_Input"), amount);
    setText(&dialog, QStringLiteral("Edt_sendMoney"), gift);
    Boxes boxes({1});
    click(&dialog, QStringLiteral("Btn_OK"));
    QCOMPARE(boxes.texts, QStringList{rechargemsg::PrintQuestion});
}

// The figures follow the demo class. With 500 + 100 + 20 = 620, the gift adds to the balance
// without earning points: 100 yuan at 10 per 100 gives 10 points, and the extra 5 from edt_ewzsjf
// makes 15.
void TestRechargeDialogs::rechargeWithGift()
{
    int recharged = 0;
    TResultRecordF dialog(ctx(), [&](const RechargeOutcome &out) {
        ++recharged;
        QCOMPARE(out.figures.balanceAfter, 620.0);
    });
    dialog.setShowReceipt(false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The cashier is the logged-in operator and cannot be changed.
    QComboBox *cashier = child<QComboBox>(&dialog, QStringLiteral("CMB_Op"));
    QCOMPARE(cashier->currentText(), QStringLiteral("Admin"));
    QVERIFY(!cashier->isEnabled());

    setText(&dialog, QStringLiteral("Edt_CN"), QStringLiteral("80000001"));
    dialog.readCard();
    QCOMPARE(text(&dialog, QStringLiteral("Edt_Name")), QStringLiteral("张明"));
    QCOMPARE(text(&dialog, QStringLiteral("Edt_Before")), QStringLiteral("500"));
    setText(&dialog, QStringLiteral("Edt_Input"), QStringLiteral("100"));
    setText(&dialog, QStringLiteral("Edt_sendMoney"), QStringLiteral("20"));
    setText(&dialog, QStringLiteral("edt_ewzsjf"), QStringLiteral("5"));
    QCOMPARE(text(&dialog, QStringLiteral("Edt_After")), QStringLiteral("620"));
    QCOMPARE(text(&dialog, QStringLiteral("Edt_PointsGiven")), QStringLiteral("10"));
    QCOMPARE(text(&dialog, QStringLiteral("Edt_PointsAfter")), QStringLiteral("15"));
    shoot(&dialog, QStringLiteral("TResultRecordF"));
    {
        // Answering 是 still accepts the dialog, and with the receipt hidden, no print window opens
        // here.
        Boxes boxes({0}); // 是: print
        click(&dialog, QStringLiteral("Btn_OK"));
        QCOMPARE(boxes.texts, QStringList{rechargemsg::PrintQuestion});
    }
    QCOMPARE(recharged, 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.lastReceipt().contains(QStringLiteral("充值后积分：15")));
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = '80000001'")).toDouble(), 620.0);
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT M_JF FROM Member WHERE M_id = '80000001'")).toDouble(), 15.0);
    // 是 to the question opens the receipt with the stored text.
    TInputPrintF receipt(t_->db(), dialog.lastReceipt());
    QCOMPARE(receipt.windowTitle(), QStringLiteral("打印充值小票"));
    QCOMPARE(receipt.jobTitle(), QStringLiteral("充值小票_-----------------充值小票-----------------"));
    shoot(&receipt, QStringLiteral("TInputPrintF"));
}

// Each step is refused, and the final counts show that none of them stored a recharge.
void TestRechargeDialogs::rechargeRefusals()
{
    t_->db().execute(QStringLiteral("UPDATE Member SET M_State = '挂失' WHERE M_id = '80000002'"));
    TResultRecordF dialog(ctx(), {});
    {
        Boxes boxes;
        setText(&dialog, QStringLiteral("Edt_CN"), QStringLiteral("80000009"));
        dialog.readCard();
        QCOMPARE(boxes.texts, QStringList{cardmsg::Unknown});
        // An unknown card number clears the card field.
        QCOMPARE(text(&dialog, QStringLiteral("Edt_CN")), QString()); // cleared
    }
    {
        Boxes boxes;
        setText(&dialog, QStringLiteral("Edt_CN"), QStringLiteral("80000002"));
        dialog.readCard();
        QCOMPARE(boxes.texts, QStringList{cardmsg::LostRecharge});
    }
    {
        // Still refused at confirm, once, whatever was typed since.
        Boxes boxes;
        setText(&dialog, QStringLiteral("Edt_Input"), QStringLiteral("100"));
        click(&dialog, QStringLiteral("Btn_OK"));
        QCOMPARE(boxes.texts, QStringList{cardmsg::LostRecharge});
    }
    {
        // Lost after it was read: the confirm's own check refuses it.
        t_->db().execute(QStringLiteral("UPDATE Member SET M_State = '正常' WHERE M_id = '80000002'"));
        setText(&dialog, QStringLiteral("Edt_CN"), QStringLiteral("80000002"));
        dialog.readCard();
        QCOMPARE(text(&dialog, QStringLiteral("Edt_Name")), QStringLiteral("李华"));
        // The card is frozen after it was read, so only the check done at confirm can catch the
        // change.
        t_->db().execute(QStringLiteral("UPDATE Member SET M_State = '冻结' WHERE M_id = '80000002'"));
        Boxes boxes;
        click(&dialog, QStringLiteral("Btn_OK"));
        QCOMPARE(boxes.texts, QStringList{cardmsg::FrozenRecharge});
    }
    // No recharge row was written, and 80000002's balance is unchanged at 200.
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT count(*) FROM ResultRecord")).toInt(), 0);
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT M_YE FROM Member WHERE M_id = '80000002'")).toDouble(), 200.0);
}

void TestRechargeDialogs::announcedOnlyWhenSwitchedOn_data()
{
    QTest::addColumn<QString>("speak");
    QTest::addColumn<QStringList>("announced");
    // With 是, one call is expected, with the amount 100 and the new balance 620 as its arguments.
    QTest::newRow("是") << QStringLiteral("是") << QStringList{QStringLiteral("Type1=2,Money1=100,Type2=4,Money2=620")};
    QTest::newRow("否") << QStringLiteral("否") << QStringList();
}

void TestRechargeDialogs::announcedOnlyWhenSwitchedOn()
{
    QFETCH(QString, speak);
    QFETCH(QStringList, announced);
    // The parameter is set before the recharge, and ctx() carries it into the dialog.
    session_.parameters.insert(param::SpeakAmount, speak);
    recharge(QStringLiteral("80000001"), QStringLiteral("100"), QStringLiteral("20"));
    auto lines = [this] {
        QFile f(announced_);
        // A missing file reads as no announcements.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                           : QStringList();
    };
    // The announcer runs as a separate process. The off case waits 500 ms and then expects
    // nothing, so an announcement arriving later would go unseen; the on case polls for up to 5 s.
    if (announced.isEmpty()) {
        QTest::qWait(500);
        QCOMPARE(lines(), QStringList());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(lines(), announced, 5000);
    }
}

void TestRechargeDialogs::rechargeListAndReprint()
{
    // The gift of 20 is on the first card only, so the totals come to 100 + 50 = 150 recharged and
    // 20 + 0 = 20 given.
    recharge(QStringLiteral("80000001"), QStringLiteral("100"), QStringLiteral("20"));
    recharge(QStringLiteral("80000002"), QStringLiteral("50"), QStringLiteral("0"));
    TResultRecordInfF list(ctx());
    QCOMPARE(column(list.grid(), 1),
             (QStringList{QStringLiteral("80000001"), QStringLiteral("80000002"), QStringLiteral("合计：")}));
    QCOMPARE(column(list.grid(), 3), (QStringList{QStringLiteral("100"), QStringLiteral("50"), QStringLiteral("150")}));
    QCOMPARE(column(list.grid(), 4), (QStringList{QStringLiteral("20"), QStringLiteral("0"), QStringLiteral("20")}));
    // The totals row has its own key. reprint uses that key to tell the totals row apart from the
    // recharge rows.
    QCOMPARE(list.grid()->keyOfRow(2).toString(), kTotalsRowId);
    QVERIFY(list.grid()->gridModel()->item(2, 1)->font().bold());
    shoot(&list, QStringLiteral("TResultRecordInfF"));
    // Reprinting row 0 opens the print window with the receipt text stored in R_Memo for that
    // recharge.
    const Modal reprint = modalOpenedBy([&] { list.reprint(list.grid()->keyOfRow(0)); });
    QCOMPARE(reprint.name, QStringLiteral("TInputPrintF"));
    QCOMPARE(reprint.text, t_->db().scalar(QStringLiteral("SELECT R_Memo FROM ResultRecord WHERE Card_id = '80000001'"))
                               .toString());
    // The totals row has no receipt.
    QCOMPARE(modalOpenedBy([&] { list.reprint(list.grid()->keyOfRow(2)); }).name, QString());
}

void TestRechargeDialogs::exchange()
{
    // The demo card 80000002 holds 120 points and 可乐 costs 50, which leaves 70.
    TCentExRecordF dialog(ctx());
    int exchanged = 0;
    connect(&dialog, &TCentExRecordF::exchanged, this, [&] { ++exchanged; });
    setText(&dialog, QStringLiteral("Edt_CN"), QStringLiteral("80000002"));
    dialog.readCard();
    QCOMPARE(text(&dialog, QStringLiteral("Edt_Points")), QStringLiteral("120"));
    QComboBox *goods = child<QComboBox>(&dialog, QStringLiteral("Cmb_Goods"));
    goods->setCurrentText(QStringLiteral("可乐"));
    QCOMPARE(text(&dialog, QStringLiteral("Edt_Need")), QStringLiteral("50"));
    QCOMPARE(text(&dialog, QStringLiteral("Edt_After")), QStringLiteral("70"));
    shoot(&dialog, QStringLiteral("TCentExRecordF"));
    {
        // A wrong password shows only the password message and does not emit exchanged.
        dialog.setPasswordAsker(answering({QStringLiteral("1111")}));
        Boxes boxes;
        click(&dialog, QStringLiteral("Btn_OK"));
        QCOMPARE(boxes.texts, QStringList{exchangemsg::WrongPassword});
        QCOMPARE(exchanged, 0);
    }
    {
        dialog.setPasswordAsker(answering({QStringLiteral("2468")}));
        Boxes boxes;
        click(&dialog, QStringLiteral("Btn_OK"));
        QCOMPARE(boxes.texts, QStringList{exchangemsg::Done});
        QCOMPARE(exchanged, 1);
    }
    // A successful exchange clears the card field.
    QCOMPARE(text(&dialog, QStringLiteral("Edt_CN")), QString()); // cleared for the next guest
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT M_JF FROM Member WHERE M_id = '80000002'")).toDouble(), 70.0);
    TCentExRecordInfF list(ctx());
    QCOMPARE(column(list.grid(), 2), QStringList{QStringLiteral("可乐")});
    QCOMPARE(column(list.grid(), 5), QStringList{QStringLiteral("70")});
    list.grid()->selectRow(0);
    {
        Boxes boxes({0});
        // Answering 0 confirms the deletion, and the question names the card the record belongs
        // to.
        list.remove();
        QCOMPARE(boxes.texts.value(0), QStringLiteral("您是否要删除80000002的信息？"));
    }
    QCOMPARE(list.grid()->rowCount(), 0);
    // Deleting the record leaves the points at 70, so removing an exchange does not refund it.
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT M_JF FROM Member WHERE M_id = '80000002'")).toDouble(), 70.0);
}

void TestRechargeDialogs::storeAndTakeOut()
{
    // Each pass opens a new dialog and stores one 球杆 for card 80000001, giving two rows for the
    // take-out below.
    for (int i = 0; i < 2; ++i) {
        TGuestStoreRecordF dialog(ctx());
        setText(&dialog, QStringLiteral("Edt_CN"), QStringLiteral("80000001"));
        child<QComboBox>(&dialog, QStringLiteral("Cmb_Goods"))->setCurrentText(QStringLiteral("球杆"));
        if (i == 0)
            shoot(&dialog, QStringLiteral("TGuestStoreRecordF"));
        Boxes boxes;
        click(&dialog, QStringLiteral("Btn_OK"));
        QCOMPARE(boxes.texts, QStringList{storagemsg::Stored});
    }
    {
        TGuestStoreRecordF dialog(ctx());
        // A name that is not a card number makes the holder a walk-in guest.
        setText(&dialog, QStringLiteral("Edt_CN"), QStringLiteral("王先生"));
        child<QComboBox>(&dialog, QStringLiteral("Cmb_Goods"))->setCurrentText(QStringLiteral("球服"));
        {
            // The first confirm, with no memo, shows only the walk-in question and stores nothing;
            // the later total of three rows counts just the second confirm.
            Boxes boxes;
            click(&dialog, QStringLiteral("Btn_OK"));
            QCOMPARE(boxes.texts, QStringList{storagemsg::WalkInQuestion});
        }
        setText(&dialog, QStringLiteral("Edt_Memo"), QStringLiteral("车牌尾号？8848"));
        Boxes boxes;
        click(&dialog, QStringLiteral("Btn_OK"));
        QCOMPARE(boxes.texts, QStringList{storagemsg::Stored});
    }

    TGuestStoreRecordInfF list(ctx());
    // Three rows: two for the card and one for the guest.
    QCOMPARE(list.grid()->rowCount(), 3);
    shoot(&list, QStringLiteral("TGuestStoreRecordInfF"));
    setText(&list, QStringLiteral("Edt_Holder"), QStringLiteral("80000001"));
    list.refresh();
    QCOMPARE(column(list.grid(), 1), (QStringList{QStringLiteral("球杆"), QStringLiteral("球杆")}));
    {
        // A wrong password is asked again; the right one releases both rows.
        list.setPasswordAsker(answering({QStringLiteral("1111"), QStringLiteral("2468")}));
        Boxes boxes;
        // Taking out one row releases every row the card holds, so both 球杆 rows go.
        list.takeOut(list.grid()->keyOfRow(0));
        QCOMPARE(boxes.texts, (QStringList{cardmsg::WrongPassword, storagemsg::Released}));
    }
    QCOMPARE(list.grid()->rowCount(), 0);

    setText(&list, QStringLiteral("Edt_Holder"), QStringLiteral("王先生"));
    list.refresh();
    QCOMPARE(list.grid()->rowCount(), 1);
    {
        // 修改 opens the storage dialog on the row, the holder shown only.
        list.grid()->selectRow(0);
        // Built directly from the guest's row, the dialog shows the holder in a read-only field,
        // so an edit cannot move the item to another holder.
        TGuestStoreRecordF editor(ctx(), nullptr,
                                  storageRows(t_->db(), QStringLiteral("王先生"), true).front());
        QCOMPARE(text(&editor, QStringLiteral("Edt_CN")), QStringLiteral("王先生"));
        QVERIFY(child<QLineEdit>(&editor, QStringLiteral("Edt_CN"))->isReadOnly());
        // modify opens the same dialog modally for the selected row.
        QCOMPARE(modalOpenedBy([&] { list.modify(); }).name, QStringLiteral("TGuestStoreRecordF"));
    }
    {
        Boxes boxes({1}); // 否: the guest did not answer rightly
        list.takeOut(list.grid()->keyOfRow(0));
        // For a guest, taking out asks the stored memo back instead of a password; 否 keeps the
        // row.
        QCOMPARE(boxes.texts, QStringList{storagemsg::memoQuestion(QStringLiteral("车牌尾号？8848"))});
        QCOMPARE(list.grid()->rowCount(), 1);
    }
    {
        Boxes boxes({0});
        list.takeOut(list.grid()->keyOfRow(0));
        // Answering 0 (是) to the memo question releases the row.
        QCOMPARE(boxes.texts.last(), storagemsg::Released);
    }
    QCOMPARE(list.grid()->rowCount(), 0);
}

void TestRechargeDialogs::menuCommandsOpenTheWindows()
{
    // LampSwitch takes ownership of line through the unique_ptr, so the raw pointer is not deleted
    // here.
    FakeLampLine *line = new FakeLampLine;
    LampSwitch lamps(t_->db(), clock_, std::unique_ptr<LampLine>(line), std::make_unique<FakeLightServerLink>(),
                     LampOptions::withoutWaits());
    TableNotifier notifier;
    TariffCache tariff;
    // The main window is opened for the 收银台 station.
    session_.station = QStringLiteral("收银台");
    DeskContext desk{t_->db(), clock_, session_, DataFolder(out_.path()), lamps, notifier, tariff, Venue{}};
    TMainForm window(desk);
    const QList<QPair<QString, QString>> commands{{QStringLiteral("充值"), QStringLiteral("TResultRecordInfF")},
                                                  {QStringLiteral("积分兑换"), QStringLiteral("TCentExRecordInfF")},
                                                  {QStringLiteral("物品寄存"), QStringLiteral("TGuestStoreRecordInfF")}};
    // Each menu command must be available and must open its list window modally, recognised by its
    // object name.
    for (const auto &[command, form] : commands) {
        QVERIFY2(window.commandAvailable(command), qPrintable(command));
        const Modal opened = modalOpenedBy([&] { QVERIFY(window.runCommand(command)); });
        QCOMPARE(opened.name, form);
    }
}

QTEST_MAIN(TestRechargeDialogs)
#include "test_rechargedialogs.moc"
