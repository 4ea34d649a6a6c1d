#include <QApplication>
#include <QDir>
#include <QIcon>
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
    // The window's icon (the title bar's, the task switcher's): the PNGs
    // built into the program, every size of them.
    QIcon icon;
    for (const QString& file : QDir(":/icons").entryList(QDir::Files))
        icon.addFile(":/icons/" + file);
    qapp.setWindowIcon(icon);
    UseDecimalSeparatorOf(QLocale::system());

    TProgram program;
    program.Start();
    return qapp.exec();
}
