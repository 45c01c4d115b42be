// The window as the user meets it: controls, looks, clicks and keys, the log, the
// error box and the hand-off to the browser.
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include "LogMemo.h"
#include "OperandEdit.h"
#include "Unit6.h"
#include "message_boxes.h"
#include "wait_until.h"

namespace {

using Field = vellaro::ui::OperandEdit;
using Log = vellaro::ui::LogMemo;

// Runs a real TForm4 under Qt Test. Before a test row, init shows a fresh form and starts a
// watcher for message boxes; the test then sends synthetic clicks and keys, or calls the form's
// own methods, and reads the controls back by object name. The watcher polls from the event loop
// and stores what it saw, so a test that expects a box has to wait until the record arrives.
// Names, geometries and colours are written out here as expected values, and pixel checks convert
// logical coordinates to device pixels first.
constexpr QRgb Turquoise = 0xFF1CCEC2;
// The alpha byte belongs to the value, because QImage::pixel() and QColor::rgba() return it too
// and the exact comparisons look at all four bytes.
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Crimson = 0xFFDC143C;

// The order carries meaning: creationOrder compares it with the form's child widgets as a whole,
// and resizingMovesNothing uses the same index for a name and its saved geometry. A control added
// to the form belongs here at the position where it is created.
const char* const ControlNames[] = {"Memo1",   "Edit1",  "Edit2",  "Button1", "Button2", "Button3",
                                    "Button4", "Label1", "Label2", "Button5", "Button6"};
// The same names without the two labels, which take no focus. tabOrder treats the list as a ring,
// so Button6 is followed by Memo1.
const char* const TabOrder[] = {"Memo1",   "Edit1",   "Edit2",   "Button1", "Button2",
                                "Button3", "Button4", "Button5", "Button6"};

// What a message box looked like while it was up.
struct SeenBox {
    // All fields are copied while the box is still up, since the box is gone by the time a test
    // reads them. The owner pointer is only compared with the form, never followed.
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool okIsDefault = false;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* owner = nullptr;
    // Counted at the moment of recording, the new box included, so 1 means that no other box was
    // up at the same time.
    int boxesOnScreen = 0;
    bool textAsIs = false;  // shown as it stands, markup and all
    // This concerns the form's push buttons, not the OK button of the box. Together with
    // mouseGrabbed it tells whether the click that caused the error had ended.
    bool anyButtonDown = false;
    bool mouseGrabbed = false;
    bool fitsOnScreen = false;
};

// Whether the box's label shows its text as it stands: a label takes markup in an
// automatic format for rich text.
bool showsTextAsIs(const QMessageBox* box) {
    // A message box may hold more than one label, for instance for its icon, so the right one is
    // found by its text. With the text '<b>1</b>' a label in automatic format gives false, because
    // Qt would take that for markup, while a plain text label gives true.
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (label->text() == box->text()) {
            return label->textFormat() == Qt::PlainText ||
                   (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
        }
    }
    // No label carries the box's text, so nothing proves how it is shown and the answer is no.
    return false;
}

// Watches for modal message boxes, records each one and closes it with Return, which
// only its default button answers. Runs for the whole of a test, so a box that should
// not have come up is seen as well.
class BoxCatcher : public QObject {
public:
    // The form is kept as a plain pointer and read at each recorded box, so it has to outlive the
    // catcher.
    explicit BoxCatcher(QWidget* form) : form_(form) {
        connect(&timer_, &QTimer::timeout, this, &BoxCatcher::poll);
        // The timer also fires inside the nested loop of a modal box, which is what lets a box be
        // answered while the code that opened it is still waiting.
        timer_.start(5);
    }

    QList<SeenBox> seen;
    // One box that ignores Return sets this to false for the rest of the test; nothing sets it
    // back.
    bool closedByReturn = true;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Boxes live on the stack, so a new one may take the address of the last.
        if (box->property(SeenMark).toBool()) {
            // Reached only on a later tick, after Return was already sent to this same box.
            // Rejecting it keeps the test from hanging, and the flag lets errorBox report the
            // failure.
            closedByReturn = false;  // Return did not close it
            box->reject();
            return;
        }
        // Marked before the key is sent, so that a later tick can tell a box that survived Return
        // from one not yet recorded. A property goes away with its box, which a remembered address
        // would not.
        box->setProperty(SeenMark, true);
        SeenBox record;
        record.title = box->windowTitle();
        record.text = box->text();
        record.icon = box->icon();
        record.buttons = box->standardButtons();
        record.okIsDefault = box->defaultButton() == box->button(QMessageBox::Ok);
        record.modality = box->windowModality();
        record.owner = box->parentWidget();
        record.boxesOnScreen = vellaro::test::visibleMessageBoxes();
        record.textAsIs = showsTextAsIs(box);
        for (auto* button : form_->findChildren<QPushButton*>()) {
            // The flag is accumulated, so one pressed button is enough whatever the later ones
            // report.
            record.anyButtonDown = record.anyButtonDown || button->isDown();
        }
        record.mouseGrabbed = QWidget::mouseGrabber() != nullptr;
        // boundedTo takes the smaller width and the smaller height, so the result equals the frame
        // only if both fit. On 800 x 600 a frame of 500 x 200 stays as it is and passes, while 900
        // x 200 becomes 800 x 200 and fails. The frame size is used so that the title bar counts
        // as well.
        record.fitsOnScreen = box->screen()->availableGeometry().size().boundedTo(box->frameSize()) == box->frameSize();
        // Stored before the key goes out, so a box that does not react to Return still leaves a
        // record.
        seen.append(record);
        QTest::keyClick(box, Qt::Key_Return);
    }

    // No such property is declared on QMessageBox, so setting it creates a dynamic one, and
    // reading it from an unmarked box gives an invalid value that converts to false.
    static constexpr char SeenMark[] = "seenByBoxCatcher";
    QWidget* form_;
    QTimer timer_;
};

// Stands in for the desktop's browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls its handler by method name, so this has to stay a slot of a Q_OBJECT
    // class with a single QUrl argument.
    void open(const QUrl& url) { urls.append(url); }
};

}  // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data supplies the
// rows for the slot of the same name without the ending, and init and cleanup run around every
// row, so no row inherits texts, focus or log lines from another. The helpers stand under plain
// private, otherwise Qt Test would run them as tests.
class Form4Test : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void creationOrder();
    void windowSettings();
    void fillAndColours();
    void desktopLookChangesNothing_data();
    void desktopLookChangesNothing();
    void fonts();
    void resizingMovesNothing();
    void devicePixels();
    void accessibleNames();
    void labelsTakeNoInput();

    void operationLine_data();
    void operationLine();
    void firstLineAndLinesOfTheirOwn();
    void windowUsesItsFormatSettings();
    void fieldsHoldLongTexts();

    void errorBox_data();
    void errorBox();
    void errorsComeInTurn();
    void browserHandOff();

    void doubleClickIsOneClick();
    void releaseOutsideCancels();
    void keyboardActivation_data();
    void keyboardActivation();

    void noInitialFocus();
    void tabOrder();
    void enterInFieldDoesNothing();
    void tabSelectsFieldText();

    void appendKeepsViewAndCaret_data();
    void appendKeepsViewAndCaret();
    void scrollBarsAsNeeded();
    void scrollBarShowsTheLog();
    void contextMenus_data();
    void contextMenus();

