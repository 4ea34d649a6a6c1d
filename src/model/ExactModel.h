#pragma once
#include <complex>
#include <vector>

#include "model/SimState.h"

// The exact linear model of the loop, computed from the parameters alone (no
// simulation), in two forms:
//   the continuous textbook model, the one shown to students as "model":
//     controller on   m x'' + (c + Kv) x' + (k + Kv Kp) x = Kv Kp r
//     controller off  m x'' + c x' + k x = 100 r
//   the exact discrete model of StepSimulation's own update (its time step,
//   the force applied in the next step) as a linear recurrence on the state
//   (position, velocity, force): s[n+1] = A s[n] + B r[n], whose response
//   equals the simulated samples to rounding.
// Positions in px, time in s, forces in the model's units, as in TSimState.

// What the model is built from: a record of the sliders' effect.
struct TModelParameters {
    double PosGain = 0;
    double VelGain = 0;
    double TotalMass = 0;
    double SpringRate = 0;
    double DampingRate = 0;
    double TimeStep = 0.0005;
    bool Controlling = false;
};
TModelParameters ModelParametersOf(const TSimState& s);

// A value, or none (the model has no such thing: an unstable loop has no
// final value, an over-damped one no peak).
struct TModelValue {
    bool Exists = false;
    double Value = 0;
};

// The shape of a second-order response, small integer codes.
inline constexpr int ModelUnderdamped = 0;        // complex poles, 0 < zeta < 1
inline constexpr int ModelCriticallyDamped = 1;   // a double real pole
inline constexpr int ModelOverdamped = 2;         // two real stable poles
inline constexpr int ModelUndamped = 3;           // poles on the imaginary axis
inline constexpr int ModelIntegrator = 4;         // one pole at 0, one stable (no spring, open loop)
inline constexpr int ModelDoubleIntegrator = 5;   // both poles at 0 (free mass, open loop)
inline constexpr int ModelUnstable = 6;           // a pole right of the axis
inline constexpr int ModelDegenerate = 7;         // no mass: not second order

// The continuous model  Mass x'' + Damping x' + Stiffness x = InputGain r:
// controller on, Damping = c + Kv, Stiffness = k + Kv Kp, InputGain = Kv Kp;
// off, Damping = c, Stiffness = k, InputGain = 100.
struct TContinuousModel {
    double Mass = 0, Damping = 0, Stiffness = 0, InputGain = 0;
    int Shape = ModelDegenerate;
    std::complex<double> Poles[2]; // rad/s; the slower (nearer 0) first, of a complex pair the one above the axis
    double Zeta = 0;               // damping ratio Damping / (2 sqrt(Mass Stiffness)); 0 where Stiffness <= 0
    double NaturalFrequency = 0;   // rad/s, sqrt(Stiffness / Mass); 0 where Stiffness <= 0
    double TimeConstants[2] = {0, 0}; // s, -1/pole for real stable poles, else 0 (each beside its pole)
    TModelValue DcGain;            // x / r at rest (InputGain / Stiffness; none where Stiffness is 0)
};
TContinuousModel ContinuousModel(const TModelParameters& p);

// x(t) for a step of the given height in r at t = 0 from rest, closed form
// (t <= 0: 0). Accurate near critical damping (the under- and over-damped
// forms are written through sin(u)/u and sinh(u)/u, which stay exact as the
// poles meet). NaN for a degenerate model.
double ContinuousStepResponse(const TContinuousModel& m, double height, double t);

// The textbook step measurements of the continuous model for a step of the
// given height, with the definitions the measured ones use: final value;
// steady-state error (% of the step); rise time 10-90 % of the final value;
// peak value and time (the first maximum, where the response overshoots its
// final value); overshoot (% of the final value); settling time into the
// +-2 % band of the final value for good. Times from the step.
// A final value exists where the model is stable (under-, critically or
// over-damped), or where the response is 0 throughout (no step, no input
// gain); the rest need a final value other than 0, except the peak. The
// peak, the first maximum at pi / wd, exists for an under-damped or undamped
// response (the undamped one peaks at twice its centre InputGain r /
// Stiffness and has no final value); overshoot only for an under-damped one.
// Over- and critically damped responses have no peak and no overshoot.
struct TModelStepMeasures {
    TModelValue FinalValue, SteadyStateError, RiseTime, PeakValue, PeakTime, Overshoot, SettlingTime;
};
TModelStepMeasures ContinuousStepMeasures(const TContinuousModel& m, double height);

