#include "LogMemo.h"

#include "ClipboardReader.h"
#include "EditMenu.h"
#include "EditorWidget.h"
#include "LogMemoAccessible.h"
#include "QtRules.h"
#include "QuietScrollBar.h"
#include "TextSlices.h"
#include "WordBounds.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <tuple>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDrag>
#include <QFocusEvent>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QScrollBar>
#include <QTextCharFormat>

namespace vellaro::ui {

namespace {

// Characters laid out beyond either edge of what shows of a long line, for glyphs that
// reach over the edge.
constexpr int PartMargin = 16;
// The caret is a pixel wide, as the plain text edit draws it.
constexpr int CaretWidth = 1;

}  // namespace

LogMemo::LogMemo(QWidget* parent) : QAbstractScrollArea(parent) {
    installLogMemoAccessibility();
    // Without wrapping every line is one step of the bar.
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &LogMemo::verticalBarAction);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(1);
    setTextWidth();
    cursor_.setHooks(editorClipboardHooks(pendingPastes_, [this](QClipboard::Mode mode) { pasteFrom(mode, true); }));
    document_.setEdited([this](int position, const QString& removed, const QString& inserted) {
        documentEdited(position, removed, inserted);
    });
    adjustScrollBars();
}

LogMemo::~LogMemo() = default;

// --- the text and its edits -------------------------------------------------------------

void LogMemo::documentEdited(int position, const QString& removed, const QString& inserted) {
    ++revision_;
    noteChange(position, sizeOf(removed), sizeOf(inserted));
    // A clicked word or line moves with the text, as a text cursor does.
    const auto follow = [&](int& at) {
        if (at >= position) {
            at = at < position + sizeOf(removed) ? position : at - sizeOf(removed);
            at += sizeOf(inserted);
        }
    };
    for (std::optional<Selection>* clicked : {&clickedWord_, &clickedLine_}) {
        if (*clicked) {
            follow((*clicked)->from);
            follow((*clicked)->to);
        }
    }
    pendingPastes_.edited(position, sizeOf(removed), sizeOf(inserted));
    if (QAccessible::isActive()) {
        edits_.push_back({position, removed, inserted});
    }
}

// A screen reader hears of a step's edits as one change, as the plain text edit tells of
// an edit block: the part of the text from the first position any edit touched to the
// last, what it held before and what it holds now. A paste of many lines is one insertion,
// typing over a selection one replacement.
void LogMemo::tellEdits() {
    if (edits_.empty()) {
        return;
    }
    const std::vector<Edit> edits = std::move(edits_);
    edits_.clear();
    DocumentChange change;
    for (const Edit& edit : edits) {
        change.merge(edit.position, -sizeOf(edit.removed));
        change.merge(edit.position, sizeOf(edit.inserted));
    }
    const int from = change.from;
    QString inserted;
    if (edits.size() == 1) {
        inserted = edits.front().inserted;
    } else {
        inserted = document_.text(from, from + change.length);
    }
    // What the part held: its text now, with the edits taken back from the last.
    QString removed = edits.size() == 1 ? edits.front().removed : inserted;
    for (auto edit = edits.rbegin(); edits.size() > 1 && edit != edits.rend(); ++edit) {
        removed.remove(edit->position - from, sizeOf(edit->inserted));
        removed.insert(edit->position - from, edit->removed);
    }
    Q_ASSERT(sizeOf(removed) == change.oldLength);
    if (!removed.isEmpty() && !inserted.isEmpty()) {
        notifyAccessibility(QAccessibleTextUpdateEvent(this, from, removed, inserted));
    } else if (!removed.isEmpty()) {
        notifyAccessibility(QAccessibleTextRemoveEvent(this, from, removed));
    } else if (!inserted.isEmpty()) {
        notifyAccessibility(QAccessibleTextInsertEvent(this, from, inserted));
    }
}

// Tells the window, the view and a screen reader what an edit or a move changed.
void LogMemo::changed(const State& before, bool showCaret, bool selectedAll) {
    const bool textMoved = before.revision != revision_;
    // Against what was last told, not what the step began with: a step within a step (a
    // paste that lands while its key is handled) tells of its caret once.
    const bool caretMoved = told_.position != cursor_.position();
    const bool selectionMoved = caretMoved || told_.anchor != cursor_.anchor();
    const bool hadSelection = told_.anchor != told_.position;
    told_ = state();
    const int top = top_;
    int firstChanged = -1;
    if (textMoved) {
        // Qt's layout sets the bars again for a change of the line count alone; a new width
        // tells the horizontal bar itself.
        const bool counted = lineCount() != linesBefore_;
        firstChanged = relayoutChange();
        if (counted) {
            adjustScrollBars();
        }
    }
    if (showCaret) {
        ensureCaretVisible();
    }
    restartBlinking();
    if (selectionMoved || top != top_) {
        viewport()->update();
    } else if (firstChanged >= 0) {
        // The text alone changed, as when the program adds a line: from the first changed
        // line down, and nothing when that is below the view.
        const int y = lineTop(firstChanged);
        if (y < viewport()->height()) {
            viewport()->update(QRect(0, std::max(0, y), viewport()->width(), viewport()->height()));
        }
    }
    // In the plain text edit's order: the text, the caret, the selection.
    tellEdits();
    if (textMoved) {
        emit textChanged();
    }
    if (caretMoved && !paging_) {
        pageY_.reset();  // the next Page key starts from where the caret is now
    }
    const auto tellCaret = [&] {
        if (caretMoved) {
            notifyAccessibility(QAccessibleTextCursorEvent(this, cursor_.position()));
            emit cursorPositionChanged();
            QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
        }
    };
    const auto tellSelection = [&] {
        if (selectionMoved && (hadSelection || cursor_.hasSelection())) {
            // From the anchor to the caret, as the plain text edit gives it.
            QAccessibleTextSelectionEvent event(this, cursor_.anchor(), cursor_.position());
            event.setCursorPosition(cursor_.position());
            notifyAccessibility(std::move(event));
            emit selectionChanged();
        }
    };
    // Select All tells of the selection before the caret where the Qt it runs with does.
    if (selectedAll && QtRules::running().selectAllTellsCaretAfterSelection) {
        tellSelection();
        tellCaret();
    } else {
        tellCaret();
        tellSelection();
    }
}

void LogMemo::setPlainText(const QString& text) {
    const State before = state();
    const QString old = QAccessible::isActive() ? document_.text(0, document_.length()) : QString();
    emptied();
    cursor_.setPlainText(text);
    forgetShown();  // the old lines' layouts, whatever the new lines' lengths
    if (QAccessible::isActive()) {
        // All of the old text goes, all of the new comes.
        edits_ = {{0, old, QString()}, {0, QString(), document_.text(0, document_.length())}};
    }
    ++revision_;
    change_.clear();
    linesBefore_ = lineCount();
    newTextLaidOut();
    pendingPastes_.clear();
    releaseInput();
    // The words and lines clicked were in the old text, as a text cursor's selection is.
    clickedWord_.reset();
    clickedLine_.reset();
    // A new text shows from its first line, as the plain text edit's does.
    verticalScrollBar()->setValue(0);
    top_ = 0;
    horizontalScrollBar()->setValue(0);
    adjustScrollBars();
    changed(before);  // the caret in view: at the right edge of a right-to-left first line
}

// The widest line as Qt's layout keeps it when a document is cleared: many lines go as one
// change past the end of the new empty text, one line is laid out again empty.
void LogMemo::emptied() {
    const int lines = lineCount();
    if (lines > 1) {
        if (widestLine_ > lines - 2) {
            widestLine_ += 1 - lines;
        }
        widest_ = 0;
        return;
    }
    const qreal empty = 2 * margin();
    if (empty > widest_ || (widestLine_ == 0 && empty < widest_)) {
        widest_ = empty;
        widestLine_ = 0;
    }
}

