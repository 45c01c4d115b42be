// A line edit and an operand field side by side, for the end-to-end tests that hold the
// field to the line edit under real input methods and a real accessibility bus: the same
// keys go to each, and what each ends with is read back over AT-SPI. With "log", Qt's plain
// text edit as the log was one and the log, in the same way.
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>

#include "LogMemo.h"
#include "OperandEdit.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("edit_pair"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("edit pair"));
    auto* layout = new QHBoxLayout(&window);
    if (argc > 1 && qstrcmp(argv[1], "log") == 0) {
        auto* plain = new QPlainTextEdit;
        plain->setLineWrapMode(QPlainTextEdit::NoWrap);
        plain->setTabChangesFocus(true);
        plain->setAccessibleName(QStringLiteral("plain text edit"));
        auto* log = new vellaro::ui::LogMemo;
        log->setAccessibleName(QStringLiteral("log"));
        layout->addWidget(plain);
        layout->addWidget(log);
        window.resize(540, 140);
        window.show();
        // Where each text area is on the screen, once the window has its place, for a test
        // that drives the pointer.
        QTimer::singleShot(500, &window, [plain, log] {
            for (const QAbstractScrollArea* area :
                 {static_cast<QAbstractScrollArea*>(plain), static_cast<QAbstractScrollArea*>(log)}) {
                const QPoint at = area->viewport()->mapToGlobal(QPoint(0, 0));
                std::printf("%s %d %d\n", area == plain ? "plain" : "log", at.x(), at.y());
            }
            std::fflush(stdout);
        });
        return QApplication::exec();
    }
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
