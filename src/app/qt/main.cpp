#include <QApplication>
#include <cstdio>
#include <QLocale>

#include "app/qt/DisplayCheck.h"
#include "app/qt/MainWindow.h"
#include "common/NumberFormat.h"

int main(int argc, char** argv)
{
    // Without a display the toolkit would abort with a generic text.
    if (const std::string missing = MissingDisplay(argc, argv); !missing.empty()) {
        std::fprintf(stderr, "quorvel4: %s\n", missing.c_str());
        return 1;
    }
    QApplication qapp(argc, argv);
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80)
        DecimalSeparator = static_cast<char>(point[0].unicode());

    TProgram program;
    program.Window.ShowMaximizedOnScreen();
    program.App.ArmIdle();
    return qapp.exec();
}
