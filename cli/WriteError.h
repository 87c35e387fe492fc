#pragma once

// A failed write of the command's output, such as a full disc. It carries the errno value and
// a French message for the user. A reader that closed its pipe is not one: the output simply
// stops there.

#include "MorvaneError.h"

class WriteError : public MorvaneError {
public:
    explicit WriteError(int errnoValue);

    int Errno() const { return Errno_; }

private:
    int Errno_;
};
