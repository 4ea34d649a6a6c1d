#include "XDisplay.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Capture(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    std::array<char, 65536> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    pclose(p);
    return out;
}

int Spawn(const std::string& command)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void Stop(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::uint32_t Be32(const unsigned char* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

} // namespace

bool TXServer::Available()
{
    return std::system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 && "
                       "command -v xwd >/dev/null 2>&1") == 0;
}

TXServer::TXServer(int width, int height, int depth)
{
    // A free display number: no lock file and no socket.
    for (int n = 100 + getpid() % 400, tries = 0; tries < 200; ++n, ++tries) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        const std::string sock = "/tmp/.X11-unix/X" + std::to_string(n);
        struct stat st;
        if (stat(lock.c_str(), &st) == 0 || stat(sock.c_str(), &st) == 0)
            continue;
        Name = ":" + std::to_string(n);
        Pid = Spawn("Xvfb " + Name + " -screen 0 " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                    std::to_string(depth) + " -nolisten tcp -noreset");
        for (int i = 0; i < 100; ++i) {
            if (stat(sock.c_str(), &st) == 0 && Run("xdotool getdisplaygeometry >/dev/null 2>&1") == 0)
                return;
            if (waitpid(Pid, nullptr, WNOHANG) == Pid)
                break; // lost the race for this number
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Stop(Pid);
        Pid = -1;
    }
}

TXServer::~TXServer() { Stop(Pid); }

int TXServer::Run(const std::string& command) const
{
    const int raw = std::system(("DISPLAY=" + Name + " " + command).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
}

std::string TXServer::Output(const std::string& command) const { return Capture("DISPLAY=" + Name + " " + command); }

QImage TXServer::Screenshot() const { return ReadXwd(Output("xwd -root -silent")); }

TProgramProcess::TProgramProcess(const TXServer& server, const std::string& binary, const std::string& environment)
    : Server(server)
{
    ProcessId = Spawn("env DISPLAY=" + server.Display() + " " + environment + " " + binary);
}

TProgramProcess::~TProgramProcess() { Stop(ProcessId); }

bool TProgramProcess::Running() const { return ProcessId > 0 && kill(ProcessId, 0) == 0 &&
                                              waitpid(ProcessId, nullptr, WNOHANG) == 0; }

std::string TProgramProcess::WindowId(int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        std::string id = Server.Output("xdotool search --onlyvisible --pid " + std::to_string(ProcessId) +
                                       " --name '^Quorvel4$' 2>/dev/null | head -1");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        if (!id.empty())
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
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
