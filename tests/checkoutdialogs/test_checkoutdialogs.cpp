// The open-table, swipe, checkout and receipt windows offscreen on the demo hall: each opens
// and completes through its service; the card box tells a reader from a person and refuses
// pasting; the checkout countdown stops while the operator answers; a receipt prints to PDF.
#include "checkout/cardbox.h"
#include "checkout/checkoutdialog.h"
#include "checkout/opentabledialog.h"
#include "checkout/receiptdialog.h"
#include "checkout/swipedialog.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "common/timetext.h"
#include "data/parameters.h"
#include "lights/fakelamptransport.h"
#include "tables/opentable.h"
#include "testdb.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Records every message box and answers from a script (button index, default 0 = 是/确定);
// `during` runs while a box is up.
class Boxes {
public:
    explicit Boxes(QList<int> answers = {})
        : answers_(std::move(answers)), interceptor_([this](MessageKind, const QString &text, const QStringList &) {
              texts << text;
              if (during)
                  during(text);
              return answers_.isEmpty() ? 0 : answers_.takeFirst();
          })
    {
    }
    QStringList texts;
    std::function<void(const QString &)> during;

private:
    QList<int> answers_;
    MessageInterceptor interceptor_;
};

template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// All test times fall on one fixed day, so play ids and durations built from the fake clock come
// out the same on every run.
QDateTime at(int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute, second));
}

// Closes the receipt dialog the checkout shows, keeping its text.
void closeReceiptWhenShown(QString *text)
{
    // The checkout's receipt dialog is modal and opens inside the click that settles the bill, so
    // this callback is queued before that click. It runs on the next event-loop turn and re-queues
    // itself until the receipt is the active modal widget. Then it copies the receipt's text and
    // rejects the dialog so the checkout can finish.
    QTimer::singleShot(0, [text] {
        auto *receipt = qobject_cast<TPayPrintF *>(QApplication::activeModalWidget());
        if (!receipt) {
            closeReceiptWhenShown(text);
            return;
        }
        *text = receipt->text();
        receipt->reject();
    });
}

// The glyph sequence of every text-showing content stream of a PDF written by Qt, read back
// through the font's ToUnicode maps: enough to find a number printed on the page.
QStringList pdfTexts(const QByteArray &pdf)
{
    // Uncompressed bodies of every stream object in the file, in file order.
    QList<QByteArray> streams;
    static const QRegularExpression start(QStringLiteral("stream\\r?\\n"));
    qsizetype from = 0;
    while (true) {
        // Latin-1 maps each byte to exactly one character, so match offsets in the string are also
        // byte offsets in the PDF.
        const QRegularExpressionMatch m = start.match(QString::fromLatin1(pdf), from);
        if (!m.hasMatch())
            break;
        const qsizetype begin = m.capturedEnd();
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end < 0)
            break;
        const QByteArray raw = pdf.mid(begin, end - begin);
        // Looks back from the stream keyword to the nearest object header; the dictionary between
        // them shows whether the body is Flate-compressed.
        const qsizetype dictionary = pdf.lastIndexOf(" obj", m.capturedStart());
        if (pdf.mid(dictionary, m.capturedStart() - dictionary).contains("FlateDecode")) {
            // qUncompress wants the inflated size first; a guess is enough, it grows as needed.
            streams << qUncompress(QByteArray("\x00\x01\x00\x00", 4) + raw);
        } else {
            streams << raw;
        }
        // The next search starts after this stream's end, so bytes inside a stream body are never
        // taken for a new stream.
        from = end + qsizetype(qstrlen("endstream"));
    }
    // One glyph-to-character table per font's ToUnicode stream, built from its bfrange entries.
    QList<QHash<int, QChar>> maps;
    static const QRegularExpression range(QStringLiteral("<([0-9A-F]{4})> <([0-9A-F]{4})> \\[([^\\]]*)\\]"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-F]{4})>"));
    for (const QByteArray &s : streams) {
        if (!s.contains("beginbfrange"))
            continue;
        QHash<int, QChar> map;
        auto it = range.globalMatch(QString::fromLatin1(s));
        while (it.hasNext()) {
            const auto m = it.next();
            // A bfrange entry gives a start glyph and a list of characters; each character maps to
            // the next glyph in turn. For example, "<0003> <0005> [<0031> <0032> <0033>]" maps
            // glyphs 3, 4 and 5 to '1', '2' and '3'.
            int glyph = m.captured(1).toInt(nullptr, 16);
            auto codes = hex.globalMatch(m.captured(3));
            while (codes.hasNext())
                map.insert(glyph++, QChar(char16_t(codes.next().captured(1).toInt(nullptr, 16))));
        }
        maps << map;
    }
    static const QRegularExpression shown(QStringLiteral("<([0-9A-F]{4})> Tj"));
    QStringList out;
    // The font behind each shown string is not tracked, so every text stream is decoded once with
    // every map. That gives one result per stream and map pair, and unmapped glyphs become '?'.
    // The caller only needs one of these results to contain the number.
    for (const QByteArray &s : streams) {
        if (!s.contains(" Tj"))
            continue;
        for (const auto &map : maps) {
            QString text;
            auto it = shown.globalMatch(QString::fromLatin1(s));
            while (it.hasNext())
                text += map.value(it.next().captured(1).toInt(nullptr, 16), QLatin1Char('?'));
            out << text;
        }
    }
    return out;
}

} // namespace

class TestCheckoutDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void openDialogOpensTable();
    void cardTypedByHandAndPaste();
    void checkoutDialogSettlesTheBill();
    void overridesAndCountdown();
    void editsRestartTheCountdown();
    void swipeThenCheckout();
    void receiptPrintsToPdf();

private:
    BoardRow idleRow(const QString &table);
    BoardRow runningRow(const QString &table);

    // Rebuilt for each test function by init and destroyed by cleanup, so no test sees another
    // test's play records or parameters.
    std::unique_ptr<TestDb> t_;
    FixedClock clock_{at(20, 0)};
    OperatorSession session_;
    // Not owned here; init hands this object to the LampSwitch, which deletes it.
    FakeLampLine *line_ = nullptr;
    std::unique_ptr<LampSwitch> lamps_;
    TableNotifier notifier_;
    TariffCache tariff_;
    std::unique_ptr<DeskContext> ctx_;
};

void TestCheckoutDialogs::init()
{
    // A fresh SQLite database with the demo hall's tables, members and tariffs for each test.
    t_ = std::make_unique<TestDb>(Dialect::Sqlite, Content::DemoHall);
    clock_.set(at(20, 0));
    session_ = OperatorSession{};
    session_.operatorName = QStringLiteral("Admin");
    session_.operatorId = QStringLiteral("001");
    session_.role = QStringLiteral("系统管理员");
    session_.stockBarCounter = QStringLiteral("吧台");
    // The raw pointer is kept while ownership passes to the LampSwitch through the unique_ptr
    // below.
    line_ = new FakeLampLine;
    lamps_ = std::make_unique<LampSwitch>(t_->db(), clock_, std::unique_ptr<LampLine>(line_),
                                          std::make_unique<FakeLightServerLink>(), LampOptions::withoutWaits());
    tariff_.invalidate();
    // The context holds references to the database, clock, session, lamps, notifier and tariff
    // cache, so it must be created after them and destroyed before them.
    ctx_ = std::unique_ptr<DeskContext>(new DeskContext{t_->db(), clock_, session_, DataFolder(QDir::tempPath()),
                                                        *lamps_, notifier_, tariff_,
                                                        Venue{QStringLiteral("星光台球"), QString(), QString()}});
}

void TestCheckoutDialogs::cleanup()
{
    // Destroys objects in reverse order of their dependencies: the context refers to the lamps and
    // the database, and the lamps use the database.
    ctx_.reset();
    lamps_.reset();
    t_.reset();
}

