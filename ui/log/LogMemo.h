// The operation log: an ordinary editable text, to which the program only appends. It is
// edited as Qt's plain text edit is (its rules live in LogDocument and LogCursor) and looks as that edit
// does, but it stays quick at any size: QPlainTextEdit lays out and shapes a whole line on
// every change and keeps every removed text in its history, so one line of millions of
// characters froze it for seconds per key. This view lays out only the lines it shows, and
// of a long line only the part in view.
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QPoint>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Composition.h"
#include "DocumentChange.h"
#include "EditorWidget.h"
#include "LogCursor.h"
#include "LogDocument.h"
#include "PendingPastes.h"

namespace vellaro::ui {

class LogMemo : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText NOTIFY textChanged USER true)

public:
    explicit LogMemo(QWidget* parent = nullptr);
    ~LogMemo() override;

    // Appends line after the last line, on a line of its own unless the log is empty and
    // the user has never written in it. The view, the caret and the selection stay where
    // they are; the cost does not grow with the length of the log. The line is not part of
    // the undo history.
    void add(const QString& line);

    // Replaces the selection, or inserts at the caret, the plain text of the clipboard or
    // of the selection once it comes, as the user's edit; what the user types or clicks
    // meanwhile waits behind it, and the window goes on. Ctrl+V, Shift+Insert, the menu's
    // "Paste" and the middle button all come here.
    void pasteFrom(QClipboard::Mode mode);

    // The whole text, lines joined by \n.
    QString toPlainText() const { return document_.toPlainText(); }
    // Replaces the whole text, caret at its start; the undo history is cleared.
    void setPlainText(const QString& text);

    // What the log holds: lines and undo history; and its caret and selection.
    const LogDocument& document() const noexcept { return document_; }
    const LogCursor& cursor() const noexcept { return cursor_; }
    int lineCount() const noexcept { return document_.lineCount(); }
    int position() const noexcept { return cursor_.position(); }
    int anchor() const noexcept { return cursor_.anchor(); }
    bool hasSelection() const noexcept { return cursor_.hasSelection(); }
    QString selectedText() const { return cursor_.selectedText(); }
    // Selects from anchor to position (the caret), or puts the caret at position.
    void setSelection(int anchor, int position);
    void setPosition(int position) { setSelection(position, position); }
    bool isReadOnly() const noexcept { return false; }
    bool isUndoAvailable() const noexcept { return document_.isUndoAvailable(); }
    bool isRedoAvailable() const noexcept { return document_.isRedoAvailable(); }

    // Where the caret is drawn, in the viewport's coordinates.
    QRect cursorRect() const;
    // Where the character at position is drawn, in the viewport's coordinates; empty when
    // its line is out of view.
    QRect characterRect(int position) const;
    // The text position nearest to a point of the viewport.
    int positionAt(const QPoint& point) const;
    // The character drawn at a point of the viewport, whose characterRect() holds it.
    int characterAt(const QPoint& point) const;
    // The first line shown at the top of the viewport.
    int firstVisibleLine() const noexcept { return top_; }
    // How many characters the last paint laid out, over all lines: bounded by what the
    // view can show, however long the lines are.
    int laidOutLastPaint() const noexcept { return laidOutLastPaint_; }

    // Replaces [from, to) with text as one undoable edit of the user's: a screen reader's.
    void replace(int from, int to, const QString& text);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void selectAll();
    void cut();
    void copy() const;
    void paste();
    void del();  // removes the selection
    void undo();
    void redo();
    void clear();

