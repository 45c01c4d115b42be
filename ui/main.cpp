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
    QApplication::exec();
    return 0;  // closing the window is the only way out, and it is no failure
}
