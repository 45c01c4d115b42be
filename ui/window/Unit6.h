// The calculator's one window: the log, two operand fields, five operation buttons
// and the button that opens the portal.
#pragma once

#include <memory>

#include <QWidget>

#include "vellaro/conversion.h"
#include "vellaro/operations.h"

namespace vellaro::ui {
class OperandEdit;
}

namespace Ui {
class TForm4;
}

class TForm4 : public QWidget {
    Q_OBJECT

public:
    // The window reads and writes numbers with formatSettings, of which it keeps a copy.
    explicit TForm4(const vellaro::TFormatSettings& formatSettings, QWidget* parent = nullptr);
    ~TForm4() override;

    // Each appends the line of its operation on a and b to the log; none ever fails.
    void plus(double a, double b);
    void minus(double a, double b);
    void umnog(double a, double b);
    void delen(double a, double b);
    void procent(double a, double b);

public slots:
    // The click handlers. Button1Click to Button5Click read Edit1, then Edit2, and call
    // the operation of their button; an unreadable field is reported in the error box.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    using OperationMethod = void (TForm4::*)(double, double);

    double readField(const vellaro::ui::OperandEdit& field) const;
    void runOperation(OperationMethod method) noexcept;
    void logOperation(vellaro::Operation operation, double a, double b);

    std::unique_ptr<Ui::TForm4> ui;
    const vellaro::TFormatSettings FormatSettings;  // two bytes: cheaper to copy than to point at
};