private:
    // Searches the form's descendants by object name and gives null if the name is absent or the
    // widget is of another type. init has checked each name in ControlNames, which is why the
    // tests use the results without a null check.
    template <class T = QWidget>
    T* control(const char* name) const {
        return form_->findChild<T*>(QString::fromLatin1(name));
    }
    Log* memo() const { return control<Log>("Memo1"); }
    void fillFields(const QString& first, const QString& second);
    void activate(QWidget* window);
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QWidget* focusedControl() const;

    // Stays at its defaults for the whole run, and the expected lines with a decimal point depend
    // on that. windowUsesItsFormatSettings brings its own settings instead of changing these.
    vellaro::TFormatSettings settings_;
    std::unique_ptr<TForm4> form_;
    // Declared after the form, so it is also destroyed before it if cleanup has not run; its timer
    // callback uses the form.
    std::unique_ptr<BoxCatcher> boxes_;
};

// If a check in here fails, Qt Test skips the row instead of running it against a half-ready
// window.
void Form4Test::init() {
    form_ = std::make_unique<TForm4>(settings_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // Focus and key tests need the active window: hasFocus() is false for a widget in an inactive
    // one.
    activate(form_.get());
    for (const char* name : ControlNames) {
        QVERIFY2(control(name) != nullptr, name);
    }
    boxes_ = std::make_unique<BoxCatcher>(form_.get());
}

void Form4Test::cleanup() {
    // The catcher goes first because it holds a plain pointer to the form.
    boxes_.reset();
    form_.reset();
}

// Sets the texts without key events or a change of focus, so a test that counts Tab presses can
// call it first. operationLine types its operands instead, to cover the way through the keyboard.
void Form4Test::fillFields(const QString& first, const QString& second) {
    control<Field>("Edit1")->setText(first);
    control<Field>("Edit2")->setText(second);
}

void Form4Test::activate(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The window system may tell the application a moment later (Wine does).
    WAIT_COMPARE(QApplication::activeWindow(), window);
}

void Form4Test::pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Through the window, so that the key goes wherever the focus is.
    QTest::keyClick(form_->windowHandle(), key, modifiers);
}

// Null means that none of the named controls has the focus, which is what noInitialFocus expects
// of a window just activated.
QWidget* Form4Test::focusedControl() const {
    for (const char* name : ControlNames) {
        if (control(name)->hasFocus()) {
            return control(name);
        }
    }
    return nullptr;
}

// --- controls and looks ---------------------------------------------------------------

void Form4Test::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("baseClass");
    // Geometries are in logical pixels relative to the form, so the same rows hold at any scale
    // factor.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");

    // inherits() compares with the class name in the meta-object, which includes the namespaces,
    // so the short class name would not match.
    const QString memo = QStringLiteral("vellaro::ui::LogMemo");
    const QString edit = QStringLiteral("vellaro::ui::OperandEdit");
    const QString button = QStringLiteral("QPushButton");
    const QString label = QStringLiteral("QLabel");
    QTest::newRow("Memo1") << "Memo1" << memo << QRect(0, 0, 250, 120) << "";
    QTest::newRow("Edit1") << "Edit1" << edit << QRect(8, 128, 105, 40) << "";
    QTest::newRow("Edit2") << "Edit2" << edit << QRect(128, 128, 105, 40) << "";
    QTest::newRow("Button1") << "Button1" << button << QRect(8, 224, 60, 40) << "+";
    QTest::newRow("Button2") << "Button2" << button << QRect(80, 224, 60, 40) << "-";
    QTest::newRow("Button3") << "Button3" << button << QRect(8, 280, 60, 40) << "*";
    QTest::newRow("Button4") << "Button4" << button << QRect(80, 280, 60, 40) << "/";
    QTest::newRow("Label1") << "Label1" << label << QRect(8, 184, 120, 30) << "Первое окно";
    // The expected right edge is 136 + 120 = 256, beyond the 250 pixels of the client area, so a
    // test must not assume that each control lies wholly inside the window.
    QTest::newRow("Label2") << "Label2" << label << QRect(136, 184, 120, 30) << "Второе окно";
    QTest::newRow("Button5") << "Button5" << button << QRect(160, 224, 60, 40) << "%";
    QTest::newRow("Button6") << "Button6" << button << QRect(152, 288, 80, 22) << "Yandex";
}

