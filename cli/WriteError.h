#pragma once

// A failed write of the command's output, such as a full disc, with a French message for the
// user made from its errno value. A reader that closed its pipe is not one: the output simply
// stops there.

#include "MorvaneError.h"

class WriteError : public MorvaneError {
public:
    explicit WriteError(int errnoValue);
};
