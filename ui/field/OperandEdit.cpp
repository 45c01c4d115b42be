#include "OperandEdit.h"

#include <algorithm>
#include <cmath>
#include <memory>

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
#include <QTextLayout>

#include "ClipboardReader.h"
#include "EditMenu.h"
#include "EditorWidget.h"
#include "OperandEditAccessible.h"
#include "TextSlices.h"

namespace vellaro::ui {

namespace {

// QLineEdit's margins between its frame and its text.
constexpr int HorizontalMargin = 2;
constexpr int VerticalMargin = 1;
// An input method is told this much of the text either side of the caret.
constexpr int BoundaryReach = 64;

// The keys a line edit takes before any shortcut of the window can.
bool isOwnKey(const QKeyEvent& key) {
    static constexpr QKeySequence::StandardKey own[] = {
            QKeySequence::Copy,
            QKeySequence::MoveToNextWord,
            QKeySequence::MoveToPreviousWord,
            QKeySequence::MoveToStartOfLine,
            QKeySequence::MoveToEndOfLine,
            QKeySequence::MoveToStartOfDocument,
            QKeySequence::MoveToEndOfDocument,
            QKeySequence::SelectNextWord,
            QKeySequence::SelectPreviousWord,
            QKeySequence::SelectStartOfLine,
            QKeySequence::SelectEndOfLine,
            QKeySequence::SelectStartOfBlock,
            QKeySequence::SelectEndOfBlock,
            QKeySequence::SelectStartOfDocument,
            QKeySequence::SelectAll,
            QKeySequence::SelectEndOfDocument,
            QKeySequence::Paste,
            QKeySequence::Cut,
            QKeySequence::Redo,
            QKeySequence::Undo,
            QKeySequence::DeleteCompleteLine,
    };
    for (const QKeySequence::StandardKey standard : own) {
        if (key.matches(standard)) {
            return true;
        }
    }
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier && modifiers != Qt::KeypadModifier) {
        return false;
    }
    switch (key.key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Left:
        case Qt::Key_Right:
            return true;
        default:
            return key.key() < Qt::Key_Escape;
    }
}

}  // namespace

OperandEdit::OperandEdit(QWidget* parent) : QWidget(parent) {
    installOperandEditAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MacShowFocusRect);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    setAcceptDrops(true);  // text dropped on a field goes in, as into a line edit
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed, QSizePolicy::LineEdit));
    shown_.setCacheEnabled(true);
    model_.setHooks({
            editorClipboardHooks(pendingPastes_, [this](QClipboard::Mode mode) { pasteFrom(mode, true); }),
            [this](int position, const QString& removed, const QString& inserted) {
                pendingPastes_.edited(position, sizeOf(removed), sizeOf(inserted));
                if (!removed.isEmpty()) {
                    notifyAccessibility(QAccessibleTextRemoveEvent(this, position, removed));
                }
                if (!inserted.isEmpty()) {
                    notifyAccessibility(QAccessibleTextInsertEvent(this, position, inserted));
                }
            },
    });
}

OperandEdit::~OperandEdit() = default;

// --- the text and its edits -------------------------------------------------------------

OperandEdit::State OperandEdit::state() const {
    return {model_.revision(), model_.cursor(), model_.selectionStart(), model_.selectionEnd()};
}

// Tells the window, the view and a screen reader what an edit or a move changed.
void OperandEdit::changed(const State& before) {
    const State after = state();
    const bool textMoved = after.revision != before.revision;
    const bool selectionMoved =
            after.selectionStart != before.selectionStart || after.selectionEnd != before.selectionEnd;
    if (!textMoved && !selectionMoved && after.cursor == before.cursor) {
        return;
    }
    if (textMoved) {
        invalidateShown();
    }
    scrollToCursor();
    restartBlinking();
    update();
    if (textMoved) {
        emit textChanged(model_.text());
    }
    announceCursor(before.cursor, selectionMoved);
}

void OperandEdit::setText(const QString& text) {
    const State before = state();
    model_.setText(text);
    pendingPastes_.clear();
    releaseInput();
    scroll_ = 0;
    hscroll_ = 0;  // the old text's pixels left of the edge
    invalidateShown();
    changed(before);
}

void OperandEdit::replace(int from, int to, const QString& text) {
    edit([&] { model_.replace(from, to, text); });
}

