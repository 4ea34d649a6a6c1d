#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <QScreen>
#include <cstdio>

#include "app/qt/DisplayCheck.h"
#include "app/qt/MainWindow.h"
#include "app/qt/WindowCommands.h"
#include "timeplot/Palettes.h"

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

    // The palette the user chose last time (only the program itself reads
    // and writes it: never the replay or the tests).
    QSettings settings(QStringLiteral("Quorvel4"), QStringLiteral("quorvel4"));
    const int remembered =
        FindTracePalette(settings.value(QStringLiteral("palette")).toString().toUtf8().constData());
    TracePaletteIndex = remembered < 0 ? 0 : remembered;

    TProgram program;
    program.Window.KeyboardCommands().OnPaletteChosen = [&settings](int index) {
        settings.setValue(QStringLiteral("palette"), QString::fromUtf8(TracePalettes[index].Key));
        settings.sync();
    };
    program.Start();
    return qapp.exec();
}
