// quorvel4-drawlog-check: the program's draw log and its model state, pinned.
//
//   quorvel4-drawlog-check CORPUS MANIFEST [SHARD/SHARDS]   check
//   quorvel4-drawlog-check CORPUS MANIFEST --write          write MANIFEST anew
//   quorvel4-drawlog-check CORPUS --print NAME               print one script
//
// CORPUS holds scenarios, each "=== NAME WIDTHxHEIGHT BYTES", a newline, the
// script's BYTES bytes and a newline. Each scenario is run through the replay
// engine, in this process, at its client size: the draw log (what the replay
// tool prints, then its error text and status) and the state trace (every
// field of SimState and the run loop's state, bit for bit, after start-up and
// after each script line) are hashed with SHA-256. MANIFEST has one line per
// scenario, "NAME SIZE DRAWLOG-SHA256 STATE-SHA256". A check fails on any
// scenario whose hashes differ and names it with the command that shows its
// draw log; a draw log that is meant to change needs a new MANIFEST
// (--write) and a reason in the commit that brings it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Replay.h"
#include "common/RunLoop.h"
#include "model/SimState.h"
#include "support/Sha256.h"

namespace {

struct TScenario {
    std::string Name;
    int Width = 0, Height = 0;
    std::string Script;
};

std::vector<TScenario> ReadCorpus(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "quorvel4-drawlog-check: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    std::vector<TScenario> all;
    std::string header;
    while (std::getline(in, header)) {
        TScenario s;
        char name[256], size[64];
        std::size_t bytes = 0;
        if (std::sscanf(header.c_str(), "=== %255s %63s %zu", name, size, &bytes) != 3 ||
            std::sscanf(size, "%dx%d", &s.Width, &s.Height) != 2) {
            std::fprintf(stderr, "quorvel4-drawlog-check: %s: bad header \"%s\"\n", path.c_str(), header.c_str());
            std::exit(2);
        }
        s.Name = name;
        s.Script.resize(bytes);
        in.read(s.Script.data(), static_cast<std::streamsize>(bytes));
        if (in.get() != '\n') {
            std::fprintf(stderr, "quorvel4-drawlog-check: %s: %s is cut short\n", path.c_str(), name);
            std::exit(2);
        }
        all.push_back(std::move(s));
    }
    return all;
}

void AddBits(std::string& trace, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char buf[20];
    std::snprintf(buf, sizeof buf, "%016llx ", static_cast<unsigned long long>(bits));
    trace += buf;
}

void AddState(std::string& trace)
{
    const TSimState& s = SimState;
    for (double v : {s.MassPosition, s.MassVelocity, s.MassAccel, s.Force, s.PosError, s.VelError, s.Target,
                     s.RefLevel, s.PosGain, s.VelGain, s.BaseMass, s.LoadMass, s.TotalMass, s.SpringRate,
                     s.DampingRate, s.TimeStep})
        AddBits(trace, v);
    trace += std::to_string(s.Controlling) + " " + std::to_string(DisplayMode) + " " + std::to_string(Selection) +
             " " + std::to_string(Running) + " " + std::to_string(TimePlotHeld) + "\n";
}

// The draw log and the state trace of one scenario: the session started as
// the replay tool starts it, then each script line as the tool reads it.
void Run(const TScenario& s, std::string& drawLog, std::string& trace)
{
    std::ostringstream out;
    std::string err;
    int status = ReplayDone;
    {
        TReplaySession session(s.Width, s.Height, out);
        session.Start();
        AddState(trace);
        std::size_t from = 0;
        long long number = 0;
        while (from < s.Script.size()) {
            std::size_t end = s.Script.find('\n', from);
            if (end == std::string::npos)
                end = s.Script.size();
            ++number;
            const std::string reason = session.Execute(s.Script.substr(from, end - from));
            AddState(trace);
            if (!reason.empty()) {
                err = "line " + std::to_string(number) + ": " + reason + "\n";
                status = ReplayBadScript;
                break;
            }
            from = end + 1;
        }
        if (number == 0) {
            err = "line 1: empty script\n";
            status = ReplayBadScript;
        }
    }
    drawLog = out.str() + "\n--- error\n" + err + "--- status " + std::to_string(status) + "\n";
}

std::string Hash(const std::string& text)
{
    TSha256 h;
    h.Add(text);
    return h.HexDigest();
}

std::string SizeText(const TScenario& s) { return std::to_string(s.Width) + "x" + std::to_string(s.Height); }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: quorvel4-drawlog-check CORPUS MANIFEST [SHARD/SHARDS | --write]\n"
                             "       quorvel4-drawlog-check CORPUS --print NAME\n");
        return 2;
    }
    const std::vector<TScenario> corpus = ReadCorpus(argv[1]);
    const std::string manifestPath = argv[2];
    if (manifestPath == "--print") {
        for (const TScenario& s : corpus)
            if (argc > 3 && s.Name == argv[3]) {
                std::fwrite(s.Script.data(), 1, s.Script.size(), stdout);
                return 0;
            }
        std::fprintf(stderr, "quorvel4-drawlog-check: no scenario %s\n", argc > 3 ? argv[3] : "");
        return 2;
    }

    if (argc > 3 && std::string(argv[3]) == "--write") {
        std::ofstream manifest(manifestPath, std::ios::binary);
        for (const TScenario& s : corpus) {
            std::string log, trace;
            Run(s, log, trace);
            manifest << s.Name << ' ' << SizeText(s) << ' ' << Hash(log) << ' ' << Hash(trace) << '\n';
        }
        manifest.flush();
        if (!manifest) {
            std::fprintf(stderr, "quorvel4-drawlog-check: cannot write %s\n", manifestPath.c_str());
            return 3;
        }
        std::printf("%zu scenarios written to %s\n", corpus.size(), manifestPath.c_str());
        return 0;
    }

    int shard = 0, shards = 1;
    if (argc > 3 && (std::sscanf(argv[3], "%d/%d", &shard, &shards) != 2 || shards < 1 || shard < 0 ||
                     shard >= shards)) {
        std::fprintf(stderr, "quorvel4-drawlog-check: bad shard %s\n", argv[3]);
        return 2;
    }

    std::map<std::string, std::vector<std::string>> pinned;
    {
        std::ifstream in(manifestPath);
        if (!in) {
            std::fprintf(stderr, "quorvel4-drawlog-check: cannot read %s\n", manifestPath.c_str());
            return 2;
        }
        std::string name, size, log, state;
        while (in >> name >> size >> log >> state)
            pinned[name] = {size, log, state};
    }
    if (pinned.size() != corpus.size())
        std::printf("the manifest pins %zu scenarios, the corpus has %zu\n", pinned.size(), corpus.size());
    bool ok = pinned.size() == corpus.size();
    int checked = 0;
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        if (static_cast<int>(i % static_cast<std::size_t>(shards)) != shard)
            continue;
        const TScenario& s = corpus[i];
        const auto p = pinned.find(s.Name);
        if (p == pinned.end()) {
            std::printf("%s: not in the manifest\n", s.Name.c_str());
            ok = false;
            continue;
        }
        std::string log, trace;
        Run(s, log, trace);
        ++checked;
        const bool sameLog = p->second[1] == Hash(log), sameState = p->second[2] == Hash(trace);
        if (p->second[0] != SizeText(s) || !sameLog || !sameState) {
            ok = false;
            std::printf("%s (%s): %s%s\n    see it: %s %s --print %s | quorvel4-replay --client %s\n",
                        s.Name.c_str(), SizeText(s).c_str(), sameLog ? "" : "the draw log changed. ",
                        sameState ? "" : "The model's state after a handler changed.", argv[0], argv[1],
                        s.Name.c_str(), SizeText(s).c_str());
        }
    }
    std::printf("%d scenarios checked (shard %d of %d): %s\n", checked, shard + 1, shards,
                ok ? "draw log and state as pinned" : "CHANGED");
    return ok ? 0 : 1;
}
