// The window's three kinds of control: Qt's own, with the few behaviours in which the
// calculator's controls have always differed from Qt's defaults, and the operand field.
#pragma once

#include <QClipboard>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QScrollBar>
#include <QTextLayout>

#include "OperandEdit.h"  // the operand fields
#include "PendingPastes.h"

namespace vellaro::ui {

// A scroll bar that repaints only when what it shows has changed. A line added to a long
// log moves the slider by less than a pixel, and redrawing the bar would cost more than
// the line itself; the log's vertical bar is one.
class QuietScrollBar : public QScrollBar {
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        friend bool operator==(const Look&, const Look&) = default;
    };
    Look currentLook() const;

    Look shown_;
};

// The characters from and to of a long line (text without line breaks, laid out as one
// line) that an area from left to right of the line's x may show, a margin either side
// included; never more than the area can hold, however wide the line.
struct LinePart {
    int from;
    int to;
};
LinePart shownPart(const QTextLine& line, qreal left, qreal right);

// The operation log: an ordinary editable text, to which the program only appends. Its
// context menu offers "Cut", "Copy", "Paste", "Delete" and "Select All", and nothing else.
// It takes plain text only, and the user's undo and redo take back the user's own edits,
// never a line the program appended.
class LogMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit LogMemo(QWidget* parent = nullptr);

    // Appends line after the last line, on a line of its own unless the log is empty and
    // the user has never written in it.
    // The view, the caret and the selection stay where they are; the cost does not
    // grow with the length of the log. The line is not part of the undo history.
    void add(const QString& line);

    // Replaces the selection, or inserts at the caret, the plain text of the clipboard or of
    // the selection once it comes, as the user's edit; the user goes on typing meanwhile.
    // Ctrl+V, Shift+Insert, the menu's "Paste" and the middle button all come here.
    void pasteFrom(QClipboard::Mode mode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void keepLongLinesShaped(int position, int added);
    bool showsLongLine(const QRect& area) const;
    void paintBlocks(QPaintEvent* event);
    void drawPart(QPainter& painter, const QTextBlock& block, const QPointF& offset,
                  const QList<QTextLayout::FormatRange>& selections, const QRect& area, int cursor) const;

    PendingPastes pendingPastes_;
};

// A push button that clicks once for a double click and answers Enter as well as
// Space, both only without modifiers and both on the key press.
class ClickButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace vellaro::ui
