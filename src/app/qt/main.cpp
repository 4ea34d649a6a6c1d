#include <QApplication>
#include <QLocale>
#include <cstdio>

#include "app/qt/DisplayCheck.h"
#include "app/qt/MainWindow.h"

int main(int argc, char** argv)
{
    // Without a display the toolkit would abort with a generic text.
    if (const std::string missing = MissingDisplay(argc, argv); !missing.empty()) {
        std::fprintf(stderr, "quorvel4: %s\n", missing.c_str());
        return 1;
    }
    QApplication qapp(argc, argv);
    UseDecimalSeparatorOf(QLocale::system());

    TProgram program;
    program.Start();
    return qapp.exec();
}
