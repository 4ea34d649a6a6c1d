// TAtomicFile: what each kind of name ends up holding, and what is left
// beside it.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/AtomicFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool Save(const std::string& path, const std::string& bytes, std::string* error = nullptr)
{
    TAtomicFile file(path);
    const bool ok = file.Create() && file.Write(bytes) && file.Commit();
    if (error)
        *error = file.Error();
    return ok;
}

TEST(AtomicFile, EachKindOfNameGetsTheNewContentWhereItShould)
{
    TTempDir dir;
    const std::string d = dir.Path();
    dir.Write("old", "old content");
    ASSERT_EQ(chmod(dir.File("old").c_str(), 0640), 0);
    dir.Write("linked", "old content");
    ASSERT_EQ(symlink("linked", dir.File("link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere/../made", dir.File("dangling").c_str()), 0);
    fs::create_directory(dir.File("nowhere"));
    dir.Write("hard", "old content");
    ASSERT_EQ(link(dir.File("hard").c_str(), dir.File("hard2").c_str()), 0);

    // A new file; a replaced one keeps its permissions; a name that is not
    // UTF-8, byte for byte.
    ASSERT_TRUE(Save(dir.File("new"), "new"));
    ASSERT_TRUE(Save(dir.File("old"), "new"));
    EXPECT_EQ(fs::status(dir.File("old")).permissions() & fs::perms::all, fs::perms(0640));
    const std::string latin1 = dir.File("caf\xe9.png");
    ASSERT_TRUE(Save(latin1, "new"));
    EXPECT_EQ(Read(latin1), "new");
    // A link is written through and stays a link; a dangling one gets its
    // file.
    ASSERT_TRUE(Save(dir.File("link"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.File("link")));
    EXPECT_EQ(Read(dir.File("linked")), "new");
    ASSERT_TRUE(Save(dir.File("dangling"), "new"));
    EXPECT_TRUE(fs::is_symlink(dir.File("dangling")));
    EXPECT_EQ(Read(dir.File("made")), "new");
    // A hard link: the name gets a new file, the other name keeps the old.
    ASSERT_TRUE(Save(dir.File("hard"), "new"));
    EXPECT_EQ(Read(dir.File("hard")), "new");
    EXPECT_EQ(Read(dir.File("hard2")), "old content");

    for (const char* name : {"new", "old", "linked", "hard"})
        EXPECT_EQ(Read(dir.File(name)), "new") << name;
    EXPECT_EQ(Entries(d), (std::vector<std::string>{"caf\xe9.png", "dangling", "hard", "hard2", "link", "linked",
                                                    "made", "new", "nowhere", "old"}))
        << "no temporary file left";
}

TEST(AtomicFile, NamesThatCannotBeCreatedFailAtCreateAndLeaveNothing)
{
    TTempDir dir;
    dir.Write("plain", "x");
    fs::create_directory(dir.File("folder"));
    dir.Write("read-only", "kept");
    ASSERT_EQ(chmod(dir.File("read-only").c_str(), 0444), 0);
    ASSERT_EQ(symlink("read-only", dir.File("link-to-read-only").c_str()), 0);
    struct TCase {
        std::string Path;
        std::string Reason;
    } cases[] = {
        {dir.File("missing/a.png"), "No such file or directory"},
        {dir.File("plain/a.png"), "Not a directory"},
        {dir.File("folder"), "it is a folder"},
        {dir.File("folder/"), "it is a folder"},
        {"", "No such file or directory"},
        // Kept as it is, not replaced behind its permission's back.
        {dir.File("read-only"), "it is read-only"},
        {dir.File("link-to-read-only"), "it is read-only"},
    };
    for (const TCase& c : cases) {
        TAtomicFile file(c.Path);
        EXPECT_FALSE(file.Create()) << c.Path;
        EXPECT_EQ(file.Error(), c.Reason) << c.Path;
        EXPECT_FALSE(file.Write("x")) << "nothing written after a failed create";
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"folder", "link-to-read-only", "plain", "read-only"}));
    EXPECT_TRUE(Entries(dir.File("folder")).empty());
    EXPECT_EQ(Read(dir.File("read-only")), "kept");
}

TEST(AtomicFile, AFifoIsRefusedWithoutWaitingForAReaderOrWrittenInPlaceWhenAsked)
{
    TTempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Refused at once: a Create that opened the FIFO would wait here until
    // the reader below comes.
    auto refused = std::async(std::launch::async, [&] {
        std::string error;
        const bool saved = Save(fifo, "bytes", &error);
        return saved ? std::string("saved") : error;
    });
    if (refused.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "Create blocked on the FIFO";
        std::ifstream unblock(fifo); // lets the writer go
    }
    EXPECT_EQ(refused.get(), "it is a pipe (FIFO), not a regular file");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // Written in place, as cp does, once a reader is there.
    auto reader = std::async(std::launch::async, [&] { return Read(fifo); });
    TAtomicFile direct(fifo, TAtomicFile::TSpecialFiles::WriteDirectly);
    ASSERT_TRUE(direct.Create()) << direct.Error();
    EXPECT_TRUE(direct.Direct());
    EXPECT_TRUE(direct.Write("bytes") && direct.Commit()) << direct.Error();
    EXPECT_EQ(reader.get(), "bytes");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"pipe"});
}