void OperandEdit::undo() {
    edit([&] { model_.undo(); });
}

void OperandEdit::redo() {
    edit([&] { model_.redo(); });
}

QString OperandEdit::selectedText() const {
    return model_.selectedText();
}

void OperandEdit::setSelection(int start, int length) {
    edit([&] { model_.setSelection(start, length); });
}

void OperandEdit::setCursorPosition(int position) {
    edit([&] { model_.setCursorPosition(position); });
}

void OperandEdit::selectAll() {
    edit([&] { model_.selectAll(); });
}

void OperandEdit::deselect() {
    edit([&] { model_.deselect(); });
}

void OperandEdit::copy() const {
    model_.copy();
}

void OperandEdit::cut() {
    edit([&] { model_.cut(); });
}

void OperandEdit::del() {
    edit([&] {
        if (model_.hasSelectedText()) {
            model_.del();
            model_.separate();
        }
    });
}

void OperandEdit::paste() {
    edit([&] { pasteFrom(QClipboard::Clipboard); });
}

// Reads the clipboard or the primary selection into the field, as one undo step. Called
// within an edit: a text that comes at once is told of by that edit, a late one by its own.
// Input that comes meanwhile waits behind the paste. A key's paste leaves the primary
// selection what it leaves selected, once it is in, as the line edit's key does.
void OperandEdit::pasteFrom(QClipboard::Mode mode, bool byKey) {
    const PendingPastes::Id paste = pendingPastes_.add(hasSelectedText() ? selectionStart() : cursorPosition(),
                                                       hasSelectedText() ? selectionEnd() : cursorPosition());
    const auto late = std::make_shared<bool>(false);
    ClipboardReader::instance().read(mode, this, [this, paste, late, byKey](const QString& pasted) {
        const std::optional<PendingPastes::Range> range = pendingPastes_.take(paste);
        if (range && !*late) {
            landPaste(*range, pasted);
        } else if (range && !pasted.isEmpty()) {  // an owner that stayed silent takes no selection away
            edit([&] { landPaste(*range, pasted); });
        }
        if (*late && byKey && pendingPastes_.empty()) {
            model_.copy(QClipboard::Selection);
        }
        if (*late) {
            releaseInput();
        }
    });
    *late = true;
}

// Whether input waits behind a paste; then it is kept to be handled in its turn.
bool OperandEdit::waitsForPaste(QEvent* event) {
    return pendingPastes_.holds(*event);
}

void OperandEdit::releaseInput() {
    pendingPastes_.release([this](QEvent& event) { handleHeldInput(*this, event); });
}

// Pastes over range, where the paste was asked for; a caret still at the paste goes after
// it, one the user has moved on keeps its place.
void OperandEdit::landPaste(PendingPastes::Range range, const QString& pasted) {
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const int to = hasSelectedText() ? selectionEnd() : cursorPosition();
    if (from == range.from && to == range.to) {
        model_.paste(pasted);
        return;
    }
    const int length = sizeOf(model_.text());
    const int cursor = model_.cursor();
    const int anchor = model_.anchor();
    model_.moveCursor(range.from, false);
    model_.moveCursor(range.to, true);
    model_.paste(pasted);
    const int inserted = sizeOf(model_.text()) - length + (range.to - range.from);
    model_.moveCursor(PendingPastes::placeAfter(anchor, range, inserted), false);
    model_.moveCursor(PendingPastes::placeAfter(cursor, range, inserted), true);
}

void OperandEdit::moveCursor(int position, bool keepAnchor) {
    edit([&] { model_.moveCursor(position, keepAnchor); });
}

// As the line edit tells it: the selection first (-1 to -1 once it is gone), then the caret.
void OperandEdit::announceCursor(int oldCursor, bool selectionMoved) {
    if (selectionMoved) {
        emit selectionChanged();
        QAccessibleTextSelectionEvent event(this, selectionStart(), selectionEnd());
        event.setCursorPosition(cursorPosition());
        notifyAccessibility(std::move(event));
    }
    if (oldCursor != cursorPosition()) {
        emit cursorPositionChanged(oldCursor, cursorPosition());
        notifyAccessibility(QAccessibleTextCursorEvent(this, cursorPosition()));
    }
}

// --- display ----------------------------------------------------------------------------

