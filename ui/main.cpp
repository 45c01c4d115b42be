#include <QApplication>

#include "Platform.h"
#include "Unit6.h"

int main(int argc, char* argv[]) {
    vellaro::ui::maskFloatingPointExceptions();
    const vellaro::TFormatSettings FormatSettings = vellaro::ui::systemFormatSettings();

    QApplication application(argc, argv);
    vellaro::ui::describeApplication();

    TForm4 Form4(FormatSettings);
    Form4.show();
    return QApplication::exec();
}
