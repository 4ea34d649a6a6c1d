#include "common/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder part of a path ("." for a bare name) and the name in it.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameIn(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its symbolic links followed, as far as they lead: the name
// that a rename must replace for the link to stay. Sets errno and returns
// false for a loop.
bool FollowLinks(std::string& path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return true; // left to the open that follows, which says why
        link.resize(static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : FolderOf(path) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// A name beside the target that no other writer uses: the process, a count
// and the clock, tried again on the rare clash.
std::string TemporaryName(const std::string& target, unsigned attempt)
{
    static unsigned count = 0;
    const auto now = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned long long mix = now ^ (static_cast<unsigned long long>(getpid()) << 40) ^ (++count * 0x9e3779b97f4a7c15ULL) ^ attempt;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (unsigned long long v = mix; tag.size() < 8; v /= 36)
        tag += digits[v % 36];
    // Kept well within a file system's 255 bytes a name.
    std::string name = NameIn(target).substr(0, 200);
    return FolderOf(target) + "/." + name + "." + tag + ".tmp";
}

bool WriteAll(int fd, const char* p, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

TAtomicFile::TAtomicFile(std::string path, TSpecialFiles special) : Name(std::move(path)), Special(special) {}

TAtomicFile::~TAtomicFile() { Cancel(); }

bool TAtomicFile::Fail(const std::string& what)
{
    Reason = what;
    Failed = true;
    return false;
}

bool TAtomicFile::FailErrno(int error) { return Fail(std::strerror(error)); }

bool TAtomicFile::Create()
{
    if (Fd >= 0 || Failed)
        return Fail("the file is already in use");
    if (Name.empty())
        return FailErrno(ENOENT);
    // What the name leads to, without opening it: opening a FIFO would wait
    // for its reader.
    struct stat info;
    if (stat(Name.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return Fail("it is a folder");
        if (!S_ISREG(info.st_mode)) {
            if (Special == TSpecialFiles::Refuse)
                return Fail(S_ISFIFO(info.st_mode) ? "it is a pipe (FIFO), not a regular file"
                                                   : "it is a device or socket, not a regular file");
            Fd = ::open(Name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (Fd < 0)
                return FailErrno(errno);
            WritingDirectly = true;
            return true;
        }
        TargetExisted = true;
        TargetMode = info.st_mode & 07777;
    } else if (errno != ENOENT) {
        return FailErrno(errno); // a folder on the way that is none, or may not be searched
    }
    Target = Name;
    if (!FollowLinks(Target))
        return FailErrno(errno);
    if (NameIn(Target).empty())
        return Fail("it is a folder");
    for (unsigned attempt = 0; Fd < 0; ++attempt) {
        Temporary = TemporaryName(Target, attempt);
        Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (Fd < 0 && (errno != EEXIST || attempt >= 100)) {
            const int error = errno;
            Temporary.clear();
            return FailErrno(error);
        }
    }
    // A replaced file keeps its permissions; a new one gets the umask's.
    if (TargetExisted)
        (void)fchmod(Fd, TargetMode);
    return true;
}

bool TAtomicFile::Write(const void* data, std::size_t size)
{
    if (Failed)
        return false;
    if (Fd < 0)
        return Fail("the file is not open");
    if (!WriteAll(Fd, static_cast<const char*>(data), size)) {
        const int error = errno;
        Cancel();
        return FailErrno(error);
    }
    return true;
}

bool TAtomicFile::Commit()
{
    if (Failed)
        return false;
    if (Fd < 0)
        return Fail("the file is not open");
    if (WritingDirectly) {
        const int fd = Fd;
        Fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            return FailErrno(errno);
        return true;
    }
    // On the disk before the name points at it: a crash leaves the old file
    // or the new one, never an empty one.
    if (fsync(Fd) != 0 && errno != EINVAL) {
        const int error = errno;
        Cancel();
        return FailErrno(error);
    }
    const int fd = Fd;
    Fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        Cancel();
        return FailErrno(error);
    }
    if (std::rename(Temporary.c_str(), Target.c_str()) != 0) {
        const int error = errno;
        Cancel();
        return FailErrno(error);
    }
    Temporary.clear();
    // The rename itself on the disk too (where the folder can be synced).
    const int folder = ::open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)fsync(folder);
        ::close(folder);
    }
    return true;
}

void TAtomicFile::Cancel()
{
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
    if (!Temporary.empty()) {
        ::unlink(Temporary.c_str());
        Temporary.clear();
    }
    if (Reason.empty())
        Reason = "the writing was cancelled";
    Failed = true;
}
