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

// A QLineEdit whose parent is a drop-down or spin box is that control's own editor, not a separate
// field.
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

// A spin box's text() includes any prefix or suffix, so a spin box with one never counts as empty.
// Other widgets give an empty string.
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

// Caches the look last applied. An unset property reads as 0, the Plain look, so a field that was
// never styled keeps its palette untouched.
constexpr const char *kLookProperty = "lanviraFieldLook";

// Leaves an emptied number box showing "0".
class NumberBoxFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returns false so the focus-out still reaches the box after "0" has been put in.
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

// Walks the focus chain from `from` and gives the focus to the first widget inside `form` that
// takes Tab focus, is enabled and visible, and has no focus proxy. Meeting `from` again or a null
// means there is no such widget. The step cap bounds the walk if the chain never returns to
// `from`.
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
    applyFieldLook(field);
}

// Being disabled counts as read-only for every widget. Drop-down boxes have no read-only state, so
// only being disabled makes them look read-only.
bool looksReadOnly(const QWidget *field)
{
    if (!field->isEnabled())
        return true;
    if (auto *e = qobject_cast<const QLineEdit *>(field))
        return e->isReadOnly();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(field))
        return s->isReadOnly();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(field))
        return p->isReadOnly();
    if (auto *t = qobject_cast<const QTextEdit *>(field))
        return t->isReadOnly();
    return false;
}

// Read-only is checked first, so a disabled required field looks read-only, not required.
// Multi-line boxes never take the required colour. When the look has not changed, the palette is
// left alone.
void applyFieldLook(QWidget *field)
{
    enum Look { Plain, Required, ReadOnly };
    const bool multiLine = qobject_cast<QPlainTextEdit *>(field) || qobject_cast<QTextEdit *>(field);
    Look look = Plain;
    if (looksReadOnly(field))
        look = ReadOnly;
    else if (fieldTag(field) == kRequiredTag && !multiLine)
        look = Required;
    if (look == field->property(kLookProperty).toInt())
        return;
    field->setProperty(kLookProperty, int(look));
    if (look == Plain) {
        field->setPalette(QPalette()); // back to the inherited palette
        return;
    }
    QPalette pal;
    if (look == Required) {
        // Active and inactive only: a field disabled later must not stay coloured.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            pal.setColor(g, QPalette::Base, kRequiredColour);
            pal.setColor(g, QPalette::Button, kRequiredColour); // a non-editable drop-down paints with Button
        }
    } else {
        // Read-only fields paint their base with the window's background, so they blend in and do
        // not look editable.
        const QWidget *window = field->window();
        const QColor background = (window ? window->palette() : field->palette()).color(QPalette::Window);
        pal.setColor(QPalette::Base, background);
    }
    field->setPalette(pal);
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

// Stops at the first empty field in creation order, so only one warning is shown per check.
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
            // An empty editable drop-down has its typed text cleared. An empty non-editable one is
            // left as it is.
            if (c->count() > 0)
                c->setCurrentIndex(0);
            else if (c->isEditable())
                c->clearEditText();
        }
    }
}

void markRequiredFields(QWidget *form)
{
    for (QWidget *w : formFields(form))
        applyFieldLook(w);
}

void makeNumberBox(QLineEdit *box)
{
    // The validator needs a whole match, so "12.5", "12." and "" pass and "1.2.3" is refused. The
    // empty box is later refilled with "0" on focus-out.
    static const QRegularExpression number(QStringLiteral("[0-9]*\\.?[0-9]*"));
    box->setValidator(new QRegularExpressionValidator(number, box));
    box->installEventFilter(new NumberBoxFilter(box));
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0"));
}

// Parented to the form and filtering it, so each Show event picks up fields added after
// construction.
EditingKeys::EditingKeys(QWidget *form) : QObject(form), form_(form)
{
    form->installEventFilter(this);
    rescan();
}

// Each field is filtered once. On destruction its entries leave both tables, so a later object at
// the same address does not inherit them.
void EditingKeys::watch(QWidget *field)
{
    if (watched_.contains(field))
        return;
    watched_.insert(field);
    field->installEventFilter(this);
    connect(field, &QObject::destroyed, this, [this](QObject *gone) {
        watched_.remove(gone);
        enterActions_.remove(gone);
    });
}

void EditingKeys::rescan()
{
    for (QWidget *w : formFields(form_)) {
        watch(w);
        applyFieldLook(w);
    }
}

// One EditingKeys per form, found as a direct child. Calling this again rescans instead of adding
// a second filter.
EditingKeys *installFormBehaviour(QWidget *form)
{
    auto *keys = form->findChild<EditingKeys *>(QString(), Qt::FindDirectChildrenOnly);
    if (!keys)
        keys = new EditingKeys(form);
    else
        keys->rescan();
    return keys;
}

// Also watches the field, so a widget outside formFields can get an Enter action. A second call
// replaces the first action.
void EditingKeys::onEnter(QWidget *field, std::function<void()> action)
{
    watch(field);
    enterActions_.insert(field, std::move(action));
}

bool EditingKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form_) {
        if (event->type() == QEvent::Show)
            rescan();
        return false;
    }
    // Keeps the look in step whenever a field becomes read-only or disabled, or comes back.
    if (event->type() == QEvent::ReadOnlyChange || event->type() == QEvent::EnabledChange) {
        if (auto *w = qobject_cast<QWidget *>(watched))
            applyFieldLook(w);
        return false;
    }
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
    // Ctrl+Enter moves back even in multi-line boxes. Plain Enter there is not consumed, so it
    // inserts a line break. The arrows act only with no modifier, so Shift+Down still selects.
    if (enter && ctrl)
        previous = true;
    else if (enter && !multiLine)
        next = true;
    else if (key->key() == Qt::Key_Down && !keepsArrows && key->modifiers() == Qt::NoModifier)
        next = true;
    else if (key->key() == Qt::Key_Up && !keepsArrows && key->modifiers() == Qt::NoModifier)
        previous = true;
    if (next) {
        // The onEnter action replaces only the Enter move. Down in the same field still moves the
        // focus.
        if (auto it = enterActions_.constFind(watched); enter && it != enterActions_.cend()) {
            it.value()();
            return true;
        }
        moveFocus(form_, field, true);
        // Consumed, so the dialog's default button never sees this Enter.
        return true;
    }
    if (previous) {
        moveFocus(form_, field, false);
        return true;
    }
    return false;
}

} // namespace lanvira::ui
