/*
 * Turns the text of a setup into steps on the window and the window's state back into text.
 * Reading splits a link, a fragment or a file's text into items, decodes each one and lets the
 * script-line reader check it, which gives a TSetup of steps not yet carried out. ApplySetup then
 * plays those steps through the caller's TCarryOut on the form Quorvel4, and expects the
 * controller on and the time plot shown; ApplyWholeSetup brings a used window there first. Writing
 * collects items from the track bars and the shared SimState, Selection and challenge. The two
 * directions share key names, position mask and percent-encoding, so these change together.
 */
#include "app/Setup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/Application.h"
#include "common/PlainNumber.h"
#include "common/RunLoop.h"
#include "frequency/SignalPaths.h"
#include "model/SimState.h"

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a character that IsHex accepts. Setting bit 0x20 makes a letter lower case, so 'B' and 'b'
// both give 11.
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// The mask a hidden track bar's position is written with: from its name, so
// that two hidden track bars at one position read differently.
int HiddenMask(const std::string& name)
{
    // FNV-1a over the name's bytes; the unsigned product wraps by design. Another start value or
    // multiplier would give other masks, and links and files already written would then read back
    // as other positions.
    unsigned h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    // Folds the upper half of the hash into the lower, so that all 32 bits count in the 16 that
    // are kept.
    return static_cast<int>((h ^ (h >> 16)) & 0xFFFF);
}

std::string HiddenPosition(const std::string& name, int position)
{
    char text[8];
    // XOR with the mask undoes itself, so the reader applies the same mask again. With a mask of
    // 0x1234, position 5 is written "x1231", and 0x1231 ^ 0x1234 is 5 again. Only 16 bits are
    // written: positions from 0 to 65535 come back as they were.
    std::snprintf(text, sizeof text, "x%04x", (position ^ HiddenMask(name)) & 0xFFFF);
    return text;
}

// Writes decimal only on success. ReadSetup relies on that: it passes in a copy of the plain value
// and ignores the result, so an ordinary "12" goes on unchanged. The "x" must be lower case, the
// digits may be either.
bool ReadHiddenPosition(const std::string& name, const std::string& value, std::string& decimal)
{
    if (value.size() != 5 || value[0] != 'x')
        return false;
    int v = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        if (!IsHex(value[i]))
            return false;
        v = v * 16 + HexValue(value[i]);
    }
    decimal = std::to_string(v ^ HiddenMask(name));
    return true;
}

// A list of track bar names ("Mass,Spring"); the reason for the first that
// is not one, else empty.
std::string ReadNames(const std::string& value, TQuorvel4& form, std::vector<std::string>& names)
{
    names.clear();
    std::size_t start = 0;
    // At the end of the text start becomes size + 1, which ends the loop; with "<=" the last name
    // is still taken when start equals the size. Empty names are skipped, so "Mass,,Spring" gives
    // two names and an empty value gives an empty list, which clears an earlier one.
    while (start <= value.size()) {
        std::size_t end = value.find(',', start);
        if (end == std::string::npos)
            end = value.size();
        const std::string name = value.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        if (!form.FindTrackBar(name))
            return "no track bar is called " + name;
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return "";
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string t;
    for (const std::string& n : names)
        t += (t.empty() ? "" : ",") + n;
    return t;
}

// An origin: scheme "http" or "https", "://", a host of letters, digits, "."
// and "-" (or a bracketed IPv6 address), an optional ":port", nothing after.
bool IsOrigin(const std::string& v)
{
    std::size_t at = 0;
    if (v.rfind("https://", 0) == 0)
        at = 8;
    else if (v.rfind("http://", 0) == 0)
        at = 7;
    else
        return false;
    const std::size_t hostStart = at;
    if (at < v.size() && v[at] == '[') {
        const std::size_t close = v.find(']', at);
        if (close == std::string::npos)
            return false;
        for (std::size_t i = at + 1; i < close; ++i)
            if (!IsHex(v[i]) && v[i] != ':')
                return false;
        at = close + 1;
    } else {
        // The cast matters: std::isalnum is undefined for a negative char, which bytes above 0x7F
        // can be.
        while (at < v.size() && (std::isalnum(static_cast<unsigned char>(v[at])) || v[at] == '.' || v[at] == '-'))
            ++at;
    }
    if (at == hostStart)
        return false;
    if (at < v.size() && v[at] == ':') {
        const std::size_t portStart = ++at;
        while (at < v.size() && std::isdigit(static_cast<unsigned char>(v[at])))
            ++at;
        if (at == portStart || at - portStart > 5)
            return false;
    }
    return at == v.size();
}

// The items of a setup text: a link's or a file's.
std::vector<std::string> SetupItems(const std::string& text)
{
    std::vector<std::string> items;
    // Splits at "&" before anything is decoded, so a "%26" inside a title stays part of it. Plain
    // file lines come through here too: "Mass=3&Spring=4" on one line is two items.
    auto addLink = [&](const std::string& link) {
        std::size_t start = 0;
        while (start <= link.size()) {
            std::size_t end = link.find('&', start);
            if (end == std::string::npos)
                end = link.size();
            std::string item = link.substr(start, end - start);
            start = end + 1;
            if (!item.empty())
                items.push_back(item);
        }
    };
    // A byte order mark before the first line.
    std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Files are read in binary, so lines ending in CR LF still carry the '\r' here.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos)
            continue;
        line.erase(0, first);
        if (line[0] == '#') {
            // A comment line in a file; a fragment as it stands in an address.
            if (line.find('=') != std::string::npos && line.find(' ') == std::string::npos)
                addLink(line.substr(1));
            continue;
        }
        if (IsSetupLink(line)) {
            const std::size_t hash = line.find('#');
            if (hash != std::string::npos)
                addLink(line.substr(hash + 1));
            continue;
        }
        addLink(line);
    }
    return items;
}