// While a new text goes in, Qt lays out its last line, the last ones that fit if that line
// widened the document, and its first line, before the lines are counted; counted, the widest
// line's number moves on by the lines that came, and the layouts are dropped, to be made
// again as the lines show.
void LogMemo::newTextLaidOut() {
    // The cursor that puts the text in lays its last line out; only a line that widens the
    // document has the bars set, which lays out the lines that fit from the bottom.
    const qreal before = widest_;
    measure(lineCount() - 1);
    if (isVisible() && widest_ > before) {
        measureBottom(linesFittingFromBottom());
    }
    measure(0);
    if (widestLine_ > 0) {
        widestLine_ += lineCount() - 1;
    }
    for (int line = 0; line < lineCount(); ++line) {
        document_.setMeasuredWidth(line, -1);
    }
}

void LogMemo::add(const QString& line) {
    commitPreedit();
    // The cursor keeps the caret and the selection where they are; the view stays too.
    const State before = state();
    const int end = document_.length();
    const auto pushed = [end](int at) { return at == end; };
    const bool putBack = pushed(cursor_.position()) || pushed(cursor_.anchor());
    const int anchor = cursor_.anchor();
    const int position = cursor_.position();
    // The plain text edit's cursor for the line starts on the first line: it is laid out.
    measure(0);
    cursor_.append(line);
    changed(before, false);
    if (putBack) {
        const int grown = document_.length() - end;
        putBackPushed(pushed(anchor) ? anchor + grown : anchor, pushed(position) ? position + grown : position);
    }
}

// The log as a plain text edit put back a caret or an anchor its line pushed along: that
// brought the caret into view and repainted both selections, and then the view went back.
// The lines found on the way are laid out.
void LogMemo::putBackPushed(int pushedAnchor, int pushedPosition) {
    const int top = top_;
    const int x = horizontalScrollBar()->value();
    ensureCaretVisible();
    const bool bothSelect = pushedAnchor != pushedPosition && cursor_.hasSelection();
    if (bothSelect && pushedAnchor == cursor_.anchor()) {
        reachSelection(pushedPosition, cursor_.position(), false);
    } else {
        reachSelection(pushedAnchor, pushedPosition);
        reachSelection(cursor_.anchor(), cursor_.position());
    }
    verticalScrollBar()->setValue(top);
    horizontalScrollBar()->setValue(x);
}

void LogMemo::setSelection(int anchor, int position) {
    edit([&] {
        cursor_.setPosition(anchor);
        cursor_.setPosition(position, true);
    });
}

void LogMemo::replace(int from, int to, const QString& text) {
    edit([&] {
        cursor_.setPosition(from);
        cursor_.setPosition(to, true);
        cursor_.paste(text);
        if (text.isEmpty() && cursor_.hasSelection()) {
            cursor_.removeSelectedText();
        }
    });
}

void LogMemo::selectAll() {
    const State before = state();
    cursor_.selectAll();
    changed(before, true, true);
}

void LogMemo::cut() {
    edit([&] { cursor_.cut(); });
}

void LogMemo::copy() const {
    cursor_.copy();
}

void LogMemo::paste() {
    pasteFrom(QClipboard::Clipboard);
}

void LogMemo::del() {
    edit([&] { cursor_.removeSelectedText(); });
}

void LogMemo::undo() {
    edit([&] { cursor_.undo(); });
}

void LogMemo::redo() {
    edit([&] { cursor_.redo(); });
}

void LogMemo::clear() {
    setPlainText(QString());
}

void LogMemo::pasteFrom(QClipboard::Mode mode) {
    pasteFrom(mode, false);
}

// The text alone, asked for once and without waiting on its owner: Qt's own paste asks the
// clipboard's owner again and again for what it offers, and waits for each answer. Input
// that comes meanwhile waits behind the paste. A key's paste leaves the primary selection
// what it leaves selected, once it is in, as Qt's key does after its paste.
void LogMemo::pasteFrom(QClipboard::Mode mode, bool byKey) {
    const PendingPastes::Id paste = pendingPastes_.add(cursor_.selectionStart(), cursor_.selectionEnd());
    ClipboardReader::instance().read(mode, this, [this, paste, byKey](const QString& pasted) {
        const std::optional<PendingPastes::Range> range = pendingPastes_.take(paste);
        if (range && !pasted.isEmpty()) {
            landPaste(*range, pasted);
        }
        if (byKey) {
            selectionToPrimary();
        }
        releaseInput();
    });
}

// Whether input waits behind a paste; then it is kept to be handled in its turn.
bool LogMemo::waitsForPaste(QEvent* event) {
    return pendingPastes_.holds(*event);
}

void LogMemo::releaseInput() {
    pendingPastes_.release([this](QEvent& event) { handleHeldInput(*this, event); });
}

// Pastes over range, where the paste was asked for, as one step of the user's: a caret
// still at the paste goes after it, one the user has moved on keeps its place.
void LogMemo::landPaste(PendingPastes::Range range, const QString& pasted) {
    const int position = cursor_.position();
    const int anchor = cursor_.anchor();
    const bool atPaste = cursor_.selectionStart() == range.from && cursor_.selectionEnd() == range.to;
    edit(
            [&] {
                cursor_.setPosition(range.from);
                cursor_.setPosition(range.to, true);
                cursor_.paste(pasted);
                if (!atPaste) {
                    const int length = sizeOf(pasted);
                    cursor_.setPosition(PendingPastes::placeAfter(anchor, range, length));
                    cursor_.setPosition(PendingPastes::placeAfter(position, range, length), true);
                }
            },
            atPaste);
}

// --- geometry ---------------------------------------------------------------------------

qreal LogMemo::margin() const {
    return metrics_.margin;
}

// Laid out once per font and screen: every line's place, the scroll bars and each paint
// ask for it, many times per line.
qreal LogMemo::lineHeight() const {
    if (lineHeight_ <= 0) {
        lineHeight_ = measureLineHeight();
    }
    return lineHeight_;
}

