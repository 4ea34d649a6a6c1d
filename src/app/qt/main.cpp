#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QSettings>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/Quorvel4.h"
#include "app/qt/DisplayCheck.h"
#include "app/qt/MainWindow.h"
#include "app/qt/SetupCommands.h"
#include "app/qt/ToolkitEnvironment.h"
#include "app/qt/WindowCommands.h"
#include "timeplot/Palettes.h"

namespace {

QtMessageHandler ToolkitMessages = nullptr;

// The toolkit's note that the buffer integration turned off below is not
// there; every other message as before.
void WithoutBufferIntegrationNote(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (context.category && std::strcmp(context.category, "qt.qpa.wayland") == 0 &&
        (text.startsWith(QLatin1String("Failed to load client buffer integration")) ||
         text.startsWith(QLatin1String("Available client buffer integrations"))))
        return;
    if (ToolkitMessages)
        ToolkitMessages(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

const char* const HelpText =
    "Usage: quorvel4 [--help | --version] [the toolkit's options] [SETUP]\n"
    "Opens the Quorvel4 window: a mass on a spring and a damper under a cascaded\n"
    "position and velocity controller, its step response redrawn as the sliders move,\n"
    "and frequency responses measured by simulation.\n"
    "  SETUP       a setup file (.q4setup) or a link to the page ('URL#...'), carried\n"
    "              out once the window has started: sliders, controller, response\n"
    "              shown, challenge; what cannot be used is said in a note\n"
    "  --help      this text\n"
    "  --version   the version\n"
    "The toolkit's options, such as -platform NAME and -display DISPLAY, are accepted.\n"
    "Exit status: 0 the window was closed; 1 no display to open it on, or a scale\n"
    "setting it cannot be drawn at. See quorvel4(1).\n";

// --help and --version, answered before anything needs a display: on
// standard output, status 0 (1 when it cannot be written). -1 for neither.
int AnswerOption(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* text = std::strcmp(argv[i], "--help") == 0      ? HelpText
                           : std::strcmp(argv[i], "--version") == 0 ? "quorvel4 " QUORVEL4_VERSION "\n"
                                                                     : nullptr;
        if (text) {
            const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
            return written ? 0 : 1;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int status = AnswerOption(argc, argv); status >= 0)
        return status;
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
    // The window draws with the processor alone; on Wayland the toolkit
    // would load the whole OpenGL driver stack (some 45 MB) for buffers the
    // program never uses. Only a toolkit of 6.8 or later still draws the
    // window's title bar and frame without it (6.4 draws none, and weston
    // and GNOME draw none of their own: a window that cannot be moved or
    // closed), so older ones keep their default. A user's own choice of
    // integration stands.
    if (qEnvironmentVariableIsEmpty("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION") &&
        VersionAtLeast(qVersion(), 6, 8)) {
        qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
        ToolkitMessages = qInstallMessageHandler(WithoutBufferIntegrationNote);
    }
    PrepareToolkitEnvironment();
    QApplication qapp(argc, argv);
    ToolkitStarted();
    // The window's icon (the title bar's, the task switcher's): the PNGs
    // built into the program, every size of them.
    QIcon icon;
    for (const QString& file : QDir(":/icons").entryList(QDir::Files))
        icon.addFile(":/icons/" + file);
    qapp.setWindowIcon(icon);
    UseDecimalSeparatorOf(QLocale::system());

    // The palette the user chose last time (only the program itself reads
    // and writes it: never the replay or the tests).
    QSettings settings(QStringLiteral("Quorvel4"), QStringLiteral("quorvel4"));
    const int remembered =
        FindTracePalette(settings.value(QStringLiteral("palette")).toString().toUtf8().constData());
    TracePaletteIndex = remembered < 0 ? 0 : remembered;

    // The scale the toolkit has settled on, on every screen the window can
    // be shown on, checked before the window makes anything (its fonts and
    // surfaces at the ratio): at its largest the window is the screen's
    // available area, and never smaller than the design's size (a form made
    // only to read it).
    const TQuorvel4 design;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // The size from the edges, as doubles: at a ratio far too small
        // the area reaches past what an int holds.
        const QRect area = screen->availableGeometry();
        const double width = static_cast<double>(area.right()) - area.left() + 1;
        const double height = static_cast<double>(area.bottom()) - area.top() + 1;
        const TScaleProblem p = DrawingScaleProblem(screen->devicePixelRatio(), screen->logicalDotsPerInch(),
                                                    std::max<double>(width, design.Width),
                                                    std::max<double>(height, design.Height), "the window");
        if (p.Kind != TScaleProblem::TKind::None) {
            std::fprintf(stderr, "quorvel4: %s: %s\n", ScaleSettings().c_str(), p.Text.c_str());
            return 1;
        }
    }

    // The setup named on the command line (the toolkit has taken its own
    // options out): the first argument that is no option, "--" ending them.
    const char* setup = nullptr;
    for (int i = 1; i < argc && !setup; ++i)
        if (std::strcmp(argv[i], "--") == 0)
            setup = i + 1 < argc ? argv[i + 1] : "";
        else if (argv[i][0] != '-')
            setup = argv[i];

    TProgram program;
    program.Window.KeyboardCommands().RememberPaletteIn(settings);
    program.Start();
    if (setup && *setup)
        program.Window.Setups().OpenSource(setup, true);
    return qapp.exec();
}
