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
// pressed. Escape or closing the box answers 取消 when the box has it, else the second
// button (否), if there is one.
int showMessage(QWidget *parent, MessageKind kind, const QString &text, const QStringList &buttons);

void warn(QWidget *parent, const QString &text);
void inform(QWidget *parent, const QString &text);
void showError(QWidget *parent, const QString &text);
// A yes/no question with the buttons 是 and 否; true for 是.
bool ask(QWidget *parent, const QString &text);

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
    friend int showMessage(QWidget *, MessageKind, const QString &, const QStringList &);
};

} // namespace lanvira::ui
