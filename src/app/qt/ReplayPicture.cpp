#include "app/qt/ReplayPicture.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/Replay.h"
#include "app/qt/ControlWidgets.h"
#include "app/qt/DisplayCheck.h"
#include "app/qt/MainWindow.h"
#include "app/qt/Picture.h"
#include "app/qt/ToolkitEnvironment.h"
#include "common/AtomicFile.h"

int RunReplayToPng(int clientWidth, int clientHeight, std::istream& script, std::ostream& out, std::ostream& err,
                   const char* pngPath)
{
    // The window's surface and the picture are held whole in memory (the
    // cap of DisplayCheck.h).
    constexpr int MaxSide = MaxSurfaceSide;
    const auto tooLarge = [&](const std::string& more) {
        out.flush();
        err << "quorvel4-replay: --png draws a client of at most " << MaxSide << "x" << MaxSide << " pixels" << more
            << '\n';
        return 2;
    };
    if (clientWidth > MaxSide || clientHeight > MaxSide)
        return tooLarge("");

    // The picture is always drawn on the toolkit's offscreen platform, never
    // in a window on a display the environment may name: the same picture
    // everywhere, with or without a desktop session.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    double scale = 1;
    if (const std::string problem = ScaleFactorProblem(scale); !problem.empty()) {
        out.flush();
        err << "quorvel4-replay: " << problem << '\n';
        return 2;
    }
    // Checked before the toolkit starts, which would ask for the surfaces
    // at once.
    const double deviceWidth = std::round(clientWidth * scale), deviceHeight = std::round(clientHeight * scale);
    if (deviceWidth < 1 || deviceHeight < 1) {
        out.flush();
        err << "quorvel4-replay: QT_SCALE_FACTOR=" << ShownName(qgetenv("QT_SCALE_FACTOR").toStdString())
            << " leaves the client no device pixel\n";
        return 2;
    }
    if (deviceWidth > MaxSide || deviceHeight > MaxSide)
        return tooLarge(" (at QT_SCALE_FACTOR=" + ShownName(qgetenv("QT_SCALE_FACTOR").toStdString()) + ": " +
                        PixelCount(deviceWidth) + "x" + PixelCount(deviceHeight) + " device pixels)");

    // The exact name given, bytes and all; created before anything runs. A
    // FIFO or a device is written in place, as cp does.
    TAtomicFile file(pngPath, TAtomicFile::TSpecialFiles::WriteDirectly);
    if (!file.Create()) {
        out.flush();
        err << "quorvel4-replay: cannot create " << ShownName(pngPath) << ": " << file.Error() << '\n';
        return 2;
    }

    // The toolkit's notes (a missing runtime folder, say) are not the
    // replay's output; its errors still reach standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "quorvel4-replay: %s\n", qPrintable(text));
    });
    int argc = 1;
    char name[] = "quorvel4-replay";
    char* argv[] = {name, nullptr};
    PrepareToolkitEnvironment();
    QApplication qapp(argc, argv);
    ToolkitStarted();
    // The scale the toolkit has settled on, checked before any surface is
    // made: QT_SCREEN_SCALE_FACTORS and QT_FONT_DPI reach the picture as a
    // device pixel ratio too, and the font resolution sizes its text.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const TScaleProblem p = DrawingScaleProblem(screen->devicePixelRatio(), screen->logicalDotsPerInch(),
                                                    clientWidth, clientHeight, "the picture");
        if (p.Kind == TScaleProblem::TKind::DeviceSize)
            return tooLarge(" (at " + ScaleSettings() + ": " + PixelCount(p.DeviceWidth) + "x" +
                            PixelCount(p.DeviceHeight) + " device pixels)");
        if (p.Kind != TScaleProblem::TKind::None) {
            out.flush();
            err << "quorvel4-replay: " << ScaleSettings() << ": " << p.Text << '\n';
            return 2;
        }
    }

    // The session's controls and drawing shown in the program's window, laid
    // out for the given client size as if that were the maximised window's.
    TReplaySession session(clientWidth, clientHeight, out);
    TQtApplication app;
    TMainWindow window(session.Form(), app);
    window.SetClientSize(QSize(clientWidth, clientHeight));
    session.Start(&window.Surface(), &window.ImageWidget().Surface());
    const int status = RunReplayScript(session, script, out, err);
    if (status != 0)
        return status;

    // Shown and active, as the window a user works with.
    window.resize(clientWidth, clientHeight);
    window.show();
    window.activateWindow();
    if (!window.isActiveWindow()) {
        QEventLoop activation;
        QObject::connect(&qapp, &QGuiApplication::focusWindowChanged, &activation, &QEventLoop::quit);
        QTimer::singleShot(2000, &activation, &QEventLoop::quit);
        activation.exec();
    }
    window.FlushSurfaces();
    QString reason;
    const QByteArray png = PngBytes(WindowPicture(window, false), reason);
    if (png.isEmpty() || !file.Write(png.constData(), static_cast<std::size_t>(png.size())) || !file.Commit()) {
        out.flush();
        err << "quorvel4-replay: cannot write " << ShownName(pngPath) << ": "
            << (png.isEmpty() ? reason.toStdString() : file.Error()) << '\n';
        return 3;
    }
    return 0;
}
