// The member windows offscreen on the demo hall (class 金卡会员, cards 80000001 and 80000002,
// password 2468): the class editor and list, the issue/edit dialog, the register list with its
// filter, the member query with a card's history and reprint, the change log, and the
// take-away card payment window.
#include "checkout/swipedialog.h"
#include "common/clock.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/session.h"
#include "common/sortablegrid.h"
#include "lights/fakelamptransport.h"
#include "members/memberclassdialogs.h"
#include "members/memberdialogs.h"
#include "tables/mainform.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Collects the text of each message box raised while it lives and answers from a queue, so a block
// can check exactly which messages a click produced and in what order. Each use sits in its own
// scope: a fresh Boxes starts with an empty list, and the next block's Boxes does not see earlier
// messages.
class Boxes {
public:
    // Answers are handed out front first, one per message, and every message gets 0 once none are
    // left. No test here passes answers, so questions such as the rename confirmation are answered
    // with 0, and the success messages that follow them show the save still goes on.
    explicit Boxes(QList<int> answers = {})
        : answers_(std::move(answers)), interceptor_([this](MessageKind, const QString &text, const QStringList &) {
              // Recorded before the answer is picked, so a question and the message after it both
              // land in texts.
              texts << text;
              // takeFirst consumes the answer: with answers {1, 0}, the first message gets 1, the
              // second 0, and all later ones 0.
              return answers_.isEmpty() ? 0 : answers_.takeFirst();
          })
    {
    }
    QStringList texts;

private:
    // Declared before interceptor_, so it is constructed first; members are built in declaration
    // order whatever the initialiser list says, and the interceptor's lambda reads this list.
    QList<int> answers_;
    MessageInterceptor interceptor_;
};

// Finds a widget by object name anywhere under parent. A missing name stops the whole run with
// qFatal instead of handing a null pointer to the test, so a renamed widget shows as "no child"
// plus its name.
template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Sends a real left press and release through QTest, so the button reacts as to a user's click,
// and any box it raises is caught by the Boxes in scope.
void click(QWidget *parent, const QString &button)
{
    QTest::mouseClick(child<QPushButton>(parent, button), Qt::LeftButton);
}

// Runs sql and turns each result row into its columns' text joined by '|', so one comparison
// checks whole rows and their order; e.g. columns 银卡会员, 10, 是 become "银卡会员|10|是". The column count
// comes from each row's record, so any SELECT works.
QStringList rows(Db &db, const QString &sql)
{
    QStringList out;
    Query q = db.exec(sql);
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.raw().record().count(); ++i)
            cols << q.text(i);
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

// Reads column c of every row through the grid's model, top to bottom, so a comparison checks both
// the contents and the order shown.
QStringList column(const SortableGrid *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->gridModel()->index(r, c).data().toString();
    return out;
}

} // namespace

class TestMemberDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void memberClasses();
    void issueAndEditCards();
    void registerListFilters();
    void queryHistoryAndReprint();
    void changeLog();
    void takeAwayCardPayment();
    void menuCommandsOpenTheWindows();

private:
    // Built in init and dropped in cleanup, so every test function starts from an untouched demo
    // hall.
    std::unique_ptr<TestDb> t_;
    // Fixed "now" for the dialogs; dates they derive, such as a new card's end date, follow from
    // it.
    FixedClock clock_{QDateTime(QDate(2026, 12, 16), QTime(20, 0))};
    OperatorSession session_;
    // Output folder for the list context and for the desk's data folder, kept for the whole test
    // object.
    QTemporaryDir out_;
    // Built fresh on each call from the current t_, so it must not be called before init has made
    // the database.
    ListContext ctx() { return ListContext{t_->db(), clock_, session_, out_.path()}; }
};

// Runs before each test function: a new Sqlite demo hall and an Admin session with role 系统管理员.
void TestMemberDialogs::init()
{
    t_ = std::make_unique<TestDb>(Dialect::Sqlite, Content::DemoHall);
    session_.operatorName = QStringLiteral("Admin");
    session_.role = QStringLiteral("系统管理员");
}