TEST(AtomicFile, AFailedWriteLeavesTheTargetAsItWas)
{
    TTempDir dir;
    dir.Write("old", "old content");
    {
        TAtomicFile file(dir.File("old"));
        ASSERT_TRUE(file.Create());
        ASSERT_TRUE(file.Write("half"));
        // Dropped without a commit, as after a failure midway.
    }
    EXPECT_EQ(Read(dir.File("old")), "old content");
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"old"});
    // A device that fails every write: the failure comes from Write.
    TAtomicFile full("/dev/full", TAtomicFile::TSpecialFiles::WriteDirectly);
    ASSERT_TRUE(full.Create()) << full.Error();
    EXPECT_FALSE(full.Write(std::string(100000, 'x')));
    EXPECT_EQ(full.Error(), "No space left on device");
    EXPECT_FALSE(full.Commit());
}

TEST(AtomicFile, CreateLeavesNothingUntilTheWritingStarts)
{
    // A program that checks its outputs first and writes them at the end
    // leaves nothing when it is stopped in between, even by SIGKILL.
    TTempDir dir;
    dir.Write("old", "old content");
    TAtomicFile fresh(dir.File("new")), replacing(dir.File("old"));
    ASSERT_TRUE(fresh.Create()) << fresh.Error();
    ASSERT_TRUE(replacing.Create()) << replacing.Error();
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"old"});
    // Once written, a signal handler can remove what is not committed.
    ASSERT_TRUE(fresh.Write("new"));
    ASSERT_TRUE(replacing.Write("new"));
    EXPECT_EQ(Entries(dir.Path()).size(), 3u) << "two temporary files beside the target";
    TAtomicFile::RemoveTemporaryFiles();
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"old"});
    EXPECT_EQ(Read(dir.File("old")), "old content");
    // An empty file still gets its name.
    TAtomicFile empty(dir.File("empty"));
    ASSERT_TRUE(empty.Create() && empty.Commit()) << empty.Error();
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"empty", "old"}));
}

TEST(AtomicFile, AReplacedFileKeepsItsOwnerAndGroupWhereTheWriterMayGiveThem)
{
    TTempDir dir;
    const std::string path = dir.Write("owned", "old content");
    // As root any owner; otherwise a group of the writer's other than its
    // own (where it has one: the file then starts with its own group).
    uid_t owner = geteuid();
    gid_t group = getegid();
    if (geteuid() == 0) {
        owner = 4242;
        group = 4343;
    } else {
        gid_t groups[64];
        const int n = getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != getegid())
                group = groups[i];
    }
    ASSERT_EQ(chown(path.c_str(), owner, group), 0) << std::strerror(errno);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(Save(path, "new"));
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(path), "new");
}

TEST(AtomicFile, AnyPathTheSystemTakesWorksUpToTheLongest)
{
    // The temporary name is longer than the target's: made in the folder by
    // descriptor, it fits wherever the target does.
    TTempDir dir;
    std::string folder = dir.Path();
    // A folder of 4060 bytes: the names in it short, the temporary names
    // beyond the system's 4095 bytes a path.
    while (folder.size() < 4060) {
        folder += "/" + std::string(std::min<std::size_t>(200, 4060 - folder.size() - 1), 'd');
        ASSERT_TRUE(fs::create_directory(folder)) << folder.size();
    }
    ASSERT_EQ(folder.size(), 4060u);
    for (const std::size_t length : {4070u, 4082u, 4088u, 4095u}) {
        const std::string path = folder + "/" + std::string(length - folder.size() - 1, 'f');
        ASSERT_EQ(path.size(), length);
        std::string error;
        EXPECT_TRUE(Save(path, "new", &error)) << length << ": " << error;
        EXPECT_EQ(Read(path), "new") << length;
        EXPECT_TRUE(Save(path, "again", &error)) << length << " replaced: " << error;
        EXPECT_EQ(Read(path), "again") << length;
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
    EXPECT_TRUE(Entries(folder).empty()) << "no temporary file left";
    // One byte more the system itself refuses.
    std::string error;
    EXPECT_FALSE(Save(folder + "/" + std::string(4096 - folder.size() - 1, 'f'), "new", &error));
    EXPECT_EQ(error, std::strerror(ENAMETOOLONG));
}

} // namespace