BoardRow TestCheckoutDialogs::idleRow(const QString &table)
{
    BoardRow row;
    row.tableName = table;
    // Only the table's class and waiter are read. The result of next is not checked, so the table
    // name must exist in the demo hall.
    Query q = t_->db().exec(QStringLiteral("SELECT TC_Name, T_Waiter FROM TableInf WHERE T_Name = :v1"), {table});
    q.next();
    row.tableClass = q.text(0);
    row.waiter = q.text(1);
    return row;
}

BoardRow TestCheckoutDialogs::runningRow(const QString &table)
{
    BoardRow row = idleRow(table);
    // P_State 0 marks the table's open play; checkoutDialogSettlesTheBill shows a settled play
    // moving to 1.
    Query q = t_->db().exec(QStringLiteral("SELECT P_ID, P_DisCountType, M_ID, M_Class, P_Oprationer FROM PlayRecord "
                                           "WHERE T_Name = :v1 AND P_State = 0"),
                            {table});
    q.next();
    row.state = TableState::InUse;
    row.hasPlay = true;
    row.playId = q.text(0);
    row.plan = q.text(1);
    row.memberCard = q.text(2);
    row.memberClass = q.text(3);
    row.opener = q.text(4);
    return row;
}

void TestCheckoutDialogs::openDialogOpensTable()
{
    QSignalSpy notices(&notifier_, &TableNotifier::changed);
    TToSaleF dialog(*ctx_, idleRow(QStringLiteral("1号台")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The new play id is built from the operator id and the fake clock's time, so it is fixed for
    // this test.
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("EDT_ID"))->text(), QStringLiteral("00120261216200000"));
    QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("CMB_TName"))->currentText(), QStringLiteral("1号台"));
    QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("CMB_ConsumerStyle"))->currentText(), QStringLiteral("计时收费"));
    auto *card = child<CardNumberBox>(&dialog, QStringLiteral("Edt_MemberId"));
    // The card box has focus when the dialog opens, so a reader's swipe lands there without a
    // click.
    QVERIFY(card->hasFocus());
    // A reader: the number and Enter at once; the focus goes to the OK button and the card shows.
    QTest::keyClicks(card, QStringLiteral("80000001"));
    QTest::keyClick(card, Qt::Key_Return);
    QVERIFY(child<QPushButton>(&dialog, QStringLiteral("Btn_Ok"))->hasFocus());
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_MemberName"))->text(), QStringLiteral("张明"));
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_MemberYE"))->text(), QStringLiteral("500"));

    auto *deposit = child<QLineEdit>(&dialog, QStringLiteral("Edt_yj"));
    auto *action = child<QComboBox>(&dialog, QStringLiteral("cmb_style"));
    QVERIFY(!action->isEnabled());
    deposit->setFocus();
    deposit->selectAll();
    // The letter is dropped and the digits are kept, leaving five digits.
    QTest::keyClicks(deposit, QStringLiteral("5a0123"));
    QCOMPARE(deposit->text(), QStringLiteral("50123")); // digits only, at most five
    deposit->setText(QStringLiteral("50"));
    // The choice of what to do when the deposit runs out is only enabled once a deposit is
    // entered.
    QVERIFY(action->isEnabled());
    {
        // Nothing is scripted here; the interceptor only has to record that the missing choice is
        // reported before any confirmation.
        Boxes boxes;
        QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_Ok")), Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("请选择押金消费完毕后的处理方式！")});
        QVERIFY(action->hasFocus());
    }
    action->setCurrentText(QStringLiteral("提醒客人"));
    Boxes boxes; // 是
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_Ok")), Qt::LeftButton);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("您是否真的要开台？")});
    // QTRY is used because the dialog may accept after the click has returned.
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.playId(), QStringLiteral("00120261216200000"));
    Query p = t_->db().exec(QStringLiteral("SELECT M_ID, T_Name FROM PlayRecord WHERE P_ID = :v1"), {dialog.playId()});
    QVERIFY(p.next());
    QCOMPARE(p.text(0), QStringLiteral("80000001"));
    // The warning record holds the deposit amount and the chosen action, followed by the amount
    // again after an underscore.
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT WR_dis FROM WarningRecord")).toString(),
             QStringLiteral("押金50元，处理方式为：提醒客人_50"));
    // Opening the table sends exactly one change notice.
    QCOMPARE(notices.count(), 1);
}