void Form4Test::controls() {
    QFETCH(QString, name);
    QFETCH(QString, baseClass);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);

    // The temporary byte array lives until the end of the full expression, so its pointer is good
    // for the call but must not be stored.
    QWidget* widget = control(name.toLatin1().constData());
    QVERIFY(widget->inherits(baseClass.toLatin1().constData()));
    QCOMPARE(widget->geometry(), geometry);
    QVERIFY(widget->isVisible());
    QVERIFY(widget->isEnabled());
    // The widget's real class picks the checks. A widget that none of the casts accepts lands in
    // the last branch, where the null check on the log fails the row.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QCOMPARE(button->text(), text);
        // A default or auto-default button in a dialog is pressed by Return while another control
        // has the focus. enterInFieldDoesNothing tests the behaviour that these two settings
        // support.
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isCheckable());
        QVERIFY(!button->autoRepeat());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(label->wordWrap());
    } else if (auto* edit = qobject_cast<Field*>(widget)) {
        QCOMPARE(edit->text(), text);
        QVERIFY(!edit->isReadOnly());
        QCOMPARE(edit->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(edit->cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(edit->focusPolicy(), Qt::StrongFocus);
    } else {
        auto* log = qobject_cast<Log*>(widget);
        QVERIFY(log != nullptr);
        // In a scroll area the mouse is over the viewport, not the outer widget, so the cursor
        // shape is read from the viewport below.
        QVERIFY(log->inherits("QAbstractScrollArea"));
        QCOMPARE(log->toPlainText(), text);
        QVERIFY(!log->isReadOnly());
        QCOMPARE(log->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(log->viewport()->cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        QCOMPARE(log->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }
}

void Form4Test::creationOrder() {
    // Creation order is stacking order: later controls lie on top.
    QStringList children;
    // children() lists direct children in stacking order, and the filter drops objects that are
    // not widgets, such as timers. Comparing whole lists also catches a widget that has no place
    // in ControlNames.
    for (QObject* child : form_->children()) {
        if (child->isWidgetType()) {
            children << child->objectName();
        }
    }
    QStringList expected;
    for (const char* name : ControlNames) {
        expected << QString::fromLatin1(name);
    }
    QCOMPARE(children, expected);
}

void Form4Test::windowSettings() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Велларо"));
    QCOMPARE(form_->size(), QSize(250, 336));
    QVERIFY(form_->isWindow());
    // With a layout the controls would move when the window is resized; resizingMovesNothing
    // depends on fixed positions.
    QVERIFY(form_->layout() == nullptr);
    // The user may shrink the window to almost nothing; the one-pixel minimum only keeps
    // window managers from taking the size hints' base size for the smallest size.
    QCOMPARE(form_->minimumSize(), QSize(1, 1));
    QCOMPARE(form_->baseSize(), QSize(250, 336));
    // It may grow as large as the desktop of all screens, never beyond (nor bounded below
    // its own size on a desktop smaller than that).
    QRect desktop;
    // The rectangle starts out null and adds nothing to the union. Two screens of 1920 x 1080 side
    // by side give 3840 x 1080.
    for (const QScreen* screen : QGuiApplication::screens()) {
        desktop |= screen->geometry();
    }
    QVERIFY(!desktop.isEmpty());
    // expandedTo takes the larger value in each direction: a desktop of 200 x 1000 would give a
    // maximum of 250 x 1000, so the window's own size still fits.
    QCOMPARE(form_->maximumSize(), desktop.size().expandedTo(QSize(250, 336)));
    QCOMPARE(form_->windowState(), Qt::WindowNoState);
    QVERIFY(!form_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

namespace {

// Whether some pixel of image has about the colour: glyphs are antialiased, so even
// their middle may be blended a little with the background.
bool containsColour(const QImage& image, QRgb colour) {
    // The limit applies to each channel separately. Against blue, a pixel of (60, 60, 200) differs
    // by 60, 60 and 55 and counts; black differs by 255 in the blue channel and does not.
    constexpr int Tolerance = 64;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (std::abs(qRed(pixel) - qRed(colour)) <= Tolerance &&
                std::abs(qGreen(pixel) - qGreen(colour)) <= Tolerance &&
                std::abs(qBlue(pixel) - qBlue(colour)) <= Tolerance) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void Form4Test::fillAndColours() {
    // The grabbed image is in device pixels while the spots are logical, hence the ratio. At 1.5
    // the spot (247, 333) becomes (370, 499), still inside an image of 375 x 504.
    const QImage window = form_->grab().toImage();
    const qreal ratio = form_->devicePixelRatioF();
    // Free spots of the client area: beside the fields, between the rows, the corners.
    for (const QPoint logical :
         {QPoint(2, 124), QPoint(120, 175), QPoint(240, 240), QPoint(2, 333), QPoint(247, 333), QPoint(150, 250)}) {
        const QPoint device(static_cast<int>(logical.x() * ratio), static_cast<int>(logical.y() * ratio));
        // A flat fill has no blended edges, so the match is exact here, unlike the tolerant search
        // used for captions.
        QCOMPARE(window.pixel(device), Turquoise);
    }

    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5"}) {
        auto* button = control<QPushButton>(name);
        // Both groups are checked so that the captions keep their colour when the window is not
        // the active one.
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            QCOMPARE(button->palette().color(group, QPalette::ButtonText).rgba(), Blue);
        }
        // The palette only states an intention; the grabbed pixels show that the style really
        // draws the caption in it.
        QVERIFY2(containsColour(button->grab().toImage(), Blue), name);
    }
    // Button6 keeps the style's caption colour.
    QVERIFY(!control("Button6")->palette().isBrushSet(QPalette::Active, QPalette::ButtonText));
    // The palette check alone would miss a colour that came in by another way, so the painted
    // pixels have to be free of blue as well.
    QVERIFY(!containsColour(control("Button6")->grab().toImage(), Blue));

    for (const char* name : {"Label1", "Label2"}) {
        QLabel* label = control<QLabel>(name);
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText).rgba(), Crimson);
        QVERIFY2(containsColour(label->grab().toImage(), Crimson), name);
        // An unfilled label lets the window's fill show through around its text.
        QVERIFY(!label->autoFillBackground());
    }
}

void Form4Test::desktopLookChangesNothing_data() {
    QTest::addColumn<bool>("darkPalette");
    QTest::addColumn<QString>("style");
    QTest::newRow("dark palette") << true << QString();
    QTest::newRow("Windows style") << false << QStringLiteral("Windows");
    QTest::newRow("dark palette, Windows style") << true << QStringLiteral("Windows");
}

// What a dark desktop theme or a style override does to the application must not reach the
// window: its faces stay light and its captions keep their colours.
void Form4Test::desktopLookChangesNothing() {
    QFETCH(bool, darkPalette);
    QFETCH(QString, style);

    const QString styleBefore = QApplication::style()->name();
    const QPalette paletteBefore = QApplication::palette();
    // Style and palette belong to the whole application, and a failing check returns early, so the
    // guard puts them back on each way out. The style comes first because setting it resets the
    // palette. The themed form is declared later and so is destroyed before the guard runs.
    const auto restore = qScopeGuard([&] {
        QApplication::setStyle(styleBefore);
        QApplication::setPalette(paletteBefore);
    });
    if (!style.isEmpty()) {
        // Without the style installed the row would prove nothing, so that counts as a failure.
        QVERIFY(QStyleFactory::keys().contains(style));
        QApplication::setStyle(style);  // resets the palette, so it goes first
    }
    if (darkPalette) {
        QPalette dark;
        // NoRole lies within the range of the loop but stands for no colour, so it is skipped.
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto role = static_cast<QPalette::ColorRole>(r);
            if (role == QPalette::NoRole) {
                continue;
            }
            // Text roles become light and all others dark, the reverse of what the form should
            // show. A face taken from this palette has channels of 36, far below the limits of 250
            // and 215 used further down, and a caption taken from it has 238 where black is
            // expected.
            const bool ink = role == QPalette::WindowText || role == QPalette::Text || role == QPalette::ButtonText ||
                             role == QPalette::HighlightedText || role == QPalette::ToolTipText;
            // Without a group argument the colour goes into the active, inactive and disabled
            // groups alike, which the group loop over the controls relies on.
            dark.setColor(role, ink ? QColor(238, 238, 238) : QColor(36, 36, 36));
        }
        QApplication::setPalette(dark);
    }

    // The form from init was built under the old look, so a second one is created after the
    // change, as if the program had started on such a desktop.
    TForm4 themed(settings_);
    themed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&themed));
    const QImage image = themed.grab().toImage();
    const qreal ratio = themed.devicePixelRatioF();
    const auto pixel = [&](int x, int y) {
        return image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    };
    const auto isLight = [](QRgb p, int least) { return qRed(p) >= least && qGreen(p) >= least && qBlue(p) >= least; };

    QCOMPARE(pixel(240, 150), Turquoise);
    QVERIFY2(isLight(pixel(125, 60), 250), "the log's face is not white");
    QVERIFY2(isLight(pixel(60, 148), 250), "Edit1's face is not white");
    QVERIFY2(isLight(pixel(180, 148), 250), "Edit2's face is not white");
    // The spots are near the top left corners, away from the captions: (20, 230) is 12 pixels
    // right and 6 down in Button1, (160, 292) is 8 right and 4 down in Button6. The limit is lower
    // than for the fields because a button face may be light grey instead of white.
    for (const QPoint spot : {QPoint(20, 230), QPoint(92, 286), QPoint(170, 230), QPoint(160, 292)}) {
        QVERIFY2(isLight(pixel(spot.x(), spot.y()), 215), "a button's face is not light");
    }

    for (const char* name : ControlNames) {
        QWidget* widget = themed.findChild<QWidget*>(QString::fromLatin1(name));
        // Holds for the rows that switch the application to the Windows style too, so the controls
        // must not follow the application's style.
        QCOMPARE(widget->style()->name().toLower(), QStringLiteral("fusion"));
        // No colour of any role in any group comes from the desktop's palette.
        for (int r = 0; darkPalette && r < QPalette::NColorRoles; ++r) {
            const auto role = static_cast<QPalette::ColorRole>(r);
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                // The dark palette holds only two unusual greys, so an equal colour in the same
                // role and group means that the control took it over. In a row without the dark
                // palette equal colours would be natural, which is why the loop does not run
                // there.
                if (role != QPalette::NoRole &&
                    widget->palette().color(group, role) == QApplication::palette().color(group, role)) {
                    QFAIL(qPrintable(QStringLiteral("%1 takes colour role %2 of group %3 from the desktop")
                                             .arg(QString::fromLatin1(name))
                                             .arg(r)
                                             .arg(static_cast<int>(group))));
                }
            }
        }
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            // Checked for all controls, labels and buttons included, although only the log and the
            // fields are expected to show a white face.
            QCOMPARE(widget->palette().color(group, QPalette::Base).rgba(), QColor(Qt::white).rgba());
        }
    }
    for (const char* name : {"Memo1", "Edit1", "Edit2"}) {
        QWidget* widget = themed.findChild<QWidget*>(QString::fromLatin1(name));
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            QCOMPARE(widget->palette().color(group, QPalette::Text).rgba(), QColor(Qt::black).rgba());
        }
    }
    // fillAndColours shows that Button6 sets no caption colour of its own. Black must therefore
    // reach it from something other than the application's palette, which is light in this role
    // when dark.
    auto* yandex = themed.findChild<QPushButton*>(QStringLiteral("Button6"));
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        QCOMPARE(yandex->palette().color(group, QPalette::ButtonText).rgba(), QColor(Qt::black).rgba());
    }
    QVERIFY(containsColour(yandex->grab().toImage(), QColor(Qt::black).rgba()));
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5"}) {
        QVERIFY2(containsColour(themed.findChild<QWidget*>(QString::fromLatin1(name))->grab().toImage(), Blue), name);
    }
    for (const char* name : {"Label1", "Label2"}) {
        QVERIFY2(containsColour(themed.findChild<QWidget*>(QString::fromLatin1(name))->grab().toImage(), Crimson),
                 name);
    }
}

