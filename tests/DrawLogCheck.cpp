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
//
// Beside MANIFEST, --write writes MANIFEST's name with ".reference" put in
// place of its suffix (tests/drawlog/sha256.reference), which says where a
// changed scenario changed, without the old build: per event (start-up, each
// script line, the end with the error text and status)
//   D LINES HASH...   the event's number of draw-log lines and the first 8 hex
//                     digits of the SHA-256 of each block of 128 of them
//   S FIELD...        the state after it, as in the trace, "." for a field
//                     equal to the event before's (no S line for the end)
// The full draw logs do not fit in the repository (324 MB, 46 MB with gzip);
// this file is 2.4 MB of text (344 kB with gzip -9, about what git keeps of
// it). The hashes of MANIFEST stay the check; the
// reference only explains a mismatch: the first field of the state that
// differs, with both values and the script line after which it did, and the
// first block of draw-log lines that differs, with the script line whose
// output it is and the lines as they are now.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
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

// The fields of a state-trace line, in their order there.
const char* const StateFields[] = {"MassPosition", "MassVelocity", "MassAccel", "Force", "PosError",
                                   "VelError", "Target", "RefLevel", "PosGain", "VelGain", "BaseMass",
                                   "LoadMass", "TotalMass", "SpringRate", "DampingRate", "TimeStep",
                                   "Controlling", "DisplayMode", "Selection", "Running", "TimePlotHeld"};
constexpr std::size_t StateFieldCount = sizeof StateFields / sizeof StateFields[0];
constexpr std::size_t StateDoubleCount = 16;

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

// One scenario run: the draw log and the state trace that are hashed, and
// where in them each event (start-up, each script line carried out, the end)
// ends.
struct TRun {
    std::string DrawLog, Trace;
    std::vector<std::size_t> LogEnds;   // per event, the draw log's size after it
    std::vector<std::size_t> TraceEnds; // per event but the end, the trace's size after it
    std::vector<std::string> Events;    // per event, what it is
};

