/*
 * Gives screen readers their view of a line edit and carries out what they ask of it. Once
 * install() has registered createInterface() with Qt, a query about a line edit gets a
 * LineEditAccessible, which holds no text of its own and asks the widget each time. Pieces of text
 * come out through shownText(), so a hidden text yields none, while offsets and counts still
 * follow the real text. Changes to the text itself are built on a copy and handed to edit(), the
 * one place that checks read-only and the validator.
 */
#include "platform/controls/LineEditAccessible.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QLineEdit>
#include <QValidator>

namespace {

QAccessibleInterface* createInterface(const QString& className, QObject* object)
{
    // Asked once for each class from the most derived one up: a line edit
    // of any kind is answered at QLineEdit. A spin box's own line edit has
    // no interface, as in Qt: the spin box speaks for its text.
    if (className != QLatin1String("QLineEdit") || !object || !object->isWidgetType())
        return nullptr;
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (!edit || edit->objectName() == QLatin1String("qt_spinbox_lineedit"))
        return nullptr;
    // Qt's accessibility cache takes ownership of the interface, so nothing here deletes it.
    return new LineEditAccessible(edit);
}

}  // namespace

LineEditAccessible::LineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText)
{
    // An object connected to either signal is reported to screen readers as controlled by this
    // line edit.
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

void LineEditAccessible::install()
{
    // A local static is initialised on the first call alone, so the factory is registered once
    // although every TextBox constructor comes through here.
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    (void)installed;
}

QLineEdit* LineEditAccessible::lineEdit() const
{
    return static_cast<QLineEdit*>(widget());
}

QString LineEditAccessible::shownText() const
{
    // Any mode but Normal counts as hidden, PasswordEchoOnEdit included.
    return lineEdit()->echoMode() == QLineEdit::Normal ? lineEdit()->text() : QString();
}

int LineEditAccessible::resolved(int offset) const
{
    // Other values pass unchanged, -1 too, which textAtOffset() then takes as the end of the text.
    return offset == -2 ? cursorPosition() : offset;
}

QAccessible::State LineEditAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.readOnly = lineEdit()->isReadOnly();
    s.passwordEdit = lineEdit()->echoMode() != QLineEdit::Normal;
    s.selectableText = true;
    return s;
}

QString LineEditAccessible::text(QAccessible::Text t) const
{
    QString str;
    if (t == QAccessible::Value) {
        const QLineEdit::EchoMode mode = lineEdit()->echoMode();
        // A hidden text of five characters reads as "*****"; with NoEcho not even the stars are
        // given.
        if (mode == QLineEdit::Normal)
            str = lineEdit()->text();
        else if (mode != QLineEdit::NoEcho)
            str = QString(lineEdit()->text().size(), u'*');
    }
    if (str.isEmpty())
        str = QAccessibleWidget::text(t);
    // The placeholder is the last resort: a description the base class finds comes first.
    if (str.isEmpty() && t == QAccessible::Description)
        str = lineEdit()->placeholderText();
    return str;
}

void LineEditAccessible::setText(QAccessible::Text t, const QString& text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    edit(text);
}

void LineEditAccessible::edit(const QString& text)
{
    if (lineEdit()->isReadOnly())
        return;
    QString checked = text;
    int position = 0;
    // Only Acceptable passes: with a range of 10 to 99, "5" is merely Intermediate and the box
    // stays as it was. validate() may also rewrite its argument, which is why the checked copy is
    // set and not the text passed in.
    if (const QValidator* validator = lineEdit()->validator();
        validator && validator->validate(checked, position) != QValidator::Acceptable)
        return;
    lineEdit()->setText(checked);
}

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The result is a void pointer, so each cast must first pick the right base: with several
    // bases, their addresses within the object differ.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void LineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    // A line edit has at most one selection, number 0; any other index yields 0, 0.
    if (selectionIndex != 0)
        return;
    // -1, -1 without a selection: the bridge then reports the cursor.
    *startOffset = lineEdit()->selectionStart();
    *endOffset = *startOffset < 0 ? -1 : lineEdit()->selectionEnd();
}

int LineEditAccessible::selectionCount() const
{
    return lineEdit()->hasSelectedText() ? 1 : 0;
}