// The track bars' locks while a setup is read: the reader checks positions
// as a user's script line, which a lock refuses.
struct TLocksLifted {
    // Remembers just the bars that were locked, so the destructor locks those again and no others,
    // whichever way the reader is left. The form's controls must outlive it.
    explicit TLocksLifted(TQuorvel4& form)
    {
        for (TControl* c : form.Controls)
            if (auto* bar = dynamic_cast<TTrackBar*>(c); bar && bar->Locked()) {
                Bars.push_back(bar);
                bar->SetLocked(false);
            }
    }
    ~TLocksLifted()
    {
        for (TTrackBar* bar : Bars)
            bar->SetLocked(true);
    }
    std::vector<TTrackBar*> Bars;
};

} // namespace

std::string HiddenPositionText(const std::string& bar, int position) { return HiddenPosition(bar, position); }

bool ReadHiddenPositionText(const std::string& bar, const std::string& text, long long& position)
{
    std::string decimal;
    if (!ReadHiddenPosition(bar, text, decimal))
        return false;
    // Cannot throw: the text was made by std::to_string from an int. The caller's position is left
    // alone when the reading fails.
    position = std::stoll(decimal);
    return true;
}

std::string PercentEncoded(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string t;
    for (unsigned char c : text) {
        // The test for 0 is needed because std::strchr also finds the string's terminating null.
        // "&", "%" and "+" must be encoded, since the reader would take them for a separator, an
        // escape and a space. A space becomes "%20".
        if (std::isalnum(c) || (c != 0 && std::strchr("-._~,:/", c)))
            t += static_cast<char>(c);
        else
            t += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return t;
}

bool PercentDecode(std::string& text)
{
    // Built apart from text, so that a bad escape late in the text leaves the caller's string
    // whole.
    std::string t;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            t += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: "%41" has size 3 and gives 4 * 16 + 1 = 65,
            // 'A'; "%4" has size 2 and is refused.
            if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2]))
                return false;
            t += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            t += text[i];
        }
    }
    text = t;
    return true;
}

bool IsSetupLink(const std::string& argument)
{
    for (const char* scheme : {"http://", "https://", "file:"})
        if (argument.rfind(scheme, 0) == 0)
            return true;
    const std::size_t hash = argument.find('#'), eq = argument.find('=');
    // "page#Mass=3" is a link, "title=a#b" is not, since its "=" comes first. A text starting with
    // "#" is not one either; SetupItems handles such lines before it asks here. A file name with
    // "#" and no "=" before it counts as a link and is never opened.
    return hash != std::string::npos && hash != 0 && (eq == std::string::npos || hash < eq);
}

