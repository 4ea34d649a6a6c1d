/*
 * Holds the model's single instance and puts its motion back to the start.
 */
#include "model/SimState.h"

TSimState SimState{};

void ResetRun()
{
    SimState.MassVelocity = 0;
    SimState.MassPosition = 0;
    SimState.MassAccel = 0;
    SimState.Target = 0;
    SimState.BaseMass = 0.2;
    // Comes after the base mass is set, because the sum reads it.
    SimState.TotalMass = SimState.LoadMass + SimState.BaseMass;
}

void StepSimulation() { StepSimulation(SimState); }