void TestCheckoutDialogs::cardTypedByHandAndPaste()
{
    // Flags this member's card as one that must be swiped, which turns on the check for hand
    // typing.
    t_->db().execute(QStringLiteral("UPDATE Member SET M_Swip = '是' WHERE M_id = '80000001'"));
    TToSaleF dialog(*ctx_, idleRow(QStringLiteral("2号台")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *card = child<CardNumberBox>(&dialog, QStringLiteral("Edt_MemberId"));

    // Pasting is discarded, by key and by the selection.
    QApplication::clipboard()->setText(QStringLiteral("80000001"));
    // Both paste shortcuts are tried. The box stays empty and has no context menu, so no paste
    // path remains.
    QTest::keyClick(card, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(card, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(card->text(), QString());
    QCOMPARE(card->contextMenuPolicy(), Qt::NoContextMenu);

    // A person: a key every 100 ms, then leaving the box.
    for (const QChar c : QStringLiteral("80000001")) {
        QTest::keyClick(card, c.toLatin1());
        clock_.advanceSeconds(0);
        // The card box judges typing speed by the fake clock. Moving the clock 100 ms after each
        // key makes the input look like a person typing rather than a reader.
        clock_.set(clock_.now().addMSecs(100));
    }
    Boxes boxes;
    // Moving focus out of the box triggers the check on hand-typed numbers.
    child<QComboBox>(&dialog, QStringLiteral("cmb_waiter"))->setFocus();
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("对不起，此卡必须刷卡消费，不能手动输入卡号！")});
    QCOMPARE(card->text(), QString()); // cleared
    // The same number from a reader is taken.
    QTRY_VERIFY(card->hasFocus());
    // Typed in one burst with no clock movement, the same keys count as a reader swipe.
    QTest::keyClicks(card, QStringLiteral("80000001"));
    QTest::keyClick(card, Qt::Key_Return);
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_MemberName"))->text(), QStringLiteral("张明"));
    // Only the earlier refusal was raised; the swiped number produced no box.
    QCOMPARE(boxes.texts.size(), 1);
}

void TestCheckoutDialogs::checkoutDialogSettlesTheBill()
{
    OpenTableService opener(t_->db(), clock_, lamps_.get());
    OpenTableRequest r;
    r.table = QStringLiteral("1号台");
    r.tableClass = QStringLiteral("斯诺克");
    r.feeMode = QStringLiteral("计时收费");
    r.operatorName = QStringLiteral("Admin");
    r.operatorId = QStringLiteral("001");
    // The play starts at the clock's 20:00 and is billed at 21:30, ninety minutes later.
    const QString playId = opener.openAndWait(r).playId;
    clock_.set(at(21, 30));

    QSignalSpy notices(&notifier_, &TableNotifier::changed);
    TToPayF dialog(*ctx_, runningRow(QStringLiteral("1号台")));
    QVERIFY(dialog.billReady());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_ID"))->text(), playId);
    QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("CMB_DiscountStyle"))->currentText(), QStringLiteral("标准收费"));
    // At the standard rate, ninety minutes on the snooker table costs 105.
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_YS"))->text(), QStringLiteral("105"));
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_YSXJ"))->text(), QStringLiteral("105"));
    auto *cash = child<QLineEdit>(&dialog, QStringLiteral("Edt_SS"));
    QCOMPARE(cash->text(), QStringLiteral("105")); // suggested
    QVERIFY(cash->hasFocus());
    QVERIFY(child<QPlainTextEdit>(&dialog, QStringLiteral("Print_Inf"))->toPlainText().startsWith(QStringLiteral("消费概况：")));
    // The checkout countdown starts as soon as the bill is shown.
    QVERIFY(dialog.countdownRunning());

    // Typing the cash received works the change out at once.
    cash->selectAll();
    QTest::keyClicks(cash, QStringLiteral("200"));
    // Change is cash minus amount due: 200 - 105 = 95.
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_ZL"))->text(), QStringLiteral("95"));

    // Starts true, so the check below also fails if the confirmation box is never shown.
    bool countdownDuringQuestion = true;
    Boxes boxes;
    boxes.during = [&](const QString &) { countdownDuringQuestion = dialog.countdownRunning(); };
    QString receipt;
    // Queued before the click, because the click blocks until the modal receipt is closed.
    closeReceiptWhenShown(&receipt);
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_add")), Qt::LeftButton);
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("您是否真的要结 1号台 的单(小票号：") + playId + QStringLiteral(")？")});
    QVERIFY(!countdownDuringQuestion);
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(receipt.contains(QStringLiteral("找零：95 元")));
    QCOMPARE(dialog.committed().receipt, receipt);
    // Settling the bill closes the play (state 1) and stores the change given.
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {playId}).toInt(), 1);
    // The stored change matches the 95 shown in the dialog.
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT p_zl FROM PlayRecord WHERE P_ID = :v1"), {playId}).toDouble(), 95.0);
    QCOMPARE(notices.count(), 1);
}