qreal LogMemo::measureLineHeight() const {
    // As a line of the plain text edit: leading included, a negative leading rounded in.
    QTextLayout layout(QStringLiteral(" "), font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    qreal height = line.height();
    if (line.leading() < 0) {
        height += std::ceil(line.leading());
    }
    return std::max<qreal>(height, 1);
}

// At the very top the document's margin shows above the first line; scrolled, the top
// line starts at the top edge.
int LogMemo::lineTop(int line) const {
    const qreal above = top_ == 0 ? margin() : 0;
    return static_cast<int>(std::floor(above + (line - top_) * lineHeight()));
}

int LogMemo::lineAtY(int y) const {
    const qreal above = top_ == 0 ? margin() : 0;
    const int line = top_ + static_cast<int>(std::floor((y - above) / lineHeight()));
    return std::clamp(line, 0, lineCount() - 1);
}

int LogMemo::linesInView() const {
    return std::max(0, static_cast<int>(std::floor(viewport()->height() / lineHeight())));
}

void LogMemo::measure(int line) const {
    if (document_.measuredWidth(line) >= 0) {
        return;
    }
    const int size = sizeOf(document_.line(line));
    if (size > LogCursor::WholeLine) {
        measured(line, static_cast<float>(cursor_.averageAdvance(line) * size));
    } else if (line >= top_ && line <= top_ + linesInView() + 1 && composition_.isEmpty() &&
               !document_.line(line).contains(u'\t')) {
        // A line in view is laid out once, to be measured and drawn; one with tabs is
        // measured at the document's edge, where Qt's tab stops start.
        const QTextLine textLine = shown(line).layout->lineAt(0);
        if (document_.measuredWidth(line) < 0) {  // laid out before, unchanged since
            measured(line, textLine.isValid() ? static_cast<float>(textLine.naturalTextWidth()) : 0);
        }
    } else {
        QTextLayout layout(document_.line(line), font());
        layout.setTextOption(metrics_.option);
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        if (textLine.isValid()) {
            textLine.setLeadingIncluded(true);
        }
        layout.endLayout();
        measured(line, textLine.isValid() ? static_cast<float>(textLine.naturalTextWidth()) : 0);
    }
}

qreal LogMemo::documentWidth() const {
    return widest_;
}

// The widest width ever laid out stays, as in the plain text edit, until the widest line is
// laid out narrower: then the lines laid out now are counted again.
void LogMemo::measured(int line, float width) const {
    document_.setMeasuredWidth(line, width);
    const qreal wide = qreal{width} + 2 * margin();
    const qreal before = widest_;
    if (wide > widest_) {
        widest_ = wide;
        widestLine_ = line;
    } else if (line == widestLine_ && wide < widest_) {
        widest_ = 0;
        for (int i = 0; i < lineCount(); ++i) {
            const float known = document_.measuredWidth(i);
            if (known >= 0 && qreal{known} + 2 * margin() > widest_) {
                widest_ = qreal{known} + 2 * margin();
                widestLine_ = i;
            }
        }
    }
    if (widest_ != before) {
        widthChanged();
    }
}

// A wider or narrower document tells the horizontal bar at once, as the plain text edit's
// layout does, so that the bar shows or hides with the step that laid the line out.
void LogMemo::widthChanged() const {
    if (painting_ || settingBars_) {
        return;
    }
    const int maximum = static_cast<int>(documentWidth()) - viewport()->width();
    if (maximum != horizontalScrollBar()->maximum()) {
        horizontalScrollBar()->setRange(0, maximum);
    }
}

// What a step changed, as one range: where it starts, how long it was and is, merged as
// Qt's document merges the removals and insertions of an edit block.
void LogMemo::noteChange(int position, int removed, int added) {
    if (removed > 0) {
        change_.merge(position, -removed);
    }
    if (added > 0) {
        change_.merge(position, added);
    }
}

// As the plain text edit's layout takes a change: an edit within one line, the line count
// kept, lays that line out at once; one that adds or removes lines leaves its lines to be
// laid out when they show, and the widest line's number moves with the lines after it.
int LogMemo::relayoutChange() {
    if (change_.empty()) {
        return -1;
    }
    const int from = change_.from;
    const int changed = change_.oldLength + change_.length;
    const int first = document_.lineAt(std::min(from, document_.length())).first;
    const int added = lineCount() - linesBefore_;
    // Lines that came after a line's end, as the program's do, leave that line as it was
    // drawn: what is laid out anew and repainted starts below it.
    const bool after =
            added > 0 && change_.oldLength == 0 && from == document_.lineStart(first) + sizeOf(document_.line(first));
    const int firstChanged = after ? first + 1 : first;
    forgetShown(firstChanged);
    // The layout looks for the change's last line at its end counted in the new text. Past
    // the text's end there is none: every line on from the first is laid out again, and the
    // widest line's number moves as if the change had ended before the first line.
    const int end = std::max(0, from + changed - 1);
    const bool endPastText = end > document_.length();
    const int last = endPastText ? -1 : document_.lineAt(end).first;
    change_.clear();
    linesBefore_ = lineCount();
    if (first == last && added == 0) {
        document_.setMeasuredWidth(first, -1);
        measure(first);
        reach(first);  // the line is repainted where it is found
        return first;
    }
    for (int line = first; line <= (endPastText ? lineCount() - 1 : last); ++line) {
        document_.setMeasuredWidth(line, -1);
    }
    if (added == 0) {
        return first;
    }
    if (widestLine_ > last - added) {
        widestLine_ += added;
    }
    if (lineCount() == 1) {
        const float known = document_.measuredWidth(0);
        widest_ = known >= 0 ? qreal{known} + 2 * margin() : 0;
        widestLine_ = 0;
    }
    // One line more at the end repaints the changed lines alone, each where it is found;
    // any other change repaints the whole view.
    if (added == 1 && last == lineCount() - 1) {
        for (int line = first; line <= last; ++line) {
            reach(line);
        }
    }
    return firstChanged;
}

// As the plain text edit finds where a line is: it lays out the lines from the top one
// towards it, while they are within two views down or one view up, and else the line
// alone. Every line laid out on the way counts for the width.
void LogMemo::reach(int line) const {
    const int view = viewport()->height();
    int current = std::min(top_, lineCount() - 1);
    measure(current);
    const int topHeight = static_cast<int>(blockHeight(current));
    qreal offset = 0;
    while (current < line && offset - topHeight <= 2 * view) {
        offset += blockHeight(current);
        measure(++current);
    }
    while (current > line && offset + topHeight >= -view) {
        measure(--current);
        offset -= blockHeight(current);
    }
    if (current != line) {
        measure(line);
    }
}

// A new width lays every line out again, as the plain text edit's layout does: until they
// show, the document is as wide as the view.
void LogMemo::setTextWidth() {
    if (metrics_.font != font()) {
        metrics_.font = font();
        document_.forgetAdvances();
    }
    if (metrics_.textWidth != viewport()->width()) {
        metrics_.textWidth = viewport()->width();
        widest_ = viewport()->width();  // the widest line's number stays, as in Qt's layout
        for (int i = 0; i < lineCount(); ++i) {
            document_.setMeasuredWidth(i, -1);
        }
    }
    forgetShown();
}

// The bars as the plain text edit sets them: the vertical one counts lines, up to where
// the last line shows at the bottom, the horizontal one pixels of the widest line.
void LogMemo::adjustScrollBars() {
    // Lines laid out while the bars are set (those that fit from the bottom, the top one as
    // a bar's value moves) count for the width but tell no bar, as in Qt's layout then.
    settingBars_ = true;
    int maximum = 0;
    int page = 0;
    if (isVisible()) {
        const int fromBottom = linesFittingFromBottom();
        maximum = lineCount() - fromBottom;
        page = fromBottom;
        measureBottom(fromBottom);
    } else {
        maximum = lineCount() - 1;
        const int spacing = fontMetrics().lineSpacing();
        page = spacing != 0 ? viewport()->height() / spacing : 0;
    }
    // The bar's range tells the area to show or hide it; only its value waits for setTop().
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, std::max(0, maximum));
    vertical->setPageStep(page);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, static_cast<int>(documentWidth()) - viewport()->width());
    horizontal->setPageStep(viewport()->width());
    settingBars_ = false;
    setTop(top_);
}

// A line's height in the document, as the plain text edit's layout gives it: the last one
// holds the bottom margin too.
qreal LogMemo::blockHeight(int line) const {
    return lineHeight() + (line == lineCount() - 1 ? margin() : 0);
}

// The whole lines that fit above the bottom margin, counted from the last one up.
int LogMemo::linesFittingFromBottom() const {
    const qreal visible = viewport()->height() - 2 * margin() - 1;
    return std::clamp(static_cast<int>(std::floor(visible / lineHeight())), 0, lineCount());
}

// The lines counted from the bottom are laid out, and so measured, as Qt's are: the last
// first, up to the one past those that fit.
void LogMemo::measureBottom(int fitting) const {
    for (int line = lineCount() - 1; line >= std::max(0, lineCount() - fitting - 1); --line) {
        measure(line);
    }
}

