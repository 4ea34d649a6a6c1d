#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "app/DataExport.h"
#include "app/ResponseSound.h"
#include "common/Figure.h"

// The files the program writes, one row each: the replay's options and its
// --help, the window's Save Picture and Save Data dialogs (their filters and
// the suffix a typed name is given) and the page's save commands all read
// this table.
//   Code     the row's index, the small integer the platforms pass around
//   Name     what the user reads ("PNG")
//   Option   quorvel4-replay's option for it ("--png FILE")
//   Suffix   the file's suffix, without the dot
//   Mime     the media type the page hands to the browser
//   Filter   the file dialog's name filter
//   Kind     OutputPicture: the pixels of what is shown (the platform draws
//            them); OutputFigure: a vector figure of the drawing operations;
//            OutputData: the numbers behind the plot; OutputReport: the
//            report figure of what the plot area shows, made from its
//            record (app/ReportFigure.h); OutputSound: the step response as
//            sound (app/ResponseSound.h); OutputTheory: the Theory window's
//            views (app/Theory.h): pole map, root locus, exact frequency
//            response
//   Help     the replay's --help line for its option
//   Figure   for a figure or a report figure, the writer of its bytes
//   Data     for data, what makes its bytes
//   Sound    for a sound, what makes its bytes, with or without its Flag
//   Flag     the replay's option without a value that changes the format's
//            bytes ("--wav-ticks"), or nullptr; FlagHelp its --help line
inline constexpr int OutputPicture = 0;
inline constexpr int OutputFigure = 1;
inline constexpr int OutputData = 2;
inline constexpr int OutputReport = 3;
inline constexpr int OutputSound = 4;
inline constexpr int OutputTheory = 5;

inline constexpr int OutputPng = 0;
inline constexpr int OutputSvg = 1;
inline constexpr int OutputPdf = 2;
inline constexpr int OutputCsv = 3;
inline constexpr int OutputReportSvg = 4;
inline constexpr int OutputReportPdf = 5;
inline constexpr int OutputWav = 6;
inline constexpr int OutputTheorySvg = 7;
inline constexpr int OutputTheoryPdf = 8;

using TFigureWriter = std::string (*)(const std::vector<TFigureOp>&, const TFigureArea&, const TFigureBackground&,
                                      const TTextMeasure&);
using TDataWriter = std::string (*)();
using TSoundWriter = std::string (*)(bool flag);

struct TOutputFormat {
    int Code;
    const char* Name;
    const char* Option;
    const char* Suffix;
    const char* Mime;
    const char* Filter;
    int Kind;
    const char* Help;
    TFigureWriter Figure;
    TDataWriter Data;
    TSoundWriter Sound;
    const char* Flag;
    const char* FlagHelp;
};

inline constexpr TOutputFormat OutputFormats[] = {
    {OutputPng, "PNG", "--png", "png", "image/png", "PNG images (*.png)", OutputPicture,
     "also save what the window shows at the end as a PNG", nullptr, nullptr, nullptr, nullptr, nullptr},
    {OutputSvg, "SVG", "--svg", "svg", "image/svg+xml", "SVG drawings (*.svg)", OutputFigure,
     "the same picture as an SVG drawing of what was drawn", FigureSvg, nullptr, nullptr, nullptr, nullptr},
    {OutputPdf, "PDF", "--pdf", "pdf", "application/pdf", "PDF documents (*.pdf)", OutputFigure,
     "the same picture as a PDF document of what was drawn", FigurePdf, nullptr, nullptr, nullptr, nullptr},
    {OutputCsv, "CSV", "--csv", "csv", "text/csv", "CSV tables (*.csv)", OutputData,
     "the data of the last run with its parameters and step measurements, or the sweep's points", nullptr,
     CurrentDataCsv, nullptr, nullptr, nullptr},
    {OutputReportSvg, "SVG", "--report-svg", "svg", "image/svg+xml", "SVG drawings (*.svg)", OutputReport,
     "the report figure of what the plot area shows at the end (curves on axes with units, a legend, the "
     "parameters) as an SVG drawing",
     FigureSvg, nullptr, nullptr, nullptr, nullptr},
    {OutputReportPdf, "PDF", "--report-pdf", "pdf", "application/pdf", "PDF documents (*.pdf)", OutputReport,
     "the same report figure as a PDF document", FigurePdf, nullptr, nullptr, nullptr, nullptr},
    {OutputWav, "WAV", "--wav", "wav", "audio/wav", "WAV sounds (*.wav)", OutputSound,
     "the last time-plot run's position as pitch (Play Response's sound: 16-bit mono PCM at 44.1 kHz, a "
     "reference tone for the final value, then the run in 3 s from 220 to 1760 Hz)",
     nullptr, nullptr, CurrentResponseWav, "--wav-ticks",
     "with --wav: short ticks in the sound at the rise's 10 and 90 percent points (3 kHz), the peak (4 kHz) "
     "and the entry into the 2 percent band for good (5 kHz)"},
    {OutputTheorySvg, "SVG", "--theory-svg", "svg", "image/svg+xml", "SVG drawings (*.svg)", OutputTheory,
     "the Theory window's views at the end (the pole map, the root locus against the position gain, the exact "
     "frequency response of the last sweep's path with its measured points and margins) as an SVG drawing",
     FigureSvg, nullptr, nullptr, nullptr, nullptr},
    {OutputTheoryPdf, "PDF", "--theory-pdf", "pdf", "application/pdf", "PDF documents (*.pdf)", OutputTheory,
     "the same views as a PDF document", FigurePdf, nullptr, nullptr, nullptr, nullptr},
};
inline constexpr int OutputFormatCount = static_cast<int>(sizeof OutputFormats / sizeof OutputFormats[0]);

constexpr bool OutputCodesAreIndexes()
{
    for (int i = 0; i < OutputFormatCount; ++i)
        if (OutputFormats[i].Code != i)
            return false;
    return true;
}
static_assert(OutputCodesAreIndexes(), "a format's code is its row");

// A picture is saved as PNG pixels or as a figure.
constexpr bool IsPictureFormat(int code)
{
    return code >= 0 && code < OutputFormatCount &&
           (OutputFormats[code].Kind == OutputPicture || OutputFormats[code].Kind == OutputFigure);
}

// A report figure is written as one of these.
constexpr bool IsReportFormat(int code)
{
    return code >= 0 && code < OutputFormatCount && OutputFormats[code].Kind == OutputReport;
}

// The Theory window's figure is written as one of these.
constexpr bool IsTheoryFormat(int code)
{
    return code >= 0 && code < OutputFormatCount && OutputFormats[code].Kind == OutputTheory;
}

// The code of the format of that option ("--svg") or suffix ("svg", any
// case), or -1; of a suffix the first row's (a picture's or the data's, not
// a report figure's); of the format whose Flag that is, or -1.
int FindOutputOption(std::string_view option);
int FindOutputFlag(std::string_view flag);
int FindOutputSuffix(std::string_view suffix);

// The names of the formats of those kinds, as a user reads them: "PNG, SVG
// or PDF" (pictures and figures), "CSV" (data), "SVG or PDF" (reports).
std::string OutputFormatNames(bool pictures, bool data, bool reports = false);
