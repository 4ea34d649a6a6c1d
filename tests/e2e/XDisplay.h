#pragma once
#include <QImage>
#include <QRect>
#include <string>
#include <vector>

#include "support/ProcessRun.h"
#include "support/TempDir.h"

using TArgs = std::vector<std::string>;

// Whether a program is on the PATH.
bool HaveCommand(const std::string& name);

// Starts a program (no shell) with extra environment entries ("NAME=value")
// and its output sent to /dev/null; returns its process id, or -1.
int Spawn(const TArgs& argv, const TArgs& environment = {});
// Ends a spawned process: SIGTERM, then SIGKILL after a second.
void Stop(int pid);

// An X server (Xvfb) for one test, with or without a window manager, and
// screenshots read back with xwd.
class TXServer {
public:
    // Maximising: tests/e2e/maximising-wm.py, with the arguments given.
    enum class TManager { None, Openbox, Fluxbox, Maximising };
    // The tools a server needs: Xvfb, xdotool and xwd; for a window manager
    // also openbox, xprop, xwininfo and wmctrl. Empty when all are there,
    // else what is missing.
    static std::string Missing(TManager manager = TManager::None);

    // bottomMargin: screen rows the window manager keeps free at the bottom,
    // as a panel would, so that the available area is smaller than the screen.
    TXServer(int width, int height, int depth = 24, TManager manager = TManager::None, int bottomMargin = 0,
             const TArgs& managerArgs = {});
    ~TXServer();
    bool Started() const { return Pid > 0 && (Manager == TManager::None || ManagerPid > 0); }
    std::string Display() const { return Name; }

    // Runs a command with DISPLAY set; returns its exit status.
    int Run(const TArgs& argv) const;
    // Runs a command and returns what it printed.
    std::string Output(const TArgs& argv) const;
    // The whole screen.
    QImage Screenshot() const;

private:
    std::string Name;
    int Pid = -1;
    TManager Manager = TManager::None;
    int ManagerPid = -1;
    TTempDir Scratch;
};

// The program, started in the background on the server.
class TProgramProcess {
public:
    TProgramProcess(const TXServer& server, const std::string& binary, const TArgs& environment = {});
    ~TProgramProcess();
    bool Running();
    int Pid() const { return ProcessId; }
    // The X window id of the main window, waiting for it to be mapped.
    std::string WindowId(int timeoutMs = 10000) const;
    // Waits for the process to end; its exit status, or -1 when it is still
    // running after the time-out (or was ended by a signal).
    int WaitForExit(int timeoutMs);

private:
    const TXServer& Server;
    int ProcessId = -1;
    int ExitStatus = -1;
    bool Reaped = false;
};

// Another client's window on the server (xlogo), to cover the program with.
class TOtherWindow {
public:
    TOtherWindow(const TXServer& server, const QRect& geometry);
    ~TOtherWindow() { Stop(Pid); }

private:
    int Pid = -1;
};

// The client area of a window (its X id) on the screen, as the X server has it.
QRect ClientRect(const TXServer& x, const std::string& id);

// Reads an XWD dump (ZPixmap, 24 or 32 bits per pixel) into an image.
QImage ReadXwd(const std::string& data);
