/*
 * Defines the single program-wide record of hidden-parameter flags.
 */
#include "model/HiddenValues.h"

// Constant-initialised from the member defaults, so start-up code elsewhere can read it.
THiddenValues HiddenValues;
