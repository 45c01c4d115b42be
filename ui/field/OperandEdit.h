// An operand field: one line of text, edited as in Qt's line edit, that stays quick at any
// length. QLineEdit lays out and shapes its whole text on every change and draws all of
// it on every repaint, the caret's blink included, and it keeps one undo record per
// character: at a million characters the window freezes for seconds and takes hundreds
// of megabytes. This field holds the text as it is and lays out only the part it shows;
// its editing rules live in EditModel, this widget shows the model and feeds it events.
#pragma once

#include <QBasicTimer>
#include <QClipboard>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include "Composition.h"
#include "EditModel.h"
#include "EditorWidget.h"
#include "PendingPastes.h"

class QStyleOptionFrame;

namespace vellaro::ui {

class OperandEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged USER true)

public:
    explicit OperandEdit(QWidget* parent = nullptr);
    ~OperandEdit() override;

    // Exactly what the user put in, blanks included; never cut short.
    const QString& text() const noexcept { return model_.text(); }
    // Replaces the whole text, caret at its end; the undo history is cleared.
    void setText(const QString& text);

    int cursorPosition() const noexcept { return model_.cursor(); }
    void setCursorPosition(int position);
    bool hasSelectedText() const noexcept { return model_.hasSelectedText(); }
    QString selectedText() const;
    int selectionStart() const noexcept { return model_.selectionStart(); }  // -1 without a selection
    int selectionEnd() const noexcept { return model_.selectionEnd(); }
    void setSelection(int start, int length);
    bool isReadOnly() const noexcept { return false; }
    bool isUndoAvailable() const noexcept { return model_.isUndoAvailable(); }
    bool isRedoAvailable() const noexcept { return model_.isRedoAvailable(); }
    // The editing model behind the field: its text, caret, selection and undo history.
    const EditModel& model() const noexcept { return model_; }
    Qt::Alignment alignment() const noexcept { return Qt::AlignLeft | Qt::AlignVCenter; }

    // Where on the widget the caret is drawn; empty when it is scrolled out of view.
    QRect cursorRect() const;
    // What an input method is composing at the caret; not part of text().
    const QString& preeditText() const noexcept { return composition_.text; }
    // Where the character at position is drawn; empty when it is out of view.
    QRect characterRect(int position) const;
    // The text position nearest to x, in widget coordinates, within the visible part.
    int positionAt(int x) const;
    // The first character shown at the left edge.
    int firstVisible() const noexcept { return scroll_; }
    // How many characters are laid out for display at most, whatever the text's length,
    // and how many are now.
    int displayedLimit() const;
    int displayedLength() const { return static_cast<int>(shown().text().size()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Replaces [from, to) with text as one undoable edit: the user's and the screen reader's.
    void replace(int from, int to, const QString& text);

public slots:
    void selectAll();
    void deselect();
    void cut();
    void copy() const;
    void paste();
    void del();  // removes the selection
    void undo();
    void redo();

signals:
    void textChanged(const QString& text);
    void cursorPositionChanged(int oldPosition, int newPosition);
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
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
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // What an edit or a move may change, to tell the window and a screen reader.
    struct State {
        std::uint64_t revision;
        int cursor;
        int selectionStart;
        int selectionEnd;
    };
    State state() const;
    void changed(const State& before);
    // Runs a change of the model, then shows it and tells of it.
    template <typename Change>
    void edit(Change&& change) {
        const State before = state();
        change();
        changed(before);
    }
    void moveCursor(int position, bool keepAnchor);
    void announceCursor(int oldCursor, bool selectionMoved);
    // Replaces the selection, or inserts at the caret, the text of mode once it comes;
    // typing goes on meanwhile.
    void pasteFrom(QClipboard::Mode mode, bool byKey = false);
    void landPaste(PendingPastes::Range range, const QString& pasted);
    bool waitsForPaste(QEvent* event);
    void releaseInput();
    template <typename Editor>
    friend void handleHeldInput(Editor& editor, QEvent& event);

    void initStyleOption(QStyleOptionFrame* option) const;
    QRect textArea() const;
    QPointF textOrigin() const;
    const QTextLayout& shown() const;
    void invalidateShown();
    int shownCaret() const;  // the caret's place in shown(), -1 out of view
    int widthOf(int from, int to) const;
    void scrollToCursor();
    void scrollBackWithin(int end, int width, int reach);
    void scrollRightToLeft(int width, int reach);
    void keepCaretInView(int width);
    void restartBlinking();
    void setPreedit(const QInputMethodEvent& event);
    int surroundingOrigin() const;
    void commitPreedit();

    EditModel model_;
    PendingPastes pendingPastes_;

    // What an input method is composing, shown at the caret but not yet in the text.
    Composition composition_;

    int scroll_ = 0;
    int hscroll_ = 0;  // pixels of the laid-out part left of the field's edge
    mutable QTextLayout shown_;
    mutable bool shownValid_ = false;
    mutable int shownLength_ = 0;
    mutable int shownHeight_ = 0;  // what the line edit centres: the font's height or the text's, if taller

    CaretBlink blink_;
    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
    bool selectingByMouse_ = false;
    QPoint pressedAt_;  // where a mouse button last went down
};

}  // namespace vellaro::ui
