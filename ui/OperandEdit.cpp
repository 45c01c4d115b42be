/*
 * A one-line text field that can hold a very long text, because it lays out and measures just the
 * stretch near scroll_ rather than the whole string. Keys, pastes, drops and input methods end in
 * apply(), which changes text_, records the edit for undo, puts the caret after it and tells
 * listeners; setText() instead starts afresh without history. Caret moves go through
 * setCursorAndAnchor(), where the selection is whatever lies between cursor_ and anchor_. Both
 * then call scrollToCursor(), which picks scroll_, and painting and hit testing use the layout
 * that shown() rebuilds once invalidateShown() has marked it stale.
 */
#include "OperandEdit.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>

#include "ClipboardReader.h"
#include "EditMenu.h"
#include "OperandEditAccessible.h"

namespace vellaro::ui {

namespace {

// QLineEdit's margins between its frame and its text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
// Grapheme boundaries are looked for this far around a position; a cluster longer than
// that (thousands of combining marks) is then crossed in steps rather than at once.
constexpr int BoundaryReach = 64;

// Positions here are int while QString counts in qsizetype, so the field relies on texts whose
// length fits an int.
int sizeOf(const QString& text) {
    return static_cast<int>(text.size());
}

// The kinds of character that word moves and the double click tell apart; a run of one kind ends
// where the next begins.
enum class CharClass { Word, Space, Other };

// Marks count as word characters so that an accent stays with its letter, and surrogates so that
// neither half of a pair becomes a word boundary. "1,5" is therefore Word, Other, Word.
CharClass classOf(QChar c) {
    if (c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_') || c.isSurrogate()) {
        return CharClass::Word;
    }
    return c.isSpace() ? CharClass::Space : CharClass::Other;
}

// The grapheme boundary after (forward) or before position, found in a window around it.
int graphemeStep(const QString& text, int position, bool forward) {
    // The finder sees a window, not the text: at position 1000 of a long text it gets 936 to 1064.
    // Its positions count from the window's start, so from is subtracted going in and added coming
    // out.
    const int from = std::max(0, position - BoundaryReach);
    const int to = std::min(sizeOf(text), position + BoundaryReach);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from, to - from);
    finder.setPosition(position - from);
    const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
    // The finder answers -1 when it has no boundary in that direction; the window's edge is then
    // the step.
    if (found < 0) {
        return forward ? to : from;
    }
    return from + static_cast<int>(found);
}

// What the screen shows of a character: controls and line breaks as blanks, as QLineEdit does.
QChar displayed(QChar c) {
    // One code unit in, one out: offsets in the layout stay offsets in text_ less scroll_.
    // Dropping or expanding a character here would shift the caret, the selection and mouse hits.
    const char16_t unit = c.unicode();
    if ((unit < 0x20 && unit != u'\t') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
        c == QChar::ObjectReplacementCharacter) {
        return QLatin1Char(' ');
    }
    return c;
}

// Judged by the first code unit alone. A high surrogate is not printable by itself but starts a
// character outside the basic plane, so it is let through; the control characters that Ctrl
// combinations produce are not.
bool isPrintableText(const QString& text) {
    return !text.isEmpty() && (text.front().isPrint() || text.front().isHighSurrogate());
}

// Takes a temporary because updateAccessibility() wants a pointer to an event that lives for the
// length of the call.
void notifyAccessibility(QAccessibleEvent&& event) {
    if (QAccessible::isActive()) {
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace

OperandEdit::OperandEdit(QWidget* parent) : QWidget(parent) {
    installOperandEditAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt may merge quick key presses into one event with several characters; handleEditKey()
    // inserts the event's text whole, so none is lost.
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MacShowFocusRect);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setAcceptDrops(true);  // text dropped on a field goes in, as into a line edit
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    // Keeps the shaped text between draws, so a blink of the caret does not shape it again.
    shown_.setCacheEnabled(true);
}

OperandEdit::~OperandEdit() = default;

// --- the text and its edits -------------------------------------------------------------

void OperandEdit::setText(const QString& text) {
    // A paste still being read belongs to the old text; without its range it is dropped when it
    // arrives.
    pendingPastes_.clear();
    // Setting the text is not an edit: undo cannot go back past it.
    history_.clear();
    done_ = 0;
    const int oldCursor = cursor_;
    text_ = text;  // shared, not copied
    cursor_ = anchor_ = sizeOf(text_);
    // The old scroll position may lie beyond the new text, so scrolling starts again from the
    // front.
    scroll_ = 0;
    invalidateShown();
    scrollToCursor();
    update();
    emit textChanged(text_);
    announceCursor(oldCursor, true);
}

// Positions out of range are pulled in, and a to before from counts as from: on "12345",
// replace(3, 1, "x") removes nothing and gives "123x45".
void OperandEdit::replace(int from, int to, const QString& text) {
    from = std::clamp(from, 0, sizeOf(text_));
    to = std::clamp(to, from, sizeOf(text_));
    apply(from, to - from, text, false);
}

// Expects position and removedLength to lie within the text; replace() clamps for its callers,
// this does not. With typed set, the edit may join the previous one into a single undo step.
void OperandEdit::apply(int position, int removedLength, const QString& inserted, bool typed) {
    if (removedLength == 0 && inserted.isEmpty()) {
        return;
    }
    const int oldCursor = cursor_;
    // Pastes still waiting for their text hold positions, which have to move along with the text
    // around them.
    pendingPastes_.edited(position, removedLength, sizeOf(inserted));
    Edit edit{position, text_.mid(position, removedLength), inserted, typed};
    // Kept apart from edit, which is moved into the history before the accessibility event below
    // needs the removed text.
    const QString removed = edit.removed;
    // Also true of an empty field (0 == 0), so a paste into it takes over the pasted string
    // instead of copying it in.
    if (removedLength == sizeOf(text_)) {
        edit.removed = text_;  // the whole text: shared rather than copied
        text_ = inserted;
    } else {
        text_.replace(position, removedLength, inserted);
    }
    // Drops the undone edits: after a new one they no longer fit the text. undo() and redo() come
    // through here too and put their entries back afterwards.
    history_.resize(done_);
    Edit* last = history_.empty() ? nullptr : &history_.back();
    // Typing in one go is one undo step. "1" typed at 0 and "2" at 1 meet (0 + 1 == 1) and become
    // one entry "12"; typing elsewhere, or over a selection, starts a new entry. done_ needs no
    // change when entries join, as the count stays the same.
    if (typed && last != nullptr && last->typed && last->removed.isEmpty() && edit.removed.isEmpty() &&
        last->position + sizeOf(last->inserted) == position) {
        last->inserted += inserted;
    } else {
        history_.push_back(std::move(edit));
        done_ = history_.size();
    }
    cursor_ = anchor_ = position + sizeOf(inserted);
    // The old layout is stale whether or not scroll_ changes, so it is marked here rather than
    // left to scrollToCursor(), which does so just for a new scroll position.
    invalidateShown();
    scrollToCursor();
    update();
    if (!removed.isEmpty()) {
        notifyAccessibility(QAccessibleTextRemoveEvent(this, position, removed));
    }
    if (!inserted.isEmpty()) {
        notifyAccessibility(QAccessibleTextInsertEvent(this, position, inserted));
    }
    // Sent once text, caret, scroll position and history agree, so a slot that asks the field sees
    // the finished edit.
    emit textChanged(text_);
    announceCursor(oldCursor, true);
}

void OperandEdit::undo() {
    if (done_ == 0) {
        return;
    }
    // Copied, because apply() rewrites history_ while the entry is still in use.
    const Edit edit = history_[--done_];
    const std::size_t kept = done_;
    // apply() cuts the history at done_ and adds the reversed edit as if it were new. With three
    // entries, done_ goes to 2, the third is saved here, apply() leaves two and the reversal, the
    // resize drops the reversal, and the third returns, ready for redo().
    const std::vector<Edit> redoable(history_.begin() + static_cast<std::ptrdiff_t>(done_), history_.end());
    apply(edit.position, sizeOf(edit.inserted), edit.removed, false);
    history_.resize(kept);
    history_.insert(history_.end(), redoable.begin(), redoable.end());
    done_ = kept;
    // Selects what came back, with the caret at its end; if the edit had removed nothing, this is
    // a plain caret where the insertion was.
    setCursorAndAnchor(edit.position + sizeOf(edit.removed), edit.position);
}

void OperandEdit::redo() {
    if (done_ >= history_.size()) {
        return;
    }
    const Edit edit = history_[done_];
    // apply() discards what lies beyond done_ and appends its own entry, so the whole list is
    // saved, put back afterwards, and done_ moved one on.
    const std::vector<Edit> all = history_;
    const std::size_t next = done_ + 1;
    apply(edit.position, sizeOf(edit.removed), edit.inserted, false);
    history_ = all;
    done_ = next;
}

QString OperandEdit::selectedText() const {
    return hasSelectedText() ? text_.mid(selectionStart(), selectionEnd() - selectionStart()) : QString();
}

// -1 without a selection, as in QLineEdit; callers that need a position test hasSelectedText()
// first.
int OperandEdit::selectionStart() const noexcept {
    return hasSelectedText() ? std::min(cursor_, anchor_) : -1;
}

int OperandEdit::selectionEnd() const noexcept {
    return hasSelectedText() ? std::max(cursor_, anchor_) : -1;
}

// A negative length selects backwards: start 5 and length -2 leave the anchor at 5 and the caret
// at 3.
void OperandEdit::setSelection(int start, int length) {
    start = std::clamp(start, 0, sizeOf(text_));
    const int end = std::clamp(start + length, 0, sizeOf(text_));
    setCursorAndAnchor(end, start);
}

void OperandEdit::setCursorPosition(int position) {
    moveCursor(std::clamp(position, 0, sizeOf(text_)), false);
}

void OperandEdit::selectAll() {
    setCursorAndAnchor(sizeOf(text_), 0);
}

void OperandEdit::deselect() {
    setCursorAndAnchor(cursor_, cursor_);
}

void OperandEdit::copy() const {
    if (hasSelectedText()) {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

void OperandEdit::cut() {
    if (hasSelectedText()) {
        // The copy has to come first: del() takes the selection away.
        copy();
        del();
    }
}

void OperandEdit::del() {
    if (hasSelectedText()) {
        apply(selectionStart(), selectionEnd() - selectionStart(), QString(), false);
    }
}

void OperandEdit::paste() {
    pasteFrom(QClipboard::Clipboard);
}

void OperandEdit::pasteFrom(QClipboard::Mode mode) {
    // The range is noted when the paste is asked for, since the text comes later through the
    // callback. Edits made meanwhile shift it by way of apply(); a selection at the time of asking
    // is what the paste replaces.
    const PendingPastes::Id paste = pendingPastes_.add(hasSelectedText() ? selectionStart() : cursor_,
                                                       hasSelectedText() ? selectionEnd() : cursor_);
    ClipboardReader::instance().read(mode, this, [this, paste](const QString& pasted) {
        // No range is left if setText() has run since the paste was asked for; the late text then
        // has no place to go.
        const std::optional<PendingPastes::Range> range = pendingPastes_.take(paste);
        if (!range || pasted.isEmpty()) {
            return;
        }
        // A caret still at the paste goes after it; one the user has moved on keeps its place.
        const int cursor = PendingPastes::placeAfter(cursor_, *range, sizeOf(pasted));
        const int anchor = PendingPastes::placeAfter(anchor_, *range, sizeOf(pasted));
        // Both positions are worked out before this call because apply() puts caret and anchor at
        // the end of the inserted text. Not marked as typed, so the paste is an undo step of its
        // own.
        apply(range->from, range->to - range->from, pasted, false);
        setCursorAndAnchor(cursor, anchor);
    });
}

void OperandEdit::moveCursor(int position, bool keepAnchor) {
    setCursorAndAnchor(position, keepAnchor ? anchor_ : position);
}

void OperandEdit::setCursorAndAnchor(int cursor, int anchor) {
    // Nothing moved: no signal, no repaint, and the blinking goes on undisturbed.
    if (cursor == cursor_ && anchor == anchor_) {
        return;
    }
    const int oldCursor = cursor_;
    const bool selectionMoved = anchor != anchor_ || hasSelectedText() || cursor != anchor;
    cursor_ = cursor;
    anchor_ = anchor;
    scrollToCursor();
    // Shows the caret at once and starts its period anew, so it stays visible while it is being
    // moved.
    restartBlinking();
    update();
    announceCursor(oldCursor, selectionMoved);
}

// Called after the members have changed, which is why the old position has to be handed in.
void OperandEdit::announceCursor(int oldCursor, bool selectionMoved) {
    if (oldCursor != cursor_) {
        emit cursorPositionChanged(oldCursor, cursor_);
        notifyAccessibility(QAccessibleTextCursorEvent(this, cursor_));
    }
    if (selectionMoved) {
        emit selectionChanged();
        // Accessibility gets 0 and 0 for no selection in place of the -1 that the getters return.
        notifyAccessibility(
                QAccessibleTextSelectionEvent(this, std::max(0, selectionStart()), std::max(0, selectionEnd())));
    }
}

// --- positions ------------------------------------------------------------------------

int OperandEdit::nextCharacter(int position) const {
    return position >= sizeOf(text_) ? position : graphemeStep(text_, position, true);
}

int OperandEdit::previousCharacter(int position) const {
    return position <= 0 ? 0 : graphemeStep(text_, position, false);
}

// Crosses the word, or a single other character, and then the blanks after it. In "12 + 3" the
// stops from 0 are 3 (the plus), 5 (the 3) and 6, the end. From a blank it crosses blanks alone.
int OperandEdit::nextWord(int position) const {
    const int size = sizeOf(text_);
    if (position >= size) {
        return size;
    }
    const CharClass first = classOf(text_[position]);
    if (first == CharClass::Other) {
        ++position;
    }
    while (first == CharClass::Word && position < size && classOf(text_[position]) == CharClass::Word) {
        ++position;
    }
    while (position < size && classOf(text_[position]) == CharClass::Space) {
        ++position;
    }
    return position;
}

// Blanks go first, then a word or one other character. In "12 + 3" the stops back from 6 are 5, 3
// and 0.
int OperandEdit::previousWord(int position) const {
    while (position > 0 && classOf(text_[position - 1]) == CharClass::Space) {
        --position;
    }
    if (position > 0 && classOf(text_[position - 1]) != CharClass::Word) {
        return position - 1;
    }
    while (position > 0 && classOf(text_[position - 1]) == CharClass::Word) {
        --position;
    }
    return position;
}

void OperandEdit::selectWordAt(int position) {
    const int size = sizeOf(text_);
    if (size == 0) {
        return;
    }
    // A click behind the text reports its end, where there is no character; the last one is taken
    // instead.
    position = std::min(position, size - 1);
    const CharClass kind = classOf(text_[position]);
    int start = position;
    int end = position + 1;
    // Words and runs of blanks are selected whole, any other character alone: in "12 + 3" a
    // position in "12" selects 0 to 2, one on the plus just 3 to 4.
    if (kind != CharClass::Other) {
        while (start > 0 && classOf(text_[start - 1]) == kind) {
            --start;
        }
        while (end < size && classOf(text_[end]) == kind) {
            ++end;
        }
    }
    setCursorAndAnchor(end, start);
}

// --- display ----------------------------------------------------------------------------

int OperandEdit::displayedLimit() const {
    // Only marks and joiners, which sit on other characters, are narrower than half a
    // pixel: twice the width in characters, and some, fills the field with any text but
    // long runs of those, which then show in part.
    return 2 * std::max(textArea().width(), 0) + 32;
}

// Shared by the painted panel, the text area and the size hint, so that the frame drawn and the
// room reckoned for it agree.
void OperandEdit::initStyleOption(QStyleOptionFrame* option) const {
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

// Where text may be drawn. In a very small field its width can fall below zero, which
// displayedLimit() and scrollToCursor() guard against.
QRect OperandEdit::textArea() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
}

QPointF OperandEdit::textOrigin() const {
    const QRect area = textArea();
    const int lineHeight = fontMetrics().height();
    // Centres the line, odd pixels rounded so that it sits lower: an area 20 high with a line of
    // 15 gives (20 - 15 + 1) / 2 = 3.
    return QPointF(area.left(), area.top() + (area.height() - lineHeight + 1) / 2);
}

// Needed after a change to the text, scroll_, the composed text, the font, the style, the
// direction or the field's width; otherwise shown() keeps handing out the old layout.
void OperandEdit::invalidateShown() {
    shownValid_ = false;
}

const QTextLayout& OperandEdit::shown() const {
    if (shownValid_) {
        return shown_;
    }
    // A field 100 pixels wide inside lays out at most 2 * 100 + 32 = 232 code units, whether the
    // text has a thousand or a million.
    int length = std::min(sizeOf(text_) - scroll_, displayedLimit());
    if (length < sizeOf(text_) - scroll_ && text_[scroll_ + length].isLowSurrogate()) {
        ++length;  // never half a character at the end
    }
    QString part(length, Qt::Uninitialized);
    std::transform(text_.constBegin() + scroll_, text_.constBegin() + scroll_ + length, part.begin(), displayed);
    shown_.setText(part);
    shown_.setFont(font());
    QList<QTextLayout::FormatRange> composing;
    // The text being composed is not part of text_; the layout shows it at the caret, underlined,
    // provided the caret lies in the part laid out.
    if (!preedit_.isEmpty() && cursor_ >= scroll_ && cursor_ <= scroll_ + length) {
        shown_.setPreeditArea(cursor_ - scroll_, preedit_);
        QTextLayout::FormatRange range;
        range.start = cursor_ - scroll_;
        range.length = sizeOf(preedit_);
        range.format.setFontUnderline(true);
        composing.append(range);
    } else {
        // The layout object is reused, so composed text from an earlier round has to be taken out
        // explicitly.
        shown_.setPreeditArea(-1, QString());
    }
    shown_.setFormats(composing);
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    shown_.setTextOption(option);
    shown_.beginLayout();
    // A single line with no width set does not wrap; the callers count on lineAt(0) holding the
    // whole part.
    shown_.createLine();
    shown_.endLayout();
    // Counts characters of text_, without the composed text, which shownCaret() adds by itself.
    shownLength_ = length;
    shownValid_ = true;
    return shown_;
}

// The width of text_[from, to), laid out on its own; to - from stays within displayedLimit().
int OperandEdit::widthOf(int from, int to) const {
    // Uses a layout of its own, so that measuring leaves the one kept for drawing alone.
    QString part(to - from, Qt::Uninitialized);
    std::transform(text_.constBegin() + from, text_.constBegin() + to, part.begin(), displayed);
    QTextLayout layout(part, font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // Rounded up, so that a text too wide by a fraction of a pixel does not pass as fitting.
    return static_cast<int>(std::ceil(line.cursorToX(to - from)));
}

// Keeps the caret in view: scrolls back to it, or forward until it sits at the right
// edge, or back again when the text's end leaves room on the right. Only characters
// near the caret are ever measured.
void OperandEdit::scrollToCursor() {
    // Room for the caret is taken off, or it would be cut at the right edge; at least 1 keeps the
    // comparisons meaningful in a tiny field.
    const int width = std::max(textArea().width() - style()->pixelMetric(QStyle::PM_TextCursorWidth), 1);
    const int reach = displayedLimit();
    const int oldScroll = scroll_;
    // Also brings scroll_ back into range after the text has become shorter, as the caret never
    // lies beyond the end.
    if (cursor_ < scroll_) {
        scroll_ = cursor_;
    } else if (cursor_ - scroll_ > reach || widthOf(scroll_, cursor_) > width) {
        // Starts at the caret and steps back while the text before it fits. With characters 10
        // pixels wide and 95 to fill, nine fit (90) and a tenth does not (100), so scroll_ ends
        // nine before the caret. The distance was compared with reach before measuring, so a far
        // jump does not lay out all that lies between.
        scroll_ = cursor_;
        while (scroll_ > 0 && cursor_ - scroll_ < reach) {
            const int before = previousCharacter(scroll_);
            if (widthOf(before, cursor_) > width) {
                break;
            }
            scroll_ = before;
        }
    }
    // Fills room left on the right, say after a deletion. With 20 such characters and scroll_ at
    // 15, it goes back to 11, where the last nine fit. The caret stays in view because the whole
    // rest of the text does.
    while (scroll_ > 0 && sizeOf(text_) - scroll_ < reach) {
        const int before = previousCharacter(scroll_);
        if (widthOf(before, sizeOf(text_)) > width) {
            break;
        }
        scroll_ = before;
    }
    if (scroll_ != oldScroll) {
        invalidateShown();
    }
}

// The caret's place in the laid-out part, or -1 outside it. Relies on shownLength_, so shown() has
// to be called first, as cursorRect() and paintEvent() do.
int OperandEdit::shownCaret() const {
    if (cursor_ < scroll_ || cursor_ > scroll_ + shownLength_) {
        return -1;
    }
    return cursor_ - scroll_ + (preedit_.isEmpty() ? 0 : preeditCursor_);
}

QRect OperandEdit::cursorRect() const {
    // Called for its effect: it brings shownLength_ up to date before shownCaret() reads it.
    shown();
    const int caret = shownCaret();
    if (caret < 0) {
        return {};
    }
    const QTextLine line = shown().lineAt(0);
    const QPointF origin = textOrigin();
    const int x = static_cast<int>(origin.x() + line.cursorToX(caret));
    const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth);
    // A pixel wider on either side, so that the blink's partial repaint covers the caret even when
    // its position was rounded.
    return QRect(x - 1, static_cast<int>(origin.y()), caretWidth + 2, static_cast<int>(std::ceil(line.height())));
}

QRect OperandEdit::characterRect(int position) const {
    const int inLayout = position - scroll_;
    if (inLayout < 0 || inLayout >= shown().text().size()) {
        return {};
    }
    const QTextLine line = shown().lineAt(0);
    const qreal left = line.cursorToX(inLayout);
    const qreal right = line.cursorToX(inLayout + 1);
    const QPointF origin = textOrigin();
    // In right-to-left text a character's end lies left of its start, hence the smaller edge and
    // the absolute width.
    return QRectF(origin.x() + std::min(left, right), origin.y(), std::abs(right - left), line.height()).toRect();
}

int OperandEdit::positionAt(int x) const {
    const QTextLine line = shown().lineAt(0);
    // Gives the nearest gap between characters in the laid-out part; adding scroll_ makes it a
    // position in the text. The clamp matters while composed text makes the layout longer than its
    // share of text_.
    const int inLayout = line.xToCursor(x - textOrigin().x());
    return std::clamp(scroll_ + inLayout, 0, sizeOf(text_));
}

void OperandEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect area = textArea();
    // Set after the panel is drawn, since the frame lies outside this area.
    painter.setClipRect(area);
    const QTextLayout& layout = shown();
    const int length = sizeOf(layout.text());
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
        // Cut to the part laid out: a selection from 5 to 40 with scroll_ at 11 and 20 characters
        // shown becomes 0 to 20. One wholly out of view shrinks to nothing and is left out.
        const int start = std::clamp(selectionStart() - scroll_, 0, length);
        const int end = std::clamp(selectionEnd() - scroll_, 0, length);
        if (start < end) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = end - start;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selections.append(range);
        }
    }
    painter.setPen(palette().color(QPalette::Text));
    const QPointF origin = textOrigin();
    layout.draw(&painter, origin, selections, area);
    if (hasFocus() && caretOn_ && shownCaret() >= 0) {
        layout.drawCursor(&painter, origin, shownCaret(), style()->pixelMetric(QStyle::PM_TextCursorWidth));
    }
}

void OperandEdit::restartBlinking() {
    caretOn_ = hasFocus();
    // The flash time is a full cycle, on and off: 1000 ms switches the caret every 500. Zero or
    // less means a caret that does not blink, so the timer stops and the caret stays on.
    const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (hasFocus() && period > 0) {
        blink_.start(period, this);
    } else {
        blink_.stop();
    }
}

void OperandEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caretOn_ = !caretOn_;
        update(cursorRect());  // the caret's few pixels, drawn from the visible part only
    } else if (event->timerId() == tripleClick_.timerId()) {
        // The time for a third click is over. The timer would fire again and again if not stopped.
        tripleClick_.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

QSize OperandEdit::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The width of 17 x's, as QLineEdit asks for; it does not depend on the text, so typing leaves
    // the window's layout alone.
    const QSize text(metrics.horizontalAdvance(QLatin1Char('x')) * 17 + 2 * HorizontalMargin,
                     metrics.height() + 2 * VerticalMargin);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this);
}