int OperandEdit::displayedLimit() const {
    // Only marks and joiners, which sit on other characters, are narrower than half a
    // pixel: twice the width in characters, and some, fills the field with any text but
    // long runs of those, which then show in part.
    return 2 * std::max(textArea().width(), 0) + 32;
}

void OperandEdit::initStyleOption(QStyleOptionFrame* option) const {
    option->initFrom(this);
    option->rect = contentsRect();
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, option, this);
    option->midLineWidth = 0;
    option->state |= QStyle::State_Sunken;
    option->features = QStyleOptionFrame::None;
}

QRect OperandEdit::textArea() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    return contents.adjusted(HorizontalMargin, VerticalMargin, -HorizontalMargin, -VerticalMargin);
}

QPointF OperandEdit::textOrigin() const {
    const QRect area = textArea();
    const QFontMetrics metrics = fontMetrics();
    // The baseline stays the font's own: a fallback font with a taller ascent (a CJK
    // character) lays the line out taller, but moves nothing, as in the line edit.
    const int extraAscent = qRound(shown().lineAt(0).ascent()) - metrics.ascent();
    return QPointF(area.left() - hscroll_, area.top() + (area.height() - shownHeight_ + 1) / 2 - extraAscent);
}

void OperandEdit::invalidateShown() {
    shownValid_ = false;
}