void Form4Test::fonts() {
    // The expected family depends on the machine: Segoe UI where it is installed, otherwise the
    // general system font, so the test runs on any platform.
    const bool segoe = QFontDatabase::families().contains(QStringLiteral("Segoe UI"));
    const QString family =
            segoe ? QStringLiteral("Segoe UI") : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    for (const char* name : ControlNames) {
        const QFont font = control(name)->font();
        // pixelSize() gives -1 for a font set in points, so this also proves that the size was
        // given in pixels and does not follow the screen's DPI.
        QCOMPARE(font.pixelSize(), 12);
        QCOMPARE(font.family(), family);
        QVERIFY(!font.bold());
        QVERIFY(!font.italic());
    }
}

// Grows the window, shrinks it below the extent of its controls and brings it back, then compares
// the geometries with those saved at the start.
void Form4Test::resizingMovesNothing() {
    QList<QRect> before;
    for (const char* name : ControlNames) {
        before << control(name)->geometry();
    }
    form_->resize(400, 500);
    // The window system may answer a resize later, so the size is waited for before anything is
    // grabbed.
    WAIT_COMPARE(form_->size(), QSize(400, 500));
    const QImage enlarged = form_->grab().toImage();
    const qreal ratio = form_->devicePixelRatioF();
    // The point (390, 490) lies outside the original 250 x 336, so it shows that newly gained area
    // gets the fill as well.
    QCOMPARE(enlarged.pixel(static_cast<int>(390 * ratio), static_cast<int>(490 * ratio)), Turquoise);
    // Smaller than the area the controls need; it works because the minimum size is one pixel in
    // each direction.
    form_->resize(120, 100);
    WAIT_COMPARE(form_->size(), QSize(120, 100));
    form_->resize(250, 336);
    WAIT_COMPARE(form_->size(), QSize(250, 336));

    for (qsizetype i = 0; i < before.size(); ++i) {
        QCOMPARE(control(ControlNames[i])->geometry(), before[i]);
    }
}

void Form4Test::devicePixels() {
    // 1 unless the suite runs on a scaled screen (QT_SCALE_FACTOR); the pixel size is the
    // logical size times the factor, rounded up: 375 x 504 at 150 %.
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    QCOMPARE(form_->devicePixelRatioF(), factor);
    const QSize expected(static_cast<int>(std::ceil(250 * factor)), static_cast<int>(std::ceil(336 * factor)));
    // At a factor of 1.25 the width would be 312.5 and so 313 pixels, the height exactly 420.
    QCOMPARE(form_->grab().size(), expected);
    // Scaling changes the pixels only; the logical size and positions stay the same as at a factor
    // of 1.
    QCOMPARE(form_->size(), QSize(250, 336));
    QCOMPARE(control("Button6")->geometry(), QRect(152, 288, 80, 22));
}

void Form4Test::accessibleNames() {
    // The fields are announced by the texts of the labels that belong to them and the buttons by
    // their captions. The log has no caption, so its name appears nowhere else in the window.
    const struct {
        const char* control;
        QString name;
    } expected[] = {
            {"Memo1", QStringLiteral("Журнал операций")},
            {"Edit1", QStringLiteral("Первое окно")},
            {"Edit2", QStringLiteral("Второе окно")},
            {"Button1", QStringLiteral("+")},
            {"Button2", QStringLiteral("-")},
            {"Button3", QStringLiteral("*")},
            {"Button4", QStringLiteral("/")},
            {"Button5", QStringLiteral("%")},
            {"Button6", QStringLiteral("Yandex")},
    };
    for (const auto& [name, accessibleName] : expected) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control(name));
        QVERIFY2(accessible != nullptr, name);
        QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    }
}

void Form4Test::labelsTakeNoInput() {
    for (const char* name : {"Label1", "Label2"}) {
        QWidget* label = control(name);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
        // childAt() passes over widgets that are transparent to the mouse, so null means that a
        // click there belongs to the form itself.
        QVERIFY(form_->childAt(label->geometry().center()) == nullptr);
    }
    // A click on a label goes to the window behind it: the focus stays where it was.
    control("Edit1")->setFocus();
    QTest::mouseClick(control("Label1"), Qt::LeftButton);
    QVERIFY(control("Edit1")->hasFocus());
}

// --- operations -------------------------------------------------------------------------

void Form4Test::operationLine_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("line");

    // The log line is both operands, the sign between them and the result, without spaces.
    QTest::newRow("plus") << "2"
                          << "3"
                          << "Button1"
                          << "2+3=5";
    // A negative second operand gets no brackets, so the two signs stand side by side.
    QTest::newRow("minus negative") << "3"
                                    << "-5"
                                    << "Button2"
                                    << "3--5=8";
    // The sum in binary doubles is slightly more than 0.3. It shows as 0.3 because results are
    // written with at most 15 significant digits, as the rows for umnog and delen show too.
    QTest::newRow("plus decimals") << "0.1"
                                   << "0.2"
                                   << "Button1"
                                   << "0.1+0.2=0.3";
    // The exact product is 121932631112635269; the line keeps its first 15 digits and writes the
    // rest as an exponent.
    QTest::newRow("umnog") << "123456789"
                           << "987654321"
                           << "Button3"
                           << "123456789*987654321=1.21932631112635E17";
    QTest::newRow("delen") << "1"
                           << "3"
                           << "Button4"
                           << "1/3=0.333333333333333";
    // The first operand is the percentage and the second the base: 50 percent of 200 is 100.
    QTest::newRow("procent") << "50"
                             << "200"
                             << "Button5"
                             << "50от%200=100";
    // Multiplied first, the operands would give 1E310, which is beyond the range of a double and
    // would turn into infinity. The expected 1E308 needs a calculation that avoids this. The
    // second operand was typed as 1E10 and is logged in full.
    QTest::newRow("procent beyond double product") << "1E300"
                                                   << "1E10"
                                                   << "Button5"
                                                   << "1E300от%10000000000=1E308";
    // The zero is logged without its sign, but the sign still counts in the division and makes the
    // infinity negative.
    QTest::newRow("delen by negative zero") << "5"
                                            << "-0"
                                            << "Button4"
                                            << "5/0=-INF";
    // Division by zero is no error here: the result goes into the log and no box appears.
    QTest::newRow("delen zero by zero") << "0"
                                        << "0"
                                        << "Button4"
                                        << "0/0=NAN";
    // A number too large for a double is read as infinity and is not rejected as unreadable.
    QTest::newRow("operand beyond range") << "1E400"
                                          << "1"
                                          << "Button1"
                                          << "INF+1=INF";
    // The log shows the values as they were read, not the typed characters: 0002 becomes 2 and
    // 2.50 becomes 2.5.
    QTest::newRow("operands as read") << "0002"
                                      << "2.50"
                                      << "Button1"
                                      << "2+2.5=4.5";
}