signals:
    void textChanged();
    void cursorPositionChanged();
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // What an edit or a move may change, to tell the window and a screen reader.
    struct State {
        std::uint64_t revision;
        int position;
        int anchor;
    };
    State state() const noexcept { return {revision_, cursor_.position(), cursor_.anchor()}; }
    void changed(const State& before, bool showCaret = true, bool selectedAll = false);
    template <typename Change>
    void edit(Change&& change, bool showCaret = true) {
        const State before = state();
        change();
        changed(before, showCaret);
    }
    void documentEdited(int position, const QString& removed, const QString& inserted);
    void tellEdits();
    void pasteFrom(QClipboard::Mode mode, bool byKey);
    void landPaste(PendingPastes::Range range, const QString& pasted);
    bool waitsForPaste(QEvent* event);
    void releaseInput();
    template <typename Editor>
    friend void handleHeldInput(Editor& editor, QEvent& event);
    void selectionToPrimary() const;

    // --- geometry: lines are all one height, laid out at the document margin
    qreal margin() const;
    qreal lineHeight() const;
    qreal measureLineHeight() const;
    int lineTop(int line) const;  // in viewport coordinates
    int lineAtY(int y) const;
    int linesInView() const;  // whole lines the viewport holds
    void measure(int line) const;
    void reach(int line) const;
    void repaintFocusChange();
    void dropLayoutsOfFormatReset();
    void reachMovedSelection(const State& before) const;
    void putBackPushed(int pushedAnchor, int pushedPosition);
    void reachSelection(int anchor, int position, bool caret = true) const;
    void measured(int line, float width) const;
    void noteChange(int position, int removed, int added);
    int relayoutChange();  // the first line drawn otherwise now, -1 when none
    qreal documentWidth() const;
    void adjustScrollBars();
    qreal blockHeight(int line) const;
    int linesFittingFromBottom() const;
    void measureBottom(int fitting) const;
    void emptied();
    void newTextLaidOut();
    void widthChanged() const;
    void setTop(int line);
    void ensureCaretVisible();
    void pageUpDown(bool down, bool keepAnchor);
    qreal pageView(bool down, qreal lastY);
    void verticalBarAction(int action);
    void setTextWidth();

    // --- what is shown of a line: the whole line, or the part of a long line in view
    struct Shown {
        int line = -1;
        int from = 0;  // the first character laid out
        int to = 0;
        qreal x = 0;  // where the layout's left edge is, in document coordinates
        std::unique_ptr<QTextLayout> layout;
    };
    const Shown& shown(int line) const;
    struct ShownPart {
        int from;
        int to;
        bool whole;  // laid out as the whole line is, at the margin
        bool rightToLeft;
    };
    ShownPart shownPart(int line) const;
    std::unique_ptr<QTextLayout> layOut(int line, const ShownPart& part) const;
    void showComposition(QTextLayout& layout, int line, const ShownPart& part) const;
    void forgetShown() const;
    void forgetShown(int from) const;
    qreal xOf(int line, int column) const;  // document x of a cursor position
    std::optional<std::pair<qreal, qreal>> glyphSpan(int line, int column) const;
    int columnAt(int line, qreal x) const;
    qreal horizontalOffset() const;

    // A word or a line selected by a double or triple click, that the mouse extends.
    struct Selection {
        int from;
        int to;
    };
    static bool selects(const std::optional<Selection>& clicked);
    std::optional<int> startOfWord(int position) const;
    std::optional<int> endOfWord(int position) const;
    void setMouseCaret(int position, bool keepAnchor);
    void selectClicked(const Selection& clicked);
    void extendByLines(int position);
    void extendByWords(int position, qreal x);
    void dragBy(const QPoint& point);
    void startDrag();
    void restartBlinking();
    void setPreedit(const QInputMethodEvent& event);
    void commitPreedit();

    LogDocument document_;
    LogMetrics metrics_;  // as this view lays its lines out, for the cursor's Up and Down
    LogCursor cursor_{document_, metrics_};
    PendingPastes pendingPastes_;
    std::uint64_t revision_ = 0;
    // The caret and the anchor as the window and a screen reader last heard of them.
    State told_{0, 0, 0};
    // The document's edits of the step under way, while a screen reader listens.
    struct Edit {
        int position;
        QString removed;
        QString inserted;
    };
    std::vector<Edit> edits_;

    int top_ = 0;  // the first line in view
    // The widest line's width, margins and all, while the text and the measures stay.
    mutable qreal widest_ = 0;  // the widest line laid out, margins and all
    mutable int widestLine_ = -1;
    bool painting_ = false;     // the horizontal bar's range waits for the end of the paint
    bool settingBars_ = false;  // the bars are being set: a new width waits for them
    // The range the step being handled changed, and the lines before it.
    DocumentChange change_;  // this step's, for the layout
    int linesBefore_ = 1;
    std::optional<qreal> pageY_;  // how far down the view a Page key found the caret
    bool paging_ = false;
    mutable std::vector<Shown> shown_;  // the lines laid out for the last paint, a few
    mutable int laidOutLastPaint_ = 0;
    mutable qreal lineHeight_ = 0;  // 0 until measured for the font and screen

    Composition composition_;

    CaretBlink blink_;
    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
    QBasicTimer autoScroll_;
    bool mousePressed_ = false;
    std::optional<Selection> clickedWord_;
    std::optional<Selection> clickedLine_;
    int dropCaret_ = -1;              // where a drag passing over would drop, -1 when none
    std::optional<QPoint> dragFrom_;  // a press in the selection, that may start a drag
};

}  // namespace vellaro::ui
