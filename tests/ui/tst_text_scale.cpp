// The window on a Windows screen of VELLARO_DPI dots per inch (tests/windows/at_dpi.sh sets the
// screen up): its size in pixels, and its text drawn whole. Each character of the window's texts
// is drawn by the window's font as the controls draw it and compared with the same face drawn by
// GDI itself at the same pixel size: the same box of ink, and as much ink, give or take what
// Qt's blending of grey levels adds.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "OperandEdit.h"
#include "Platform.h"
#include "Unit6.h"
#include "message_boxes.h"
#include "wait_until.h"

namespace {

struct Ink {
    QRect box;        // of the pixels at least half dark
    long amount = 0;  // the darkness of all pixels, 255 a black one
};

// Ink on a background of grey level paper, white unless said.
Ink inkOf(const QImage& image, int paper = 255) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int darkness = std::max(paper - qGray(image.pixel(x, y)), 0);
            ink.amount += darkness;
            if (darkness >= 128) {
                ink.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// The character as GDI draws it in face at pixels (the em height), black on white.
QImage drawnByGdi(const QString& face, int pixels, QChar character) {
    const int side = 4 * pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = side;
    info.bmiHeader.biHeight = -side;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    QImage image(static_cast<uchar*>(bits), side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    HFONT font = CreateFontW(-pixels, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                             reinterpret_cast<const wchar_t*>(face.utf16()));
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    SetTextAlign(dc, TA_BASELINE);
    const wchar_t text = static_cast<wchar_t>(character.unicode());
    ExtTextOutW(dc, pixels, 2 * pixels, 0, nullptr, &text, 1, nullptr);
    GdiFlush();
    QImage copy = image.copy();
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return copy;
}

// The character as a control of the window draws it, in device pixels.
QImage drawnByQt(QChar character) {
    QLabel label{QString(character)};
    label.setFont(vellaro::ui::defaultFont());
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.setAlignment(Qt::AlignCenter);
    label.resize(48, 48);
    label.show();
    if (!QTest::qWaitForWindowExposed(&label)) {
        return {};
    }
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int expectedDpi() {
    return std::atoi(qgetenv("VELLARO_DPI").constData());
}

}  // namespace

class TextScaleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void windowHasItsSizeAtTheScale();
    void charactersDrawnWhole_data();
    void charactersDrawnWhole();
    void errorBoxTextWhole();
};

void TextScaleTest::initTestCase() {
    QVERIFY2(expectedDpi() > 0, "VELLARO_DPI is not set (tests/windows/at_dpi.sh sets it)");
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), expectedDpi() / 96.0);
}

// The client area is 250 x 336 times the scale, rounded up.
void TextScaleTest::windowHasItsSizeAtTheScale() {
    TForm4 form(vellaro::ui::systemFormatSettings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    RECT client = {};
    QVERIFY(GetClientRect(reinterpret_cast<HWND>(form.winId()), &client));
    const double scale = expectedDpi() / 96.0;
    QCOMPARE(client.right - client.left, static_cast<LONG>(std::ceil(250 * scale)));
    QCOMPARE(client.bottom - client.top, static_cast<LONG>(std::ceil(336 * scale)));
}

void TextScaleTest::charactersDrawnWhole_data() {
    QTest::addColumn<QChar>("character");
    // The log's digits and signs, the labels' letters, and the error box's.
    const QString characters = QStringLiteral("0123456789.,+-*/=%ПервоВтийкнTfgl'");
    for (const QChar c : characters) {
        QTest::addRow("U+%04X", static_cast<unsigned>(c.unicode())) << c;
    }
}

void TextScaleTest::charactersDrawnWhole() {
    QFETCH(QChar, character);
    const QFont font = vellaro::ui::defaultFont();
    const QString face = QFontInfo(font).family();
    const int pixels = qRound(font.pixelSize() * QGuiApplication::primaryScreen()->devicePixelRatio());
    const Ink qt = inkOf(drawnByQt(character));
    const Ink gdi = inkOf(drawnByGdi(face, pixels, character));
    const QString figures = QStringLiteral("%1 at %2 px: Qt's ink %3x%4, %5; GDI's %6x%7, %8")
                                    .arg(face)
                                    .arg(pixels)
                                    .arg(qt.box.width())
                                    .arg(qt.box.height())
                                    .arg(qt.amount)
                                    .arg(gdi.box.width())
                                    .arg(gdi.box.height())
                                    .arg(gdi.amount);
    qInfo().noquote() << character << figures;
    QVERIFY2(gdi.amount > 0, qPrintable(figures));
    QVERIFY2(qt.box.size() == gdi.box.size(), qPrintable(figures));
    QVERIFY2(std::abs(qt.amount - gdi.amount) * 100 <= 3 * gdi.amount, qPrintable(figures));
}

// The error box's text as much ink as the same text drawn where nothing cuts it off: no
// descender or cap line falls off the label's edges.
void TextScaleTest::errorBoxTextWhole() {
    TForm4 form(vellaro::ui::systemFormatSettings());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* edit1 = form.findChild<vellaro::ui::OperandEdit*>(QStringLiteral("Edit1"));
    QVERIFY(edit1 != nullptr);
    edit1->setText(QStringLiteral("abc"));
    long shown = -1;
    long whole = -1;
    QString figures;
    // Measured from within the box's own loop, once it is up.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible()) {
                continue;
            }
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            if (label == nullptr) {
                continue;
            }
            const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRgb paper = drawn.pixel(0, 0);
            shown = inkOf(drawn, qGray(paper)).amount;
            const qreal ratio = label->devicePixelRatioF();
            const QFontMetrics metrics(label->font());
            QImage free(QSize(metrics.horizontalAdvance(label->text()) + 40, 3 * metrics.height()) * ratio,
                        QImage::Format_RGB32);
            free.setDevicePixelRatio(ratio);
            free.fill(paper);
            QPainter painter(&free);
            painter.setFont(label->font());
            painter.setPen(label->palette().color(QPalette::WindowText));
            painter.drawText(QPointF(20, metrics.height() + metrics.ascent()), label->text());
            painter.end();
            whole = inkOf(free, qGray(paper)).amount;
            figures = QStringLiteral("'%1' in %2 at %3: %4 ink in the box, %5 uncut")
                              .arg(label->text(), QFontInfo(label->font()).family())
                              .arg(label->font().pointSizeF())
                              .arg(shown)
                              .arg(whole);
            poll.stop();
            box->done(QMessageBox::Ok);
        }
    });
    poll.start();
    form.Button1Click();
    WAIT_VERIFY_WITH_TIMEOUT(shown >= 0, 15000);
    qInfo().noquote() << figures;
    QVERIFY2(std::abs(shown - whole) * 1000 <= whole, qPrintable(figures));
}

QTEST_MAIN(TextScaleTest)
#include "tst_text_scale.moc"
