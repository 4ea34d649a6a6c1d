/*
 * Throws an EMathError carrying the fixed text of each failure.
 */
#include "common/MathError.h"

void RaiseZeroDivide() { throw EMathError(ZeroDivideText); }
void RaiseInvalidOp() { throw EMathError(InvalidOpText); }
void RaiseOverflow() { throw EMathError(OverflowText); }
