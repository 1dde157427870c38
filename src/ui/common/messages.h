// The message boxes every window uses: warnings for refused input, information for completed
// steps, 是/否 questions and the error box; one place to intercept them in tests.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace lanvira::ui {

enum class MessageKind { Warning, Information, Question, Error };

// Shows `text` with the given buttons (none = 确定) and returns the index of the button
// pressed. Enter presses the default button (`defaultIndex`, the first unless told).
// Escape or closing the box answers 取消 when the box has it, else the second button (否),
// if there is one. 是 and 否 carry their keys: 是(Y), 否(N); Y and N answer at once.
int showMessage(QWidget *parent, MessageKind kind, const QString &text, const QStringList &buttons,
                int defaultIndex = 0);

// The caption a button shows: 是 -> "是(&Y)", 否 -> "否(&N)", others as they are.
QString buttonCaption(const QString &answer);

void warn(QWidget *parent, const QString &text);
void inform(QWidget *parent, const QString &text);
void showError(QWidget *parent, const QString &text);
// A yes/no question with the buttons 是 and 否; true for 是. Enter answers 是 unless
// `defaultNo` (for questions whose careless 是 would be hard to undo).
bool ask(QWidget *parent, const QString &text, bool defaultNo = false);

// While one exists, boxes are not shown: the function receives what would have been shown
// and returns the button index to answer with. Tests use it; nesting restores the previous.
class MessageInterceptor {
public:
    using Handler = std::function<int(MessageKind kind, const QString &text, const QStringList &buttons)>;
    explicit MessageInterceptor(Handler handler);
    ~MessageInterceptor();
    MessageInterceptor(const MessageInterceptor &) = delete;
    MessageInterceptor &operator=(const MessageInterceptor &) = delete;

private:
    Handler handler_;
    MessageInterceptor *previous_;
    friend int showMessage(QWidget *, MessageKind, const QString &, const QStringList &, int);
};

} // namespace lanvira::ui
