/*
 * Lets a screen reader read, select and edit an operand field through Qt's accessibility
 * interfaces. A factory registered once with Qt wraps a matching widget in an adapter that holds
 * no text or caret of its own: queries and changes go straight to the live field. Offsets are
 * positions in the field's text, while rectangles and points are converted between widget and
 * screen coordinates. Changes to the text go through the field's replace(), so the user can undo
 * them.
 */
#include "OperandEditAccessible.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QWidget>

#include "OperandEdit.h"

namespace vellaro::ui {

namespace {

int sizeOf(const QString& text) {
    return static_cast<int>(text.size());
}

class OperandEditAccessible : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit OperandEditAccessible(OperandEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    // Each interface is a separate base subobject with its own address. The result travels as
    // void*, so the cast to the exact base must happen here.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Value ? field()->text() : QAccessibleWidget::text(type);
    }

    void setText(QAccessible::Text type, const QString& text) override {
        if (type == QAccessible::Value) {
            // The field's setText() would clear the undo history; replacing the full range keeps
            // it.
            field()->replace(0, characterCount(), text);
        } else {
            QAccessibleWidget::setText(type, text);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // Set unconditionally, as the field's isReadOnly() is constantly false.
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    // --- QAccessibleTextInterface
    void selection(int index, int* startOffset, int* endOffset) const override {
        // Without a selection the field's selectionStart() is -1, so 0, 0 is reported instead.
        const bool any = index == 0 && field()->hasSelectedText();
        *startOffset = any ? field()->selectionStart() : 0;
        *endOffset = any ? field()->selectionEnd() : 0;
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int index) override {
        if (index == 0) {
            field()->deselect();
        }
    }
    void setSelection(int, int startOffset, int endOffset) override {
        // The field takes a length, not an end: offsets 3 and 7 become start 3, length 4.
        field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        // Clamped because mid() reads a length of -1 as "to the end": offsets 5 and 4 must give
        // nothing, not the rest.
        return field()->text().mid(startOffset, std::max(endOffset - startOffset, 0));
    }
    int characterCount() const override { return sizeOf(field()->text()); }
    QRect characterRect(int offset) const override {
        const QRect rect = field()->characterRect(offset);
        // A null rectangle stays null; mapped, its corner would become the field's place on the
        // screen.
        return rect.isNull() ? rect : QRect(field()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        // With a single line of text, only x matters.
        return field()->positionAt(field()->mapFromGlobal(point).x());
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        field()->setCursorPosition(endIndex);
        // The caret ends at startIndex, so the start is visited last.
        field()->setCursorPosition(startIndex);
    }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        // The whole text is one run without attributes.
        return {};
    }

    // --- QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override { field()->replace(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { field()->replace(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        field()->replace(startOffset, endOffset, text);
    }

private:
    OperandEdit* field() const { return static_cast<OperandEdit*>(widget()); }
};

QAccessibleInterface* operandEditInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(OperandEdit::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new OperandEditAccessible(static_cast<OperandEdit*>(object));
    }
    // Null lets Qt go on to its other factories.
    return nullptr;
}

}  // namespace

void installOperandEditAccessibility() {
    // The static's initializer runs on the first call only, however many fields are constructed.
    static const bool installed = [] {
        QAccessible::installFactory(operandEditInterface);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace vellaro::ui
