// The member card number box.
#include "checkout/cardbox.h"

#include "common/clock.h"

#include <QKeyEvent>

namespace lanvira::ui {

// Besides the key and middle-button handling below, the length cap, the removed context menu and
// the refused drops close the remaining ways to put text in without typing.
CardNumberBox::CardNumberBox(const Clock &clock, QWidget *parent) : QLineEdit(parent), clock_(clock)
{
    setMaxLength(20);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
}

void CardNumberBox::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+V (the platform Paste sequence) and Shift+Insert are both swallowed before QLineEdit
    // sees them.
    if (event->matches(QKeySequence::Paste) || (event->key() == Qt::Key_Insert && event->modifiers() & Qt::ShiftModifier))
        return; // discarded, as Ctrl+V is
    // Enter stops the timer at the clock's current time and is not passed to QLineEdit, so
    // enterPressed is the only signal a swipe's Enter produces.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        timer_.finished(clock_.now());
        Q_EMIT enterPressed();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->ignore(); // the dialog closes
        return;
    }
    // Only keys with printable text count for the timer, so navigation and editing keys neither
    // start nor extend the timed entry.
    if (!event->text().isEmpty() && event->text().at(0).isPrint())
        timer_.keyPressed(clock_.now());
    QLineEdit::keyPressEvent(event);
}

void CardNumberBox::focusInEvent(QFocusEvent *event)
{
    // The timer is reset only for an empty box; coming back to a half-typed number keeps the
    // timing already recorded.
    if (text().isEmpty())
        timer_.reset();
    QLineEdit::focusInEvent(event);
}

void CardNumberBox::focusOutEvent(QFocusEvent *event)
{
    // The timer is finished before left() is emitted, so a slot connected to left() already reads
    // the final typedByHand() result.
    timer_.finished(clock_.now());
    QLineEdit::focusOutEvent(event);
    Q_EMIT left();
}

void CardNumberBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton)
        return; // the X11 selection paste
    QLineEdit::mousePressEvent(event);
}

void CardNumberBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton)
        return;
    QLineEdit::mouseReleaseEvent(event);
}

void CardNumberBox::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void CardNumberBox::dropEvent(QDropEvent *event)
{
    event->ignore();
}

} // namespace lanvira::ui
