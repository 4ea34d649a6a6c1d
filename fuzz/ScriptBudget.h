#pragma once
// What keeps one fuzz input fast: a time plot costs in proportion to the
// client width and a sweep costs about the same at every size, so a script
// is cut after a number of `idle` lines that shrinks as the width grows.
// Long sessions are reached: a few hundred runs at a usual width.
#include <string>

// Time-plot columns one input may draw in all, and idle lines in any case.
constexpr long ColumnBudget = 200000;
constexpr long MaxIdleLines = 300;
// Idle lines when a vector figure is kept too (--svg, --pdf): the figure
// keeps every run's drawing, which grows with each open-loop run.
constexpr long FigureIdleLines = 3;

// Whether the line's first word, as the script reads it, is "idle".
inline bool IsIdleLine(const std::string& script, std::size_t from, std::size_t end)
{
    while (from < end && (script[from] == ' ' || script[from] == '\t' || script[from] == '\r'))
        ++from;
    if (end - from < 4 || script.compare(from, 4, "idle") != 0)
        return false;
    from += 4;
    return from == end || script[from] == ' ' || script[from] == '\t' || script[from] == '\r';
}

// The width a "resize WIDTHxHEIGHT" line gives the runs after it, or 0 for
// any other line.
inline long ResizedWidth(const std::string& script, std::size_t from, std::size_t end)
{
    while (from < end && (script[from] == ' ' || script[from] == '\t'))
        ++from;
    if (end - from < 7 || script.compare(from, 7, "resize ") != 0)
        return 0;
    from += 7;
    while (from < end && (script[from] == ' ' || script[from] == '\t'))
        ++from;
    long w = 0;
    while (from < end && script[from] >= '0' && script[from] <= '9' && w <= 100000)
        w = w * 10 + (script[from++] - '0');
    return from < end && script[from] == 'x' ? w : 0;
}

// The script up to and including its last allowed idle line: each idle line
// costs the client width then (a resize line changes it); with a minimum of
// 0, a client wider than the whole budget gets none.
inline std::string WithinBudget(const std::string& script, int width, long minimum = 1, long most = MaxIdleLines)
{
    long idles = 0, spent = 0, columns = width;
    std::size_t from = 0;
    while (from < script.size()) {
        std::size_t end = script.find('\n', from);
        if (end == std::string::npos)
            end = script.size();
        if (const long resized = ResizedWidth(script, from, end); resized > 0)
            columns = resized;
        if (IsIdleLine(script, from, end)) {
            if (idles >= most || (idles >= minimum && spent + columns > ColumnBudget))
                return script.substr(0, from);
            ++idles;
            spent += columns;
        }
        from = end + 1;
    }
    return script;
}