QSize OperandEdit::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {metrics.maxWidth() + 2 * HorizontalMargin, metrics.height() + 2 * VerticalMargin};
}

void OperandEdit::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
            // These change the widths of characters, or the side the text starts from, so the part
            // that fits has to be found again; the colours below need just a repaint.
            invalidateShown();
            scrollToCursor();
            update();
            break;
        case QEvent::ActivationChange:
        case QEvent::PaletteChange:
            update();
            break;
        default:
            break;
    }
    QWidget::changeEvent(event);
}

void OperandEdit::resizeEvent(QResizeEvent* event) {
    // The width decides how much is laid out, so the layout is stale even when scroll_ stays the
    // same.
    invalidateShown();
    scrollToCursor();
    QWidget::resizeEvent(event);
}

// --- keys -------------------------------------------------------------------------------

bool OperandEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // The field's own keys are the field's, whatever shortcuts the window may have.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool own = key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) ||
                         key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
                         key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll) ||
                         key->matches(QKeySequence::Delete) ||
                         (isPrintableText(key->text()) && !(key->modifiers() & Qt::ControlModifier));
        if (own) {
            // Accepting this event makes Qt deliver the key as an ordinary key press instead of
            // triggering a shortcut.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void OperandEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // Enter does nothing here: neither the window nor a button hears of it
        return;
    }
    // Caret keys are tried first; both handlers return false for a key that is not theirs, and the
    // ignored event goes on to the parent.
    if (handleMoveKey(event) || handleEditKey(event)) {
        event->accept();
        return;
    }
    event->ignore();
}