void Form4Test::operationLine() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, button);
    QFETCH(QString, line);

    // Typed key by key, so the fields have to accept each character of the operands, such as the E
    // and the minus sign.
    QTest::keyClicks(control("Edit1"), first);
    QTest::keyClicks(control("Edit2"), second);
    QTest::mouseClick(control(button.toLatin1().constData()), Qt::LeftButton);

    QCOMPARE(memo()->toPlainText(), line);
    // The fields keep exactly what was typed even where the log writes the number differently, as
    // with 0002 and 2.50.
    QCOMPARE(control<Field>("Edit1")->text(), first);
    QCOMPARE(control<Field>("Edit2")->text(), second);
    QVERIFY(boxes_->seen.isEmpty());
    // Clicking gives the button the focus; the fields keep their texts.
    QVERIFY(control(button.toLatin1().constData())->hasFocus());
}

void Form4Test::firstLineAndLinesOfTheirOwn() {
    fillFields(QStringLiteral("2"), QStringLiteral("3"));
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    // The first result must not leave an empty line above or below it.
    QCOMPARE(memo()->lineCount(), 1);
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    QCOMPARE(memo()->toPlainText(), QStringLiteral("2+3=5\n2+3=5"));

    // Text the user typed stays, and the next line goes on a line of its own.
    memo()->setFocus();
    // The caret goes to the very end, so that the typed text joins the last result and does not
    // land in the first line.
    memo()->setPosition(memo()->document().length());
    QTest::keyClicks(memo(), QStringLiteral(" note"));
    QTest::mouseClick(control("Button2"), Qt::LeftButton);
    QCOMPARE(memo()->toPlainText(), QStringLiteral("2+3=5\n2+3=5 note\n2-3=-1"));
}

void Form4Test::windowUsesItsFormatSettings() {
    // The comma has to work both ways: 1,5 is read as one and a half, and the log writes 1,5 and
    // 3,5 with it. The handler is called directly, so this form need not be shown.
    vellaro::TFormatSettings comma;
    comma.DecimalSeparator = u',';
    TForm4 form(comma);
    form.findChild<Field*>(QStringLiteral("Edit1"))->setText(QStringLiteral("1,5"));
    form.findChild<Field*>(QStringLiteral("Edit2"))->setText(QStringLiteral("2"));
    form.Button1Click();
    QCOMPARE(form.findChild<Log*>(QStringLiteral("Memo1"))->toPlainText(), QStringLiteral("1,5+2=3,5"));
}

void Form4Test::fieldsHoldLongTexts() {
    // Far beyond the 32767 characters of a stock QLineEdit.
    QString one(100'000, QLatin1Char('0'));
    // The text is now 99,999 zeros followed by a 1, which still reads as the number 1. So the
    // field must keep the text whole, and reading it must not stop at some length.
    one.back() = QLatin1Char('1');
    fillFields(one, QStringLiteral("2"));
    QCOMPARE(control<Field>("Edit1")->text(), one);
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    QCOMPARE(memo()->toPlainText(), QStringLiteral("1+2=3"));
}

// --- errors and the browser ---------------------------------------------------------------

void Form4Test::errorBox_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("text");

    QTest::newRow("first unreadable") << "abc"
                                      << "2"
                                      << "'abc' is not a valid floating point value.";
    QTest::newRow("first empty") << ""
                                 << "2"
                                 << "'' is not a valid floating point value.";
    QTest::newRow("second unreadable") << "1"
                                       << "x"
                                       << "'x' is not a valid floating point value.";
    // The first field is read first, and only its error is reported.
    QTest::newRow("both unreadable, first named") << "abc"
                                                  << "x"
                                                  << "'abc' is not a valid floating point value.";
    // In a label that takes markup this would appear as a bold 1 and the user would not see what
    // was typed. errorBox checks textAsIs for it.
    QTest::newRow("markup stays text") << "<b>1</b>"
                                       << "2"
                                       << "'<b>1</b>' is not a valid floating point value.";

    // Up to 64 code units a text is shown whole; a longer one keeps 30 at either end.
    const QString whole = QString(63, QLatin1Char('7')) + QLatin1Char('x');
    // The closing x makes 63 sevens unreadable as a number and brings the length to exactly 64,
    // the longest text shown whole.
    QTest::newRow("64 units whole") << whole << "2"
                                    << "'" + whole + "' is not a valid floating point value.";
    // One letter at either end of 999,998 sevens makes 1,000,000 units, and the different letters
    // tell whether both ends survive.
    const QString longText = QLatin1Char('x') + QString(999'998, QLatin1Char('7')) + QLatin1Char('y');
    // The x with 29 sevens makes the first 30 units, 29 sevens with the y the last 30, and a
    // single ellipsis stands for everything between.
    const QString shown = QLatin1Char('x') + QString(29, QLatin1Char('7')) + QChar(0x2026) +
                          QString(29, QLatin1Char('7')) + QLatin1Char('y');
    // One unit over the limit: 64 sevens and an x. The first 30 units are all sevens, the last 30
    // are 29 sevens and the x, so five units give way to the ellipsis.
    const QString justLonger = QString(64, QLatin1Char('7')) + QLatin1Char('x');
    QTest::newRow("65 units shortened") << justLonger << "2"
                                        << "'" + QString(30, QLatin1Char('7')) + QChar(0x2026) +
                                                   QString(29, QLatin1Char('7')) +
                                                   "x' is not a valid floating point value.";
    QTest::newRow("10^6 units shortened") << longText << "2"
                                          << "'" + shown + "' is not a valid floating point value.";
    QTest::newRow("second field shortened")
            << "1" << longText << "'" + shown + "' is not a valid floating point value.";
    // A right-to-left mark first would turn the whole sentence around without the isolate.
    QTest::newRow("right-to-left mark") << QString::fromUtf16(u"\u200F5") << "1"
                                        << QString::fromUtf16(
                                                   u"'\u2068\u200F5\u2069' is not a valid floating point value.");
    // Here visible letters set the direction instead of an invisible mark. The isolates U+2068 and
    // U+2069 are expected around the typed text inside the quotes; the rows with left-to-right
    // texts are expected without them.
    QTest::newRow("Hebrew") << QString::fromUtf16(u"\u05D0\u05D1") << "1"
                            << QString::fromUtf16(u"'\u2068\u05D0\u05D1\u2069' is not a valid floating point value.");
}

void Form4Test::errorBox() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, text);

    // A good result goes into the log first, so that the later comparison can notice an error that
    // clears or changes it.
    fillFields(QStringLiteral("1"), QStringLiteral("1"));
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    const QString log = memo()->toPlainText();
    fillFields(first, second);

    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    // The box is shown from the event loop after the handler has returned, so it has to be waited
    // for.
    WAIT_COMPARE(boxes_->seen.size(), 1);

    // A reference into the list, so it must not be used after another record has been appended.
    const SeenBox& box = boxes_->seen.front();
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.text, text);
    QVERIFY(box.textAsIs);
    QVERIFY(!box.text.isRightToLeft());  // the sentence reads left to right
    if (first.size() > 64 || second.size() > 64) {
        QVERIFY(box.fitsOnScreen);  // even at 150 % on the offscreen 800 pixels
    }
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.okIsDefault);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    // Owned by the form, the box stays in front of it.
    QCOMPARE(box.owner, form_.get());
    QCOMPARE(box.boxesOnScreen, 1);
    // The click was over before the box came up.
    QVERIFY(!box.anyButtonDown);
    QVERIFY(!box.mouseGrabbed);
    QVERIFY(boxes_->closedByReturn);

    QCOMPARE(memo()->toPlainText(), log);
    QCOMPARE(control<Field>("Edit1")->text(), first);
    QCOMPARE(control<Field>("Edit2")->text(), second);

    // After OK the window works as before.
    fillFields(QStringLiteral("2"), QStringLiteral("3"));
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    QCOMPARE(memo()->toPlainText(), log + QStringLiteral("\n2+3=5"));
    // Still one record after the good click, so the error did not come up a second time.
    QCOMPARE(boxes_->seen.size(), 1);
}

