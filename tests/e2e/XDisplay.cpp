/*
 * Starts X servers, window managers and programs as child processes for the tests, and reads back
 * what they show. Command lines go through Command, which finds the program and splits the
 * environment, and then either run to their end (RunProgram) or stay in the background (Spawn)
 * until Stop. A TXServer must have started before anything else is used, since its display name is
 * handed to each client as DISPLAY. Its screenshots are the output of xwd, decoded by ReadXwd,
 * while window ids and positions are picked out of the text that xdotool and xwininfo print.
 */
#include "XDisplay.h"

#include <cstdint>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// argv needs at least the program's name. Args[0] is left empty when the program is not found,
// which callers check before starting it. Each entry is split at its first '=', so "A=b=c" sets A
// to "b=c"; one without '=' is dropped.
TProcessRun Command(const TArgs& argv, const TArgs& environment)
{
    TProcessRun run;
    run.Args = argv;
    run.Args[0] = FindCommand(argv[0]);
    for (const std::string& e : environment) {
        const auto eq = e.find('=');
        if (eq != std::string::npos)
            run.Set.emplace_back(e.substr(0, eq), e.substr(eq + 1));
    }
    return run;
}

// Runs a program to its end; its exit status (128 after a signal or the time
// limit, 127 when it is not there) and, when out is given, what it wrote on
// standard output.
int RunProgram(const TArgs& argv, const TArgs& environment, std::string* out)
{
    TProcessRun run = Command(argv, environment);
    if (run.Args[0].empty())
        return 127;
    run.TimeLimitSeconds = 60;
    const TProcessResult r = RunProcess(run);
    // Filled in whatever the exit status, so a failed command still hands over what it printed.
    if (out)
        *out = r.Out;
    return r.Exited ? r.Status : 128;
}

// The header fields of an XWD dump are big-endian whatever the machine: bytes 00 00 05 00 give
// 1280.
std::uint32_t Be32(const unsigned char* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

} // namespace

bool HaveCommand(const std::string& name) { return !FindCommand(name).empty(); }

int Spawn(const TArgs& argv, const TArgs& environment)
{
    TProcessRun run = Command(argv, environment);
    return run.Args[0].empty() ? -1 : StartProcess(run);
}

void Stop(int pid) { StopProcess(pid); }

std::string TXServer::Missing(TManager manager)
{
    std::vector<std::string> tools = {"Xvfb", "xdotool", "xwd", "xlogo"};
    if (manager == TManager::Openbox)
        tools.insert(tools.end(), {"openbox", "xprop", "xwininfo", "wmctrl"});
    if (manager == TManager::Fluxbox)
        tools.insert(tools.end(), {"fluxbox", "xprop", "xwininfo", "wmctrl"});
    if (manager == TManager::Maximising) {
        tools.insert(tools.end(), {"xprop", "xwininfo", "wmctrl"});
        // Asks the same interpreter that will run the window manager whether it can import the
        // module. The package name then joins the list as if it were a command; as none has that
        // name, the loop below reports it.
        if (RunProgram({"/usr/bin/python3", "-c", "import Xlib"}, {}, nullptr) != 0)
            tools.push_back("python3-xlib");
    }
    std::string missing;
    for (const std::string& t : tools)
        if (!HaveCommand(t))
            missing += (missing.empty() ? "" : ", ") + t;
    return missing;
}