bool OperandEdit::handleMoveKey(QKeyEvent* event) {
    const int size = sizeOf(text_);
    struct Move {
        QKeySequence::StandardKey key;
        bool select;
        // A position, or -2 for the next word and -3 for the previous one, looked up after the key
        // has matched.
        int target;
    };
    // Without Shift, an arrow key first gives up a selection: with 1 to 3 selected, Right puts the
    // caret at 3 and Left at 1, not one character further.
    const Move moves[] = {
            {QKeySequence::MoveToNextChar, false, hasSelectedText() ? selectionEnd() : nextCharacter(cursor_)},
            {QKeySequence::MoveToPreviousChar, false,
             hasSelectedText() ? selectionStart() : previousCharacter(cursor_)},
            {QKeySequence::SelectNextChar, true, nextCharacter(cursor_)},
            {QKeySequence::SelectPreviousChar, true, previousCharacter(cursor_)},
            {QKeySequence::MoveToNextWord, false, -2},
            {QKeySequence::MoveToPreviousWord, false, -3},
            {QKeySequence::SelectNextWord, true, -2},
            {QKeySequence::SelectPreviousWord, true, -3},
            {QKeySequence::MoveToStartOfLine, false, 0},
            {QKeySequence::MoveToStartOfBlock, false, 0},
            {QKeySequence::MoveToStartOfDocument, false, 0},
            {QKeySequence::MoveToEndOfLine, false, size},
            {QKeySequence::MoveToEndOfBlock, false, size},
            {QKeySequence::MoveToEndOfDocument, false, size},
            {QKeySequence::SelectStartOfLine, true, 0},
            {QKeySequence::SelectStartOfBlock, true, 0},
            {QKeySequence::SelectStartOfDocument, true, 0},
            {QKeySequence::SelectEndOfLine, true, size},
            {QKeySequence::SelectEndOfBlock, true, size},
            {QKeySequence::SelectEndOfDocument, true, size},
    };
    for (const Move& move : moves) {
        if (event->matches(move.key)) {
            // Words are looked for only when asked for: a word may be the whole text.
            const int target = move.target == -2   ? nextWord(cursor_)
                               : move.target == -3 ? previousWord(cursor_)
                                                   : move.target;
            moveCursor(target, move.select);
            return true;
        }
    }
    // Catches Home and End combinations that the platform's key bindings above did not match.
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        moveCursor(event->key() == Qt::Key_Home ? 0 : size, (event->modifiers() & Qt::ShiftModifier) != 0);
        return true;
    }
    return false;
}