void LogMemo::setTop(int line) {
    line = std::clamp(line, 0, verticalScrollBar()->maximum());
    if (line != top_) {
        // The plain text edit finds its new top line from the old one: the lines on the way
        // are laid out, and widen the document.
        if (top_ < lineCount() && viewport()->isVisible()) {
            reach(line);
        }
        top_ = line;
        viewport()->update();
    }
    const QSignalBlocker blocker(verticalScrollBar());
    verticalScrollBar()->setValue(top_);
}

void LogMemo::scrollContentsBy(int dx, int) {
    // Moved sideways, the plain text edit finds where its top line is: it is laid out.
    if (dx != 0 && std::clamp(verticalScrollBar()->value(), 0, verticalScrollBar()->maximum()) == top_ &&
        viewport()->isVisible()) {
        measure(top_);
    }
    setTop(verticalScrollBar()->value());
    forgetShown();
    viewport()->update();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

qreal LogMemo::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

// As the plain text edit keeps its caret in view: the lines scroll so that the caret's
// line shows whole, and the caret is centred across when it is out of view sideways.
void LogMemo::ensureCaretVisible() {
    const QRect visible = viewport()->rect();
    const QRect caret = cursorRect();
    const int line = document_.lineAt(cursor_.position()).first;
    const qreal height = lineHeight();
    if (caret.top() < visible.top() || caret.bottom() > visible.bottom()) {
        const qreal offset = top_ * height - (top_ == 0 ? margin() : 0);
        const qreal lineTopInDocument = line * height;
        if (lineTopInDocument + height >= offset + visible.height()) {
            int first = line;
            int previous = line;
            qreal reach = height;
            while (reach < visible.height() && first > 0) {
                previous = first;
                --first;
                reach += height;
            }
            const qreal firstOffset = first == 0 ? -margin() : 0;
            setTop(reach - firstOffset <= visible.height() ? first : previous);
        } else if (lineTopInDocument < offset) {
            setTop(line);
        }
    }
    const QRect moved = cursorRect();
    if (moved.left() < visible.left() || moved.right() > visible.right()) {
        const int x = moved.center().x() + static_cast<int>(horizontalOffset()) - visible.width() / 2;
        horizontalScrollBar()->setValue(x);
    }
}

// Page Up and Page Down as the plain text edit takes them: the view moves a page, and the
// caret goes along, line by line with the x it wants, until it is as far down the view as
// it was; at either end the caret goes to the first or the last line.
void LogMemo::pageUpDown(bool down, bool keepAnchor) {
    ensureCaretVisible();
    const qreal height = lineHeight();
    const auto offset = [&] { return top_ == 0 ? -margin() : qreal(0); };
    const auto caretY = [&] { return (document_.lineAt(cursor_.position()).first - top_) * height; };
    if (!pageY_) {
        pageY_ = caretY() - offset();
    }
    qreal lastY = pageView(down, *pageY_);
    lastY += offset();  // where the view is now
    const LogCursor::Move step = down ? LogCursor::Move::Down : LogCursor::Move::Up;
    paging_ = true;
    edit([&] {
        bool moved = false;
        do {
            moved = cursor_.move(step, keepAnchor);
        } while (moved && (down ? caretY() < lastY : caretY() > lastY));
    });
    paging_ = false;
}

// The view a page on, as the plain text edit moves it for the Page keys and for a click in
// the bar's groove: by the lines that fit, each laid out on the way. Gives the y the caret
// is to go to: the one it had, or the last or the first line's at either end.
qreal LogMemo::pageView(bool down, qreal lastY) {
    const qreal visibleTop = top_ == 0 ? -margin() : qreal(0);
    const qreal visibleHeight = viewport()->height();
    const auto laidOutHeight = [&](int line) {
        measure(line);
        return blockHeight(line);
    };
    if (down) {
        int line = top_;
        qreal reach = 0;
        qreal lineHeight = laidOutHeight(line);
        while (reach + lineHeight <= visibleTop + visibleHeight) {
            if (line + 1 >= lineCount()) {
                return visibleTop + visibleHeight;  // the view stays, the caret goes to the end
            }
            reach += lineHeight;
            lineHeight = laidOutHeight(++line);
        }
        setTop(line);
        return lastY;
    }
    const qreal previousTop = visibleTop - visibleHeight;
    int line = top_;
    qreal reach = 0;
    while (reach >= previousTop) {
        if (line == 0) {
            if (top_ == 0) {
                lastY = 0;
            }
            break;
        }
        --line;
        reach -= laidOutHeight(line);
    }
    if (0 < previousTop - reach && line + 1 < lineCount() && line + 1 != top_) {
        ++line;
    }
    setTop(line);
    return lastY;
}

// A click in the groove of the vertical bar pages the view as Page Up and Page Down do,
// without the caret: the bar's own page step would miss the margin at the top.
void LogMemo::verticalBarAction(int action) {
    if (action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub) {
        pageView(action == QAbstractSlider::SliderPageStepAdd, 0);
        forgetShown();
    }
}

// --- what is shown of a line --------------------------------------------------------------

void LogMemo::forgetShown() const {
    shown_.clear();
}

// A change from a line on: the lines above it keep their layouts.
void LogMemo::forgetShown(int from) const {
    std::erase_if(shown_, [from](const Shown& entry) { return entry.line >= from; });
}

const LogMemo::Shown& LogMemo::shown(int line) const {
    const ShownPart part = shownPart(line);
    // Found by its place, kept only while it holds the characters there now: a line of another
    // text, or another line moved up, of the same length, is laid out anew.
    const QStringView text = QStringView(document_.line(line)).mid(part.from, part.to - part.from);
    const auto kept = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& entry) {
        return entry.line == line && entry.from == part.from && entry.to == part.to;
    });
    if (kept != shown_.end()) {
        if (kept->layout->text() == text) {
            return *kept;
        }
        shown_.erase(kept);
    }
    if (shown_.size() > static_cast<std::size_t>(linesInView()) + 4) {
        shown_.clear();
    }
    Shown entry;
    entry.line = line;
    entry.from = part.from;
    entry.to = part.to;
    entry.layout = layOut(line, part);
    if (part.rightToLeft) {
        entry.x = 0;
        measure(line);
    } else if (part.whole) {
        entry.x = 0;
        const QTextLine textLine = entry.layout->lineAt(0);
        const auto width = static_cast<float>(textLine.naturalTextWidth());
        if (textLine.isValid() && composition_.isEmpty() && width != document_.measuredWidth(line)) {
            measured(line, width);
        }
    } else {
        entry.x = margin() + cursor_.averageAdvance(line) * part.from;
        measure(line);
    }
    shown_.push_back(std::move(entry));
    return shown_.back();
}

// What is laid out of a line to show it: the whole of a short line; of a long one the part
// in view, and a margin of characters either side, never more than the view can hold.
LogMemo::ShownPart LogMemo::shownPart(int line) const {
    const QString& text = document_.line(line);
    const int size = sizeOf(text);
    const qsizetype most = 4 * (static_cast<qsizetype>(viewport()->width()) + 1) + 2 * PartMargin;
    // A right-to-left line is aligned to the right edge and runs on to the left, out of
    // reach of the bar, as the plain text edit lays it out: only its start can show.
    if (size > LogCursor::WholeLine && document_.isLaidOutRightToLeft(line)) {
        return {0, pairEnd(text, static_cast<int>(std::min<qsizetype>(size, most))), true, true};
    }
    if (size <= LogCursor::WholeLine) {
        return {0, size, true, false};
    }
    const qreal average = std::max<qreal>(cursor_.averageAdvance(line), 1e-3);
    const qreal left = horizontalOffset() - margin();
    const qreal right = left + viewport()->width();
    int from = static_cast<int>(std::clamp<qreal>(std::floor(left / average) - PartMargin, 0, size));
    int to = static_cast<int>(std::clamp<qreal>(std::ceil(right / average) + PartMargin, from, size));
    to = static_cast<int>(std::min<qsizetype>(to, from + most));
    widenToPairs(text, from, to);
    return {from, to, false, false};
}