void Form4Test::errorsComeInTurn() {
    fillFields(QStringLiteral("abc"), QStringLiteral("2"));
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    // The fields change before the first wait, yet the first box must name 'abc': its text is
    // fixed when the error arises, not when the box is shown.
    fillFields(QStringLiteral("1"), QStringLiteral("y"));
    QTest::mouseClick(control("Button3"), Qt::LeftButton);
    WAIT_COMPARE(boxes_->seen.size(), 2);
    QCOMPARE(boxes_->seen[0].text, QStringLiteral("'abc' is not a valid floating point value."));
    QCOMPARE(boxes_->seen[1].text, QStringLiteral("'y' is not a valid floating point value."));
    // With one box on screen, the second did not open on top of the first.
    QCOMPARE(boxes_->seen[1].boxesOnScreen, 1);
    QVERIFY(memo()->toPlainText().isEmpty());

    // Two errors raised before the loop runs again still come one after the other.
    fillFields(QStringLiteral("a"), QStringLiteral("2"));
    // Called directly instead of clicked, so no events run between the two handlers and both
    // errors are pending at once.
    form_->Button1Click();
    fillFields(QStringLiteral("b"), QStringLiteral("2"));
    form_->Button2Click();
    QCOMPARE(boxes_->seen.size(), 2);  // nothing shown inside the handlers
    WAIT_COMPARE(boxes_->seen.size(), 4);
    QCOMPARE(boxes_->seen[2].text, QStringLiteral("'a' is not a valid floating point value."));
    QCOMPARE(boxes_->seen[3].text, QStringLiteral("'b' is not a valid floating point value."));
    QCOMPARE(boxes_->seen[3].boxesOnScreen, 1);
}

void Form4Test::browserHandOff() {
    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    // Declared after the recorder and therefore run before its destruction, so no handler is left
    // pointing at a dead object, even when a check returns early.
    const auto unset = qScopeGuard([] {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    });
    // A web address in the first field would show up in the recorded list if the button used the
    // field's text instead of its fixed target.
    fillFields(QStringLiteral("http://example.org"), QStringLiteral("2"));

    QTest::mouseClick(control("Button6"), Qt::LeftButton);

    // Comparing the whole list proves that the address was opened exactly once. There is no wait,
    // so the hand-off has to happen within the click.
    QCOMPARE(browser.urls, QList<QUrl>{QUrl(QStringLiteral("http://yandex.ru"))});
    const QUrl& url = browser.urls.front();
    QCOMPARE(url.scheme(), QStringLiteral("http"));
    QVERIFY(url.path().isEmpty() && !url.hasQuery() && !url.hasFragment());
    QVERIFY(memo()->toPlainText().isEmpty());
    QCOMPARE(control<Field>("Edit1")->text(), QStringLiteral("http://example.org"));
    QVERIFY(boxes_->seen.isEmpty());
}

// --- activation of buttons ------------------------------------------------------------------

void Form4Test::doubleClickIsOneClick() {
    fillFields(QStringLiteral("2"), QStringLiteral("3"));
    // The spy counts from here on, so it has to exist before the double click is sent.
    QSignalSpy clicks(control<QPushButton>("Button1"), &QPushButton::clicked);
    // A double click contains two presses and two releases. Only one may count, otherwise a user
    // who double-clicks out of habit would get the same line twice.
    QTest::mouseDClick(control("Button1"), Qt::LeftButton);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(memo()->toPlainText(), QStringLiteral("2+3=5"));
    QVERIFY(!control<QPushButton>("Button1")->isDown());

    // Two separate clicks remain two.
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    QTest::mouseClick(control("Button1"), Qt::LeftButton);
    // One line from the double click and one from each of the two single clicks make three.
    QCOMPARE(memo()->lineCount(), 3);
}

void Form4Test::releaseOutsideCancels() {
    fillFields(QStringLiteral("2"), QStringLiteral("3"));
    auto* button = control<QPushButton>("Button1");
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(button->isDown());
    // Mouse positions are relative to the receiving widget. Button1 starts at (8, 224), so the
    // point (120, 250) of the form becomes (112, 26), beyond the button's width of 60.
    const QPoint outside = button->mapFrom(form_.get(), QPoint(120, 250));  // between the buttons
    // The move comes before the release, as with a real mouse, so that the button learns that the
    // pointer has left it while pressed.
    QTest::mouseMove(button, outside);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, outside);
    QVERIFY(!button->isDown());
    QVERIFY(memo()->toPlainText().isEmpty());
}

void Form4Test::keyboardActivation_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("lines");

    QTest::newRow("Return") << Qt::Key_Return << Qt::KeyboardModifiers() << 1;
    // The fetched type must be exactly the column's type, so a single flag is wrapped in
    // Qt::KeyboardModifiers. Real keypads send the keypad modifier with Enter, and it must not
    // count as a modified key.
    QTest::newRow("keypad Enter") << Qt::Key_Enter << Qt::KeyboardModifiers(Qt::KeypadModifier) << 1;
    QTest::newRow("Space") << Qt::Key_Space << Qt::KeyboardModifiers() << 1;
    // From here on the modified keys and the ordinary letter must leave the button alone, so no
    // line is expected.
    QTest::newRow("Shift+Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
    QTest::newRow("Ctrl+Return") << Qt::Key_Return << Qt::KeyboardModifiers(Qt::ControlModifier) << 0;
    QTest::newRow("Shift+Space") << Qt::Key_Space << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
    QTest::newRow("Alt+Space") << Qt::Key_Space << Qt::KeyboardModifiers(Qt::AltModifier) << 0;
    QTest::newRow("other key") << Qt::Key_A << Qt::KeyboardModifiers() << 0;
}

void Form4Test::keyboardActivation() {
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, lines);

    fillFields(QStringLiteral("2"), QStringLiteral("3"));
    // From no focus at all, four Tabs pass Memo1, Edit1 and Edit2 and arrive at Button1.
    for (int i = 0; i < 4; ++i) {
        pressKey(Qt::Key_Tab);
    }
    QVERIFY(control("Button1")->hasFocus());

    // Sends press and release together, which matters for Space: a push button acts on it only
    // when the key comes up.
    pressKey(key, modifiers);

    const QString text = memo()->toPlainText();
    // Lines are separated, not ended, by a line break, so one break more than none means two
    // lines. An empty log needs its own case, or it would count as one.
    QCOMPARE(text.isEmpty() ? 0 : text.count(QLatin1Char('\n')) + 1, lines);
    if (lines > 0) {
        QCOMPARE(text, QStringLiteral("2+3=5"));
    }
    QVERIFY(control("Button1")->hasFocus());
    QVERIFY(!control<QPushButton>("Button1")->isDown());
}

// --- focus ---------------------------------------------------------------------------------