bool OperandEdit::handleEditKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        // A selection takes precedence: it is deleted in place of the word. The same holds for the
        // other deleting keys here except the one that deletes to the end of the line.
        hasSelectedText() ? del() : apply(previousWord(cursor_), cursor_ - previousWord(cursor_), {}, false);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        hasSelectedText() ? del() : apply(cursor_, nextWord(cursor_) - cursor_, {}, false);
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        apply(cursor_, sizeOf(text_) - cursor_, {}, false);
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        // One code point back, as QLineEdit: an accent typed last goes, its letter stays.
        int from = cursor_ - 1;
        // A character outside the basic plane takes two units: with the caret at 4 behind such a
        // pair, from goes from 3 to 2 and both halves are deleted. Delete, below, removes a whole
        // grapheme instead.
        if (from > 0 && text_[from].isLowSurrogate() && text_[from - 1].isHighSurrogate()) {
            --from;
        }
        // At the start of the text from is -1; clamped to 0 it gives a length of 0, which apply()
        // ignores.
        hasSelectedText() ? del() : apply(std::max(from, 0), cursor_ - std::max(from, 0), {}, false);
    } else if (event->matches(QKeySequence::Delete)) {
        hasSelectedText() ? del() : apply(cursor_, nextCharacter(cursor_) - cursor_, {}, false);
    } else if (isPrintableText(event->text()) &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const int from = hasSelectedText() ? selectionStart() : cursor_;
        const int to = hasSelectedText() ? selectionEnd() : cursor_;
        // Counts as typing when it replaces nothing, so that successive characters join into one
        // undo step.
        apply(from, to - from, event->text(), to == from);
    } else {
        return false;
    }
    return true;
}

