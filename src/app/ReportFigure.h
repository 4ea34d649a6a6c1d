#pragma once
#include <string>
#include <vector>

#include "common/Figure.h"
#include "common/ReportChart.h"
#include "frequency/SweepRecord.h"
#include "timeplot/RunRecord.h"

// The figure a student pastes into a lab report, made from the kept record
// of what the plot area shows rather than from the screen's pixels: real
// curves against labelled axes with units, a legend and a title with the
// run's parameters, on white, at a fixed size. A time plot: the reference
// and the position (px) above the velocity (px/s) and the force (model
// units), against time (s). A sweep: the gain (dB) above the phase lag
// (deg), against angular frequency (rad/s, logarithmic), a curve per test
// plant. A run that failed or is not complete, or none at all, still gives
// the axes, and a line saying why.
struct TReportFigure {
    std::vector<TFigureOp> Ops;
    TFigureArea Area;
    std::vector<TReportChart> Charts; // top to bottom, with their curves
    std::string Note;                 // why a record is not whole, or empty
};

inline constexpr int ReportWidth = 800, ReportHeight = 500;

// With kept runs: their positions behind the live run's in the position
// chart, dashed as on the plot, each in the legend by its plot label.
struct TKeptRuns;
TReportFigure TimePlotReport(const TRunRecord& record, const TTextMeasure& measure, const TKeptRuns* kept = nullptr);
TReportFigure SweepReport(const TSweepRecord& record, const TTextMeasure& measure);
// Of what the plot area shows now (as Save Data takes it), the kept runs
// with a time plot.
TReportFigure CurrentReport(const TTextMeasure& measure);
// What a report figure lies on: white, no panel.
TFigureBackground ReportBackground();
// That figure's bytes in a format of the output table of kind OutputReport.
std::string CurrentReportBytes(int format, const TTextMeasure& measure);