// The exact discrete model of one time step. With F~ = F + Kv Kp x + Kv v
// (controller on; F~ = F off) the force row of A decouples: F~[n+1] = B2 r[n],
// so A always has the eigenvalue z = 0 (the force's one-step delay) and the
// other two are those of the position/velocity block, whose characteristic
// polynomial in w = z - 1 is
//     w^2 + (D dt / m + S dt^2 / (2 m)) w + S dt^2 / m
// with D, S the continuous model's Damping and Stiffness: the poles are found
// from it without rounding them all towards z = 1.
struct TDiscreteModel {
    double A[3][3] = {};
    double B[3] = {};
    double TimeStep = 0;
    std::complex<double> Poles[3];   // z, the eigenvalues of A: [0] and [1] the pair (the larger modulus first;
                                     // of a complex pair the one above the axis), [2] = 0, the delay
    std::complex<double> SPoles[3];  // ln z / dt, to compare with the continuous poles; [2] is -infinity.
                                     // A negative real z has the imaginary part pi / dt (rings at the step rate)
    double Zeta = 0;                 // damping ratio of the pair: -Re s / |s| of a complex pair; of a pair of
                                     // real positive z, -(s0 + s1) / (2 sqrt(s0 s1)) (0 if s0 s1 <= 0); where a
                                     // z is negative, -ln|z| / |ln z| of that pole (of the larger modulus)
    TModelValue DcGain;              // position / r at rest (the continuous model's; none where Stiffness is 0)
    TModelParameters Parameters;     // what it was built from (DiscreteResponse runs the step itself)
};
TDiscreteModel DiscreteModel(const TModelParameters& p);

// The state after each step of StepSimulation, from rest at position 0 with
// the given force carried in, for the reference sequence r (one value per
// step, the value the step reads as Target): s[n] is the state after n + 1
// steps. It runs StepSimulation itself on a record of its own, so it is the
// simulation bit for bit. A time-plot run of sample columns 0..N is
// DiscreteResponse with the reference 0 for steps 0..10 c0 and the step from
// step 10 c0 + 1 on (c0 = StepColumn: the target set after the sample of
// column c is read from the next step), the force the previous run left as
// initialForce, and the sample of column c is s[10 c].
struct TModelState {
    double Position, Velocity, Force;
};
std::vector<TModelState> DiscreteResponse(const TDiscreteModel& m, const std::vector<double>& reference,
                                          double initialForce);

// The signals a frequency response relates (input and output of a signal
// path), small integer codes.
inline constexpr int ModelTarget = 0;
inline constexpr int ModelPosError = 1;
inline constexpr int ModelPosition = 2;
inline constexpr int ModelForce = 3;

// Output over input at angular frequency w (rad/s) in steady state.
// Exists is false
//   where the input is not a signal: the error with the controller off
//   (StepSimulation then leaves PosError as it was), and any input whose
//   amplitude is 0 at w;
//   where the signals do not settle into sinusoids: the continuous model with
//   a pole on or right of the imaginary axis, the discrete one with a pole on
//   or outside the unit circle. That includes the undamped spring, the
//   unstable loop, and the integrating loops with the controller off: the
//   damper (a pole at 0: the position drifts by a constant that depends on
//   the start) and the free mass (a double pole at 0: it drifts by a ramp).
//   Gain, GainDb and PhaseLag still give |H| and its angle of the transfer
//   function there where H is finite and not 0 (100 / (m w^2) for the free
//   mass), for a caller that wants the formula's value: it is no steady state.
struct TFrequencyPoint {
    bool Exists = false;
    double Gain = 0;      // ratio of amplitudes
    double GainDb = 0;    // 20 log10(Gain)
    double PhaseLag = 0;  // degrees the output follows the input, in (-180, 180]
};
TFrequencyPoint ContinuousFrequencyResponse(const TModelParameters& p, int input, int output, double w);
// The same for the discrete recurrence, both signals read after each step as
// the sweep reads them.
TFrequencyPoint DiscreteFrequencyResponse(const TModelParameters& p, int input, int output, double w);

// Where the simulation departs from the continuous model by more than a
// student should ignore: the damping ratio of the simulation (of its
// dominant poles) against the model's, and the step's size against the
// fastest time scale (Kv dt / m with the controller on).
// Parts is true
//   where a discrete pole has Re z < 0: the simulation oscillates with a
//   period under four steps, on the negative real axis it changes sign every
//   step (with the controller on from about Kv dt / m > 1; velocity gain 500
//   with mass 0.2 gives 1.25);
//   else where either response oscillates (the model's poles or the
//   simulation's pair complex): the damping ratios differ by more than a
//   tenth of the model's, |SimulationZeta - ModelZeta| > 0.1 |ModelZeta| (an
//   undamped model parts from any simulation damping: the undamped spring's
//   simulation grows, zeta about -0.0044 at spring 250, mass 0.2);
//   else (neither oscillates) where the slowest poles differ by more than a
//   tenth of the model's (a fast pole of an over-damped loop may be well off
//   and still unseen: it has gone within a few steps).
// A degenerate model never parts.
struct TModelDeparture {
    double ModelZeta = 0;
    double SimulationZeta = 0;
    double StepRatio = 0; // Kv dt / m (controller on), 0 otherwise
    bool Parts = false;   // true where the two give visibly different responses
};
TModelDeparture ModelDeparture(const TModelParameters& p);