bool ReadSetupSource(const std::string& argument, std::string& text, std::string& error)
{
    if (IsSetupLink(argument)) {
        text = argument;
        return true;
    }
    std::ifstream in(argument, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    // One byte more than allowed is asked for: if it arrives, the file is too large, without
    // reading the rest of it.
    text.assign(MaxSetupSize + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eofbit and failbit, which is the normal case here, so
    // only badbit counts as an error; gcount then gives the true length.
    if (in.bad()) {
        error = "cannot be read";
        return false;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > MaxSetupSize) {
        error = "larger than " + std::to_string(MaxSetupSize / 1024) + " KiB: not a setup";
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        error = "not a text file";
        return false;
    }
    return true;
}

TSetup ReadSetup(const std::string& text, TQuorvel4& form)
{
    TLocksLifted lifted(form);
    TSetup setup;
    auto ignore = [&](const std::string& item, const std::string& reason) {
        // Counts each ignored item but writes out only the first ShownIgnored. Control characters
        // become spaces below, so that a decoded line break cannot split an entry in two.
        if (++setup.IgnoredCount > ShownIgnored)
            return;
        std::string shown = item.size() > 40 ? item.substr(0, 40) + "..." : item;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        setup.Ignored += shown + ": " + reason + "\n";
    };
    // Of a repeated key the last item counts.
    auto replace = [](std::vector<TScriptStep>& steps, const TScriptStep& step) {
        // A repeated track bar keeps its first place in the order and takes the new position:
        // Mass=3, Spring=4, Mass=7 is carried out as Mass 7, then Spring 4.
        for (TScriptStep& s : steps)
            if (s.Bar == step.Bar) {
                s = step;
                return;
            }
        steps.push_back(step);
    };
    TChallenge& challenge = setup.Challenge;
    for (std::string item : SetupItems(text)) {
        const std::string raw = item;
        if (!PercentDecode(item)) {
            ignore(raw, "a % not followed by two hex digits");
            continue;
        }
        const std::size_t eq = item.find('=');
        // The first "=" divides the item, so a value may hold more of them.
        const std::string key = item.substr(0, eq), value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (eq == std::string::npos || key.empty() || key.find_first_of(" \t") != std::string::npos) {
            ignore(item, "not KEY=VALUE");
            continue;
        }
        TScriptStep step;
        std::string reason;
        // Track bar names are tried before the keywords, so a bar named like a keyword would hide
        // that setting.
        if (form.FindTrackBar(key)) {
            std::string position = value;
            ReadHiddenPosition(key, value, position);
            reason = ReadScriptLine("slider " + key + " " + position, form, step);
            if (reason.empty())
                replace(setup.Bars, step);
        } else if (key == "control") {
            if (value == "off")
                reason = ReadScriptLine("click Button3", form, step);
            else if (value != "on")
                reason = "control is on or off";
            // "on" leaves the step as Nothing and so empties the list, which lets a later
            // control=on cancel an earlier control=off. "show=time" does the same for a response
            // below.
            if (reason.empty())
                setup.Control = step.Kind == TScriptStep::Nothing ? std::vector<TScriptStep>{} : std::vector<TScriptStep>{step};
        } else if (key == "show") {
            bool known = value == "time";
            for (const TSignalPath& path : SignalPaths)
                if (value == path.Button) {
                    known = true;
                    reason = ReadScriptLine(std::string("click ") + path.Button, form, step);
                }
            if (!known)
                reason = "show is time or a response button's name";
            if (reason.empty())
                setup.Show = step.Kind == TScriptStep::Nothing ? std::vector<TScriptStep>{} : std::vector<TScriptStep>{step};
        } else if (key == "title") {
            // The size is in bytes after decoding, so a letter that UTF-8 writes in two bytes
            // counts twice.
            if (value.size() > 200)
                reason = "a title has at most 200 characters";
            else if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                reason = "a title is one line of text";
            else
                challenge.Title = value;
        } else if (key.rfind("goal.", 0) == 0) {
            const int row = FindTargetRow(key.substr(5));
            char* end = nullptr;
            errno = 0;
            const double limit = value.empty() ? 0 : std::strtod(value.c_str(), &end);
            if (row < 0)
                reason = "no target is called " + key.substr(5);
            else if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(limit) ||
                     value.find_first_of("xXpPnN") != std::string::npos)
                reason = "a target's limit is a number";
            else {
                bool replaced = false;
                for (TTarget& t : challenge.Targets)
                    if (t.Row == row) {
                        t.Limit = limit;
                        replaced = true;
                    }
                if (!replaced)
                    challenge.Targets.push_back({row, limit});
            }
        } else if (key == "lock") {
            reason = ReadNames(value, form, challenge.Locked);
        } else if (key == "hide") {
            reason = ReadNames(value, form, challenge.Hidden);
        } else if (key == "theory") {
            if (value == "off" || value == "on")
                challenge.TheoryOff = value == "off";
            else
                reason = "theory is on or off";
        } else if (key == "report") {
            if (IsOrigin(value))
                challenge.ReportOrigin = value;
            else
                reason = "report is an origin (http or https, a host and an optional port)";
        } else {
            reason = "unknown setting";
        }
        if (!reason.empty())
            ignore(item, reason);
    }
    // Done after all items, so that a theory=on cannot bring the window back, wherever it stands
    // in the text.
    if (!challenge.Hidden.empty())
        challenge.TheoryOff = true;
    return setup;
}

std::string ApplySetup(const TSetup& setup, TApplication& app, const TCarryOut& carryOut, bool sameSession,
                       std::string& note, const std::function<void()>& restoreErrors)
{
    TQuorvel4& form = *Quorvel4;
    // Locks left by an earlier challenge would refuse the slider steps below. The new ones are set
    // only after the bars have moved.
    for (TControl* c : form.Controls)
        if (auto* bar = dynamic_cast<TTrackBar*>(c))
            bar->SetLocked(false);
    // The values to hide are hidden before the track bars move: their
    // read-outs never show them.
    TChallenge hiding;
    hiding.Hidden = setup.Challenge.Hidden;
    StartChallenge(hiding);
    for (const std::vector<TScriptStep>* steps : {&setup.Bars, &setup.Control})
        for (const TScriptStep& step : *steps)
            if (step.Kind != TScriptStep::Slider || step.Position != step.Bar->Position())
                carryOut(step);
    StartChallenge(setup.Challenge);
    for (const std::string& name : setup.Challenge.Locked)
        form.FindTrackBar(name)->SetLocked(true);
    if (sameSession && !SimState.Controlling && restoreErrors) // the open loop does not update them
        restoreErrors();
    if (setup.Show.empty())
        return setup.Ignored;
    const TSignalPath& path = SignalPaths[SignalPathOf(setup.Show.front().Button->Name)];
    // The paths that measure from an error signal are told by the SimState member they take as
    // input, not by their button.
    const bool fromError = path.Input == &TSimState::PosError || path.Input == &TSimState::VelError;
    if (!SimState.Controlling && fromError && !sameSession) {
        // Under control for one run, then the controller off as the setup has it.
        carryOut(setup.Control.front());
        app.DoIdle();
        carryOut(setup.Control.front());
        note = std::string(path.Caption) + " with the controller off measures from the error the controller left " +
               "when it was switched off, which depends on what ran before and is not in a link: the time plot is " +
               "shown. Press " + path.Caption + " to measure it from this setup.";
        return setup.Ignored;
    }
    app.DoIdle();
    if (!SimState.Controlling)
        app.DoIdle();
    // Comes last, after the idle runs, because the sweep starts from the state they leave in the
    // model.
    carryOut(setup.Show.front());
    return setup.Ignored;
}

std::string ApplyWholeSetup(TSetup setup, TApplication& app, const TCarryOut& carryOut, const TStartPositions& start,
                            std::string& note)
{
    TQuorvel4& form = *Quorvel4;
    TScriptStep click;
    click.Kind = TScriptStep::Click;
    // Clicking the button of the response shown leaves it for the time plot. Without this, a setup
    // asking for the same response would switch it off instead of on.
    if (Selection >= 0 && Selection < SignalPathCount) {
        click.Button = form.FindButton(SignalPaths[Selection].Button);
        if (click.Button)
            carryOut(click);
    }
    if (!SimState.Controlling) {
        click.Button = form.FindButton("Button3");
        if (click.Button)
            carryOut(click);
    }
    // Bars the setup does not name are added to its own copy. With Mass at 10 and Spring at 20 at
    // start-up, a setup of Mass=15 gains Spring at 20; ApplySetup skips it if it is there already.
    for (const auto& [bar, position] : start) {
        const bool named = std::any_of(setup.Bars.begin(), setup.Bars.end(),
                                       [bar = bar](const TScriptStep& s) { return s.Bar == bar; });
        if (named)
            continue;
        TScriptStep step;
        step.Kind = TScriptStep::Slider;
        step.Bar = form.FindTrackBar(bar->Name);
        step.Position = position;
        if (step.Bar)
            setup.Bars.push_back(step);
    }
    return ApplySetup(setup, app, carryOut, false, note);
}

TStartPositions StartPositionsOf(TQuorvel4& form)
{
    // Holds pointers to the form's bars, so the list is of use only as long as that form lives.
    TStartPositions start;
    for (TControl* c : form.Controls)
        if (auto* bar = dynamic_cast<TTrackBar*>(c))
            start.emplace_back(bar, bar->Position());
    return start;
}

namespace {

std::vector<std::string> SetupItemsOf(TQuorvel4& form, const TStartPositions& start, const TChallenge& c)
{
    std::vector<std::string> items;
    for (const auto& [bar, position] : start) {
        // A hidden bar is written even at its start-up position; leaving it out would tell the
        // reader of the link where it stands.
        if (c.IsHidden(bar->Name))
            items.push_back(bar->Name + "=" + HiddenPosition(bar->Name, bar->Position()));
        else if (bar->Position() != position)
            items.push_back(bar->Name + "=" + std::to_string(bar->Position()));
    }
    if (!SimState.Controlling)
        items.push_back("control=off");
    // Outside this range no response is shown, and the missing "show" item reads back as the time
    // plot.
    if (Selection >= 0 && Selection < SignalPathCount)
        items.push_back(std::string("show=") + SignalPaths[Selection].Button);
    if (!c.Title.empty())
        items.push_back("title=" + PercentEncoded(c.Title));
    for (const TTarget& t : c.Targets)
        items.push_back(std::string("goal.") + TargetRows[t.Row].Key + "=" + ShortestText(t.Limit));
    if (!c.Locked.empty())
        items.push_back("lock=" + Joined(c.Locked));
    // "hide" already implies the Theory window is off when read back, so "theory=off" is written
    // only without it.
    if (!c.Hidden.empty())
        items.push_back("hide=" + Joined(c.Hidden));
    else if (c.TheoryOff)
        items.push_back("theory=off");
    if (!c.ReportOrigin.empty())
        items.push_back("report=" + PercentEncoded(c.ReportOrigin));
    (void)form;
    return items;
}

} // namespace

std::string SetupLink(TQuorvel4& form, const TStartPositions& start) { return SetupLink(form, start, Challenge); }

std::string SetupLink(TQuorvel4& form, const TStartPositions& start, const TChallenge& challenge)
{
    std::string link;
    for (const std::string& item : SetupItemsOf(form, start, challenge))
        link += (link.empty() ? "" : "&") + item;
    return link;
}

std::string SetupFileText(TQuorvel4& form, const TStartPositions& start)
{
    return SetupFileText(form, start, Challenge);
}

std::string SetupFileText(TQuorvel4& form, const TStartPositions& start, const TChallenge& challenge)
{
    // The spaces in this line matter: it also holds a "=", and without a space SetupItems would
    // read it as a fragment.
    std::string text = "# Quorvel4 setup: one KEY=VALUE a line, as in the page's link\n";
    for (const std::string& item : SetupItemsOf(form, start, challenge))
        text += item + "\n";
    return text;
}

std::string ChallengeLink(TQuorvel4& form)
{
    if (!Challenge.Active())
        return "";
    std::string link;
    // Comparing the bars with their own present positions means that none differs, so only hidden
    // ones produce an item. The test below drops the controller and the response shown as well.
    for (const std::string& item : SetupItemsOf(form, StartPositionsOf(form), Challenge)) {
        const std::size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        TTrackBar* bar = form.FindTrackBar(key);
        if ((bar && !Challenge.IsHidden(key)) || key == "control" || key == "show")
            continue;
        link += (link.empty() ? "" : "&") + item;
    }
    return link;
}