void OperandEdit::inputMethodEvent(QInputMethodEvent* event) {
    int from = hasSelectedText() ? selectionStart() : cursor_;
    int to = hasSelectedText() ? selectionEnd() : cursor_;
    // The input method names the text to replace relative to the caret, and this overrides the
    // selection: caret 5, start -2 and length 2 replace 3 to 5.
    if (event->replacementLength() > 0) {
        from = std::clamp(cursor_ + event->replacementStart(), 0, sizeOf(text_));
        to = std::clamp(from + event->replacementLength(), from, sizeOf(text_));
    }
    // A selection is deleted even when nothing is committed yet, so composing over it replaces it.
    if (!event->commitString().isEmpty() || from != to) {
        apply(from, to - from, event->commitString(), false);
    }
    preedit_ = event->preeditString();
    // The caret stands behind the composed text unless an attribute says otherwise.
    preeditCursor_ = sizeOf(preedit_);
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = std::clamp(attribute.start, 0, sizeOf(preedit_));
        }
    }
    invalidateShown();
    update();
    event->accept();
}

QVariant OperandEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The text around the caret only: an input method needs the neighbourhood.
    const int from = std::max(0, cursor_ - BoundaryReach);
    const int to = std::min(sizeOf(text_), cursor_ + BoundaryReach);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            return cursorRect();
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            // Counted from the start of the excerpt that ImSurroundingText returns, not of the
            // text: with the caret at 1000 the excerpt starts at 936 and this is 64. The three
            // answers have to use the same from.
            return cursor_ - from;
        case Qt::ImAnchorPosition:
            // An anchor outside the excerpt is reported at its nearer edge.
            return std::clamp(anchor_, from, to) - from;
        case Qt::ImSurroundingText:
            return text_.mid(from, to - from);
        case Qt::ImCurrentSelection:
            return hasSelectedText()
                           ? text_.mid(std::clamp(selectionStart(), from, to),
                                       std::clamp(selectionEnd(), from, to) - std::clamp(selectionStart(), from, to))
                           : QString();
        default:
            return QWidget::inputMethodQuery(query);
    }
}

