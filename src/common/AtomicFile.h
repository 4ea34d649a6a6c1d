#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// A file written whole or not at all, under exactly the name given (its
// bytes, whatever their encoding): the content goes into a new temporary
// file beside the target (created with O_EXCL when the writing starts), is
// flushed to the disk and then renamed over the target. Until Commit succeeds
// the target stays as it was, and whatever fails leaves nothing beside it.
//
// - A symbolic link is written through: the file it points to is replaced,
//   the link stays (a dangling link gets its file).
// - A hard link is not: the name gets a new file, the other names keep the
//   old content.
// - A replaced file keeps its permissions, and its owner and group where the
//   writer may give them (as root, or a group the writer belongs to).
// - A folder cannot be written, nor a file that is read-only (no write
//   permission for anyone, or none for the writer).
// - A target that exists and is not a regular file (a FIFO, a device, a
//   socket) is refused by default, found with stat before anything is
//   opened, so that nothing blocks on a FIFO without a reader. With
//   TSpecialFiles::WriteDirectly it is opened and written in place instead,
//   as cp does (opening a FIFO then waits for its reader).
// - The work is done relative to the target's folder (opened once), so any
//   name the system takes for the target works, also one within a few bytes
//   of the longest path.
//
// The two failures a caller tells apart: Create (the file cannot be made;
// nothing has been written, and nothing is left anywhere) and Write or Commit
// (writing failed midway). Error() says why in words, with the system's
// reason.
//
//     TAtomicFile file(path);
//     if (!file.Create()) ... "cannot create PATH: " + file.Error()
//     if (!file.Write(bytes) || !file.Commit()) ... "cannot write PATH: " + file.Error()
//
// Create only checks: the temporary file appears with the first Write (or
// the Commit of an empty file), so that a program that checks its outputs
// early and writes them late leaves nothing when it is stopped in between.
// The temporary files that exist are noted where a signal handler can find
// them: RemoveTemporaryFiles removes them, and is async-signal-safe.
class TAtomicFile {
public:
    enum class TSpecialFiles { Refuse, WriteDirectly };

    explicit TAtomicFile(std::string path, TSpecialFiles special = TSpecialFiles::Refuse);
    ~TAtomicFile(); // what was not committed goes; the target stays as it was
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Checks that the file can be made, leaving nothing behind (or opens the
    // special file); false when it cannot be.
    bool Create();
    // Appends the bytes (the first call makes the temporary file); false
    // when they could not all be written. After a failure nothing more is
    // written and Commit fails.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Flushes the content to the disk and puts it in place; false when that
    // fails (then nothing is left under the name or beside it).
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Cancel();

    const std::string& Path() const { return Name; }
    const std::string& Error() const { return Reason; }
    // Whether the target is a special file written in place.
    bool Direct() const { return WritingDirectly; }

    // Removes every temporary file of this process that is not committed
    // yet, with nothing but unlinkat: for a handler of SIGINT, SIGTERM and
    // the like, before the signal ends the process.
    static void RemoveTemporaryFiles();

private:
    bool Fail(const std::string& what);
    bool FailErrno(int error);
    bool MakeTemporary();

    std::string Name;         // as given
    std::string TargetName;   // the name renamed onto, in Dir
    std::string Temporary;    // the file being written, in Dir
    TSpecialFiles Special;
    int Dir = -1;             // the target's folder (O_PATH)
    int Fd = -1;
    int Slot = -1;            // where the temporary file is noted for RemoveTemporaryFiles
    bool Checked = false;
    bool WritingDirectly = false;
    bool Failed = false;
    bool TargetExisted = false;
    unsigned TargetMode = 0;
    unsigned TargetOwner = 0, TargetGroup = 0;
    std::string Reason;
};