void TestMemberDialogs::cleanup()
{
    // Closing the database here keeps one test's writes out of the next.
    t_.reset();
}

void TestMemberDialogs::memberClasses()
{
    {
        // An empty name opens the editor for a new class.
        TMemberClassF editor(ctx(), QString());
        editor.show();
        // Simulated clicks and focus only reach the editor once it is the active window.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        child<QComboBox>(&editor, QStringLiteral("Cmb_MemberClass"))->setEditText(QStringLiteral("银卡会员"));
        {
            Boxes boxes;
            // First save with no consumer class ticked is refused with this one message.
            click(&editor, QStringLiteral("Btn_Save"));
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("请选择此类会员可通过卡结算的消费类别！")});
        }
        // Ticks the first consumer class, which the stored row shows is 基础消费类.
        child<QListWidget>(&editor, QStringLiteral("CardConsumers"))->item(0)->setCheckState(Qt::Checked);
        child<QCheckBox>(&editor, QStringLiteral("swip_chk"))->setChecked(true);
        child<QLineEdit>(&editor, QStringLiteral("Edt_ChangeUnit"))->setText(QStringLiteral("10"));
        Boxes boxes;
        click(&editor, QStringLiteral("Btn_Save"));
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("会员卡类别信息保存成功！")});
        // A successful save closes the editor as accepted.
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }
    // Ticked classes are stored as a list with a trailing comma, the change unit as typed, and the
    // ticked swipe box as 是.
    QCOMPARE(rows(t_->db(), QStringLiteral("SELECT MC_MemberClass, MC_CardConsumer, MC_ChangeUnit, MC_Swip FROM "
                                           "MemberClass WHERE MC_MemberClass = '银卡会员'")),
             QStringList{QStringLiteral("银卡会员|基础消费类,|10|是")});
    {
        TMemberClassInfF list(ctx());
        // The class list now holds the demo class and the new one.
        QCOMPARE(column(list.grid(), 0), QStringList({QStringLiteral("金卡会员"), QStringLiteral("银卡会员")}));
    }
    {
        // Renamed in the editor after the question.
        TMemberClassF editor(ctx(), QStringLiteral("银卡会员"));
        // Loading an existing class turns the save button's caption to 修改.
        QCOMPARE(child<QPushButton>(&editor, QStringLiteral("Btn_Save"))->text(), QStringLiteral("修改"));
        child<QComboBox>(&editor, QStringLiteral("Cmb_MemberClass"))->setEditText(QStringLiteral("铜卡会员"));
        Boxes boxes;
        // The question comes first; Boxes answers it with 0, and the success message after it
        // shows the rename went through.
        click(&editor, QStringLiteral("Btn_Save"));
        QCOMPARE(boxes.texts, QStringList({QStringLiteral("是否真的要修改银卡会员的信息？"),
                                           QStringLiteral("会员卡类别信息修改成功！")}));
    }
    // Two classes remain: the old name is gone, the renamed class keeps its swipe flag 是, and the
    // demo class still has 否.
    QCOMPARE(rows(t_->db(), QStringLiteral("SELECT MC_MemberClass, MC_Swip FROM MemberClass ORDER BY MC_MemberClass")),
             QStringList({QStringLiteral("金卡会员|否"), QStringLiteral("铜卡会员|是")}));
}

