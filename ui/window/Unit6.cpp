#include "Unit6.h"

#include <cstddef>
#include <string_view>

#include <QDesktopServices>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>

#include "ClickButton.h"
#include "Look.h"
#include "Platform.h"
#include "WindowSizeBound.h"
#include "ui_Unit6.h"

namespace {

constexpr QRgb FormFill = 0xFF1CCEC2;  // opaque turquoise
// The portal's home page: scheme and host, nothing the user typed.
constexpr char PortalAddress[] = "http://yandex.ru";

}  // namespace

TForm4::TForm4(const vellaro::TFormatSettings& formatSettings, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm4>()), FormatSettings(formatSettings) {
    ui->setupUi(this);
    // On a scaled screen Qt asks the window manager for resize steps of one logical pixel in
    // whole device pixels (2 at 150 %), counted from a base size; from the window's own size
    // those steps give exactly its size in device pixels. The minimum keeps the window
    // manager from taking that base for the smallest size the user may shrink it to. Both
    // are hints of the native window, so it has to exist first.
    setMinimumSize(1, 1);
    create();
    setBaseSize(size());
    new vellaro::ui::WindowSizeBound(*this);  // owned by the window
    setFont(vellaro::ui::defaultFont());
    vellaro::ui::applyLook(*this);
    setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
    for (QLabel* label : {ui->Label1, ui->Label2}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The window holds the focus itself until the user moves it, so that activation
    // finds a focus widget and leaves every control unfocused; the first Tab goes to
    // the first control of the tab order.
    setFocus();

    connect(ui->Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
    connect(ui->Button4, &QPushButton::clicked, this, &TForm4::Button4Click);
    connect(ui->Button5, &QPushButton::clicked, this, &TForm4::Button5Click);
    connect(ui->Button6, &QPushButton::clicked, this, &TForm4::Button6Click);
}

TForm4::~TForm4() = default;

void TForm4::plus(double a, double b) {
    logOperation(vellaro::Operation::Plus, a, b);
}
void TForm4::minus(double a, double b) {
    logOperation(vellaro::Operation::Minus, a, b);
}
void TForm4::umnog(double a, double b) {
    logOperation(vellaro::Operation::Umnog, a, b);
}
void TForm4::delen(double a, double b) {
    logOperation(vellaro::Operation::Delen, a, b);
}
void TForm4::procent(double a, double b) {
    logOperation(vellaro::Operation::Procent, a, b);
}

void TForm4::Button1Click() {
    runOperation(&TForm4::plus);
}
void TForm4::Button2Click() {
    runOperation(&TForm4::minus);
}
void TForm4::Button3Click() {
    runOperation(&TForm4::umnog);
}
void TForm4::Button4Click() {
    runOperation(&TForm4::delen);
}
void TForm4::Button5Click() {
    runOperation(&TForm4::procent);
}

void TForm4::Button6Click() {
    // Whether a browser came up is the desktop's business; the window shows nothing.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(PortalAddress)));
}

void TForm4::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor::fromRgba(FormFill));
}

double TForm4::readField(const vellaro::ui::OperandEdit& field) const {
    const QString& text = field.text();
    const QStringView view(text);
    return vellaro::readOperand(std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())),
                                FormatSettings);
}

void TForm4::runOperation(OperationMethod method) noexcept {
    // The error ends here, at the handler's edge: Qt's event loop must never see it.
    // Anything other than a vellaro::Exception is a fault and terminates.
    try {
        const double a = readField(*ui->Edit1);
        const double b = readField(*ui->Edit2);  // taken only once Edit1 has been read
        (this->*method)(a, b);
    } catch (const vellaro::Exception& error) {
        vellaro::ui::reportError(error);
    }
}

void TForm4::logOperation(vellaro::Operation operation, double a, double b) {
    ui->Memo1->add(QString::fromStdU16String(vellaro::logLine(operation, a, b, FormatSettings)));
}
