#pragma once
#include <string>

// A new empty folder of this process's own in the system's temporary
// directory (mode 0700, made by mkdtemp), removed with all it holds when the
// object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return Dir; }
    // Path() + "/" + name
    std::string File(const std::string& name) const { return Dir + "/" + name; }
    // Writes a file in the folder; returns its path.
    std::string Write(const std::string& name, const std::string& content) const;

private:
    std::string Dir;
};
