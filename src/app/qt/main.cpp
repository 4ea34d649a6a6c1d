#include <QApplication>
#include <QLocale>

#include "app/qt/MainWindow.h"

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    UseDecimalSeparatorOf(QLocale::system());

    TProgram program;
    program.Start();
    return qapp.exec();
}
