#pragma once
#include <string>
#include <string_view>

#include "frequency/SweepRecord.h"
#include "timeplot/RunRecord.h"

// The numbers behind what the plot area shows, as text for a file or the
// clipboard. One table per record, with the parameters and the measurements
// in columns of their own, repeated on every row, so that each row stands on
// its own; the first row names each column with its unit. No comment lines.
//
// CSV: UTF-8, comma-separated, decimal point, ASCII digits, each number the
// shortest text that reads back as the same double, no quotes (no cell
// holds a comma, a quote or a line break), lines ending in "\n".
// TSV (for the clipboard): the same with tabs, and the given decimal
// separator (UTF-8, e.g. "," or U+066B) in place of the point in numbers.
std::string TimePlotTable(const TRunRecord& record, char delimiter = ',', std::string_view decimal = ".");
std::string SweepTable(const TSweepRecord& record, char delimiter = ',', std::string_view decimal = ".");

// What the plot area shows now: the time plot's run, or the sweep whose
// charts are shown (also a sweep that failed). A script or a session with no
// run gives the time plot's header alone.
bool ShowingSweep();
std::string CurrentDataCsv();
std::string CurrentDataTsv(std::string_view decimal);
// "quorvel4-time-plot", "quorvel4-target-to-position", …: the name a saved
// picture or table is offered, without its extension.
std::string CurrentFileStem();
// The measurements of what is shown, as text: the time plot's step
// measurements, or the sweep's table (chart, frequency, gain, phase).
std::string CurrentMeasurementsText();
std::string SweepText(const TSweepRecord& record);

// The shortest text that reads back as v; ASCII, a decimal point.
std::string NumberText(double v);
