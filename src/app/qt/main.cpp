#include <QApplication>
#include <QLocale>

#include "app/qt/MainWindow.h"
#include "common/NumberFormat.h"

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point[0].unicode() < 0x80)
        DecimalSeparator = static_cast<char>(point[0].unicode());

    TProgram program;
    program.Window.ShowMaximizedOnScreen();
    program.App.ArmIdle();
    return qapp.exec();
}
