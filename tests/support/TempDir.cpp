/*
 * Makes a uniquely named folder on construction and deletes it on destruction; Dir stays empty if
 * mkdtemp fails.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

TTempDir::TTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel4-test-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        Dir = pattern;
}

TTempDir::~TTempDir()
{
    if (!Dir.empty()) {
        // Receives the error, so a failed removal does not throw from the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
}

std::string TTempDir::Write(const std::string& name, const std::string& content) const
{
    const std::string path = File(name);
    std::ofstream f(path, std::ios::binary);
    f << content;
    return path;
}
