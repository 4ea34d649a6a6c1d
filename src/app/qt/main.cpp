#include <QApplication>
#include <QLocale>
#include <QScreen>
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
    // A scale factor that the toolkit would take and then show no window at.
    double scale = 1;
    if (const std::string problem = ScaleFactorProblem(scale); !problem.empty()) {
        std::fprintf(stderr, "quorvel4: %s\n", problem.c_str());
        return 1;
    }
    QApplication qapp(argc, argv);
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->availableGeometry().isEmpty()) {
        std::fprintf(stderr, "quorvel4: QT_SCALE_FACTOR=%s leaves the screen no pixel to show the window on\n",
                     qgetenv("QT_SCALE_FACTOR").constData());
        return 1;
    }
    UseDecimalSeparatorOf(QLocale::system());

    TProgram program;
    program.Start();
    return qapp.exec();
}