// The draw log and the state trace of one scenario: the session started as
// the replay tool starts it, then each script line as the tool reads it.
TRun Run(const TScenario& s)
{
    TRun run;
    std::ostringstream out;
    std::string err;
    int status = ReplayDone;
    {
        TReplaySession session(s.Width, s.Height, out);
        session.Start();
        AddState(run.Trace);
        run.LogEnds.push_back(static_cast<std::size_t>(out.tellp()));
        run.TraceEnds.push_back(run.Trace.size());
        run.Events.push_back("start-up");
        std::size_t from = 0;
        long long number = 0;
        while (from < s.Script.size()) {
            std::size_t end = s.Script.find('\n', from);
            if (end == std::string::npos)
                end = s.Script.size();
            ++number;
            const std::string line = s.Script.substr(from, end - from);
            const std::string reason = session.Execute(line);
            AddState(run.Trace);
            run.LogEnds.push_back(static_cast<std::size_t>(out.tellp()));
            run.TraceEnds.push_back(run.Trace.size());
            run.Events.push_back("script line " + std::to_string(number) + " \"" + line.substr(0, 60) + "\"");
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
    run.DrawLog = out.str() + "\n--- error\n" + err + "--- status " + std::to_string(status) + "\n";
    run.LogEnds.push_back(run.DrawLog.size());
    run.Events.push_back("the end (error text and status)");
    return run;
}

std::string Hash(const std::string& text)
{
    TSha256 h;
    h.Add(text);
    return h.HexDigest();
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The lines of text, each with its newline (a last one without).
std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        end = end == std::string_view::npos ? text.size() : end + 1;
        lines.emplace_back(text.substr(from, end - from));
        from = end;
    }
    return lines;
}

constexpr std::size_t BlockLines = 128;

// The D line of one event's draw-log lines: their number and a short hash
// per block.
std::string BlockLine(const std::vector<std::string>& lines)
{
    std::string d = "D " + std::to_string(lines.size());
    for (std::size_t b = 0; b < lines.size(); b += BlockLines) {
        std::string block;
        for (std::size_t i = b; i < lines.size() && i < b + BlockLines; ++i)
            block += lines[i];
        d += " " + Hash(block).substr(0, 8);
    }
    return d;
}

std::string_view Part(const std::string& text, const std::vector<std::size_t>& ends, std::size_t i)
{
    const std::size_t from = i == 0 ? 0 : ends[i - 1];
    return std::string_view(text).substr(from, ends[i] - from);
}

// The reference lines of one scenario, without its "===" line.
std::string ReferenceOf(const TRun& run)
{
    std::string ref;
    std::vector<std::string> previous;
    for (std::size_t i = 0; i < run.LogEnds.size(); ++i) {
        ref += BlockLine(Lines(Part(run.DrawLog, run.LogEnds, i))) + "\n";
        if (i >= run.TraceEnds.size())
            continue;
        const std::vector<std::string> fields = Words(std::string(Part(run.Trace, run.TraceEnds, i)));
        ref += "S";
        for (std::size_t f = 0; f < fields.size(); ++f)
            ref += " " + (f < previous.size() && previous[f] == fields[f] ? std::string(".") : fields[f]);
        ref += "\n";
        previous = fields;
    }
    return ref;
}

std::string FieldText(std::size_t field, const std::string& word)
{
    if (field >= StateDoubleCount)
        return word;
    const std::uint64_t bits = std::strtoull(word.c_str(), nullptr, 16);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g (bits %s)", v, word.c_str());
    return buf;
}

// Where a changed scenario changed, from its reference lines: the first
// field of the state that differs and the first block of draw-log lines.
void Explain(const TRun& run, const std::string& reference, bool sameLog, bool sameState)
{
    std::vector<std::string> dLines, sLines;
    for (const std::string& line : Lines(reference))
        (line[0] == 'D' ? dLines : sLines).push_back(line);
    if (!sameState) {
        std::vector<std::string> was, now;
        bool found = false;
        for (std::size_t i = 0; i < run.TraceEnds.size() && !found; ++i) {
            const std::vector<std::string> fields = Words(std::string(Part(run.Trace, run.TraceEnds, i)));
            if (i < sLines.size()) {
                const std::vector<std::string> words = Words(sLines[i].substr(1));
                for (std::size_t f = 0; f < words.size(); ++f)
                    if (words[f] != ".")
                        (f < was.size() ? was[f] : was.emplace_back()) = words[f];
                was.resize(words.size());
            }
            if (i >= sLines.size()) {
                std::printf("    state: the reference ends before %s\n", run.Events[i].c_str());
                found = true;
            }
            for (std::size_t f = 0; f < StateFieldCount && !found; ++f)
                if (f >= was.size() || f >= fields.size() || was[f] != fields[f]) {
                    std::printf("    state: after %s, %s was %s, now %s\n", run.Events[i].c_str(), StateFields[f],
                                f < was.size() ? FieldText(f, was[f]).c_str() : "missing",
                                f < fields.size() ? FieldText(f, fields[f]).c_str() : "missing");
                    found = true;
                }
        }
        if (!found)
            std::printf("    state: the reference has %zu events, the run %zu\n", sLines.size(),
                        run.TraceEnds.size());
    }
    if (sameLog)
        return;
    std::size_t before = 0; // draw-log lines of the events before
    for (std::size_t i = 0; i < run.LogEnds.size(); ++i) {
        const std::vector<std::string> lines = Lines(Part(run.DrawLog, run.LogEnds, i));
        const std::string now = BlockLine(lines);
        if (i < dLines.size() && dLines[i] == now + "\n") {
            before += lines.size();
            continue;
        }
        if (i >= dLines.size()) {
            std::printf("    draw log: the reference ends before %s\n", run.Events[i].c_str());
            return;
        }
        const std::vector<std::string> was = Words(dLines[i].substr(1)), is = Words(now.substr(1));
        std::size_t block = 1;
        while (block < was.size() && block < is.size() && was[block] == is[block])
            ++block;
        const std::size_t first = (block - 1) * BlockLines;
        const std::size_t longer = std::max<std::size_t>(lines.size(), std::strtoull(was[0].c_str(), nullptr, 10));
        const std::size_t last = std::max(first + 1, std::min(first + BlockLines, longer));
        std::printf("    draw log: first differs in the output of %s (%s lines, now %zu), in its lines %zu-%zu "
                    "(lines %zu-%zu of the draw log); those lines now:\n",
                    run.Events[i].c_str(), was[0].c_str(), lines.size(), first + 1, last, before + first + 1,
                    before + last);
        for (std::size_t k = first; k < lines.size() && k < first + BlockLines && k < first + 12; ++k)
            std::printf("      %zu: %s", before + k + 1,
                        lines[k].back() == '\n' ? lines[k].c_str() : (lines[k] + "\n").c_str());
        return;
    }
    std::printf("    draw log: the reference has %zu events, the run %zu\n", dLines.size(), run.LogEnds.size());
}

// MANIFEST's reference file: its name with ".reference" for its suffix.
std::string ReferencePath(const std::string& manifest)
{
    const std::size_t slash = manifest.find_last_of('/'), dot = manifest.find_last_of('.');
    const bool suffix = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (suffix ? manifest.substr(0, dot) : manifest) + ".reference";
}

// The reference lines of each scenario of a reference file.
std::map<std::string, std::string> ReadReference(const std::string& path)
{
    std::map<std::string, std::string> all;
    std::ifstream in(path, std::ios::binary);
    std::string line, name;
    while (std::getline(in, line))
        if (line.rfind("=== ", 0) == 0)
            name = line.substr(4);
        else if (!name.empty() && !line.empty())
            all[name] += line + "\n";
    return all;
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
        const std::string referencePath = ReferencePath(manifestPath);
        std::ofstream manifest(manifestPath, std::ios::binary), reference(referencePath, std::ios::binary);
        for (const TScenario& s : corpus) {
            const TRun run = Run(s);
            manifest << s.Name << ' ' << SizeText(s) << ' ' << Hash(run.DrawLog) << ' ' << Hash(run.Trace) << '\n';
            reference << "=== " << s.Name << '\n' << ReferenceOf(run);
        }
        manifest.flush();
        reference.flush();
        if (!manifest || !reference) {
            std::fprintf(stderr, "quorvel4-drawlog-check: cannot write %s\n",
                         (!manifest ? manifestPath : referencePath).c_str());
            return 3;
        }
        std::printf("%zu scenarios written to %s and %s\n", corpus.size(), manifestPath.c_str(),
                    referencePath.c_str());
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
    std::map<std::string, std::string> reference; // read at the first mismatch
    bool referenceRead = false;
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
        const TRun run = Run(s);
        ++checked;
        const bool sameLog = p->second[1] == Hash(run.DrawLog), sameState = p->second[2] == Hash(run.Trace);
        if (p->second[0] != SizeText(s) || !sameLog || !sameState) {
            ok = false;
            std::printf("%s (%s): %s%s\n    see it: %s %s --print %s | quorvel4-replay --client %s\n",
                        s.Name.c_str(), SizeText(s).c_str(), sameLog ? "" : "the draw log changed. ",
                        sameState ? "" : "The model's state after a handler changed.", argv[0], argv[1],
                        s.Name.c_str(), SizeText(s).c_str());
            if (!referenceRead) {
                reference = ReadReference(ReferencePath(manifestPath));
                referenceRead = true;
            }
            const auto r = reference.find(s.Name);
            if (r == reference.end())
                std::printf("    %s has no reference for it\n", ReferencePath(manifestPath).c_str());
            else
                Explain(run, r->second, sameLog, sameState);
        }
    }
    std::printf("%d scenarios checked (shard %d of %d): %s\n", checked, shard + 1, shards,
                ok ? "draw log and state as pinned" : "CHANGED");
    return ok ? 0 : 1;
}
