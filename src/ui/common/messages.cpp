// Message boxes with Chinese captions and buttons.
#include "common/messages.h"

#include <QMessageBox>
#include <QPushButton>

namespace lanvira::ui {
namespace {

// The innermost live interceptor. Each one keeps the one it replaced in previous_, so together
// they form a stack.
MessageInterceptor *g_interceptor = nullptr;

QString captionOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QStringLiteral("警告");
    case MessageKind::Information: return QStringLiteral("提示");
    case MessageKind::Question: return QStringLiteral("询问");
    case MessageKind::Error: return QStringLiteral("错误");
    }
    // Reached only for a value outside the enum.
    return {};
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Question: return QMessageBox::Question;
    case MessageKind::Error: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// Pushes this interceptor by saving the current one and taking its place.
MessageInterceptor::MessageInterceptor(Handler handler) : handler_(std::move(handler)), previous_(g_interceptor)
{
    g_interceptor = this;
}

// Restores the one it replaced. This only restores the right one when interceptors are destroyed
// in the reverse order of their creation.
MessageInterceptor::~MessageInterceptor()
{
    g_interceptor = previous_;
}

QString buttonCaption(const QString &answer)
{
    if (answer == QStringLiteral("是"))
        return QStringLiteral("是(&Y)");
    if (answer == QStringLiteral("否"))
        return QStringLiteral("否(&N)");
    return answer;
}

int showMessage(QWidget *parent, MessageKind kind, const QString &text, const QStringList &buttons, int defaultIndex)
{
    // An empty list becomes the single 确定 button. The interceptor receives this list as well, so a
    // test sees 确定.
    const QStringList shown = buttons.isEmpty() ? QStringList{QStringLiteral("确定")} : buttons;
    // The handler's index is returned as the answer and no box is shown.
    if (g_interceptor)
        return g_interceptor->handler_(kind, text, shown);

    QMessageBox box(iconOf(kind), captionOf(kind), text, QMessageBox::NoButton, parent);
    QList<QPushButton *> pushButtons;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // One role for all keeps the buttons in the order given on every desktop; the answer
        // is the index, and Escape is set below.
        pushButtons << box.addButton(buttonCaption(shown.at(i)), QMessageBox::AcceptRole);
    }
    // defaultIndex is clamped to the buttons. With 是/否, a defaultIndex of 5 makes 否 the default
    // and -1 makes 是 the default.
    box.setDefaultButton(pushButtons.at(qBound(0, defaultIndex, int(pushButtons.size()) - 1)));
    // Escape cancels where the box offers 取消 (是/否/取消 questions), else it answers 否.
    const qsizetype cancel = shown.indexOf(QStringLiteral("取消"));
    // Examples: for 是/否/取消 Escape answers 2, for 是/否 it answers 1, and for a lone 确定 it answers 0.
    const int escapeIndex = cancel >= 0 ? int(cancel) : (shown.size() > 1 ? 1 : 0);
    box.setEscapeButton(pushButtons.at(escapeIndex));
    box.exec();
    // When the box is closed without one of these buttons being clicked, the answer is the Escape
    // index.
    const qsizetype pressed = pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return pressed < 0 ? escapeIndex : int(pressed);
}

void warn(QWidget *parent, const QString &text)
{
    showMessage(parent, MessageKind::Warning, text, {});
}

void inform(QWidget *parent, const QString &text)
{
    showMessage(parent, MessageKind::Information, text, {});
}

void showError(QWidget *parent, const QString &text)
{
    showMessage(parent, MessageKind::Error, text, {});
}

bool ask(QWidget *parent, const QString &text, bool defaultNo)
{
    // Index 0 is 是. defaultNo passes 1, which makes 否 the Enter button.
    return showMessage(parent, MessageKind::Question, text, {QStringLiteral("是"), QStringLiteral("否")},
                       defaultNo ? 1 : 0) == 0;
}

} // namespace lanvira::ui
