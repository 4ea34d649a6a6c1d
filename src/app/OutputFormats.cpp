/*
 * Turns an option, a flag or a file suffix into a format code by searching the OutputFormats
 * table, and builds the list of format names shown to users. The searches take the first matching
 * row, so the table's order decides between rows that share a suffix, and they return -1 when
 * nothing matches.
 */
#include "app/OutputFormats.h"

#include <cctype>

int FindOutputOption(std::string_view option)
{
    for (const TOutputFormat& f : OutputFormats)
        if (option == f.Option)
            return f.Code;
    return -1;
}

int FindOutputFlag(std::string_view flag)
{
    // Most rows have a null Flag, which must be skipped before the comparison reads it as text.
    for (const TOutputFormat& f : OutputFormats)
        if (f.Flag && flag == f.Flag)
            return f.Code;
    return -1;
}

int FindOutputSuffix(std::string_view suffix)
{
    for (const TOutputFormat& f : OutputFormats) {
        const std::string_view s = f.Suffix;
        if (s.size() != suffix.size())
            continue;
        bool same = true;
        // Only the given suffix is lowered, so the table's suffixes must be lower case. The cast
        // keeps a negative char out of tolower, which would be undefined.
        for (std::size_t i = 0; i < s.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(suffix[i])) == s[i];
        if (same)
            return f.Code;
    }
    return -1;
}

std::string OutputFormatNames(bool pictures, bool data, bool reports)
{
    std::vector<const char*> names;
    // A sound reaches the last branch, where IsPictureFormat is false, so WAV is not listed
    // whatever the arguments.
    for (const TOutputFormat& f : OutputFormats)
        if (f.Kind == OutputData     ? data
            : f.Kind == OutputReport ? reports
            : f.Kind == OutputTheory ? false
                                     : IsPictureFormat(f.Code) && pictures)
            names.push_back(f.Name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}