// Failure is not thrown: it leaves Pid or ManagerPid at -1, which Started() reports.
TXServer::TXServer(int width, int height, int depth, TManager manager, int bottomMargin, const TArgs& managerArgs)
    : Manager(manager)
{
    // The server picks a free display number itself and writes it into the
    // pipe once it accepts clients.
    int ready[2];
    // Close-on-exec keeps the pipe from other children; Xvfb gets the write end through KeepFd,
    // under the number given on its command line.
    if (pipe2(ready, O_CLOEXEC) != 0)
        return;
    TProcessRun run = Command({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                               std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth),
                               "-nolisten", "tcp", "-noreset"},
                              {});
    run.KeepFd = ready[1];
    Pid = run.Args[0].empty() ? -1 : StartProcess(run);
    // With our copy of the write end closed, an Xvfb that dies early ends the read below at once
    // instead of after the full poll time.
    close(ready[1]);
    std::string number;
    pollfd p{ready[0], POLLIN, 0};
    char c = 0;
    while (Pid > 0 && poll(&p, 1, 30000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    // Without the newline the number may be cut short, so it is not used. With "99" and a newline,
    // the display is ":99".
    if (c != '\n' || number.empty()) {
        Stop(Pid);
        Pid = -1;
        return;
    }
    Name = ":" + number;
    if (Pid < 0 || manager == TManager::None)
        return;
    if (manager == TManager::Fluxbox || manager == TManager::Maximising) {
        // Fluxbox: its own configuration made afresh in the scratch folder;
        // it keeps the bottom rows for its toolbar.
        TArgs command = {"fluxbox"};
        if (manager == TManager::Maximising) {
            command = {"/usr/bin/python3", QUORVEL4_TEST_WM};
            command.insert(command.end(), managerArgs.begin(), managerArgs.end());
        }
        ManagerPid = Spawn(command, {"DISPLAY=" + Name, "HOME=" + Scratch.Path()});
        // At least three seconds in all. xprop prints "window id" and " = " only once the
        // properties are set, so both must be seen before a client may rely on the manager.
        for (int i = 0; i < 100; ++i) {
            if (Output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos &&
                Output({"xprop", "-root", "_NET_WORKAREA"}).find(" = ") != std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        Stop(ManagerPid);
        ManagerPid = -1;
        return;
    }

    // Openbox with the system's configuration, the margin set, and its files
    // in the scratch folder.
    std::ifstream in("/etc/xdg/openbox/rc.xml");
    std::stringstream config;
    config << in.rdbuf();
    std::string rc = config.str();
    const std::string margins = "<margins>";
    const auto at = rc.find(margins);
    // Searched from the margins element on, so that a like-named element earlier in the file is
    // not changed. The 18 below is the length of the text replaced.
    const auto bottom = at == std::string::npos ? std::string::npos : rc.find("<bottom>0</bottom>", at);
    if (bottom != std::string::npos)
        rc.replace(bottom, 18, "<bottom>" + std::to_string(bottomMargin) + "</bottom>");
    const std::string rcPath = Scratch.Path() + "/rc.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openbox reads it.
    std::ofstream(rcPath) << rc;
    ManagerPid = Spawn({"openbox", "--sm-disable", "--config-file", rcPath},
                       {"DISPLAY=" + Name, "XDG_CONFIG_HOME=" + Scratch.Path(), "XDG_CACHE_HOME=" + Scratch.Path(),
                        "XDG_DATA_HOME=" + Scratch.Path()});
    // Ready once it has announced itself and set the work area.
    const std::string area = std::to_string(width) + ", " + std::to_string(height - bottomMargin);
    // On a 1280x800 screen with a margin of 40 the work area must contain "1280, 760", which shows
    // that the margin has been applied too.
    for (int i = 0; i < 100; ++i) {
        if (Output({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos &&
            Output({"xprop", "-root", "_NET_WORKAREA"}).find(area) != std::string::npos)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    Stop(ManagerPid);
    ManagerPid = -1;
}

TXServer::~TXServer()
{
    // The manager is a client of the server, so it goes first. Scratch is destroyed after this
    // body, when both have been told to stop.
    Stop(ManagerPid);
    Stop(Pid);
}

int TXServer::Run(const TArgs& argv) const { return RunProgram(argv, {"DISPLAY=" + Name}, nullptr); }

// The exit status is dropped: a command that is not found gives an empty string.
std::string TXServer::Output(const TArgs& argv) const
{
    std::string out;
    RunProgram(argv, {"DISPLAY=" + Name}, &out);
    return out;
}

QImage TXServer::Screenshot() const { return ReadXwd(Output({"xwd", "-root", "-silent"})); }

// Keeps a reference to the server, which must outlive this object.
TProgramProcess::TProgramProcess(const TXServer& server, const std::string& binary, const TArgs& environment)
    : Server(server)
{
    TArgs env = {"DISPLAY=" + server.Display(), "QT_QPA_PLATFORM=xcb"};
    env.insert(env.end(), environment.begin(), environment.end());
    ProcessId = Spawn({binary}, env);
}

TProgramProcess::~TProgramProcess()
{
    // Once reaped, the process id may belong to another process, which must not be signalled.
    if (!Reaped)
        Stop(ProcessId);
}

bool TProgramProcess::Running()
{
    if (ProcessId <= 0 || Reaped)
        return false;
    int status = 0;
    // WNOHANG makes this a poll. A child that has ended can be collected just once, so its status
    // is kept for WaitForExit.
    if (waitpid(ProcessId, &status, WNOHANG) == ProcessId) {
        Reaped = true;
        ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

int TProgramProcess::WaitForExit(int timeoutMs)
{
    int status = 0;
    // Skipped when Running() has already collected the child: after an exit with 3, this still
    // returns 3.
    if (!Reaped && ProcessId > 0 && WaitForProcess(ProcessId, timeoutMs, &status)) {
        Reaped = true;
        ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return Reaped ? ExitStatus : -1;
}

std::string TProgramProcess::WindowId(int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        // The anchored name leaves out the program's windows with other titles; of several matches
        // the first line is taken.
        std::string id = Server.Output(
            {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(ProcessId), "--name", "^Quorvel4$"});
        id = id.substr(0, id.find('\n'));
        while (!id.empty() && id.back() == ' ')
            id.pop_back();
        if (!id.empty())
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

TOtherWindow::TOtherWindow(const TXServer& server, const QRect& g)
{
    const std::string geometry = std::to_string(g.width()) + "x" + std::to_string(g.height()) + "+" +
                                 std::to_string(g.x()) + "+" + std::to_string(g.y());
    Pid = Spawn({"xlogo", "-geometry", geometry}, {"DISPLAY=" + server.Display()});
}

QImage ReadXwd(const std::string& data)
{
    const auto* d = reinterpret_cast<const unsigned char*>(data.data());
    if (data.size() < 100)
        return {};
    const std::uint32_t headerSize = Be32(d), format = Be32(d + 8), width = Be32(d + 16), height = Be32(d + 20);
    const std::uint32_t byteOrder = Be32(d + 28), bpp = Be32(d + 44), stride = Be32(d + 48);
    const std::uint32_t redMask = Be32(d + 56), greenMask = Be32(d + 60), blueMask = Be32(d + 64);
    const std::uint32_t colours = Be32(d + 76);
    // Pixels follow the header and a colour map of 12 bytes an entry: a header of 107 bytes and
    // 256 colours put them at 3179.
    const std::size_t offset = headerSize + 12ull * colours;
    // Format 2 is ZPixmap. A dump shorter than its header promises gives a null image, as does an
    // empty one above.
    if (format != 2 || (bpp != 32 && bpp != 24) || data.size() < offset + std::size_t(stride) * height)
        return {};
    // Position of the mask's lowest set bit: 0xFF0000 gives 16. The test for zero ends the loop
    // for an empty mask.
    auto shift = [](std::uint32_t mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    const int rs = shift(redMask), gs = shift(greenMask), bs = shift(blueMask);
    QImage img(int(width), int(height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Rows are stepped by the dump's own stride, as they may be padded beyond width times
        // pixel size.
        const unsigned char* row = d + offset + std::size_t(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * (bpp / 8);
            // Byte order 0 is least significant first: bytes 10 20 30 00 (hex) make 0x302010,
            // whose red under mask 0xFF0000 is 0x30.
            std::uint32_t v = 0;
            if (bpp == 32)
                v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24) : Be32(p);
            else
                v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (p[0] << 16 | p[1] << 8 | p[2]);
            img.setPixel(int(x), int(y),
                         qRgb((v & redMask) >> rs, (v & greenMask) >> gs, (v & blueMask) >> bs));
        }
    }
    return img;
}

// The client area of a window on the screen, as the X server has it.
QRect ClientRect(const TXServer& x, const std::string& id)
{
    std::istringstream in(x.Output({"xwininfo", "-id", id}));
    int left = 0, top = 0, width = 0, height = 0;
    for (std::string line; std::getline(in, line);) {
        // Leaves v alone when the key is not in this line, so a window that is gone yields an
        // empty rectangle and callers can poll. The match is case-sensitive, which keeps "Border
        // width:" from being taken for "Width:".
        auto value = [&](const char* key, int& v) {
            const auto at = line.find(key);
            if (at != std::string::npos)
                v = std::atoi(line.c_str() + at + std::strlen(key));
        };
        value("Absolute upper-left X:", left);
        value("Absolute upper-left Y:", top);
        value("Width:", width);
        value("Height:", height);
    }
    return QRect(left, top, width, height);
}
