// quorvel4-random-script SEED EVENTS
// Prints a seeded random user session as a replay script, with the event mix
// of the random-session tests. Its first line, a comment, gives the client
// size to replay it at: mostly 700x560, every seventh seed another size.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "support/RandomEvents.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvel4-random-script SEED EVENTS\n");
        return 2;
    }
    const unsigned seed = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const int events = std::atoi(argv[2]);
    static const char* const Sizes[] = {"250x300", "1024x700", "1366x768", "1920x1080", "3000x400"};
    std::string out = std::string("# client ") + (seed % 7 == 0 ? Sizes[seed / 7 % 5] : "700x560") + "\n";
    std::mt19937 rng(seed);
    for (int i = 0; i < events; ++i)
        out += RandomEvent(rng) + "\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
