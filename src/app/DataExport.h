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
// shortest text that reads back as the same double, lines ending in "\n".
// A number that does not exist (a measure with no value) is NaN, never an
// empty cell, which some readers take for 0; its reason is in the notes. A
// text cell or a column name that holds a comma, a semicolon, a tab, a quote
// or a line break is quoted as RFC 4180 says, and an empty one is written as
// "" (a reader that drops an empty last field keeps it); the program's own texts (the
// notes, the column names of the time plot) hold none, so that readers that
// split at every separator (Octave, a spreadsheet import that splits at
// commas, semicolons and tabs alike) keep each row whole.
// TSV (for the clipboard): the same with tabs, and the given decimal
// separator (UTF-8, e.g. "," or U+066B) in place of the point in numbers.
std::string TimePlotTable(const TRunRecord& record, char delimiter = ',', std::string_view decimal = ".");
std::string SweepTable(const TSweepRecord& record, char delimiter = ',', std::string_view decimal = ".");
// The time plot's table with the kept runs (KeptRuns) after the run's rows:
// one long table whose first column, "run", numbers the run of each
// row (0 the live run, then the kept runs from 1, the oldest), each run's
// parameters and measurements on its rows. Without kept runs it is
// TimePlotTable, with no run column.
std::string TimePlotTableWithKeptRuns(const TRunRecord& record, char delimiter = ',', std::string_view decimal = ".");

// What the plot area shows now: the time plot's run, or the sweep whose
// charts are shown (also a sweep that failed). A script or a session with no
// run gives the time plot's header alone.
bool ShowingSweep();
std::string CurrentDataCsv();
std::string CurrentDataTsv(std::string_view decimal);
// "quorvel4-time-plot", "quorvel4-target-to-position", …: the name a saved
// picture or table is offered, without its extension.
std::string CurrentFileStem();
// The measurements of what is shown, as text: the time plot's run and its
// step measurements (numbers with the locale's DecimalSeparator), or the
// sweep's table (chart, frequency, gain, phase).
std::string CurrentMeasurementsText();
std::string SweepText(const TSweepRecord& record, std::string_view decimal = ".");

// The shortest text that reads back as v; ASCII, a decimal point.
std::string NumberText(double v);

// A sweep point's note as shown: without the model's numbers while a
// challenge hides values (model/HiddenValues.h).
std::string SweepNoteShown(const TSweepPoint& point);
