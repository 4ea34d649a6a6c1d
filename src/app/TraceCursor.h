#pragma once
#include <string>
#include <string_view>
#include <vector>

struct TRunRecord;
struct TSweepRecord;

// The plot's keyboard cursor: a place on the time plot (one of the run's
// samples, 5 ms apart) or on a sweep (one of its thirteen frequencies), the
// values there in words, and the column of the marker that shows it. The
// platforms give it the keys of CursorKeys (app/Commands.h) while the plot
// has the focus, tell its words, and draw the marker and a read-out over the
// picture (never into it) once it has been moved.
enum class TCursorMove { Previous, Next, PageBack, PageForward, First, Last };

// Samples a page key moves on the time plot (0.1 s), and frequencies on a
// sweep (about a decade).
inline constexpr int CursorPageSamples = 20;
inline constexpr int CursorPageFrequencies = 6;
inline constexpr int SweepFrequencyCount = 13;

// The place after a move from index among count places, a page being page
// places; clamped to the ends (-1 when there are none).
int MoveCursor(int index, int count, int page, TCursorMove move);

// "t 1.250 s: position 97.3 px, velocity 12.4 px/s, force 3.10": the run's
// sample at index, its numbers to 3 significant digits.
std::string RunCursorWords(const TRunRecord& run, int index);
// "1.14 rad/s: Spring gain 0.412 (-7.70 dB), lag 12.3°; Damper …": the
// sweep's points of frequency index 0-12, each chart's.
std::string SweepCursorWords(const TSweepRecord& sweep, int index);

// 3 significant digits (4 from 1000 on), no exponent, in the read-outs'
// decimal separator.
std::string CursorNumber(double v);

class TTraceCursor {
public:
    // Moves over what the plot shows (the time plot's last run, or the
    // sweep); the first move after Hide starts from the first place.
    void Move(TCursorMove move);
    // The marker and read-out go (the plot lost the focus, or the plot
    // changed between time plot and sweep).
    void Hide() { Shown = false; }
    bool Visible() const;
    int Index() const { return Place; }
    // The places of what the plot shows now (the run's samples, or the
    // sweep's frequencies).
    int Places() const;
    std::string Words() const;
    // The read-out box's lines: the words split after the time or the
    // frequency, and between the values (", ") or the plants ("; ").
    std::vector<std::string> ReadoutLines() const;
    // The window column of the marker.
    int MarkerX() const;

private:
    bool Shown = false;
    bool OnSweep = false;
    int Place = 0;
};
