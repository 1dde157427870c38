// The member card number box: a card reader types the number and Enter within half a
// second, a person is slower. The box times the entry with the desk's clock and refuses
// pasting (a pasted number would pass for a swipe).
#pragma once

#include "members/cardcheck.h"

#include <QLineEdit>

namespace lanvira {
class Clock;
}

namespace lanvira::ui {

class CardNumberBox : public QLineEdit {
    Q_OBJECT
public:
    CardNumberBox(const Clock &clock, QWidget *parent = nullptr);

    // More than five 100 ms ticks between the first key and Enter (or leaving the box).
    bool typedByHand() const { return timer_.typedByHand(); }
    void resetTimer() { timer_.reset(); }

Q_SIGNALS:
    void enterPressed(); // the entry ended with Enter
    void left();         // the box lost the focus (the entry ended)

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    const Clock &clock_;
    CardEntryTimer timer_;
};

} // namespace lanvira::ui