void TestCheckoutDialogs::overridesAndCountdown()
{
    OpenTableService opener(t_->db(), clock_, lamps_.get());
    OpenTableRequest r;
    r.table = QStringLiteral("1号台");
    r.tableClass = QStringLiteral("斯诺克");
    r.feeMode = QStringLiteral("计时收费");
    r.operatorName = QStringLiteral("Admin");
    r.operatorId = QStringLiteral("001");
    r.memberCard = QStringLiteral("80000001");
    const QString playId = opener.openAndWait(r).playId;
    clock_.set(at(21, 30));
    // Turns receipt printing off, so accepting this checkout opens no receipt dialog and nothing
    // has to close one.
    writeParameter(t_->db(), QStringLiteral("Admin"), param::PrintReceipt, QStringLiteral("否"));

    TToPayF dialog(*ctx_, runningRow(QStringLiteral("1号台")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // A card that covers the bill: no cash, the password is next.
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_KNKC"))->text(), QStringLiteral("84"));
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_SS"))->text(), QStringLiteral("0"));
    QVERIFY(child<QLineEdit>(&dialog, QStringLiteral("edt_pass"))->hasFocus());

    // A refusal restarts the countdown.
    {
        Boxes boxes;
        QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_add")), Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("请输入会员卡密码")});
        QVERIFY(dialog.countdownRunning());
        // After a refusal the timer holds the full time again, not what was left before.
        QCOMPARE(dialog.secondsLeft(), kCheckoutCountdownSeconds);
    }
    // 免单结账: nothing is taken; it needs a memo.
    auto *plan = child<QComboBox>(&dialog, QStringLiteral("CMB_DiscountStyle"));
    plan->setCurrentText(QStringLiteral("免单结账"));
    // Under the free-of-charge plan both the card deduction and the cash due become zero, and the
    // cash field is locked.
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_KNKC"))->text(), QStringLiteral("0"));
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_YSXJ"))->text(), QStringLiteral("0"));
    QVERIFY(child<QLineEdit>(&dialog, QStringLiteral("Edt_SS"))->isReadOnly());
    // The password is filled in so the next refusal can only be about the missing memo.
    child<QLineEdit>(&dialog, QStringLiteral("edt_pass"))->setText(QStringLiteral("2468"));
    {
        Boxes boxes;
        QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_add")), Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("请输入备注信息！")});
        QVERIFY(child<QLineEdit>(&dialog, QStringLiteral("BS_Memo"))->hasFocus());
    }
    // 特殊结账: the card deduction may be typed.
    plan->setCurrentText(QStringLiteral("特殊结账"));
    auto *knkc = child<QLineEdit>(&dialog, QStringLiteral("Edt_KNKC"));
    QVERIFY(!knkc->isReadOnly());
    knkc->setFocus();
    knkc->selectAll();
    QTest::keyClicks(knkc, QStringLiteral("60"));
    // A card deduction of 60 typed against the bill of 84 leaves 84 - 60 = 24 to be paid in cash.
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_YSXJ"))->text(), QStringLiteral("24"));
    child<QLineEdit>(&dialog, QStringLiteral("BS_Memo"))->setText(QStringLiteral("熟客"));
    // The default answer 0 confirms the question; the operator's administrator role means no
    // supervisor prompt appears.
    Boxes boxes; // the administrator's role needs no supervisor; 是 to the question
    QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_add")), Qt::LeftButton);
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    Query p = t_->db().exec(QStringLiteral("SELECT P_DisCountType, P_KNKC, P_Memo FROM PlayRecord WHERE P_ID = :v1"),
                            {playId});
    QVERIFY(p.next());
    QCOMPARE(p.text(0), QStringLiteral("特殊结账"));
    // The hand-typed deduction is stored, not the 84 computed from the tariff.
    QCOMPARE(p.number(1), 60.0);
    QCOMPARE(p.text(2), QStringLiteral("熟客"));
}

// The countdown gives the cashier the full time again on every edit; a typed amount the money
// parser refuses is named before anything is checked.
void TestCheckoutDialogs::editsRestartTheCountdown()
{
    OpenTableService opener(t_->db(), clock_, lamps_.get());
    OpenTableRequest r;
    r.table = QStringLiteral("1号台");
    r.tableClass = QStringLiteral("斯诺克");
    r.feeMode = QStringLiteral("计时收费");
    r.operatorName = QStringLiteral("Admin");
    r.operatorId = QStringLiteral("001");
    const QString playId = opener.openAndWait(r).playId;
    clock_.set(at(21, 30));

    TToPayF dialog(*ctx_, runningRow(QStringLiteral("1号台")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *cash = child<QLineEdit>(&dialog, QStringLiteral("Edt_SS"));
    // Waits in real time until at least two seconds have run down, so that a reset to full time
    // can be seen.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.secondsLeft() <= kCheckoutCountdownSeconds - 2, 5000);
    cash->selectAll();
    // Typing into the cash field resets the countdown, even though the amount has three decimals.
    QTest::keyClicks(cash, QStringLiteral("120.555"));
    QCOMPARE(dialog.secondsLeft(), kCheckoutCountdownSeconds);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.secondsLeft() <= kCheckoutCountdownSeconds - 1, 5000);
    // An edit in the memo field resets the countdown as well.
    QTest::keyClicks(child<QLineEdit>(&dialog, QStringLiteral("BS_Memo")), QStringLiteral("wait"));
    QCOMPARE(dialog.secondsLeft(), kCheckoutCountdownSeconds);
    QVERIFY(dialog.countdownRunning());

    // Three decimals where the operator keeps two: refused before any question.
    {
        Boxes boxes;
        // The money check runs before the confirmation question, so this is the only box shown.
        QTest::mouseClick(child<QPushButton>(&dialog, QStringLiteral("Btn_add")), Qt::LeftButton);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("金额最多保留2位小数，请重新输入！")});
        QVERIFY(cash->hasFocus());
    }
    // The play stays open (state 0) after the refusal.
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT P_State FROM PlayRecord WHERE P_ID = :v1"), {playId}).toInt(), 0);
    QVERIFY(dialog.countdownRunning());
}

void TestCheckoutDialogs::swipeThenCheckout()
{
    OpenTableService opener(t_->db(), clock_, lamps_.get());
    OpenTableRequest r;
    r.table = QStringLiteral("3号台");
    r.tableClass = QStringLiteral("斯诺克");
    r.feeMode = QStringLiteral("计时收费");
    r.operatorName = QStringLiteral("Admin");
    r.operatorId = QStringLiteral("001");
    const QString playId = opener.openAndWait(r).playId;
    clock_.set(at(21, 30));

    TSwipeF swipe(*ctx_, runningRow(QStringLiteral("3号台")));
    swipe.show();
    QVERIFY(QTest::qWaitForWindowActive(&swipe));
    auto *number = child<CardNumberBox>(&swipe, QStringLiteral("Edt_CardId"));
    {
        Boxes boxes;
        QTest::keyClicks(number, QStringLiteral("123"));
        // An unknown number is reported and the box is cleared, ready for the next swipe.
        QTest::keyClick(number, Qt::Key_Return);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral("对不起，无此卡号！")});
        QCOMPARE(number->text(), QString());
    }
    QTest::keyClicks(number, QStringLiteral("80000002"));
    QTest::keyClick(number, Qt::Key_Return);
    auto *swipeButton = child<QPushButton>(&swipe, QStringLiteral("Btn_Swipe"));
    QVERIFY(swipeButton->isEnabled());
    // After a valid swipe the swipe button is enabled and has focus, so pressing Enter would
    // confirm it.
    QVERIFY(swipeButton->hasFocus());
    QTest::mouseClick(swipeButton, Qt::LeftButton);
    // The swipe dialog accepts during the click, so no QTRY is needed.
    QCOMPARE(swipe.result(), int(QDialog::Accepted));
    QCOMPARE(swipe.card(), QStringLiteral("80000002"));
    Query p = t_->db().exec(QStringLiteral("SELECT M_ID, M_Class FROM PlayRecord WHERE P_ID = :v1"), {playId});
    QVERIFY(p.next());
    // Confirming the swipe writes the card and its member class onto the open play.
    QCOMPARE(p.text(0), QStringLiteral("80000002"));
    QCOMPARE(p.text(1), QStringLiteral("金卡会员"));
    // The checkout opens with the member's prices and card.
    TToPayF dialog(*ctx_, runningRow(QStringLiteral("3号台")));
    QVERIFY(dialog.billReady());
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_Pid"))->text(), QStringLiteral("80000002"));
    // The gold-card price for the same ninety minutes is 84, against 105 at the standard rate.
    QCOMPARE(child<QLineEdit>(&dialog, QStringLiteral("Edt_YS"))->text(), QStringLiteral("84"));
}