void TestMemberDialogs::issueAndEditCards()
{
    {
        // An empty card number makes the dialog issue a new card.
        TMemberInfF editor(ctx(), QString());
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        child<QLineEdit>(&editor, QStringLiteral("Edt_CardId"))->setText(QStringLiteral("90000001"));
        child<QLineEdit>(&editor, QStringLiteral("Edt_Name"))->setText(QStringLiteral("王五"));
        child<QComboBox>(&editor, QStringLiteral("Cmb_MemberClass"))->setCurrentText(QStringLiteral("金卡会员"));
        child<QLineEdit>(&editor, QStringLiteral("Edt_Tel"))->setText(QStringLiteral("139"));
        child<QLineEdit>(&editor, QStringLiteral("Edt_Password"))->setText(QStringLiteral("1234"));
        {
            Boxes boxes;
            // With the confirmation field empty, the save is refused before the two passwords are
            // compared.
            click(&editor, QStringLiteral("Btn_Save"));
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("确认密码不能为空！")});
        }
        child<QLineEdit>(&editor, QStringLiteral("Edt_Password2"))->setText(QStringLiteral("1235"));
        {
            Boxes boxes;
            click(&editor, QStringLiteral("Btn_Save"));
            // A confirmation that differs is refused with its own message.
            QCOMPARE(boxes.texts, QStringList{QStringLiteral("两次输入的密码不正确，请重新输入！")});
        }
        child<QLineEdit>(&editor, QStringLiteral("Edt_Password2"))->setText(QStringLiteral("1234"));
        Boxes boxes;
        click(&editor, QStringLiteral("Btn_Save"));
        // The issue succeeds once both passwords match.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("会员信息设置成功！")});
        // Cleared for the next card.
        QVERIFY(child<QLineEdit>(&editor, QStringLiteral("Edt_CardId"))->text().isEmpty());
        // Besides the card number being cleared, the memo goes back to 无 for the next card.
        QCOMPARE(child<QLineEdit>(&editor, QStringLiteral("Edt_Memo"))->text(), QStringLiteral("无"));
    }
    // The new card starts with balance 0 and state 正常, and its end date lies one year after the
    // clock's day.
    QCOMPARE(rows(t_->db(), QStringLiteral("SELECT M_Name, MC_MemberClass, M_YE, M_State, M_MaxDate FROM Member "
                                           "WHERE M_id = '90000001'")),
             QStringList{QStringLiteral("王五|金卡会员|0|正常|2027-12-16")});
    {
        // An existing card opens with its number read-only and its balance of 500 shown.
        TMemberInfF editor(ctx(), QStringLiteral("80000001"));
        QVERIFY(child<QLineEdit>(&editor, QStringLiteral("Edt_CardId"))->isReadOnly());
        QCOMPARE(child<QLineEdit>(&editor, QStringLiteral("Edt_YE"))->text(), QStringLiteral("500"));
        child<QRadioButton>(&editor, QStringLiteral("Rb_State2"))->setChecked(true); // 冻结
        Boxes boxes;
        click(&editor, QStringLiteral("Btn_Save"));
        // A question comes before the save; answered with 0, the save goes ahead.
        QCOMPARE(boxes.texts, QStringList({QStringLiteral("您是否要修改此会员的基本信息？"),
                                           QStringLiteral("会员信息修改成功！")}));
    }
    // Changing the state leaves the balance untouched.
    QCOMPARE(rows(t_->db(), QStringLiteral("SELECT M_State, M_YE FROM Member WHERE M_id = '80000001'")),
             QStringList{QStringLiteral("冻结|500")});
    // The state change writes one log row whose type carries the new state.
    QCOMPARE(rows(t_->db(), QStringLiteral("SELECT ML_Type FROM Memberchange_Log WHERE CardId = '80000001' AND "
                                           "ML_Type LIKE '修改%'")),
             QStringList{QStringLiteral("修改卡状态为_冻结")});
}

