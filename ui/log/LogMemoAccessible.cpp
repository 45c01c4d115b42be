#include "LogMemoAccessible.h"

#include <algorithm>
#include <utility>

#include <QAccessibleWidget>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include "EditableTextAccessible.h"
#include "LogMemo.h"
#include "QtRules.h"
#include "TextSlices.h"
#include "WordBounds.h"

namespace vellaro::ui {

namespace {

// How far along a line a word or a sentence is looked for: a screen reader asks about the
// text near the caret, and one line may hold millions of characters. Words as far as the
// log's own word steps reach; sentences, found by a slower search, a few thousand
// characters either side, more than any sentence of the log has.
constexpr int Reach = 1 << 16;
constexpr int SentenceReach = 4096;

// The text interface of the plain text edit, on the log's lines: every answer is what the
// plain text edit's interface gives (its quirks too: an offset out of range is taken as
// the caret, and the word, line or paragraph "after" an offset is the one at it), found
// from the lines around the offset and never from the whole text.
class LogMemoAccessible : public EditableTextAccessible {
public:
    explicit LogMemoAccessible(LogMemo* memo) : EditableTextAccessible(memo) {}

    QString text(QAccessible::Text type) const override {
        return type == QAccessible::Value ? memo()->toPlainText() : QAccessibleWidget::text(type);
    }

