#include "MorvaneError.h"

#include "Ansi.h"

#include <new>

std::string ErrorMessage(const std::exception& error) {
    if (dynamic_cast<const MorvaneError*>(&error) != nullptr) {
        return error.what();
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return Ansi::FromUtf8("Mémoire insuffisante");
    }
    // Messages of the standard library are ASCII or UTF-8.
    return Ansi::FromUtf8(error.what());
}
