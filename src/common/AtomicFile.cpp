#include "common/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <iterator>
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

// A folder to work in by descriptor: searched, never read, so that a folder
// the writer may enter and write but not list still works.
int OpenFolder(int at, const std::string& path)
{
    return ::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Follows the symbolic links from the name in its folder, as far as they
// lead, each step relative to the folder the last one ended in (so that no
// path grows beyond what the system takes): the folder and name that a
// rename must replace for the link to stay. Sets errno and returns false for
// a loop or a folder on the way that cannot be opened.
bool FollowLinks(int& dir, std::string& name)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
            return true;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = readlinkat(dir, name.c_str(), link.data(), link.size());
        if (n <= 0)
            return true; // left to what follows, which says why
        link.resize(static_cast<std::size_t>(n));
        const int next = OpenFolder(link[0] == '/' ? AT_FDCWD : dir, FolderOf(link));
        if (next < 0)
            return false;
        ::close(dir);
        dir = next;
        name = NameIn(link);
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
    return "." + target.substr(0, 200) + "." + tag + ".tmp";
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

// The temporary files that exist, where a signal handler can reach them:
// a slot is taken, its name written, then its folder set; the handler looks
// only at slots whose folder is set.
struct TNoted {
    std::atomic<bool> Taken{false};
    std::atomic<int> Dir{-1};
    char Name[256];
};
TNoted Noted[16];
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

int Note(int dir, const std::string& name)
{
    if (name.size() >= sizeof Noted[0].Name)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(Noted)); ++i) {
        if (Noted[i].Taken.exchange(true))
            continue;
        std::memcpy(Noted[i].Name, name.c_str(), name.size() + 1);
        Noted[i].Dir.store(dir);
        return i;
    }
    return -1; // more at once than the table holds: written all the same
}

void Unnote(int& slot)
{
    if (slot < 0)
        return;
    Noted[slot].Dir.store(-1);
    Noted[slot].Taken.store(false);
    slot = -1;
}

} // namespace

void TAtomicFile::RemoveTemporaryFiles()
{
    const int saved = errno;
    for (TNoted& n : Noted) {
        const int dir = n.Dir.load();
        if (dir >= 0)
            (void)::unlinkat(dir, n.Name, 0);
    }
    errno = saved;
}

TAtomicFile::TAtomicFile(std::string path, TSpecialFiles special) : Name(std::move(path)), Special(special) {}

TAtomicFile::~TAtomicFile() { Cancel(); }

bool TAtomicFile::Fail(const std::string& what)
{
    Reason = what;
    Failed = true;
    if (Dir >= 0 && Fd < 0 && Temporary.empty()) {
        ::close(Dir);
        Dir = -1;
    }
    return false;
}

bool TAtomicFile::FailErrno(int error) { return Fail(std::strerror(error)); }

bool TAtomicFile::Create()
{
    if (Checked || Fd >= 0 || Failed)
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
        // Read-only for everyone (0444), or for this writer: kept, as a
        // desktop program's save keeps it, rather than replaced behind the
        // permission's back.
        if ((info.st_mode & 0222) == 0 || (faccessat(AT_FDCWD, Name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES))
            return Fail("it is read-only");
        TargetExisted = true;
        TargetMode = info.st_mode & 07777;
        TargetOwner = info.st_uid;
        TargetGroup = info.st_gid;
    } else if (errno != ENOENT) {
        return FailErrno(errno); // a folder on the way that is none, or may not be searched
    }
    Dir = OpenFolder(AT_FDCWD, FolderOf(Name));
    if (Dir < 0)
        return FailErrno(errno);
    TargetName = NameIn(Name);
    if (!FollowLinks(Dir, TargetName))
        return FailErrno(errno);
    if (TargetName.empty() || TargetName == "." || TargetName == "..")
        return Fail("it is a folder");
    // Whether a file can be made in the folder, leaving none: an unnamed one
    // where the file system has them, else the permission alone.
    const int probe = ::openat(Dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe >= 0) {
        ::close(probe);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return FailErrno(errno);
    } else if (faccessat(Dir, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        return FailErrno(errno);
    }
    Checked = true;
    return true;
}

bool TAtomicFile::MakeTemporary()
{
    for (unsigned attempt = 0; Fd < 0; ++attempt) {
        Temporary = TemporaryName(TargetName, attempt);
        // Noted before it exists: a signal right after the open finds it.
        Slot = Note(Dir, Temporary);
        Fd = ::openat(Dir, Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (Fd < 0) {
            const int error = errno;
            Unnote(Slot);
            Temporary.clear();
            if (error != EEXIST || attempt >= 100) {
                Cancel();
                return FailErrno(error);
            }
        }
    }
    // A replaced file keeps its owner and group where the writer may give
    // them (the group alone when only that is allowed), then its
    // permissions (which a change of owner may have cut); a new one gets
    // the umask's.
    if (TargetExisted) {
        if (fchown(Fd, TargetOwner, TargetGroup) != 0 && errno == EPERM)
            (void)fchown(Fd, static_cast<uid_t>(-1), TargetGroup);
        (void)fchmod(Fd, TargetMode);
    }
    return true;
}

bool TAtomicFile::Write(const void* data, std::size_t size)
{
    if (Failed)
        return false;
    if (Fd < 0 && !Checked)
        return Fail("the file is not open");
    if (Fd < 0 && !MakeTemporary())
        return false;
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
    if (Fd < 0 && !Checked)
        return Fail("the file is not open");
    if (WritingDirectly) {
        const int fd = Fd;
        Fd = -1;
        if (::close(fd) != 0 && errno != EINTR)
            return FailErrno(errno);
        return true;
    }
    if (Fd < 0 && !MakeTemporary()) // an empty file
        return false;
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
    if (renameat(Dir, Temporary.c_str(), Dir, TargetName.c_str()) != 0) {
        const int error = errno;
        Cancel();
        return FailErrno(error);
    }
    Unnote(Slot);
    Temporary.clear();
    // The rename itself on the disk too (where the folder can be synced).
    const int folder = ::openat(Dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)fsync(folder);
        ::close(folder);
    }
    ::close(Dir);
    Dir = -1;
    Checked = false;
    return true;
}

void TAtomicFile::Cancel()
{
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
    if (!Temporary.empty()) {
        ::unlinkat(Dir, Temporary.c_str(), 0);
        Temporary.clear();
    }
    Unnote(Slot);
    if (Dir >= 0) {
        ::close(Dir);
        Dir = -1;
    }
    Checked = false;
    if (Reason.empty())
        Reason = "the writing was cancelled";
    Failed = true;
}