// --- mouse, focus, menu -----------------------------------------------------------------

void OperandEdit::mousePressEvent(QMouseEvent* event) {
    const int x = static_cast<int>(event->position().x());
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        const int position = positionAt(x);
        // Before the paste, so that it goes in where the click was and a selection in the field is
        // not replaced.
        setCursorAndAnchor(position, position);
        pasteFrom(QClipboard::Selection);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press soon after a double click and near it is the third click. It returns without
    // starting a mouse selection, so a slight movement does not undo Select All.
    if (tripleClick_.isActive() &&
        (event->position().toPoint() - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    selectingByMouse_ = true;
    moveCursor(positionAt(x), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void OperandEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!selectingByMouse_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const int x = static_cast<int>(event->position().x());
    const QRect area = textArea();
    int position = positionAt(x);
    // Dragging beyond an edge scrolls a character at a time.
    if (x < area.left() && scroll_ > 0) {
        // Puts the caret one character before the visible part, which makes scrollToCursor()
        // follow; the right edge works alike.
        position = previousCharacter(scroll_);
    } else if (x > area.right() && position < sizeOf(text_)) {
        position = nextCharacter(position);
    }
    moveCursor(position, true);
}

void OperandEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && selectingByMouse_) {
        // The selection is handed over when the button goes up, not at each movement of the drag.
        selectingByMouse_ = false;
        copyToSelection();
    }
}

void OperandEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    selectWordAt(positionAt(static_cast<int>(event->position().x())));
    // Otherwise moving with the button still held would shrink the word just selected. The release
    // then copies nothing, so the copy is made here.
    selectingByMouse_ = false;
    copyToSelection();
    tripleClickAt_ = event->position().toPoint();
    tripleClick_.start(QApplication::doubleClickInterval(), this);
}