void LineEditAccessible::addSelection(int startOffset, int endOffset)
{
    // With a single selection to hold, adding one replaces the present one.
    setSelection(0, startOffset, endOffset);
}

void LineEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        lineEdit()->deselect();
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    // The line edit wants a start and a length: offsets 2 to 5 become start 2, length 3.
    if (selectionIndex == 0)
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
}

int LineEditAccessible::cursorPosition() const
{
    return lineEdit()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position)
{
    lineEdit()->setCursorPosition(position);
}

QString LineEditAccessible::text(int startOffset, int endOffset) const
{
    // Swapped offsets must stop here: 4 and 3 would give mid() a length of -1, which means all the
    // rest of the text.
    if (startOffset > endOffset)
        return QString();
    return shownText().mid(startOffset, endOffset - startOffset);
}

QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const
{
    if (lineEdit()->echoMode() != QLineEdit::Normal) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    return QAccessibleTextInterface::textBeforeOffset(resolved(offset), boundaryType, startOffset, endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    if (lineEdit()->echoMode() != QLineEdit::Normal) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    return QAccessibleTextInterface::textAfterOffset(resolved(offset), boundaryType, startOffset, endOffset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const
{
    if (lineEdit()->echoMode() != QLineEdit::Normal) {
        *startOffset = *endOffset = -1;
        return QString();
    }
    // The cursor is resolved before the end is handled, so a cursor standing at the end gets the
    // same treatment as -1. In "foo bar" both become 7, then 6 for a word, which lies in "bar". An
    // empty text keeps offset 0.
    offset = resolved(offset);
    const int length = characterCount();
    if (offset == -1)
        offset = length;
    // Qt 6.4 looks for the end of the word or sentence at the end of the
    // text without ever finding it; the one there is the one that ends it.
    const bool item = boundaryType == QAccessible::WordBoundary || boundaryType == QAccessible::SentenceBoundary;
    if (item && length > 0 && offset == length)
        offset = length - 1;
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

int LineEditAccessible::characterCount() const
{
    // Counts UTF-16 units, as the offsets do: a character outside the basic plane counts as two.
    return int(lineEdit()->text().size());
}

QRect LineEditAccessible::characterRect(int offset) const
{
    // Empty past the end and for a hidden text, which therefore gives no positions away.
    const QString ch = text(offset, offset + 1);
    if (ch.isEmpty())
        return QRect();
    // Measured from the cursor, which the line edit places where it scrolled
    // the text to: its rectangle is centred on the cursor's position.
    const QRect cursor = lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetrics fm(lineEdit()->font());
    const QString shown = shownText();
    // right() is the last column inside the rectangle, hence the 1: left 48 and width 4 give right
    // 51 and centre 50.
    const int cursorX = (cursor.left() + cursor.right() + 1) / 2;
    // With the cursor at x 50, 24 pixels of text before it and 40 before the offset, the character
    // starts at 50 + 40 - 24 = 66.
    const int x =
        cursorX + fm.horizontalAdvance(shown.left(offset)) - fm.horizontalAdvance(shown.left(cursorPosition()));
    int w = fm.horizontalAdvance(ch);
    // A combining mark may have no width of its own; a space's width keeps the rectangle from
    // being empty.
    if (w == 0)
        w = fm.horizontalAdvance(u' ');
    return QRect(lineEdit()->mapToGlobal(QPoint(x, cursor.top())), QSize(w, fm.height()));
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const
{
    return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // The line edit scrolls to keep its cursor in view, so moving the cursor does the scrolling.
    // The start comes last and wins when both ends do not fit; the cursor stays there.
    lineEdit()->setCursorPosition(endIndex);
    lineEdit()->setCursorPosition(startIndex);
}

QString LineEditAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    // A line edit has no attributes of its own: one run, the whole text.
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}

void LineEditAccessible::deleteText(int startOffset, int endOffset)
{
    // text() returns a copy, so the box is untouched until edit() accepts the result.
    edit(lineEdit()->text().remove(startOffset, endOffset - startOffset));
}

void LineEditAccessible::insertText(int offset, const QString& text)
{
    edit(lineEdit()->text().insert(offset, text));
}

void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    // Offsets 2 to 4 of "abcdef" replaced by "X" give "abXef", checked as one change and not as a
    // removal and an insertion.
    edit(lineEdit()->text().replace(startOffset, endOffset - startOffset, text));
}
