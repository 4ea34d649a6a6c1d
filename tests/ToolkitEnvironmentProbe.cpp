// The toolkit started as the window and the replay start it, on the
// offscreen platform: what it made of the environment, one item a line.
//   decimal point: the system locale's separator (the read-outs')
//   codeset: the C library's character encoding once the toolkit has started
//   families: the font families the toolkit lists before the program adds
//             its own typeface, separated by "|"
//   FONTCONFIG_FILE: as the environment has it afterwards
#include <QApplication>
#include <QFontDatabase>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <QStringList>

#include "app/qt/ToolkitEnvironment.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareToolkitEnvironment();
    QApplication app(argc, argv);
    ToolkitStarted();
    const char* fontconfig = std::getenv("FONTCONFIG_FILE");
    std::printf("decimal point: %s\ncodeset: %s\nfamilies: %s\nFONTCONFIG_FILE: %s\n",
                qPrintable(QLocale::system().decimalPoint()), nl_langinfo(CODESET),
                qPrintable(QFontDatabase::families().join(QLatin1Char('|'))), fontconfig ? fontconfig : "(unset)");
    return 0;
}
