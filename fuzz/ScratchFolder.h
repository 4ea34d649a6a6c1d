#pragma once
// The scratch folder of a fuzz target: a folder of its own under the
// system's temporary folder, removed at exit, and the current folder only
// while an input runs (the fuzzer's own paths, a corpus named relative to
// where it was started, stay as they were).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

// A folder that cannot be made or entered ends the run: the target checks
// nothing without it.
[[noreturn]] inline void NoScratchFolder(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

// The folder, made on first use from a name such as "quorvel4-tool-fuzz".
inline const std::string& ScratchFolder(const char* name)
{
    // Never destroyed: the exit handler that removes the folder needs it.
    static const std::string* const dir = [name] {
        auto* pattern = new std::string((std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string());
        if (!mkdtemp(pattern->data()))
            NoScratchFolder("no scratch folder");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*dir, ignored);
        });
        return pattern;
    }();
    return *dir;
}

// In the scratch folder for the life of the object, then back where it was.
class TInScratch {
public:
    explicit TInScratch(const char* name) : Started(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC))
    {
        if (Started < 0 || chdir(ScratchFolder(name).c_str()) != 0)
            NoScratchFolder("cannot enter the scratch folder");
    }
    ~TInScratch()
    {
        if (fchdir(Started) != 0)
            NoScratchFolder("cannot go back to the starting folder");
        ::close(Started);
    }
    TInScratch(const TInScratch&) = delete;
    TInScratch& operator=(const TInScratch&) = delete;

private:
    int Started;
};
