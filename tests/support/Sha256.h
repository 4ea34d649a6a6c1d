#pragma once
#include <cstdint>
#include <string>

// SHA-256 of a byte string, as 64 lowercase hex digits.
class TSha256 {
public:
    TSha256();
    void Add(const void* data, std::size_t size);
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    std::string HexDigest(); // ends the hash; Add may not follow

private:
    void Block(const unsigned char* p);
    std::uint32_t H[8];
    unsigned char Buffer[64];
    std::size_t Used = 0;
    std::uint64_t Length = 0;
};
