// The second yardstick for the start-up benchmark: the calculator's eleven controls as
// Qt's stock widgets, with their places and texts and nothing of the program, to tell
// what Qt's own controls cost from what the program adds. The log stands here as the
// plain text edit it looks and behaves like; the fields as line edits.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Велларо"));
    window.resize(250, 336);

    (new QPlainTextEdit(&window))->setGeometry(0, 0, 250, 120);
    (new QLineEdit(&window))->setGeometry(8, 128, 105, 40);
    (new QLineEdit(&window))->setGeometry(128, 128, 105, 40);
    struct Place {
        const char* text;
        int x, y, width, height;
    };
    for (const Place& button :
         {Place{"+", 8, 224, 60, 40}, Place{"-", 80, 224, 60, 40}, Place{"*", 8, 280, 60, 40},
          Place{"/", 80, 280, 60, 40}, Place{"%", 160, 224, 60, 40}, Place{"Yandex", 152, 288, 80, 22}}) {
        (new QPushButton(QString::fromUtf8(button.text), &window))
                ->setGeometry(button.x, button.y, button.width, button.height);
    }
    (new QLabel(QStringLiteral("Первое окно"), &window))->setGeometry(8, 184, 120, 30);
    (new QLabel(QStringLiteral("Второе окно"), &window))->setGeometry(136, 184, 120, 30);

    window.show();
    return QApplication::exec();
}