// The part laid out as the plain text edit lays out a block, with the composition where
// the caret is; a part of a long line from its left edge.
std::unique_ptr<QTextLayout> LogMemo::layOut(int line, const ShownPart& part) const {
    const QString& text = document_.line(line);
    auto layout = std::make_unique<QTextLayout>(
            part.from == 0 && part.to == sizeOf(text) ? text : text.mid(part.from, part.to - part.from), font());
    QTextOption option = metrics_.option;
    if (!part.whole) {
        // A part is laid out from its left edge, whatever its direction.
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    }
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    showComposition(*layout, line, part);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    if (textLine.isValid()) {
        textLine.setLeadingIncluded(true);
        if (part.whole) {
            const qreal width = metrics_.textWidth > 0 ? metrics_.textWidth - 2 * margin() : qreal(INT_MAX);
            textLine.setLineWidth(width);
            textLine.setPosition(QPointF(margin(), 0));
        } else {
            textLine.setLineWidth(qreal(INT_MAX) / 4);
            textLine.setPosition(QPointF(0, 0));
        }
    }
    layout->endLayout();
    return layout;
}

void LogMemo::showComposition(QTextLayout& layout, int line, const ShownPart& part) const {
    if (!composition_.isEmpty() && document_.lineAt(cursor_.position()).first == line) {
        const int column = document_.lineAt(cursor_.position()).second - part.from;
        if (column >= 0 && column <= part.to - part.from) {
            layout.setPreeditArea(column, composition_.text);
            QList<QTextLayout::FormatRange> formats;
            for (QTextLayout::FormatRange range : composition_.formats) {
                range.start += column;
                formats.append(range);
            }
            layout.setFormats(formats);
        }
    }
}

qreal LogMemo::xOf(int line, int column) const {
    const Shown& part = shown(line);
    const QTextLine textLine = part.layout->lineAt(0);
    if (column >= part.from && column <= part.to && textLine.isValid()) {
        int at = column - part.from;
        if (!composition_.isEmpty() && part.layout->preeditAreaPosition() >= 0 &&
            at >= part.layout->preeditAreaPosition()) {
            at += at == part.layout->preeditAreaPosition() ? composition_.cursor : sizeOf(composition_.text);
        }
        return part.x + textLine.cursorToX(at);
    }
    if (document_.isLaidOutRightToLeft(line)) {
        return metrics_.textWidth - margin() - cursor_.averageAdvance(line) * column;
    }
    return margin() + cursor_.averageAdvance(line) * column;
}

int LogMemo::columnAt(int line, qreal x) const {
    const Shown& part = shown(line);
    const QTextLine textLine = part.layout->lineAt(0);
    if (!textLine.isValid()) {
        return 0;
    }
    const int column = part.from + textLine.xToCursor(x - part.x);
    return std::clamp(column, 0, sizeOf(document_.line(line)));
}

QRect LogMemo::cursorRect() const {
    const auto [line, column] = document_.lineAt(cursor_.position());
    reach(line);
    // Rounded where the document has it, then scrolled, as the plain text edit gives it.
    const int x = qRound(xOf(line, column)) - static_cast<int>(horizontalOffset());
    return {x, lineTop(line), CaretWidth, static_cast<int>(lineHeight())};
}

// Where a character's glyphs are drawn across, in document x: their advances as the line is
// laid out to be drawn, so that a character of a right-to-left line, a digit or a blank
// among its letters and a mark on a letter each get the place they show at. A mark drawn
// over its letter without an advance of its own gets its ink. Nothing for a character
// outside what is laid out, or a tab, whose width its stop gives.
std::optional<std::pair<qreal, qreal>> LogMemo::glyphSpan(int line, int column) const {
    const QString& text = document_.line(line);
    if (column >= sizeOf(text) || text[column] == u'\t') {
        return std::nullopt;
    }
    const Shown& part = shown(line);
    if (column < part.from || column >= part.to) {
        return std::nullopt;
    }
    int at = column - part.from;
    const int preeditAt = part.layout->preeditAreaPosition();
    if (!composition_.isEmpty() && preeditAt >= 0 && at >= preeditAt) {
        at += sizeOf(composition_.text);
    }
    const int length = column + 1 < sizeOf(text) && text[column].isHighSurrogate() ? 2 : 1;
    qreal left = std::numeric_limits<qreal>::max();
    qreal right = std::numeric_limits<qreal>::lowest();
    qreal inkLeft = left;
    qreal inkRight = right;
    for (const QGlyphRun& run : part.layout->glyphRuns(at, length)) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = run.rawFont().advancesForGlyphIndexes(glyphs);
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size() && i < advances.size(); ++i) {
            const qreal x = part.x + positions[i].x();
            left = std::min(left, x);
            right = std::max(right, x + advances[i].x());
            const QRectF ink = run.rawFont().boundingRect(glyphs[i]);
            inkLeft = std::min(inkLeft, x + ink.left());
            inkRight = std::max(inkRight, x + ink.right());
        }
    }
    if (right > left) {
        return std::pair{left, right};
    }
    if (inkRight > inkLeft) {
        return std::pair{inkLeft, inkRight};
    }
    return std::nullopt;
}

QRect LogMemo::characterRect(int position) const {
    const auto [line, column] = document_.lineAt(std::clamp(position, 0, document_.length()));
    if (line < top_ || line > top_ + linesInView() + 1) {
        return {};
    }
    qreal left = 0;
    qreal right = 0;
    if (const auto span = glyphSpan(line, column)) {
        std::tie(left, right) = *span;
    } else {
        left = xOf(line, column);
        const int size = sizeOf(document_.line(line));
        right = column < size ? xOf(line, column + 1) : left + QFontMetricsF(font()).horizontalAdvance(u' ');
    }
    const qreal from = std::min(left, right) - horizontalOffset();
    const qreal to = std::max(left, right) - horizontalOffset();
    const int x = static_cast<int>(std::floor(from));
    return {x, lineTop(line), std::max(1, static_cast<int>(std::ceil(to)) - x), static_cast<int>(lineHeight())};
}

// The character whose box (characterRect()) holds a point of the viewport, as a screen
// reader asks for it: near the caret position the point is nearest to, else anywhere in the
// part of the line laid out; past the line's text, the position nearest to the point.
int LogMemo::characterAt(const QPoint& point) const {
    const int nearest = positionAt(point);
    if (point.y() < lineTop(0) || point.y() >= lineTop(lineCount() - 1) + lineHeight()) {
        return nearest;
    }
    const int line = lineAtY(point.y());
    const int start = document_.lineStart(line);
    const QString& text = document_.line(line);
    // A mark drawn on its letter is the letter's point: it counts only where no letter is.
    const auto holds = [&](int column, bool marks) {
        if (text[column].isMark() != marks) {
            return false;
        }
        const QRect box = characterRect(start + column);
        return box.left() <= point.x() && point.x() < box.left() + box.width();
    };
    const int size = sizeOf(text);
    const int guess = nearest - start;
    const Shown& part = shown(line);
    const int from = part.from;
    const int to = part.to;
    for (const bool marks : {false, true}) {
        for (int step = 0; step <= 4; ++step) {
            for (const int column : {guess - step, guess + step}) {
                if (column >= 0 && column < size && holds(column, marks)) {
                    return start + column;
                }
            }
        }
        for (int column = from; column < to; ++column) {
            if (holds(column, marks)) {
                return start + column;
            }
        }
    }
    return nearest;
}

