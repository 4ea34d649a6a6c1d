#include "XDisplay.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// In a forked child: the extra environment, then the program.
[[noreturn]] void ExecIn(const TArgs& argv, const TArgs& environment, int out)
{
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(null, 2);
    for (const std::string& e : environment) {
        const auto eq = e.find('=');
        if (eq != std::string::npos)
            setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Runs a program to its end; its exit status (128 after a signal) and,
// when out is given, what it wrote on standard output.
int RunProgram(const TArgs& argv, const TArgs& environment, std::string* out)
{
    int pipeFds[2] = {-1, -1};
    if (out && pipe(pipeFds) != 0)
        return 127;
    const pid_t pid = fork();
    if (pid == 0) {
        if (out)
            close(pipeFds[0]);
        ExecIn(argv, environment, out ? pipeFds[1] : -1);
    }
    if (out) {
        close(pipeFds[1]);
        std::array<char, 65536> buf;
        ssize_t n;
        while ((n = read(pipeFds[0], buf.data(), buf.size())) > 0 || (n < 0 && errno == EINTR))
            if (n > 0)
                out->append(buf.data(), std::size_t(n));
        close(pipeFds[0]);
    }
    if (pid < 0)
        return 127;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::uint32_t Be32(const unsigned char* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

} // namespace

bool HaveCommand(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::string dir = dirs.substr(from, to - from);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

int Spawn(const TArgs& argv, const TArgs& environment)
{
    const pid_t pid = fork();
    if (pid == 0)
        ExecIn(argv, environment, -1);
    return pid;
}

void Stop(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        if (r == pid || (r < 0 && errno == ECHILD))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::string TXServer::Missing(TManager manager)
{
    std::vector<std::string> tools = {"Xvfb", "xdotool", "xwd", "xlogo"};
    if (manager == TManager::Openbox)
        tools.insert(tools.end(), {"openbox", "xprop", "xwininfo", "wmctrl"});
    if (manager == TManager::Fluxbox)
        tools.insert(tools.end(), {"fluxbox", "xprop", "xwininfo", "wmctrl"});
    std::string missing;
    for (const std::string& t : tools)
        if (!HaveCommand(t))
            missing += (missing.empty() ? "" : ", ") + t;
    return missing;
}

TXServer::TXServer(int width, int height, int depth, TManager manager, int bottomMargin) : Manager(manager)
{
    // A free display number: no lock file and no socket.
    for (int n = 100 + getpid() % 400, tries = 0; tries < 200 && Pid < 0; ++n, ++tries) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        struct stat st;
        if (stat(lock.c_str(), &st) == 0 || stat(sock.c_str(), &st) == 0)
            continue;
        Name = ":" + std::to_string(n);
        Pid = Spawn({"Xvfb", Name, "-screen", "0",
                     std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth), "-nolisten",
                     "tcp", "-noreset"});
        bool up = false;
        for (int i = 0; i < 100 && !up; ++i) {
            if (stat(sock.c_str(), &st) == 0 && Run({"xdotool", "getdisplaygeometry"}) == 0)
                up = true;
            else if (waitpid(Pid, nullptr, WNOHANG) == Pid)
                break; // lost the race for this number
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!up) {
            Stop(Pid);
            Pid = -1;
        }
    }
    if (Pid < 0 || manager == TManager::None)
        return;
    if (manager == TManager::Fluxbox) {
        // Its own configuration made afresh in the scratch folder; it keeps
        // the bottom rows for its toolbar.
        ManagerPid = Spawn({"fluxbox"}, {"DISPLAY=" + Name, "HOME=" + Scratch.Path()});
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
    const auto bottom = at == std::string::npos ? std::string::npos : rc.find("<bottom>0</bottom>", at);
    if (bottom != std::string::npos)
        rc.replace(bottom, 18, "<bottom>" + std::to_string(bottomMargin) + "</bottom>");
    const std::string rcPath = Scratch.Path() + "/rc.xml";
    std::ofstream(rcPath) << rc;
    ManagerPid = Spawn({"openbox", "--sm-disable", "--config-file", rcPath},
                       {"DISPLAY=" + Name, "XDG_CONFIG_HOME=" + Scratch.Path(), "XDG_CACHE_HOME=" + Scratch.Path(),
                        "XDG_DATA_HOME=" + Scratch.Path()});
    // Ready once it has announced itself and set the work area.
    const std::string area = std::to_string(width) + ", " + std::to_string(height - bottomMargin);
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
    Stop(ManagerPid);
    Stop(Pid);
}

int TXServer::Run(const TArgs& argv) const { return RunProgram(argv, {"DISPLAY=" + Name}, nullptr); }

std::string TXServer::Output(const TArgs& argv) const
{
    std::string out;
    RunProgram(argv, {"DISPLAY=" + Name}, &out);
    return out;
}

QImage TXServer::Screenshot() const { return ReadXwd(Output({"xwd", "-root", "-silent"})); }

TProgramProcess::TProgramProcess(const TXServer& server, const std::string& binary, const TArgs& environment)
    : Server(server)
{
    TArgs env = {"DISPLAY=" + server.Display(), "QT_QPA_PLATFORM=xcb"};
    env.insert(env.end(), environment.begin(), environment.end());
    ProcessId = Spawn({binary}, env);
}

TProgramProcess::~TProgramProcess()
{
    if (!Reaped)
        Stop(ProcessId);
}

bool TProgramProcess::Running()
{
    if (ProcessId <= 0 || Reaped)
        return false;
    int status = 0;
    if (waitpid(ProcessId, &status, WNOHANG) == ProcessId) {
        Reaped = true;
        ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

int TProgramProcess::WaitForExit(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Reaped ? ExitStatus : -1;
}

std::string TProgramProcess::WindowId(int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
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
    const std::size_t offset = headerSize + 12ull * colours;
    if (format != 2 || (bpp != 32 && bpp != 24) || data.size() < offset + std::size_t(stride) * height)
        return {};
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
        const unsigned char* row = d + offset + std::size_t(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned char* p = row + x * (bpp / 8);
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