    void setText(QAccessible::Text type, const QString& text) override {
        if (type != QAccessible::Value) {
            QAccessibleWidget::setText(type, text);
        } else if (!memo()->isReadOnly()) {
            // One step the user can take back, where the plain text edit forgot its history.
            memo()->replace(0, characterCount(), text);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectableText = true;
        state.multiLine = true;
        if (memo()->isReadOnly()) {
            state.readOnly = true;
        } else {
            state.editable = true;
        }
        return state;
    }

    // --- QAccessibleTextInterface
    void selection(int index, int* startOffset, int* endOffset) const override {
        const bool any = index == 0 && memo()->hasSelection();
        *startOffset = any ? cursor().selectionStart() : 0;
        *endOffset = any ? cursor().selectionEnd() : 0;
    }
    int selectionCount() const override { return memo()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int index) override {
        if (index == 0) {
            memo()->setPosition(memo()->position());
        }
    }
    void setSelection(int index, int startOffset, int endOffset) override {
        if (index != 0) {
            return;
        }
        const auto [anchor, position] = range(startOffset, endOffset);
        memo()->setSelection(anchor, position);
    }
    int cursorPosition() const override { return memo()->position(); }
    void setCursorPosition(int position) override {
        if (inRange(position)) {
            memo()->setPosition(position);
        }
    }
    QString text(int startOffset, int endOffset) const override {
        const auto [anchor, position] = range(startOffset, endOffset);
        return document().text(std::min(anchor, position), std::max(anchor, position));
    }
    int characterCount() const override { return document().length(); }
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount()) {
            return {};
        }
        // Of the characters in view only: a screen reader shows where they are.
        const QRect rect = memo()->characterRect(offset);
        return rect.isEmpty() || !memo()->viewport()->rect().intersects(rect)
                       ? QRect()
                       : QRect(memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint at = memo()->viewport()->mapFromGlobal(point);
        return memo()->viewport()->rect().contains(at) ? memo()->characterAt(at) : -1;
    }
    // Scrolls the substring's start into view and leaves the caret where it is.
    void scrollToSubstring(int startIndex, int endIndex) override {
        static_cast<void>(endIndex);
        if (!inRange(startIndex)) {
            return;
        }
        const int line = document().lineAt(startIndex).first;
        QScrollBar* vertical = memo()->verticalScrollBar();
        if (line < vertical->value() || line >= vertical->value() + std::max(vertical->pageStep(), 1)) {
            vertical->setValue(line);
        }
        const QRect rect = memo()->characterRect(startIndex);
        const int width = memo()->viewport()->width();
        if (!rect.isNull() && (rect.left() < 0 || rect.right() >= width)) {
            QScrollBar* horizontal = memo()->horizontalScrollBar();
            horizontal->setValue(horizontal->value() + rect.center().x() - width / 2);
        }
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        const auto [start, end] = boundaries(orCaret(offset), boundary);
        return answer(start, end, startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        const int at = orCaret(offset);
        const int start = boundaries(at, boundary).first;
        // Before the first unit there is none: the plain text edit gives the first again.
        const auto [from, to] = boundaries(inRange(start - 1) ? start - 1 : at, boundary);
        return answer(from, to, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        const int end = boundaries(orCaret(offset), boundary).second;
        const auto [from, to] = boundaries(end, boundary);
        return answer(from, to, startOffset, endOffset);
    }
    // The log's font, as the plain text edit tells of its text's format.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const int count = characterCount();
        if (offset == -2) {
            offset = cursorPosition();
        }
        if (offset == -1 || offset == count) {
            offset = count - 1;
        }
        if (offset < 0 || offset > count) {
            *startOffset = *endOffset = -1;
            return {};
        }
        const int line = document().lineAt(offset).first;
        *startOffset = document().lineStart(line);
        *endOffset = std::min(*startOffset + sizeOf(document().line(line)) + 1, count);
        const QFont font = memo()->font();
        QString family = font.family();
        for (const QChar c : {u'\\', u':', u',', u'=', u';', u'"'}) {
            family.replace(c, QStringLiteral("\\") + c);
        }
        QString out;
        if (!family.isEmpty()) {
            out += QStringLiteral("font-family:\"%1\";").arg(family);
        }
        if (const int size = font.pointSize(); size != 0) {
            out += QStringLiteral("font-size:%1pt;").arg(size);
        }
        out += QStringLiteral("font-weight:%1;").arg(font.weight() > QFont::Normal ? u"bold" : u"normal");
        out += QStringLiteral("font-style:%1;")
                       .arg(font.style() == QFont::StyleItalic    ? u"italic"
                            : font.style() == QFont::StyleOblique ? u"oblique"
                                                                  : u"normal");
        if (QtRules::running().lineThroughAttribute) {
            out += QStringLiteral("text-line-through-type:%1;").arg(font.strikeOut() ? u"single" : u"none");
        }
        if (font.underline()) {
            out += QStringLiteral("text-underline-style:solid;text-underline-type:single;");
        }
        if (document().isRightToLeft(line)) {
            out += QStringLiteral("writing-mode:rl;");
        }
        out += QStringLiteral("text-position:baseline;text-align:left;");
        return out;
    }

    // --- QAccessibleEditableTextInterface: each one step of the user's, undone as one
    void deleteText(int startOffset, int endOffset) override { edit(startOffset, endOffset, {}); }
    void insertText(int offset, const QString& text) override { edit(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        edit(startOffset, endOffset, text);
    }

private:
    LogMemo* memo() const { return static_cast<LogMemo*>(widget()); }
    const LogDocument& document() const { return memo()->document(); }
    const LogCursor& cursor() const { return memo()->cursor(); }

    bool inRange(int offset) const { return offset >= 0 && offset <= characterCount(); }
    int orCaret(int offset) const { return inRange(offset) ? offset : memo()->position(); }

    // The anchor and the caret a QTextCursor copied from the log's ends with when set to
    // from and then, keeping the anchor, to: a position out of range leaves it as it was.
    std::pair<int, int> range(int from, int to) const {
        int anchor = memo()->anchor();
        int position = memo()->position();
        if (inRange(from)) {
            anchor = position = from;
        }
        if (inRange(to)) {
            position = to;
        }
        return {anchor, position};
    }

    void edit(int from, int to, const QString& text) {
        if (memo()->isReadOnly() || !inRange(from) || !inRange(to)) {
            return;
        }
        memo()->replace(std::min(from, to), std::max(from, to), text);
    }

    QString answer(int start, int end, int* startOffset, int* endOffset) const {
        *startOffset = start;
        *endOffset = end;
        return document().text(start, end);
    }

    // The unit around a position, as Qt's accessibility finds it with a QTextCursor.
    std::pair<int, int> boundaries(int position, QAccessible::TextBoundaryType boundary) const {
        const auto [line, column] = document().lineAt(position);
        const int start = document().lineStart(line);
        const int size = sizeOf(document().line(line));
        switch (boundary) {
            case QAccessible::CharBoundary:
                return {position, column < size ? start + cursor().nextInLine(line, column, false)
                                                : std::min(position + 1, characterCount())};
            case QAccessible::WordBoundary: {
                const int from = startOfWord(line, column);
                return {start + from, start + endOfWord(line, from)};
            }
            case QAccessible::SentenceBoundary: {
                const auto [from, to] = sentence(line, column);
                return {start + from, start + to};
            }
            case QAccessible::LineBoundary:
            case QAccessible::ParagraphBoundary:
                return {start, start + size};
            case QAccessible::NoBoundary:
                break;
        }
        return {0, characterCount()};
    }

    // QTextCursor's StartOfWord and EndOfWord, the latter within reach.
    int startOfWord(int line, int column) const {
        return ui::startOfWord(document().line(line), column,
                               [&](int from) { return cursor().previousInLine(line, from, true); })
                .value_or(column);
    }

    int endOfWord(int line, int column) const {
        const QString& text = document().line(line);
        return ui::endOfWord(text, column, std::min(sizeOf(text), column + Reach));
    }

    // The sentence around a column, as QTextBoundaryFinder finds it in the line (here in the
    // part of the line within reach).
    std::pair<int, int> sentence(int line, int column) const {
        const QString& text = document().line(line);
        const int size = sizeOf(text);
        const int from = std::max(0, column - SentenceReach);
        const int to = std::min(size, column + SentenceReach);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Sentence, text.constData() + from, to - from);
        finder.setPosition(column - from);
        qsizetype previous = column - from;
        if (!(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
            previous = finder.toPreviousBoundary();
        }
        const qsizetype next = finder.toNextBoundary();
        return {previous >= 0 ? from + static_cast<int>(previous) : 0,
                next >= 0 ? from + static_cast<int>(next) : size};
    }
};

QAccessibleInterface* logMemoInterface(const QString& className, QObject* object) {
    if (className == QLatin1String(LogMemo::staticMetaObject.className()) && object != nullptr &&
        object->isWidgetType()) {
        return new LogMemoAccessible(static_cast<LogMemo*>(object));
    }
    return nullptr;
}

}  // namespace

void installLogMemoAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(logMemoInterface);
        return true;
    }();
    static_cast<void>(installed);
}

}  // namespace vellaro::ui