void OperandEdit::copyToSelection() const {
    // Platforms without a primary selection, such as Windows, are left alone; the ordinary
    // clipboard is not touched.
    if (hasSelectedText() && QGuiApplication::clipboard()->supportsSelection()) {
        QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    }
}

void OperandEdit::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // With other reasons the caret stays: after a mouse press the press itself places it.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
        selectAll();  // moving into a field with Tab selects its whole text
    }
    restartBlinking();
    update();
    QWidget::focusInEvent(event);
}

void OperandEdit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // A selection outlasts a switch to another window and the opening of a popup; the field's own
    // context menu is one, and its Cut, Copy and Delete need the selection.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        deselect();
    }
    blink_.stop();
    caretOn_ = false;
    update();
    QWidget::focusOutEvent(event);
}

void OperandEdit::contextMenuEvent(QContextMenuEvent* event) {
    const bool selection = hasSelectedText();
    // The order is fixed by showEditMenu(), which takes exactly five entries and sets the last
    // apart. Whether an entry applies is settled here, as the menu opens.
    const EditEntry entries[] = {
            {"Cut", selection, [this] { cut(); }},
            {"Copy", selection, [this] { copy(); }},
            {"Paste", ClipboardReader::instance().mayHaveText(QClipboard::Clipboard), [this] { paste(); }},
            {"Delete", selection, [this] { del(); }},
            {"Select All", !text_.isEmpty(), [this] { selectAll(); }},
    };
    showEditMenu(this, entries, event->globalPos());
}

void OperandEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText()) {
        event->acceptProposedAction();
    }
}

void OperandEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText()) {
        const int position = positionAt(static_cast<int>(event->position().x()));
        // The caret follows the pointer to show where the text would land; an earlier selection is
        // given up.
        setCursorAndAnchor(position, position);
        event->acceptProposedAction();
    }
}

void OperandEdit::dropEvent(QDropEvent* event) {
    const QString dropped = event->mimeData()->text();
    if (dropped.isEmpty()) {
        return;
    }
    const int position = positionAt(static_cast<int>(event->position().x()));
    // Inserts without replacing anything, as an undo step of its own.
    apply(position, 0, dropped, false);
    event->acceptProposedAction();
    // A reason other than Tab, or focusInEvent() would select the whole text and the next key
    // would replace it.
    setFocus(Qt::OtherFocusReason);
}

}  // namespace vellaro::ui
