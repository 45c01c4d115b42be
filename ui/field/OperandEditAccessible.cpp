/*
 * Presents an operand field to Qt's accessibility as editable text, with the field itself as the
 * only store: the interface keeps no text, caret or selection of its own. A factory, registered
 * once, builds an interface when Qt asks for one for the field's class. Reads then go straight to
 * the field, while changes go through its replace(), so they join the undo history like the user's
 * edits. Word queries take their own path, searching a bounded window around the offset; other
 * boundaries are left to Qt's default search.
 */
#include "OperandEditAccessible.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <QWidget>

#include "EditableTextAccessible.h"
#include "OperandEdit.h"
#include "TextSlices.h"

namespace vellaro::ui {

namespace {

// How far around an offset words are looked for: a screen reader asks about the words near
// the caret, and a field may hold millions of characters.
constexpr int WordReach = 4096;

// Tells a word's edge from a mere break opportunity, such as the gap between two punctuation
// marks, and from a place that is no boundary.
bool bounds(const QTextBoundaryFinder& finder) {
    return (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) != 0;
}

// The word around offset in text, as Qt's text interface finds it, but in a window of the
// text and always ending: Qt 6.4's own search never returns on a text that begins with a
// mark such as "," (the line edit's screen reader then freezes the window).
std::pair<int, int> wordAt(const QString& text, int offset) {
    // The finder sees only the window, so its positions count from from. With 10000 characters and
    // offset 5000 the window is [904, 9096), and the finder starts at 4096.
    const int from = std::max(0, offset - WordReach);
    const int to = std::min(sizeOf(text), offset + WordReach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.constData() + from, to - from);
    finder.setPosition(std::clamp(offset, from, to) - from);
    // Steps back to a word's edge or the window's start. An offset already on an edge stays: in
    // "12 34", offset 1 gives [0, 2), but offset 2 gives [2, 3), the space.
    while (!bounds(finder) && finder.toPreviousBoundary() > 0) {
    }
    // The finder's position is -1 once it has stepped back past the start, which counts as 0 here.
    const int start = std::max(0, static_cast<int>(finder.position()));
    finder.setPosition(start);
    int end = start;
    // Runs over the breaks inside a stretch of blanks and marks up to the next word's edge.
    // Without a further boundary end stays at start, so an offset at the text's end gives an empty
    // range.
    for (qsizetype next = finder.toNextBoundary(); next >= 0; next = finder.toNextBoundary()) {
        end = static_cast<int>(next);
        if (next >= to - from || bounds(finder)) {
            break;
        }
    }
    return {from + start, from + std::max(end, start)};
}

class OperandEditAccessible : public EditableTextAccessible {
public:
    explicit OperandEditAccessible(OperandEdit* field) : EditableTextAccessible(field) {}

    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Value ? field()->text() : QAccessibleWidget::text(type);
    }

    void setText(QAccessible::Text type, const QString& text) override {
        if (type == QAccessible::Value) {
            // Not the field's setText(), which would clear the undo history.
            field()->replace(0, characterCount(), text);
        } else {
            QAccessibleWidget::setText(type, text);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    // --- QAccessibleTextInterface
    void selection(int index, int* startOffset, int* endOffset) const override {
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
    // The index is ignored, as the field has one selection; the field wants a length where the
    // screen reader gives an end.
    void setSelection(int, int startOffset, int endOffset) override {
        field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        // A reversed range yields nothing; unclamped, a length of -1 would make mid() return the
        // whole rest of the text.
        return field()->text().mid(startOffset, std::max(endOffset - startOffset, 0));
    }
    int characterCount() const override { return sizeOf(field()->text()); }
    QRect characterRect(int offset) const override {
        const QRect rect = field()->characterRect(offset);
        // A character out of view keeps its null rectangle instead of being given a place on the
        // screen.
        return rect.isNull() ? rect : QRect(field()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        // Only x counts on a single line, so a point above or below the field still finds an
        // offset.
        return field()->positionAt(field()->mapFromGlobal(point).x());
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // The view follows the caret, which is left at startIndex: the start goes last, so it
        // takes precedence when both ends don't fit.
        field()->setCursorPosition(endIndex);
        field()->setCursorPosition(startIndex);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        if (boundary != QAccessible::WordBoundary) {
            return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
        }
        const QString& all = field()->text();
        // The offset just past the last character is accepted, as a caret may stand there.
        if (offset < 0 || offset > sizeOf(all)) {
            *startOffset = *endOffset = -1;
            return {};
        }
        const auto [start, end] = wordAt(all, offset);
        *startOffset = start;
        *endOffset = end;
        return all.mid(start, end - start);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        if (boundary != QAccessible::WordBoundary) {
            return QAccessibleTextInterface::textBeforeOffset(offset, boundary, startOffset, endOffset);
        }
        const auto [start, end] = wordAt(field()->text(), offset);
        static_cast<void>(end);
        if (start <= 0) {
            // Nothing before, as Qt's own search says it.
            *startOffset = -1;
            *endOffset = offset == 0 ? -1 : 0;
            return {};
        }
        // The character before this stretch belongs to the previous one. In "12 34", offset 4 lies
        // in [3, 5), so offset 2 is looked up and gives the space.
        return textAtOffset(start - 1, boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        if (boundary != QAccessible::WordBoundary) {
            return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset, endOffset);
        }
        const auto [start, end] = wordAt(field()->text(), offset);
        static_cast<void>(start);
        if (end >= characterCount()) {
            *startOffset = *endOffset = -1;  // nothing after
            return {};
        }
        // A stretch's end is the next one's first offset: in "12 34", offset 0 ends at 2, and
        // looking up 2 gives the space.
        return textAtOffset(end, boundary, startOffset, endOffset);
    }
    // Reports the whole text as one run without attributes, whatever the offset.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // --- QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override { field()->replace(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { field()->replace(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        field()->replace(startOffset, endOffset, text);
    }

private:
    // The cast relies on operandEditInterface(), which builds this interface for an OperandEdit
    // only.
    OperandEdit* field() const { return static_cast<OperandEdit*>(widget()); }
};

QAccessibleInterface* operandEditInterface(const QString& className, QObject* object) {
    // Qt also asks with the names of base classes, so a class derived from OperandEdit is served
    // too. For other names the null result lets Qt go on looking.
    if (className == QLatin1String(OperandEdit::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new OperandEditAccessible(static_cast<OperandEdit*>(object));
    }
    return nullptr;
}

}  // namespace

void installOperandEditAccessibility() {
    // The initializer of a local static runs on the first call alone, so further fields don't add
    // the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(operandEditInterface);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace vellaro::ui
