// A line edit and an operand field side by side, for the end-to-end tests that hold the
// field to the line edit under real input methods and a real accessibility bus: the same
// keys go to each, and what each ends with is read back over AT-SPI.
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>

#include "OperandEdit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("edit_pair"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("edit pair"));
    auto* layout = new QHBoxLayout(&window);
    auto* line = new QLineEdit;
    line->setAccessibleName(QStringLiteral("line edit"));
    auto* field = new vellaro::ui::OperandEdit;
    field->setAccessibleName(QStringLiteral("field"));
    layout->addWidget(line);
    layout->addWidget(field);
    window.resize(300, 60);
    window.show();
    return QApplication::exec();
}
