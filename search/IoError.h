#pragma once

// A failed read of the reference file. The code is a Windows system error code, the code space
// the messages were written for; POSIX errno values are translated where a code means the same.

#include "MorvaneError.h"

class IoError : public MorvaneError {
public:
    explicit IoError(int code);

    // The IoError for an errno value of a failed read.
    static IoError FromErrno(int errnoValue);
    // The message of a code: its own text where it has one, otherwise "Erreur E/S <code>".
    static std::string MessageFor(int code);

    int Code() const { return Code_; }

private:
    int Code_;
};
