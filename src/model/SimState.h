#pragma once

// The whole numerical model: one mass on a line, pulled by a spring, slowed by
// viscous damping and pushed by the actuator force of a cascaded
// position/velocity controller. Positions are in screen pixels, time in
// seconds.
struct TSimState {
    // Signals
    double MassPosition; // pixels, positive upwards on the plot
    double MassVelocity; // pixels per second
    double MassAccel;    // acceleration of the last step
    double Force;        // actuator force applied in the next step
    double PosError;     // position error of the outer loop
    double VelError;     // velocity demand PosGain * PosError minus the velocity
    double Target;       // the stepped reference, or the sweep's test sinusoid
    double RefLevel;     // step height, pixels down from the top of the plot

    // Parameters
    double PosGain;
    double VelGain;
    double BaseMass;
    double LoadMass;
    double TotalMass; // always BaseMass + LoadMass
    double SpringRate;
    double DampingRate;
    double TimeStep;
    bool Controlling;
};

// The one instance, zero-filled at program start.
extern TSimState SimState;

// Puts the mass at rest at 0 with the target at 0 and the base mass in place.
// The force of the last step is kept, so a run starts with it.
void ResetRun();

// Advances the model by one time step and recomputes the controller output.
void StepSimulation();

// The same step on any record; the sweep runs it on a local copy so the
// fields can live in registers.
inline void StepSimulation(TSimState& s)
{
    // Acceleration from the force of the previous step and the position and
    // velocity from before this step.
    s.MassAccel = (s.Force - s.DampingRate * s.MassVelocity - s.SpringRate * s.MassPosition) / s.TotalMass;
    // Constant acceleration over the step, still with the old velocity.
    s.MassPosition = (0.5 * s.MassAccel * s.TimeStep + s.MassVelocity) * s.TimeStep + s.MassPosition;
    s.MassVelocity = s.MassVelocity + s.MassAccel * s.TimeStep;
    if (s.Controlling) {
        // Cascade on the new position and velocity: the outer loop asks for a
        // velocity, the inner loop turns its error into force.
        s.PosError = s.Target - s.MassPosition;
        s.VelError = s.PosGain * s.PosError - s.MassVelocity;
        s.Force = s.VelGain * s.VelError;
    } else {
        // Open loop: the input signal scaled by 100 is the force.
        s.Force = 100 * s.Target;
    }
}