void TestMemberDialogs::registerListFilters()
{
    // The register list fills without pressing a query button, showing both demo cards.
    TMembserSetF list(ctx());
    QCOMPARE(column(list.grid(), 0), QStringList({QStringLiteral("80000001"), QStringLiteral("80000002")}));
    // Typing into the card filter narrows the grid straight away: of the two numbers, only
    // 80000002 contains 02.
    child<QLineEdit>(&list, QStringLiteral("Edt_CardId"))->setText(QStringLiteral("02"));
    QCOMPARE(column(list.grid(), 0), QStringList{QStringLiteral("80000002")});
    // selectKey returns false when no row holds the key, so this also checks that the filtered row
    // is present.
    QVERIFY(list.grid()->selectKey(QStringLiteral("80000002")));
    // Deleting a card with money is refused after the question.
    Boxes boxes;
    click(&list, QStringLiteral("Btn_Delete"));
    // The question is answered with 0, and then the card is refused because it still holds money,
    // so its row stays.
    QCOMPARE(boxes.texts, QStringList({QStringLiteral("您是否要删除80000002的基本信息？"),
                                       QStringLiteral("对不起，此卡内还有余额或积分，不能删除！")}));
    QCOMPARE(column(list.grid(), 0), QStringList{QStringLiteral("80000002")});
}

void TestMemberDialogs::queryHistoryAndReprint()
{
    // A settled bill for card 80000001 whose P_Undefined column holds the receipt text the reprint
    // must show.
    t_->db().execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_StartTime, P_EndTime, M_ID, P_State, "
                                    "P_TotalFee, P_KNKC, P_XJZF, P_CashOp, P_Undefined) VALUES ('00120261216190000', "
                                    "'1号台', '2026-12-16 19:00:00', '2026-12-16 19:50:00', '80000001', 1, 60, 60, 0, "
                                    "'Admin', '消费概况：\n小票单号：00120261216190000')"));
    TQueryMemberF query(ctx());
    query.show();
    QVERIFY(QTest::qWaitForWindowActive(&query));
    auto *text = child<QLineEdit>(&query, QStringLiteral("Edt_Text"));
    text->setText(QStringLiteral("张明"));
    click(&query, QStringLiteral("Btn_Query"));
    // A search by the holder's name finds only card 80000001.
    QCOMPARE(column(query.members(), 0), QStringList{QStringLiteral("80000001")});
    // Selecting a member fills the checkouts grid with that card's bills.
    query.members()->selectKey(QStringLiteral("80000001"));
    QCOMPARE(column(query.checkouts(), 0), QStringList{QStringLiteral("00120261216190000")});
    // Double-click on the bill shows its stored text for reprinting.
    QString shown;
    // Armed before reprint, because reprint shows a modal dialog and returns only when it closes.
    // The modal loop runs this timer, which reads the text and rejects the dialog. A failed
    // QVERIFY here returns from the lambda only, so the compare of shown afterwards is what fails.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("TPayPrintF3"));
        shown = dialog->findChild<QPlainTextEdit *>()->toPlainText();
        dialog->reject();
    });
    query.checkouts()->selectKey(QStringLiteral("00120261216190000"));
    // Reprints the bill selected in the checkouts grid.
    query.reprint();
    QCOMPARE(shown, QStringLiteral("消费概况：\n小票单号：00120261216190000"));
    // By class: all cards, newest number first.
    text->clear();
    click(&query, QStringLiteral("Btn_Query"));
    QCOMPARE(column(query.members(), 0), QStringList({QStringLiteral("80000002"), QStringLiteral("80000001")}));
}

void TestMemberDialogs::changeLog()
{
    TQueryChangelogF log(ctx());
    // The demo issued two cards.
    child<QDateEdit>(&log, QStringLiteral("Edt_Start"))->setDate(QDate(2000, 1, 1));
    // A window wide enough to take in the demo's issue entries, whatever day they carry.
    child<QDateEdit>(&log, QStringLiteral("Edt_End"))->setDate(QDate(2099, 12, 31));
    click(&log, QStringLiteral("Btn_Query"));
    // Both rows are the demo's 新发卡 entries; with the type set to 结账 the same window finds none.
    QCOMPARE(column(log.grid(), 0), QStringList({QStringLiteral("新发卡"), QStringLiteral("新发卡")}));
    child<QComboBox>(&log, QStringLiteral("Cmb_Type"))->setCurrentText(QStringLiteral("结账"));
    click(&log, QStringLiteral("Btn_Query"));
    QCOMPARE(log.grid()->rowCount(), 0);
}