// As the plain text edit hits a point: above the first line is its start, below the last
// line its end, whatever the x. It walks there from the top line, and every line on the way
// is laid out and widens the document.
int LogMemo::positionAt(const QPoint& point) const {
    const int hit = lineAtY(point.y());
    const int step = hit < top_ ? -1 : 1;
    for (int line = std::min(top_, lineCount() - 1);; line += step) {
        measure(line);
        if (line == hit) {
            break;
        }
    }
    if (point.y() < lineTop(0)) {
        return 0;
    }
    const int last = lineCount() - 1;
    if (point.y() >= lineTop(last) + lineHeight()) {
        return document_.length();
    }
    return document_.lineStart(hit) + columnAt(hit, point.x() + horizontalOffset());
}

// --- painting ------------------------------------------------------------------------------

void LogMemo::paintEvent(QPaintEvent* event) {
    laidOutLastPaint_ = 0;
    const qreal widestBefore = widest_;
    painting_ = true;
    QPainter painter(viewport());
    QRect area = event->rect();
    // The right margin stays clean of a selection's end, as in the plain text edit.
    const int right =
            static_cast<int>(-horizontalOffset() + std::max<qreal>(viewport()->width(), documentWidth()) - margin()) +
            CaretWidth;
    area.setRight(std::min(area.right(), right));
    painter.setClipRect(area);
    painter.setPen(palette().text().color());
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Active, QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::Active, QPalette::HighlightedText));

    // The selection hides while the focus is elsewhere, as the log's memo hides it on exit;
    // it stays, and shows again as it was when the focus comes back.
    const bool selectionShown = hasFocus();
    const int selectionStart = selectionShown ? cursor_.selectionStart() : 0;
    const int selectionEnd = selectionShown ? cursor_.selectionEnd() : 0;
    const int caretLine = document_.lineAt(cursor_.position()).first;
    const int height = static_cast<int>(lineHeight());
    const int first = lineAtY(area.top());
    for (int line = first; line < lineCount(); ++line) {
        const int y = lineTop(line);
        if (y > area.bottom()) {
            break;
        }
        if (y + height < area.top()) {
            continue;
        }
        const Shown& part = shown(line);
        laidOutLastPaint_ += part.to - part.from;
        const int start = document_.lineStart(line);
        const int length = sizeOf(document_.line(line));
        QList<QTextLayout::FormatRange> selections;
        if (selectionStart < start + length + 1 && selectionEnd > start && selectionEnd > selectionStart) {
            // A selection past the line's end takes its line break too, drawn a blank wide.
            const int from = std::clamp(selectionStart - start, part.from, part.to) - part.from;
            const int to = selectionEnd - start > part.to ? part.to - part.from + (part.to == length ? 1 : 0)
                                                          : std::max(selectionEnd - start - part.from, 0);
            if (to > from) {
                selections.append({from, to - from, selected});
            }
        }
        const QPointF origin(part.x - horizontalOffset(), y);
        part.layout->draw(&painter, origin, selections, area);
        const bool caretShown = (blink_.on() && hasFocus()) || !composition_.isEmpty();
        const int column = document_.lineAt(cursor_.position()).second;
        if (line == caretLine && caretShown && column >= part.from && column <= part.to) {
            int at = column - part.from;
            if (!composition_.isEmpty()) {
                at += composition_.cursor;
            }
            part.layout->drawCursor(&painter, origin, at, CaretWidth);
        }
        if (dropCaret_ >= 0) {
            const auto [dropLine, dropColumn] = document_.lineAt(dropCaret_);
            if (dropLine == line && dropColumn >= part.from && dropColumn <= part.to) {
                part.layout->drawCursor(&painter, origin, dropColumn - part.from, CaretWidth);
            }
        }
    }
    // Lines measured while painting may have widened or narrowed the document.
    painting_ = false;
    if (widest_ != widestBefore) {
        widthChanged();
    }
}

// --- keys ---------------------------------------------------------------------------------

void LogMemo::keyPressEvent(QKeyEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    struct Page {
        QKeySequence::StandardKey key;
        bool down;
        bool keepAnchor;
    };
    static const Page pages[] = {
            {QKeySequence::MoveToNextPage, true, false},
            {QKeySequence::MoveToPreviousPage, false, false},
            {QKeySequence::SelectNextPage, true, true},
            {QKeySequence::SelectPreviousPage, false, true},
    };
    for (const Page& page : pages) {
        if (event->matches(page.key)) {
            const State before = state();
            pageUpDown(page.down, page.keepAnchor);
            reachMovedSelection(before);  // Qt's page keys set their cursor as a move does
            event->accept();
            selectionToPrimary();
            return;
        }
    }
    // Select All and Copy leave the view where it is, as in the plain text edit; Copy
    // leaves the primary selection too.
    const bool copying = event->matches(QKeySequence::Copy);
    const bool keepView = copying || event->matches(QKeySequence::SelectAll);
    const State before = state();
    const bool moves = LogCursor::movesCaret(*event);
    if (!keepView && !moves) {
        // Qt repaints the selection and the caret before a key that is not a move, a lone
        // Shift or Ctrl too, finding each by laying out the lines towards it.
        reachSelection(cursor_.anchor(), cursor_.position());
    }
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        dropLayoutsOfFormatReset();
    }
    if (!cursor_.handleKey(event)) {
        event->ignore();  // a key that does nothing leaves the view alone
        return;
    }
    changed(before, !keepView, event->matches(QKeySequence::SelectAll));
    if (moves) {
        reachMovedSelection(before);
    }
    event->accept();
    if (!copying) {
        selectionToPrimary();
    }
}

// A new line typed on an empty line: the plain text edit first resets the block format of
// the lines the selection touches, a change as long as they are, which its layout counts
// twice over: the layouts from the first of them to the line that far on are dropped.
void LogMemo::dropLayoutsOfFormatReset() {
    if (!document_.line(document_.lineAt(cursor_.position()).first).isEmpty()) {
        return;
    }
    const int first = document_.lineAt(cursor_.selectionStart()).first;
    const int last = document_.lineAt(cursor_.selectionEnd()).first;
    const int from = document_.lineStart(first);
    const int length = document_.lineStart(last) + sizeOf(document_.line(last)) + 1 - from;
    const int end = from + 2 * length - 1;
    const int to = end > document_.length() ? lineCount() - 1 : document_.lineAt(end).first;
    for (int line = first; line <= to; ++line) {
        document_.setMeasuredWidth(line, -1);
    }
    forgetShown(first);
}

// After a move, once the caret is in view, what changed of the selection, or the old and
// the new selection: each found from the new top line, as Qt repaints them.
void LogMemo::reachMovedSelection(const State& before) const {
    const bool grew = before.anchor != before.position && cursor_.hasSelection() && cursor_.anchor() == before.anchor;
    if (grew) {
        reachSelection(before.position, cursor_.position(), false);
    } else {
        reachSelection(before.anchor, before.position);
        reachSelection(cursor_.anchor(), cursor_.position());
    }
}

void LogMemo::inputMethodEvent(QInputMethodEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    edit([&] {
        if (event->replacementLength() > 0 || !event->commitString().isEmpty()) {
            if (event->replacementLength() > 0) {
                const int at = cursor_.position() + event->replacementStart();
                cursor_.setPosition(at);
                cursor_.setPosition(at + event->replacementLength(), true);
            }
            cursor_.insertText(event->commitString());
        }
        setPreedit(*event);
    });
    event->accept();
}

