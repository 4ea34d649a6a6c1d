#pragma once
#include <QImage>
#include <string>

// A bare X server (Xvfb, no window manager) for one test, the program in it,
// and screenshots read back with xwd.
class TXServer {
public:
    // False when Xvfb is not installed.
    static bool Available();
    TXServer(int width, int height, int depth = 24);
    ~TXServer();
    bool Started() const { return Pid > 0; }
    std::string Display() const { return Name; }

    // Runs a command with DISPLAY set; returns its exit status.
    int Run(const std::string& command) const;
    // Runs a command and returns what it printed.
    std::string Output(const std::string& command) const;
    // The whole screen.
    QImage Screenshot() const;

private:
    std::string Name;
    int Pid = -1;
};

// The program, started in the background on the server.
class TProgramProcess {
public:
    TProgramProcess(const TXServer& server, const std::string& binary, const std::string& environment = "");
    ~TProgramProcess();
    bool Running() const;
    int Pid() const { return ProcessId; }
    // The X window id of the main window, waiting for it to be mapped.
    std::string WindowId(int timeoutMs = 10000) const;

private:
    const TXServer& Server;
    int ProcessId = -1;
};

// Reads an XWD dump (ZPixmap, 24 or 32 bits per pixel) into an image.
QImage ReadXwd(const std::string& data);