void TestMemberDialogs::takeAwayCardPayment()
{
    // A raw pointer is kept while the LampSwitch owns the object through the unique_ptr.
    auto *line = new FakeLampLine;
    LampSwitch lamps(t_->db(), clock_, std::unique_ptr<LampLine>(line), std::make_unique<FakeLightServerLink>(),
                     LampOptions::withoutWaits());
    TableNotifier notifier;
    TariffCache tariff;
    DeskContext desk{t_->db(), clock_, session_, DataFolder(out_.path()), lamps, notifier, tariff, Venue{}};
    // The request carries no card number, so the window asks for it.
    CardPaymentRequest order;
    order.total = 25;
    order.reference = QStringLiteral("WM0001");
    order.operatorName = QStringLiteral("Admin");
    TSwipCardF window(desk, order);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *card = child<QLineEdit>(&window, QStringLiteral("Edt_CardId"));
    QTest::keyClicks(card, QStringLiteral("80000001"));
    QTest::keyClick(card, Qt::Key_Return);
    auto *password = child<QLineEdit>(&window, QStringLiteral("Edt_Password"));
    // Typing the number and pressing Return moves focus to the password field.
    QVERIFY(password->hasFocus());
    {
        Boxes boxes;
        QTest::keyClicks(password, QStringLiteral("1111"));
        QTest::keyClick(password, Qt::Key_Return);
        // A wrong password shows its error and leaves the window open for another try.
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("会员卡密码错误，请重新输入！")});
        QVERIFY(window.isVisible());
    }
    QTest::keyClicks(password, QStringLiteral("2468"));
    QTest::keyClick(password, Qt::Key_Return);
    // The right password pays and accepts the window: 500 − 25 = 475 left, both in the outcome and
    // in the stored balance.
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(window.outcome().balanceAfter, 475.0);
    QCOMPARE(rows(t_->db(), QStringLiteral("SELECT M_YE FROM Member WHERE M_id = '80000001'")),
             QStringList{QStringLiteral("475")});
}

void TestMemberDialogs::menuCommandsOpenTheWindows()
{
    FakeLampLine *line = new FakeLampLine;
    LampSwitch lamps(t_->db(), clock_, std::unique_ptr<LampLine>(line), std::make_unique<FakeLightServerLink>(),
                     LampOptions::withoutWaits());
    TableNotifier notifier;
    TariffCache tariff;
    session_.station = QStringLiteral("收银台");
    DeskContext desk{t_->db(), clock_, session_, DataFolder(out_.path()), lamps, notifier, tariff, Venue{}};
    // The main form is never shown; commands run on it directly.
    TMainForm window(desk);
    // Each menu command paired with the object name of the modal window it opens; 发卡 opens the
    // card register list, not the card editor.
    const QList<QPair<QString, QString>> commands{{QStringLiteral("会员类别设置"), QStringLiteral("TMemberClassInfF")},
                                                  {QStringLiteral("发卡"), QStringLiteral("TMembserSetF")},
                                                  {QStringLiteral("会员查询"), QStringLiteral("TQueryMemberF")},
                                                  {QStringLiteral("会员信息变动日志"), QStringLiteral("TQueryChangelogF")}};
    for (const auto &[command, form] : commands) {
        QVERIFY2(window.commandAvailable(command), qPrintable(command));
        QString opened;
        // Armed before each runCommand, so it fires inside the window's modal loop, records the
        // window's object name and closes it. If no modal window appears, opened stays empty and
        // the compare fails.
        QTimer::singleShot(0, this, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = modal->objectName();
                static_cast<QDialog *>(modal)->reject();
            }
        });
        // The main form must report the command as run.
        QVERIFY(window.runCommand(command));
        QCOMPARE(opened, form);
    }
}

QTEST_MAIN(TestMemberDialogs)
#include "test_memberdialogs.moc"
