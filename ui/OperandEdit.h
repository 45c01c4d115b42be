// An operand field: one line of text, edited as in Qt's line edit, that stays quick at any
// length. QLineEdit lays out and shapes its whole text on every change and draws all of
// it on every repaint, the caret's blink included, and it keeps one undo record per
// character: at a million characters the window freezes for seconds and takes hundreds
// of megabytes. This field holds the text as it is and lays out only the part it shows.
#pragma once

#include <QBasicTimer>
#include <QClipboard>
#include <QString>
#include <QTextLayout>
#include <QWidget>

#include <vector>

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
    const QString& text() const noexcept { return text_; }
    // Replaces the whole text, caret at its end; the undo history is cleared.
    void setText(const QString& text);

    int cursorPosition() const noexcept { return cursor_; }
    void setCursorPosition(int position);
    bool hasSelectedText() const noexcept { return cursor_ != anchor_; }
    QString selectedText() const;
    int selectionStart() const noexcept;  // -1 without a selection
    int selectionEnd() const noexcept;
    void setSelection(int start, int length);
    bool isReadOnly() const noexcept { return false; }
    bool isUndoAvailable() const noexcept { return done_ > 0; }
    bool isRedoAvailable() const noexcept { return done_ < history_.size(); }
    Qt::Alignment alignment() const noexcept { return Qt::AlignLeft | Qt::AlignVCenter; }

    // Where on the widget the caret is drawn; empty when it is scrolled out of view.
    QRect cursorRect() const;
    // What an input method is composing at the caret; not part of text().
    const QString& preeditText() const noexcept { return preedit_; }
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
    // One undoable change: at position, removed gave way to inserted. Both are shared
    // copies of the texts, so a pasted text is held once, not once per character.
    struct Edit {
        int position;
        QString removed;
        QString inserted;
        bool typed;  // typed characters that follow one another undo together
    };

    bool handleEditKey(QKeyEvent* event);
    bool handleMoveKey(QKeyEvent* event);
    void apply(int position, int removedLength, const QString& inserted, bool typed);
    void moveCursor(int position, bool keepAnchor);
    void setCursorAndAnchor(int cursor, int anchor);
    void announceCursor(int oldCursor, bool selectionMoved);

    int nextCharacter(int position) const;
    int previousCharacter(int position) const;
    int nextWord(int position) const;
    int previousWord(int position) const;
    void selectWordAt(int position);

    void initStyleOption(QStyleOptionFrame* option) const;
    QRect textArea() const;
    QPointF textOrigin() const;
    const QTextLayout& shown() const;
    void invalidateShown();
    int shownCaret() const;  // the caret's place in shown(), -1 out of view
    int widthOf(int from, int to) const;
    void scrollToCursor();
    void restartBlinking();
    void copyToSelection() const;
    // Replaces the selection, or inserts at the caret, the text of mode once it comes;
    // typing goes on meanwhile.
    void pasteFrom(QClipboard::Mode mode);

    QString text_;
    int cursor_ = 0;
    int anchor_ = 0;
    std::vector<Edit> history_;
    std::size_t done_ = 0;  // edits of history_ in effect; the rest can be redone
    PendingPastes pendingPastes_;

    // What an input method is composing, shown at the caret but not yet in the text.
    QString preedit_;
    int preeditCursor_ = 0;

    int scroll_ = 0;
    mutable QTextLayout shown_;
    mutable bool shownValid_ = false;
    mutable int shownLength_ = 0;

    QBasicTimer blink_;
    bool caretOn_ = false;
    QBasicTimer tripleClick_;
    QPoint tripleClickAt_;
    bool selectingByMouse_ = false;
};

}  // namespace vellaro::ui
