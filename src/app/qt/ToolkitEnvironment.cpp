#include "app/qt/ToolkitEnvironment.h"

#include <QFontDatabase>
#include <QLocale>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// What setlocale(LC_ALL, "") makes of the environment (the toolkit calls
// it): a name that is not there leaves the C locale, ASCII.
bool EnvironmentTextIsUtf8()
{
    const locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (!l)
        return false;
    const char* codeset = nl_langinfo_l(CODESET, l);
    const bool utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
    freelocale(l);
    return utf8;
}

// The categories LC_ALL stands for besides the character type (glibc's).
const char* const OtherCategories[] = {"LC_COLLATE", "LC_MONETARY", "LC_NUMERIC",   "LC_TIME",
                                       "LC_MESSAGES", "LC_PAPER",   "LC_NAME",      "LC_ADDRESS",
                                       "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

struct TSaved {
    const char* Name;
    bool Set;
    std::string Value;
};

TSaved Saved(const char* name)
{
    const char* v = std::getenv(name);
    return {name, v != nullptr, v ? v : ""};
}

void Restore(const TSaved& s)
{
    if (s.Set)
        setenv(s.Name, s.Value.c_str(), 1);
    else
        unsetenv(s.Name);
}

// Without a UTF-8 character type the toolkit (6.8) switches to one itself
// and prints four lines about it at every start.
void UseUtf8CharacterType()
{
    if (EnvironmentTextIsUtf8())
        return;
    std::vector<TSaved> before = {Saved("LC_ALL"), Saved("LC_CTYPE")};
    for (const char* c : OtherCategories)
        before.push_back(Saved(c));
    // LC_ALL would override LC_CTYPE: its locale goes to each of the other
    // categories instead, so that numbers, dates and messages stay its.
    if (const char* all = std::getenv("LC_ALL"); all && *all) {
        const std::string value = all;
        for (const char* c : OtherCategories)
            setenv(c, value.c_str(), 1);
        unsetenv("LC_ALL");
    }
    setenv("LC_CTYPE", "C.UTF-8", 1);
    // No C.UTF-8 on this system, or another category names a locale that is
    // not there: the environment as it was, and the toolkit's own fallback.
    if (!EnvironmentTextIsUtf8())
        for (const TSaved& s : before)
            Restore(s);
}

std::string FontConfiguration;

// A configuration without a single folder: the toolkit's font list is the
// program's typeface alone (added from the program's resources).
void UseOnlyTheProgramsTypeface()
{
    if (!qEnvironmentVariableIsEmpty("FONTCONFIG_FILE") || !qEnvironmentVariableIsEmpty("FONTCONFIG_PATH"))
        return;
    const QString point = QLocale::system().decimalPoint();
    if (point.size() != 1 || point.at(0).unicode() < 0x20 || point.at(0).unicode() > 0x17F)
        return;
    // A user whose language the face does not write (its own name has
    // letters past Latin Extended-A) keeps the system's fonts too: the file
    // dialog's names and what is typed there are in that script.
    for (const QChar c : QLocale::system().nativeLanguageName())
        if (c.unicode() > 0x17F)
            return;
    const char* tmp = std::getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvel4-fonts-XXXXXX.conf";
    const int fd = mkstemps(name.data(), 5);
    if (fd < 0)
        return; // the system's fonts, as without this
    static const char xml[] = "<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<!-- Quorvel4: the program's own typeface only (removed once read) -->\n"
                              "<fontconfig></fontconfig>\n";
    const bool written = write(fd, xml, sizeof xml - 1) == static_cast<ssize_t>(sizeof xml - 1);
    if (close(fd) != 0 || !written) {
        unlink(name.c_str());
        return;
    }
    FontConfiguration = name;
    setenv("FONTCONFIG_FILE", FontConfiguration.c_str(), 1);
}

} // namespace

void PrepareToolkitEnvironment()
{
    UseUtf8CharacterType();
    UseOnlyTheProgramsTypeface();
}

void ToolkitStarted()
{
    if (FontConfiguration.empty())
        return;
    // The font list is read on first use; fontconfig reads its
    // configuration once.
    (void)QFontDatabase::families();
    unlink(FontConfiguration.c_str());
    unsetenv("FONTCONFIG_FILE");
    FontConfiguration.clear();
}
