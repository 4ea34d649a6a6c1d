// quorvel4-data-dump WIDTHxHEIGHT csv|tsv [SEPARATOR] < SCRIPT
// Runs the script in the replay engine and prints the data table of what
// the plot area shows at the end: the file's CSV, or the clipboard's TSV
// with the given decimal separator (UTF-8). For the tests that read the
// tables with other programs.
#include <iostream>
#include <sstream>
#include <string>

#include "app/DataExport.h"
#include "app/Replay.h"

int main(int argc, char** argv)
{
    int width = 0, height = 0;
    if (argc < 3 || !ParseClientSize(argv[1], width, height)) {
        std::cerr << "usage: quorvel4-data-dump WIDTHxHEIGHT csv|tsv [SEPARATOR] < SCRIPT\n";
        return 2;
    }
    std::ostringstream log;
    const int status = RunReplayScript(width, height, std::cin, log, std::cerr);
    if (status != 0)
        return status;
    const std::string kind = argv[2];
    std::cout << (kind == "tsv" ? CurrentDataTsv(argc > 3 ? argv[3] : ".") : CurrentDataCsv());
    return std::cout.flush() ? 0 : 3;
}