const QTextLayout& OperandEdit::shown() const {
    if (shownValid_) {
        return shown_;
    }
    // Never half a character at the end.
    const int length =
            pairEnd(model_.text(), scroll_ + std::min(sizeOf(model_.text()) - scroll_, displayedLimit())) - scroll_;
    const QString part = model_.displayedPart(scroll_, scroll_ + length);
    shown_.setText(part);
    shown_.setFont(font());
    // The composition is drawn as the input method formats it, and only so.
    QList<QTextLayout::FormatRange> composing;
    if (!composition_.isEmpty() && model_.cursor() >= scroll_ && model_.cursor() <= scroll_ + length) {
        shown_.setPreeditArea(model_.cursor() - scroll_, composition_.text);
        for (QTextLayout::FormatRange range : composition_.formats) {
            range.start += model_.cursor() - scroll_;
            composing.append(range);
        }
    } else {
        shown_.setPreeditArea(-1, QString());
    }
    shown_.setFormats(composing);
    QTextOption option;
    // The paragraph's direction is its text's, as in the line edit; it stays left-aligned.
    option.setTextDirection(model_.direction() == Qt::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    shown_.setTextOption(option);
    shown_.beginLayout();
    shown_.createLine();
    shown_.endLayout();
    shownLength_ = length;
    // The line edit centres the height of its text's bounding box where that is taller than
    // the font's: a fallback font's cell, or the font's own ascent and descent rounded once
    // together rather than each, can make it a pixel taller. Of the text, the part shown counts.
    const QFontMetrics metrics = fontMetrics();
    shownHeight_ = std::max(metrics.boundingRect(part + composition_.text).height(), metrics.height());
    shownValid_ = true;
    return shown_;
}

// The width of model_.text()[from, to), laid out on its own; to - from stays within displayedLimit().
int OperandEdit::widthOf(int from, int to) const {
    QTextLayout layout(model_.displayedPart(from, to), font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return static_cast<int>(std::ceil(line.cursorToX(to - from)));
}

// Keeps the caret in view: scrolls back to it, or forward until it sits at the right
// edge, or back again when the text's end leaves room on the right. The view moves by
// pixels, as the line edit's does: the character at the left edge may show in part, and a
// tab there is not jumped over whole. Only characters near the caret are ever measured.
void OperandEdit::scrollToCursor() {
    const int width = std::max(textArea().width() - style()->pixelMetric(QStyle::PM_TextCursorWidth), 1);
    const int reach = displayedLimit();
    const int oldScroll = scroll_;
    const int oldPixels = hscroll_;
    if (model_.direction() == Qt::RightToLeft) {
        scrollRightToLeft(width, reach);
        return;
    }
    const int cursor = model_.cursor();
    const int size = sizeOf(model_.text());
    if (cursor < scroll_ || (cursor == scroll_ && hscroll_ > 0)) {
        scroll_ = cursor;
        hscroll_ = 0;
    } else if (cursor - scroll_ > reach || widthOf(scroll_, cursor) - hscroll_ > width) {
        scroll_ = cursor;
        scrollBackWithin(cursor, width, reach);
    }
    if (scroll_ > 0 && size - scroll_ < reach && widthOf(scroll_, size) - hscroll_ < width) {
        // The end then stands a pixel short of where a caret at the right edge would, as
        // in the line edit, unless the whole text fits.
        scrollBackWithin(size, width - 1, reach);
        if (scroll_ == 0 && hscroll_ == 1) {
            hscroll_ = 0;
        }
    }
    if (scroll_ != oldScroll || hscroll_ != oldPixels) {
        invalidateShown();
    }
}

// Moves the view's start back from scroll_ until [start, end) is as wide as the view: the
// first character that does not fit whole shows its right-hand part.
void OperandEdit::scrollBackWithin(int end, int width, int reach) {
    hscroll_ = 0;
    while (scroll_ > 0 && end - scroll_ < reach) {
        const int before = model_.previousCharacter(scroll_);
        const int needed = widthOf(before, end);
        if (needed > width) {
            hscroll_ = needed - width;
            scroll_ = before;
            break;
        }
        scroll_ = before;
    }
}

// A right-to-left paragraph is laid out from its right end: the view starts at a whole
// character, and the part laid out is then shifted by pixels to show the caret.
void OperandEdit::scrollRightToLeft(int width, int reach) {
    const int oldScroll = scroll_;
    const int cursor = model_.cursor();
    const int size = sizeOf(model_.text());
    if (cursor < scroll_) {
        scroll_ = cursor;
    } else if (cursor - scroll_ > reach || widthOf(scroll_, cursor) > width) {
        scroll_ = cursor;
        while (scroll_ > 0 && cursor - scroll_ < reach) {
            const int before = model_.previousCharacter(scroll_);
            if (widthOf(before, cursor) > width) {
                break;
            }
            scroll_ = before;
        }
    }
    while (scroll_ > 0 && size - scroll_ < reach) {
        const int before = model_.previousCharacter(scroll_);
        if (widthOf(before, size) > width) {
            break;
        }
        scroll_ = before;
    }
    if (scroll_ != oldScroll) {
        invalidateShown();
        hscroll_ = 0;
    }
    keepCaretInView(width);
}

// Within the part laid out, the caret may still lie beyond the field's edge: a
// right-to-left run is drawn from its right end. The part is then shifted, by pixels,
// no further than its own width allows.
void OperandEdit::keepCaretInView(int width) {
    const QTextLine line = shown().lineAt(0);
    const int caret = shownCaret();
    if (caret < 0) {
        hscroll_ = 0;
        return;
    }
    const int x = static_cast<int>(std::ceil(line.cursorToX(caret)));
    if (x - hscroll_ > width) {
        hscroll_ = x - width;
    } else if (x < hscroll_) {
        hscroll_ = x;
    }
    const int widest = static_cast<int>(std::ceil(line.naturalTextWidth())) - width;
    hscroll_ = std::clamp(hscroll_, 0, std::max(widest, 0));
}

int OperandEdit::shownCaret() const {
    if (model_.cursor() < scroll_ || model_.cursor() > scroll_ + shownLength_) {
        return -1;
    }
    return model_.cursor() - scroll_ + (composition_.isEmpty() ? 0 : composition_.cursor);
}

QRect OperandEdit::cursorRect() const {
    shown();
    const int caret = shownCaret();
    if (caret < 0) {
        return {};
    }
    const QTextLine line = shown().lineAt(0);
    const QPointF origin = textOrigin();
    const int x = static_cast<int>(origin.x() + line.cursorToX(caret));
    const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth);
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
    return QRectF(origin.x() + std::min(left, right), origin.y(), std::abs(right - left), line.height()).toRect();
}

int OperandEdit::positionAt(int x) const {
    const QTextLine line = shown().lineAt(0);
    const int inLayout = line.xToCursor(x - textOrigin().x());
    return std::clamp(scroll_ + inLayout, 0, sizeOf(model_.text()));
}

void OperandEdit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);

    const QRect area = textArea();
    painter.setClipRect(area);
    const QTextLayout& layout = shown();
    const int length = sizeOf(layout.text());
    QList<QTextLayout::FormatRange> selections;
    if (hasSelectedText()) {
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
    if (hasFocus() && blink_.on() && shownCaret() >= 0 && (composition_.isEmpty() || composition_.caretShown)) {
        layout.drawCursor(&painter, origin, shownCaret(), style()->pixelMetric(QStyle::PM_TextCursorWidth));
    }
}

