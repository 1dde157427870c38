// Form-field helpers.
#include "common/formfields.h"

#include "common/messages.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextEdit>

namespace lanvira::ui {
namespace {

bool isPartOfCompoundField(const QWidget *w)
{
    const QObject *parent = w->parent();
    return qobject_cast<const QComboBox *>(parent) || qobject_cast<const QAbstractSpinBox *>(parent);
}

bool isField(const QWidget *w)
{
    if (qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
        qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w))
        return true;
    return qobject_cast<const QLineEdit *>(w) && !isPartOfCompoundField(w);
}

QString fieldText(const QWidget *w)
{
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(w))
        return s->text();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *t = qobject_cast<const QTextEdit *>(w))
        return t->toPlainText();
    return {};
}

const QColor kRequiredColour(255, 206, 206);

// Leaves an emptied number box showing "0".
class NumberBoxFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            if (auto *box = qobject_cast<QLineEdit *>(watched); box && box->text().isEmpty())
                box->setText(QStringLiteral("0"));
        }
        return false;
    }
};

} // namespace

void moveFocus(QWidget *form, QWidget *from, bool forward)
{
    QWidget *w = from;
    // The focus chain is a ring; one turn is enough to find the neighbour or learn there is none.
    for (int steps = 0; steps < 10000; ++steps) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return;
        if (w->focusProxy() || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(form) ||
            !form->isAncestorOf(w))
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return;
    }
}

void setFieldTag(QWidget *field, int tag)
{
    field->setProperty(kTagProperty, tag);
}

int fieldTag(const QWidget *field)
{
    return field->property(kTagProperty).toInt();
}

QString fieldHint(const QWidget *field)
{
    if (!field->toolTip().isEmpty())
        return field->toolTip();
    if (auto *e = qobject_cast<const QLineEdit *>(field))
        return e->placeholderText();
    if (auto *c = qobject_cast<const QComboBox *>(field))
        return c->placeholderText();
    return {};
}

QList<QWidget *> formFields(QWidget *form)
{
    QList<QWidget *> out;
    const QList<QWidget *> all = form->findChildren<QWidget *>();
    for (QWidget *w : all)
        if (isField(w))
            out << w;
    return out;
}

bool checkRequiredFields(QWidget *form, int tag)
{
    for (QWidget *w : formFields(form)) {
        if (fieldTag(w) != tag || !fieldText(w).isEmpty())
            continue;
        warn(form, fieldHint(w) + QStringLiteral("不能为空！"));
        w->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

void clearForm(QWidget *form)
{
    for (QWidget *w : formFields(form)) {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->clear();
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            t->clear();
        else if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (c->count() > 0)
                c->setCurrentIndex(0);
            else if (c->isEditable())
                c->clearEditText();
        }
    }
}

void markRequiredFields(QWidget *form)
{
    for (QWidget *w : formFields(form)) {
        if (fieldTag(w) != kRequiredTag || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w))
            continue;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, kRequiredColour);
        pal.setColor(QPalette::Button, kRequiredColour); // a non-editable drop-down paints with Button
        w->setPalette(pal);
    }
}

void makeNumberBox(QLineEdit *box)
{
    static const QRegularExpression number(QStringLiteral("[0-9]*\\.?[0-9]*"));
    box->setValidator(new QRegularExpressionValidator(number, box));
    box->installEventFilter(new NumberBoxFilter(box));
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0"));
}

EditingKeys::EditingKeys(QWidget *form) : QObject(form), form_(form)
{
    for (QWidget *w : formFields(form))
        watch(w);
}

void EditingKeys::watch(QWidget *field)
{
    field->installEventFilter(this);
}

void EditingKeys::onEnter(QWidget *field, std::function<void()> action)
{
    watch(field);
    enterActions_.insert(field, std::move(action));
}

bool EditingKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *field = qobject_cast<QWidget *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
    const bool multiLine = qobject_cast<QPlainTextEdit *>(field) || qobject_cast<QTextEdit *>(field);
    const bool keepsArrows = multiLine || qobject_cast<QComboBox *>(field) || qobject_cast<QAbstractSpinBox *>(field);

    bool next = false;
    bool previous = false;
    if (enter && ctrl)
        previous = true;
    else if (enter && !multiLine)
        next = true;
    else if (key->key() == Qt::Key_Down && !keepsArrows && key->modifiers() == Qt::NoModifier)
        next = true;
    else if (key->key() == Qt::Key_Up && !keepsArrows && key->modifiers() == Qt::NoModifier)
        previous = true;
    if (next) {
        if (auto it = enterActions_.constFind(watched); enter && it != enterActions_.cend()) {
            it.value()();
            return true;
        }
        moveFocus(form_, field, true);
        return true;
    }
    if (previous) {
        moveFocus(form_, field, false);
        return true;
    }
    return false;
}

} // namespace lanvira::ui