void TestCheckoutDialogs::receiptPrintsToPdf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
    const QString text = QStringLiteral("消费概况：\n====================================\n小票单号：          "
                                        "00120261216200000\n桌台名称：          1号台\n应收合计：          ￥105");
    QString error;
    // On failure, printReceiptToPdf fills in the error text, which is shown as the failure
    // message.
    QVERIFY2(printReceiptToPdf(text, path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    // Qt writes the text as glyph ids, so the receipt number is looked for only after decoding
    // through the font maps. The failure message lists every decoded string.
    const QStringList texts = pdfTexts(pdf);
    QVERIFY2(std::any_of(texts.begin(), texts.end(),
                         [](const QString &t) { return t.contains(QStringLiteral("00120261216200000")); }),
             qPrintable(texts.join(QStringLiteral(" | "))));
    // The job title is formed from a fixed prefix and the receipt's first line.
    QCOMPARE(receiptJobTitle(text), QStringLiteral("结账单_消费概况："));

    // The dialog shows the text as it stands, in a fixed-pitch font.
    TPayPrintF dialog(t_->db(), text);
    QCOMPARE(dialog.text(), text);
    QVERIFY(child<QPlainTextEdit>(&dialog, QStringLiteral("Memo_Print"))->font().fixedPitch());
    QCOMPARE(child<QPlainTextEdit>(&dialog, QStringLiteral("Memo_Print"))->font().pointSize(), 9);

    // "PDF" proposes a file in the data folder's OutPut, made when it is missing.
    const QString output = dir.filePath(QStringLiteral("OutPut"));
    // The last argument is the output folder the PDF path is proposed in.
    TPayPrintF inOutput(t_->db(), text, nullptr, output);
    QCOMPARE(QFileInfo(inOutput.suggestedPdfPath()).absolutePath(), QFileInfo(output).absoluteFilePath());
    // The folder exists once the dialog is built and has proposed a path, even though it was
    // missing before.
    QVERIFY(QFileInfo(output).isDir());
}

QTEST_MAIN(TestCheckoutDialogs)
#include "test_checkoutdialogs.moc"
