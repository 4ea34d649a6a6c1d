#include "app/qt/ReplayPicture.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <ostream>

#include "app/Replay.h"
#include "app/qt/ControlWidgets.h"
#include "app/qt/MainWindow.h"
#include "app/qt/Picture.h"

int RunReplayToPng(int clientWidth, int clientHeight, std::istream& script, std::ostream& out, std::ostream& err,
                   const char* pngPath)
{
    // The window's surface and the picture are held whole in memory: 8192 x
    // 8192 is a quarter of a gigabyte each (four times that at a device pixel
    // ratio of 2).
    constexpr int MaxSide = 8192;
    if (clientWidth > MaxSide || clientHeight > MaxSide) {
        out.flush();
        err << "quorvel4-replay: --png draws a client of at most " << MaxSide << "x" << MaxSide << " pixels\n";
        return 2;
    }
    const QString path = QString::fromLocal8Bit(pngPath);
    TPictureFile file(path);
    if (!file.Open()) {
        out.flush();
        err << "quorvel4-replay: cannot create " << pngPath << ": " << file.Error().toStdString() << '\n';
        return 2;
    }

    // The toolkit's notes (a missing runtime folder, say) are not the
    // replay's output; its errors still reach standard error.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "quorvel4-replay: %s\n", qPrintable(text));
    });
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quorvel4-replay";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);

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

    // Shown and active, as the window a user works with: a window that has
    // never been active draws some controls differently (the slider ticks).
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
    if (!file.Write(WindowPicture(window, false))) {
        out.flush();
        err << "quorvel4-replay: cannot write " << pngPath << ": " << file.Error().toStdString() << '\n';
        return 3;
    }
    return 0;
}
