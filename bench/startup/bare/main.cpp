// The yardstick for the start-up benchmark: the least a Qt Widgets program can show,
// an empty window of the calculator's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(250, 336);
    window.show();
    return QApplication::exec();
}