void OperandEdit::restartBlinking() {
    blink_.restart(this, hasFocus());
}

void OperandEdit::timerEvent(QTimerEvent* event) {
    if (blink_.toggles(event->timerId())) {
        update(cursorRect());  // the caret's few pixels, drawn from the visible part only
    } else if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else {
        QWidget::timerEvent(event);
    }
}

QSize OperandEdit::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    QStyleOptionFrame option;
    initStyleOption(&option);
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
    invalidateShown();
    scrollToCursor();
    QWidget::resizeEvent(event);
}

// --- keys -------------------------------------------------------------------------------

bool OperandEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && isOwnKey(*static_cast<QKeyEvent*>(event))) {
        // The field's own keys are the field's, whatever shortcuts the window may have.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void OperandEdit::keyPressEvent(QKeyEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // Enter does nothing here: neither the window nor a button hears of it
        return;
    }
    bool handled = false;
    edit([&] { handled = model_.handleKey(event); });
    if (handled) {
        restartBlinking();  // the caret shows at once after every key, as in the line edit
    }
    event->setAccepted(handled);
}

void OperandEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    // Only an event that brings text changes the text. One that merely hides or moves the
    // composition, as input methods send on focus-in and on window activation, leaves a
    // selection (Tab's, say) as it is.
    const bool gettingInput = !event->commitString().isEmpty() || event->preeditString() != composition_.text ||
                              event->replacementLength() > 0;
    // A selection the method sets counts from where the text it was given starts.
    const int origin = surroundingOrigin();
    edit([&] { model_.inputMethod(*event, gettingInput, origin); });
    setPreedit(*event);
    event->accept();
}

void OperandEdit::setPreedit(const QInputMethodEvent& event) {
    composition_.set(event);
    invalidateShown();
    restartBlinking();
    update();
}

int OperandEdit::surroundingOrigin() const {
    return std::max(0, model_.cursor() - BoundaryReach);
}

void OperandEdit::commitPreedit() {
    if (composition_.commit()) {
        invalidateShown();
        update();
    }
}

QVariant OperandEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    // The text around the caret only: an input method needs the neighbourhood.
    const int from = surroundingOrigin();
    const int to = std::min(sizeOf(model_.text()), model_.cursor() + BoundaryReach);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            return cursorRect();
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return model_.cursor() - from;
        case Qt::ImAnchorPosition:
            return std::clamp(model_.anchor(), from, to) - from;
        case Qt::ImSurroundingText:
            return model_.text().mid(from, to - from);
        case Qt::ImCurrentSelection:
            return hasSelectedText() ? model_.text().mid(std::clamp(selectionStart(), from, to),
                                                         std::clamp(selectionEnd(), from, to) -
                                                                 std::clamp(selectionStart(), from, to))
                                     : QString();
        default:
            return QWidget::inputMethodQuery(query);
    }
}

// --- mouse, focus, menu -----------------------------------------------------------------