void Form4Test::noInitialFocus() {
    QCOMPARE(focusedControl(), nullptr);

    // Activation by the window manager, again later, still focuses nothing.
    QWidget other;
    // A second top-level window takes the activation away, so that the form can be activated
    // again.
    other.resize(100, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    activate(&other);
    // Hidden, so that a late activation of its own (Wine and openbox at 150 % give one)
    // cannot take the keyboard back from the form.
    other.hide();
    activate(form_.get());
    QCOMPARE(focusedControl(), nullptr);

    // Proves that keys do reach the form although nothing had the focus, and that Tab starts at
    // the log.
    pressKey(Qt::Key_Tab);
    WAIT_VERIFY(memo()->hasFocus());
}

void Form4Test::tabOrder() {
    // The test starts without focus, so the first Tab has to reach the first name in the list. The
    // second round proves the step from the last control to the first.
    for (int round = 0; round < 2; ++round) {  // and round again from Button6 to Memo1
        for (const char* name : TabOrder) {
            pressKey(Qt::Key_Tab);
            QVERIFY2(control(name)->hasFocus(), name);
        }
    }
    // Backwards from Button6: Button5 ... Memo1, then round to Button6.
    const std::size_t count = std::size(TabOrder);
    // The forward rounds end on Button6, index 8 of 9. Step 1 gives (18 - 1 - 1) % 9 = 7, Button5;
    // step 8 gives 0, Memo1; step 9 gives 8, Button6 again. Doubling the count keeps the unsigned
    // difference from dropping below zero on the last step.
    for (std::size_t step = 1; step <= count; ++step) {
        pressKey(Qt::Key_Tab, Qt::ShiftModifier);
        const char* name = TabOrder[(2 * count - 1 - step) % count];
        QVERIFY2(control(name)->hasFocus(), name);
    }
    // Tab in the log moves on; it never writes a tab.
    QVERIFY(memo()->toPlainText().isEmpty());
}

void Form4Test::enterInFieldDoesNothing() {
    fillFields(QStringLiteral("2"), QStringLiteral("3"));
    for (const char* name : {"Edit1", "Edit2"}) {
        control(name)->setFocus();
        // Created after the fields were filled, so only changes caused by the two keys are
        // counted.
        QSignalSpy changes(control<Field>(name), &Field::textChanged);
        pressKey(Qt::Key_Return);
        pressKey(Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(control(name)->hasFocus());
        QCOMPARE(changes.size(), 0);
    }
    QCOMPARE(control<Field>("Edit1")->text(), QStringLiteral("2"));
    QCOMPARE(control<Field>("Edit2")->text(), QStringLiteral("3"));
    QVERIFY(memo()->toPlainText().isEmpty());
}

void Form4Test::tabSelectsFieldText() {
    fillFields(QStringLiteral("12"), QStringLiteral("3.4"));
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Tab);
    // Coming in by Tab selects the whole text, so that typing replaces it. The second Tab is the
    // one that reaches Edit1, after the log.
    QCOMPARE(control<Field>("Edit1")->selectedText(), QStringLiteral("12"));
    pressKey(Qt::Key_Tab);
    QCOMPARE(control<Field>("Edit2")->selectedText(), QStringLiteral("3.4"));
    // Going backwards must select as well, even though Edit1 was visited before.
    pressKey(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(control<Field>("Edit1")->selectedText(), QStringLiteral("12"));
}

// --- the log --------------------------------------------------------------------------------

namespace {

// Stored in the int column of the rows and converted back in the test, so the type need not be
// known to Qt's meta-type system.
enum class Caret { Start, InsideSelection, EndOfLog, SelectionToEnd };

}  // namespace

void Form4Test::appendKeepsViewAndCaret_data() {
    QTest::addColumn<int>("scroll");  // -1: the bottom
    QTest::addColumn<int>("caret");

    QTest::newRow("view at top, caret at start") << 0 << int(Caret::Start);
    QTest::newRow("view at top, caret at end of the log") << 0 << int(Caret::EndOfLog);
    QTest::newRow("view in the middle, selection inside") << 10 << int(Caret::InsideSelection);
    QTest::newRow("view at bottom, caret at end") << -1 << int(Caret::EndOfLog);
    QTest::newRow("view at bottom, selection to end") << -1 << int(Caret::SelectionToEnd);
}

void Form4Test::appendKeepsViewAndCaret() {
    QFETCH(int, scroll);
    QFETCH(int, caret);

    // Forty lines are far more than the log can show, which gives the scroll bar a range beyond
    // 10, the value used by the middle row.
    for (int i = 0; i < 40; ++i) {
        form_->plus(i, 1);
    }
    memo()->setFocus();
    const int end = memo()->document().length();
    switch (Caret(caret)) {
        case Caret::Start:
            memo()->setPosition(0);
            break;
        case Caret::InsideSelection:
            memo()->setSelection(30, 60);
            break;
        case Caret::EndOfLog:
            memo()->setPosition(end);
            break;
        case Caret::SelectionToEnd:
            // The anchor is at 100 and the caret at the end. Should the caret follow the appended
            // lines, the selection would grow and the comparison of the selected text would fail.
            memo()->setSelection(100, end);
            break;
    }
    QScrollBar* vertical = memo()->verticalScrollBar();
    QVERIFY(vertical->maximum() > 10);
    // Scrolled after the caret was placed, because placing it may bring it into view and move the
    // log. The values to compare are read afterwards.
    vertical->setValue(scroll < 0 ? vertical->maximum() : scroll);
    const int viewBefore = vertical->value();
    const int anchorBefore = memo()->anchor();
    const int positionBefore = memo()->position();
    const QString selectedBefore = memo()->selectedText();

    // Two operations follow, so a view that moves only from the second append on is caught too.
    form_->minus(7, 2);
    form_->delen(1, 3);

    QCOMPARE(memo()->document().line(memo()->lineCount() - 1), QStringLiteral("1/3=0.333333333333333"));
    QCOMPARE(memo()->lineCount(), 42);
    // Holds for the rows at the bottom as well: the log does not follow its new lines, which then
    // lie below the visible part.
    QCOMPARE(vertical->value(), viewBefore);
    // The bar counts in lines, so its value is the index of the topmost visible line.
    QCOMPARE(memo()->firstVisibleLine(), viewBefore);
    QCOMPARE(memo()->anchor(), anchorBefore);
    // A caret at the old end keeps its offset and is no longer at the end once the lines are
    // added.
    QCOMPARE(memo()->position(), positionBefore);
    QCOMPARE(memo()->selectedText(), selectedBefore);
    QCOMPARE(memo()->horizontalScrollBar()->value(), 0);
}

void Form4Test::scrollBarsAsNeeded() {
    QVERIFY(!memo()->verticalScrollBar()->isVisible());
    QVERIFY(!memo()->horizontalScrollBar()->isVisible());

    // Wider than the visible area: runs on to the right, no wrap.
    form_->umnog(0.333333333333333, 1.21932631112635E17);
    WAIT_VERIFY(memo()->horizontalScrollBar()->isVisible());
    // A wrapped line would need no horizontal bar, so the bar and the line count together show
    // that the text runs on to the right.
    QCOMPARE(memo()->lineCount(), 1);
    QVERIFY(!memo()->verticalScrollBar()->isVisible());

    for (int i = 0; i < 20; ++i) {
        form_->plus(i, 0);
    }
    WAIT_VERIFY(memo()->verticalScrollBar()->isVisible());
    // Appending past the visible area makes the bar appear but leaves the view at the top.
    QCOMPARE(memo()->verticalScrollBar()->value(), 0);
}

namespace {

// The pixels of widget as the window last painted them, not a fresh rendering.
QImage onScreen(QWidget* widget) {
    // Grabbing goes by the native window, so the widget's origin is first converted to the
    // coordinates of that window.
    const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
    const QPixmap pixels = widget->screen()->grabWindow(widget->window()->winId(), origin.x(), origin.y(),
                                                        widget->width(), widget->height());
    // Both helpers convert to one format without alpha, so that comparing the images compares
    // pixels and not storage formats.
    return pixels.toImage().convertToFormat(QImage::Format_RGB32);
}

// Asks the widget to paint itself anew. Where this differs from onScreen, a needed repaint was
// skipped.
QImage rendered(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

void Form4Test::scrollBarShowsTheLog() {
    // The log's bar skips repaints that would show the same pixels; it must never skip one
    // that changes them: the slider shrinking and moving, the arrow at the end coming back.
    if (form_->devicePixelRatioF() != 1.0) {
        QSKIP("the offscreen platform grabs its windows unscaled");
    }
    QScrollBar* bar = memo()->verticalScrollBar();
    // A few lines first, so that the bar is visible before the comparisons start.
    for (int i = 0; i < 8; ++i) {
        form_->plus(i, 0);
    }
    WAIT_VERIFY(bar->isVisible());
    for (int i = 0; i < 40; ++i) {
        // In the first half the view stays at the top while the slider shrinks; from the jump on,
        // appended lines move the bar away from its end. Both kinds of change are thus compared.
        if (i == 20) {
            bar->setValue(bar->maximum());
        }
        form_->plus(i, 1);
        // Lets pending paint events run, since otherwise the window would still show the state
        // before the append.
        QCoreApplication::processEvents();
        QCOMPARE(onScreen(bar), rendered(bar));
    }

    // A long log at its bottom: the slider stays put, the bar leaves the end.
    QStringList lines;
    // One line among 5000 changes a slider in so short a bar by far less than a pixel, so the end
    // arrow is the part that has to be repainted.
    for (int i = 0; i < 5000; ++i) {
        lines << QStringLiteral("1+1=2");
    }
    memo()->setPlainText(lines.join(QLatin1Char('\n')));
    bar->setValue(bar->maximum());
    // The bar has to be painted at its end first; only then does the next append change something
    // already on screen.
    QCoreApplication::processEvents();
    form_->plus(1, 1);
    QCoreApplication::processEvents();
    QCOMPARE(onScreen(bar), rendered(bar));
}

void Form4Test::contextMenus_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");  // "", "part", "all"; "empty" for no text
    for (const char* name : {"Memo1", "Edit1", "Edit2"}) {
        for (const char* selected : {"", "part", "all", "empty"}) {
            QTest::addRow("%s, %s", name, *selected ? selected : "no selection") << name << selected;
        }
    }
}

namespace {

// The text and the selection of a contextMenus row, in a field, the log or a plain text edit.
template <typename Edit>
void prepareForMenu(Edit& edit, const QString& selected) {
    // Text that is present but not selected and a missing text are separate cases, because they
    // decide whether entries such as Select All can be chosen.
    const QString text = selected == QLatin1String("empty") ? QString() : QStringLiteral("12345");
    // Chosen at compile time, because the three kinds of editor do not share these calls and each
    // branch has to compile only for its own type.
    if constexpr (std::is_same_v<Log, Edit>) {
        edit.setPlainText(text);
        if (selected == QLatin1String("part")) {
            // The log takes anchor and caret, so 1 and 3 select '23'. A line edit takes start and
            // length, so the same selection is 1 and 2 in the last branch.
            edit.setSelection(1, 3);
        } else if (selected == QLatin1String("all")) {
            edit.selectAll();
        }
    } else if constexpr (std::is_base_of_v<QPlainTextEdit, Edit>) {
        edit.setPlainText(text);
        QTextCursor cursor = edit.textCursor();
        if (selected == QLatin1String("part")) {
            cursor.setPosition(1);
            cursor.setPosition(3, QTextCursor::KeepAnchor);
        } else if (selected == QLatin1String("all")) {
            cursor.select(QTextCursor::Document);
        }
        // textCursor() returns a copy, so the selection takes effect only when the cursor is set
        // again.
        edit.setTextCursor(cursor);
    } else {
        edit.setText(text);
        if (selected == QLatin1String("part")) {
            edit.setSelection(1, 2);
        } else if (selected == QLatin1String("all")) {
            edit.selectAll();
        }
    }
}

// An edit menu's entries as the user sees them: the text, and whether it can be chosen.
QString entryAsShown(const QAction* action) {
    // Text and state form one string, so a single list comparison covers wording, order and
    // availability.
    return action->text() + (action->isEnabled() ? QLatin1String(" (enabled)") : QLatin1String(" (disabled)"));
}

}  // namespace

void Form4Test::contextMenus() {
    QFETCH(QString, name);
    QFETCH(QString, selected);
    QWidget* widget = control(name.toLatin1().constData());
    // Paste depends on the clipboard having text, so it is filled before any menu opens, both for
    // the controls and for Qt's editors.
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    auto* field = qobject_cast<Field*>(widget);
    if (field != nullptr) {
        prepareForMenu(*field, selected);
    } else {
        prepareForMenu(*memo(), selected);
    }

    QStringList offered;
    bool selectAllWorked = false;
    QTimer poll;
    // An open menu may run its own event loop inside the click, so the entries are read from a
    // timer that keeps firing there.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        // Stopped at the first menu found, so that the entries are not collected twice.
        poll.stop();
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                offered << entryAsShown(action);
            }
            // Compared by its beginning because the shortcut follows after a tab. It is triggered
            // only in the rows without a selection, where its effect can be seen.
            if (action->text().startsWith(QLatin1String("Select All")) && selected.isEmpty()) {
                action->trigger();
                selectAllWorked = field != nullptr ? field->selectedText() == QLatin1String("12345")
                                                   : memo()->selectedText() == QLatin1String("12345");
            }
        }
        // Closes the menu so that the click can return if it is waiting for it.
        menu->close();
    });
    poll.start(5);
    // Mouse events of a scroll area arrive at its viewport, so a click on the log is sent there.
    QWidget* target = widget == memo() ? memo()->viewport() : widget;
    QTest::mouseClick(target, Qt::RightButton);
    WAIT_VERIFY(!offered.isEmpty());

    // The five entries as Qt's own editors write them and offer them in the same state, with
    // their mnemonics and the keys that do the same after a tab; their undo and redo entries
    // are not offered.
    QLineEdit line;
    QPlainTextEdit plain;
    QMenu* standard = nullptr;
    if (widget == memo()) {
        prepareForMenu(plain, selected);
        // The caller owns the menu that createStandardContextMenu() returns, hence the delete
        // further down.
        standard = plain.createStandardContextMenu();
    } else {
        prepareForMenu(line, selected);
        standard = line.createStandardContextMenu();
    }
    QStringList expected;
    for (const QAction* action : standard->actions()) {
        // Cuts off the shortcut and the mnemonic mark for the lookup only: 'Cu&t', a tab and
        // 'Ctrl+X' become 'Cut'. The entry is stored with its full text.
        const QString entry = action->text().section(u'\t', 0, 0).remove(u'&');
        if (QStringList{"Cut", "Copy", "Paste", "Delete", "Select All"}.contains(entry)) {
            expected << entryAsShown(action);
        }
    }
    delete standard;
    // If Qt named an entry differently the filter would drop it without notice, so the count is
    // checked before the lists are compared.
    QCOMPARE(expected.size(), 5);
    // Makes sure that Qt's own entries carry mnemonics and shortcuts in this environment;
    // otherwise the comparison would not test them.
    QVERIFY(expected.join(u' ').contains(QLatin1String("Cu&t\tCtrl+X")));
    QCOMPARE(offered, expected);
    // Select All has to have worked in the rows without a selection; the other rows never trigger
    // it and pass by the second condition.
    QVERIFY(selectAllWorked || !selected.isEmpty());
}

// Creates the QApplication that widgets need and runs the slots of Form4Test. The include after it
// brings in the moc code for the Q_OBJECT classes, which are defined in a source file and not in a
// header.
QTEST_MAIN(Form4Test)
#include "tst_form4.moc"
