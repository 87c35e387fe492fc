#pragma once

// The root of the program's own exceptions. Expected conditions (an empty query, a file that
// will not open) are results, not exceptions; what is thrown is unexpected and carries the
// message the user is shown, in Windows-1252.

#include <stdexcept>
#include <string>

class MorvaneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user's message for any exception that leaves a search: the program's own message, a
// French one for memory exhaustion, and otherwise what the exception says of itself.
std::string ErrorMessage(const std::exception& error);