namespace {

// Where a drag `distance` pixels left of the laid-out slice points: in the model's text before
// `start`, laid out as though it went on past the field's edge, as the line edit lays out
// its whole text. Looks back `limit` characters at most.
int positionBefore(const EditModel& model, int start, qreal distance, const QFont& font, int limit) {
    const int from = pairStart(model.text(), std::max(start - limit, 0));  // never half a character
    const QString part = model.displayedPart(from, start);
    QTextLayout layout(part, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return from + line.xToCursor(line.cursorToX(sizeOf(part)) - distance);
}

}  // namespace

void OperandEdit::mousePressEvent(QMouseEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    pressedAt_ = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        return;
    }
    if (!composition_.isEmpty()) {
        // Where the click falls is read from the line as it shows, composition included,
        // which the commit then makes the text.
        const int clicked = positionAt(static_cast<int>(event->position().x()));
        commitPreedit();
        if (event->button() == Qt::LeftButton) {
            selectingByMouse_ = true;
            moveCursor(std::min(clicked, sizeOf(model_.text())), (event->modifiers() & Qt::ShiftModifier) != 0);
            return;
        }
    }
    // Whatever the press does, a drag with the left button then moves the caret and keeps
    // the anchor, after a double or a triple click too.
    selectingByMouse_ = event->button() == Qt::LeftButton;
    if (tripleClick_.isActive() &&
        (event->position().toPoint() - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
        selectAll();
        return;
    }
    moveCursor(positionAt(static_cast<int>(event->position().x())), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void OperandEdit::mouseMoveEvent(QMouseEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    if (!selectingByMouse_ || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const QPoint at = event->position().toPoint();
    // Well above or below where the button went down, the drag selects to the start or
    // the end at once.
    const int threshold = QGuiApplication::styleHints()->mouseQuickSelectionThreshold();
    const int end = sizeOf(model_.text());
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    if (threshold > 0 && at.y() > pressedAt_.y() + threshold) {
        moveCursor(mirrored ? 0 : end, true);
        return;
    }
    if (threshold > 0 && at.y() + threshold < pressedAt_.y()) {
        moveCursor(mirrored ? end : 0, true);
        return;
    }
    // Beyond an edge the caret goes to the character under the mouse as though the text
    // went on there, and the view follows it: the farther out, the faster it scrolls.
    const qreal beforeSlice = textOrigin().x() - at.x();
    const int position = beforeSlice > 0 && scroll_ > 0
                                 ? positionBefore(model_, scroll_, beforeSlice, font(), displayedLimit())
                                 : positionAt(at.x());
    moveCursor(position, true);
}

void OperandEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        selectingByMouse_ = false;
    }
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        return;
    }
    if (event->button() == Qt::LeftButton) {
        model_.copy(QClipboard::Selection);
    } else if (event->button() == Qt::MiddleButton) {
        edit([&] {
            model_.deselect();
            pasteFrom(QClipboard::Selection);
        });
    }
}

void OperandEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (waitsForPaste(event) || event->button() != Qt::LeftButton) {
        return;
    }
    const int position = positionAt(static_cast<int>(event->position().x()));
    edit([&] { model_.selectWordAt(position); });
    selectingByMouse_ = true;
    model_.copy(QClipboard::Selection);
    tripleClickAt_ = event->position().toPoint();
    tripleClick_.start(QApplication::doubleClickInterval(), this);
}

void OperandEdit::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
        commitPreedit();
        if (!hasSelectedText()) {
            selectAll();  // moving into a field with Tab selects its whole text
        }
    }
    restartBlinking();
    update();
    QWidget::focusInEvent(event);
}

void OperandEdit::focusOutEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        deselect();
    }
    blink_.stop();
    blink_.hide();
    update();
    QWidget::focusOutEvent(event);
}

void OperandEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (waitsForPaste(event)) {
        return;
    }
    const bool selection = hasSelectedText();
    const EditEntry entries[] = {
            {"Cut", selection, [this] { cut(); }},
            {"Copy", selection, [this] { copy(); }},
            {"Paste", ClipboardReader::instance().mayHaveText(QClipboard::Clipboard), [this] { paste(); }},
            {"Delete", selection, [this] { del(); }},
            // Nothing to do once all is selected, as in the line edit.
            {"Select All",
             !model_.text().isEmpty() &&
                     !(model_.selectionStart() == 0 && model_.selectionEnd() == model_.text().size()),
             [this] { selectAll(); }},
    };
    showEditMenu(this, entries, event->globalPos());
}

void OperandEdit::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);  // the caret goes where the drag comes in
}

// Plain text only, as the line edit takes it: a list of links alone is no text to drop.
void OperandEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain"))) {
        event->acceptProposedAction();
        const int position = positionAt(static_cast<int>(event->position().x()));
        commitPreedit();
        moveCursor(std::min(position, sizeOf(model_.text())), false);
    }
}

// As the line edit drops: the caret goes to the drop, which takes the selection away, and
// the text goes in as typed text does, so a drop at the caret joins the typing around it
// in one undo step. The field starts no drag of its own: every drop comes from elsewhere.
void OperandEdit::dropEvent(QDropEvent* event) {
    const QString dropped = event->mimeData()->text();
    if (dropped.isNull()) {
        event->ignore();
        return;
    }
    const int at = positionAt(static_cast<int>(event->position().x()));
    commitPreedit();
    const int position = std::min(at, sizeOf(model_.text()));
    event->acceptProposedAction();
    edit([&] {
        model_.moveCursor(position, false);
        model_.insert(dropped);
    });
}

}  // namespace vellaro::ui
