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

// The continuous model  Mass x'' + Damping x' + Stiffness x = InputGain r.
struct TContinuousModel {
    double Mass = 0, Damping = 0, Stiffness = 0, InputGain = 0;
    int Shape = ModelDegenerate;
    std::complex<double> Poles[2]; // rad/s; the slower (nearer 0) first
    double Zeta = 0;               // damping ratio (where the poles are not at 0)
    double NaturalFrequency = 0;   // rad/s, sqrt(Stiffness / Mass)
    double TimeConstants[2] = {0, 0}; // s, -1/pole for real stable poles, else 0
    TModelValue DcGain;            // x / r at rest (InputGain / Stiffness)
};
TContinuousModel ContinuousModel(const TModelParameters& p);

// x(t) for a step of the given height in r at t = 0 from rest, closed form.
double ContinuousStepResponse(const TContinuousModel& m, double height, double t);

// The textbook step measurements of the continuous model for a step of the
// given height, with the definitions the measured ones use: final value;
// steady-state error (% of the step); rise time 10-90 % of the final value;
// peak value and time (the first maximum, where the response overshoots its
// final value); overshoot (% of the final value); settling time into the
// +-2 % band of the final value for good. Times from the step.
struct TModelStepMeasures {
    TModelValue FinalValue, SteadyStateError, RiseTime, PeakValue, PeakTime, Overshoot, SettlingTime;
};
TModelStepMeasures ContinuousStepMeasures(const TContinuousModel& m, double height);

// The exact discrete model of one time step.
struct TDiscreteModel {
    double A[3][3] = {};
    double B[3] = {};
    double TimeStep = 0;
    std::complex<double> Poles[3];   // z, the eigenvalues of A
    std::complex<double> SPoles[3];  // ln z / dt, to compare with the continuous poles
    double Zeta = 0;                 // damping ratio of the dominant pair of SPoles
    TModelValue DcGain;              // position / r at rest
};
TDiscreteModel DiscreteModel(const TModelParameters& p);

// The state after each step of StepSimulation, from rest at position 0 with
// the given force carried in, for the reference sequence r (one value per
// step, the value the step reads as Target): s[n] is the state after n + 1
// steps.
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
struct TFrequencyPoint {
    bool Exists = false;  // false where the input is not a signal (the error with the controller off)
                          // or the output does not settle into a sinusoid (an unstable or undamped loop)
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
struct TModelDeparture {
    double ModelZeta = 0;
    double SimulationZeta = 0;
    double StepRatio = 0; // Kv dt / m (controller on), 0 otherwise
    bool Parts = false;   // true where the two give visibly different responses
};
TModelDeparture ModelDeparture(const TModelParameters& p);