void LogMemo::setPreedit(const QInputMethodEvent& event) {
    composition_.set(event);
    forgetShown();
    viewport()->update();
}

// Anything that moves the caret or the focus ends a composition where it was typed: the
// method commits it there, as into the fields.
void LogMemo::commitPreedit() {
    if (composition_.commit()) {
        forgetShown();
        viewport()->update();
    }
}

QVariant LogMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    const auto [line, column] = document_.lineAt(cursor_.position());
    // The caret's line, or the part of a long line around the caret.
    const QString& text = document_.line(line);
    const int from = std::max(0, column - LogCursor::WholeLine / 2);
    const int to = std::min(sizeOf(text), column + LogCursor::WholeLine / 2);
    switch (query) {
        case Qt::ImEnabled:
            return isEnabled();
        case Qt::ImReadOnly:
            return false;
        case Qt::ImCursorRectangle:
        case Qt::ImAnchorRectangle:
            return QRectF(cursorRect().translated(viewport()->pos()));
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return column - from;
        case Qt::ImAnchorPosition: {
            const auto [anchorLine, anchorColumn] = document_.lineAt(cursor_.anchor());
            return anchorLine == line ? std::clamp(anchorColumn - from, 0, to - from) : column - from;
        }
        case Qt::ImSurroundingText:
            return text.mid(from, to - from);
        case Qt::ImCurrentSelection:
            return cursor_.selectedText();
        case Qt::ImAbsolutePosition:
            return cursor_.position();
        case Qt::ImMaximumTextLength:
            return QVariant();
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// --- the mouse -----------------------------------------------------------------------------

// --- QTextCursor's word ends, as the plain text edit's mouse uses them

// Where QTextCursor's StartOfWord goes from position; nothing where it does not move.
std::optional<int> LogMemo::startOfWord(int position) const {
    const auto [line, column] = document_.lineAt(position);
    const std::optional<int> start = ui::startOfWord(
            document_.line(line), column, [&](int from) { return cursor_.previousInLine(line, from, true); });
    return start ? std::optional<int>(document_.lineStart(line) + *start) : std::nullopt;
}

// Where QTextCursor's EndOfWord goes from position; nothing at the end of a line.
std::optional<int> LogMemo::endOfWord(int position) const {
    const auto [line, column] = document_.lineAt(position);
    const QString& text = document_.line(line);
    if (column >= sizeOf(text)) {
        return std::nullopt;
    }
    return document_.lineStart(line) + ui::endOfWord(text, column, sizeOf(text));
}

// Whether a clicked word or line still selects anything: an empty line's triple click,
// or a word edited away, no longer extends.
bool LogMemo::selects(const std::optional<Selection>& clicked) {
    return clicked && clicked->from < clicked->to;
}

// The caret where the mouse put it; a move without the anchor forgets the word or the line
// a double or triple click selected, as the plain text edit does.
void LogMemo::setMouseCaret(int position, bool keepAnchor) {
    cursor_.setPosition(position, keepAnchor);
    if (!keepAnchor) {
        clickedWord_.reset();
        clickedLine_.reset();
    }
}

// Back over the word or the line clicked, the plain text edit sets that selection as its
// cursor again, which brings the caret into view, sideways too.
void LogMemo::selectClicked(const Selection& clicked) {
    cursor_.setPosition(clicked.from);
    cursor_.setPosition(clicked.to, true);
    ensureCaretVisible();
}

// After a triple click: the selection grows by whole lines from the line clicked.
void LogMemo::extendByLines(int position) {
    const Selection line = *clickedLine_;
    if (position >= line.from && position <= line.to) {
        selectClicked(line);
        return;
    }
    const auto [index, column] = document_.lineAt(position);
    if (position < line.to) {
        cursor_.setPosition(line.to);
        cursor_.setPosition(document_.lineStart(index), true);
    } else {
        cursor_.setPosition(line.from);
        const int end = document_.lineStart(index) + sizeOf(document_.line(index));
        cursor_.setPosition(std::min(end + 1, document_.length()), true);
    }
    selectionToPrimary();  // at once, as Qt's extension does, before the button is up
}

void LogMemo::selectionToPrimary() const {
    if (cursor_.hasSelection() && pendingPastes_.empty()) {
        toClipboard(cursor_.selectedText(), QClipboard::Selection);
    }
}

// After a double click: the selection grows by whole words from the word clicked, to the
// nearer end of the word under the pointer.
void LogMemo::extendByWords(int position, qreal x) {
    const Selection word = *clickedWord_;
    if (position >= word.from && position <= word.to) {
        selectClicked(word);
        return;
    }
    // As Qt's cursor moves to the word's start: from a line's start it does not move, and
    // then the selection stays (from any other word's start it counts as a move).
    const std::optional<int> start = startOfWord(position);
    if (!start || document_.lineAt(position).second == 0) {
        return;
    }
    const std::optional<int> end = endOfWord(*start);
    if (!end || *end == *start) {
        return;
    }
    const int line = document_.lineAt(*start).first;
    const int lineStart = document_.lineStart(line);
    const qreal startX = xOf(line, *start - lineStart);
    const qreal endX = xOf(line, *end - lineStart);
    if (x < startX || x > endX) {
        return;
    }
    cursor_.setPosition(position < word.to ? word.to : word.from);
    cursor_.setPosition(x - startX < endX - x ? *start : *end, true);
    selectionToPrimary();
}

void LogMemo::mousePressEvent(QMouseEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        event->accept();
        return;
    }
    dragFrom_.reset();
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    commitPreedit();
    mousePressed_ = true;
    if (tripleClick_.isActive() && (point - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        // The caret's line, with its line break.
        tripleClick_.stop();
        edit([&] {
            const int line = document_.lineAt(cursor_.position()).first;
            const int start = document_.lineStart(line);
            cursor_.setPosition(start);
            cursor_.setPosition(std::min(start + sizeOf(document_.line(line)) + 1, document_.length()), true);
            clickedLine_ = Selection{cursor_.anchor(), cursor_.position()};
        });
        return;
    }
    const int position = positionAt(point);
    if (event->modifiers() == Qt::ShiftModifier) {
        edit([&] {
            if (selects(clickedLine_)) {
                extendByLines(position);
            } else if (selects(clickedWord_)) {
                extendByWords(position, point.x() + horizontalOffset());
            } else {
                setMouseCaret(position, true);
            }
        });
        return;
    }
    if (cursor_.hasSelection() && position >= cursor_.selectionStart() && position <= cursor_.selectionEnd()) {
        dragFrom_ = point;  // a drag of the selection may start
        return;
    }
    edit([&] { setMouseCaret(position, false); });
}

void LogMemo::mouseMoveEvent(QMouseEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    const QPoint point = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton)) {
        return;
    }
    if (dragFrom_) {
        if ((point - *dragFrom_).manhattanLength() > QApplication::startDragDistance()) {
            dragFrom_.reset();
            startDrag();
        }
        return;
    }
    dragBy(point);
    if (event->source() != Qt::MouseEventNotSynthesized) {
        return;
    }
    if (viewport()->rect().contains(point)) {
        autoScroll_.stop();
    } else if (!autoScroll_.isActive()) {
        autoScroll_.start(100, this);
    }
}

// The left button held and moved: by lines, by words or by characters.
void LogMemo::dragBy(const QPoint& point) {
    const int position = positionAt(point);
    edit(
            [&] {
                if (selects(clickedLine_)) {
                    extendByLines(position);
                } else if (selects(clickedWord_)) {
                    extendByWords(position, point.x() + horizontalOffset());
                } else if (mousePressed_) {
                    setMouseCaret(position, true);
                }
            },
            false);
}

void LogMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    if (event->source() == Qt::MouseEventNotSynthesized && autoScroll_.isActive()) {
        autoScroll_.stop();
        ensureCaretVisible();  // where the auto-scroll left the caret
    }
    autoScroll_.stop();
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        event->accept();
        // Placed by the point, as Qt places it: a word or line clicked before stays.
        edit([&] { cursor_.setPosition(positionAt(event->position().toPoint())); }, false);
        pasteFrom(QClipboard::Selection);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (dragFrom_) {
        // A click in the selection that did not drag: the caret goes there, and a word or
        // line clicked before stays for Shift and the next drag, as in Qt.
        dragFrom_.reset();
        mousePressed_ = false;
        edit([&] { cursor_.setPosition(positionAt(event->position().toPoint())); }, false);
        return;
    }
    if (mousePressed_) {
        mousePressed_ = false;
        selectionToPrimary();
    }
}

void LogMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (waitsForPaste(event) || event->button() != Qt::LeftButton) {
        return;
    }
    dragFrom_.reset();
    commitPreedit();
    const QPoint point = event->position().toPoint();
    edit(
            [&] {
                // Placed by the point: a line clicked three times before stays, as in Qt.
                cursor_.setPosition(positionAt(point));
                if (!document_.line(document_.lineAt(cursor_.position()).first).isEmpty()) {
                    // QTextCursor's word under the cursor: to the word's start, then to its end.
                    if (const std::optional<int> start = startOfWord(cursor_.position())) {
                        cursor_.setPosition(*start);
                    }
                    if (const std::optional<int> end = endOfWord(cursor_.position())) {
                        cursor_.setPosition(*end, true);
                    }
                }
                clickedWord_ = Selection{cursor_.selectionStart(), cursor_.selectionEnd()};
            },
            false);
    tripleClickAt_ = point;
    tripleClick_.start(QApplication::doubleClickInterval(), this);
    selectionToPrimary();
}

void LogMemo::startDrag() {
    auto* dragged = new QMimeData;
    dragged->setText(cursor_.selectedText());
    auto* drag = new QDrag(this);
    drag->setMimeData(dragged);
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    if (action == Qt::MoveAction && drag->target() != this && drag->target() != viewport()) {
        edit([&] { cursor_.removeSelectedText(); });
    }
}

void LogMemo::timerEvent(QTimerEvent* event) {
    if (blink_.toggles(event->timerId())) {
        viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
    } else if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else if (event->timerId() == autoScroll_.timerId()) {
        // As the plain text edit scrolls while a selection is dragged past an edge: the
        // further out the pointer, the sooner the next line or step.
        const QRect visible = viewport()->rect();
        const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
        dragBy(point);
        const int deltaY = std::max(point.y() - visible.top(), visible.bottom() - point.y()) - visible.height();
        const int deltaX = std::max(point.x() - visible.left(), visible.right() - point.x()) - visible.width();
        int delta = std::max(deltaX, deltaY);
        if (delta >= 0) {
            delta = std::max(delta, 7);
            autoScroll_.start(4900 / (delta * delta), this);
            if (deltaY > 0) {
                verticalScrollBar()->triggerAction(point.y() < visible.center().y()
                                                           ? QAbstractSlider::SliderSingleStepSub
                                                           : QAbstractSlider::SliderSingleStepAdd);
            }
            if (deltaX > 0) {
                horizontalScrollBar()->triggerAction(point.x() < visible.center().x()
                                                             ? QAbstractSlider::SliderSingleStepSub
                                                             : QAbstractSlider::SliderSingleStepAdd);
            }
        }
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void LogMemo::restartBlinking() {
    blink_.restart(this, hasFocus());
}

// --- focus, menus, drops --------------------------------------------------------------------

void LogMemo::focusInEvent(QFocusEvent* event) {
    repaintFocusChange();
    QAbstractScrollArea::focusInEvent(event);
}

void LogMemo::focusOutEvent(QFocusEvent* event) {
    commitPreedit();  // Tab, a click elsewhere, the window left
    repaintFocusChange();
    QAbstractScrollArea::focusOutEvent(event);
}

// The lines Qt lays out to repaint a selection: towards its start, then its end; and
// towards the caret, unless it is only the selection.
void LogMemo::reachSelection(int anchor, int position, bool caret) const {
    reach(document_.lineAt(std::min(anchor, position)).first);
    if (anchor != position) {
        reach(document_.lineAt(std::max(anchor, position)).first);
    }
    if (caret) {
        reach(document_.lineAt(position).first);
    }
}

// As the plain text edit repaints when the focus comes or goes: the selection, found from
// its start and its end, then the caret, each found by laying out the lines towards it.
void LogMemo::repaintFocusChange() {
    reachSelection(cursor_.anchor(), cursor_.position());
    restartBlinking();
    viewport()->update();
}

void LogMemo::contextMenuEvent(QContextMenuEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    const bool selection = cursor_.hasSelection();
    const EditEntry entries[] = {
            {"Cut", selection, [this] { cut(); }},
            {"Copy", selection, [this] { copy(); }},
            {"Paste", ClipboardReader::instance().mayHaveText(QClipboard::Clipboard),
             [this] { pasteFrom(QClipboard::Clipboard); }},
            {"Delete", selection, [this] { del(); }},
            {"Select All", document_.length() > 0, [this] { selectAll(); }},
    };
    showEditMenu(this, entries, event->globalPos());
}

void LogMemo::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void LogMemo::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    dropCaret_ = positionAt(event->position().toPoint());
    viewport()->update();
    event->acceptProposedAction();
}

void LogMemo::dragLeaveEvent(QDragLeaveEvent* event) {
    dropCaret_ = -1;
    viewport()->update();
    event->accept();
}

void LogMemo::dropEvent(QDropEvent* event) {
    dropCaret_ = -1;
    const QString text = event->mimeData()->text();
    if (text.isEmpty()) {
        event->ignore();
        viewport()->update();
        return;
    }
    int at = positionAt(event->position().toPoint());
    const bool ownMove = event->dropAction() == Qt::MoveAction && event->source() == this;
    event->acceptProposedAction();
    // As the plain text edit drops its own selection, onto itself too (a drag from below
    // the text lands at the selection's end): the text goes and comes back where the drop
    // is, the selection is gone and the caret follows the text.
    edit([&] {
        if (ownMove) {
            const int from = cursor_.selectionStart();
            const int to = cursor_.selectionEnd();
            cursor_.removeSelectedText();
            at = at > to ? at - (to - from) : std::min(at, from);
        }
        cursor_.setPosition(at);
        cursor_.paste(text);
    });
}

// --- the widget ------------------------------------------------------------------------------

bool LogMemo::event(QEvent* event) {
    if (event->type() == QEvent::ScreenChangeInternal) {
        lineHeight_ = 0;  // another screen may draw the font otherwise
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // The standard keys the log takes itself come to it before any shortcut of the window.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut) ||
            key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Delete)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void LogMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    setTextWidth();
    adjustScrollBars();
}

void LogMemo::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    adjustScrollBars();
}

void LogMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        lineHeight_ = 0;
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        setTextWidth();
        for (int i = 0; i < lineCount(); ++i) {
            document_.setMeasuredWidth(i, -1);
        }
        widest_ = viewport()->width();
        widestLine_ = -1;
        adjustScrollBars();
    }
    viewport()->update();
}

QSize LogMemo::sizeHint() const {
    return {256, 192};
}

QSize LogMemo::minimumSizeHint() const {
    return {64, 32};
}

}  // namespace vellaro::ui
