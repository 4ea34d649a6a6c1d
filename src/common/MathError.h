#pragma once
#include <stdexcept>
#include <string>

// Floating-point failures, raised where a computation would divide by zero,
// overflow or produce an invalid result, and shown to the user by the run loop.
class EMathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline const char* const ZeroDivideText = "Floating point division by zero";
inline const char* const InvalidOpText = "Invalid floating point operation";
inline const char* const OverflowText = "Floating point overflow";

[[noreturn]] void RaiseZeroDivide();
[[noreturn]] void RaiseInvalidOp();
[[noreturn]] void RaiseOverflow();
