#include "EnvironmentVariable.h"

#include <cstdlib>
#include <stdexcept>

namespace {

void Put(const std::string& name, const char* value) {
    const int status =
        value == nullptr ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value, 1);
    if (status != 0) {
        throw std::runtime_error("cannot set " + name);
    }
}

} // namespace

EnvironmentVariable::EnvironmentVariable(std::string name, const char* value)
    : Name_(std::move(name)) {
    if (const char* previous = std::getenv(Name_.c_str())) {
        Previous_ = previous;
    }
    Put(Name_, value);
}

EnvironmentVariable::~EnvironmentVariable() {
    try {
        Put(Name_, Previous_ ? Previous_->c_str() : nullptr);
    } catch (const std::exception&) {
        // Nothing better to do in a destructor; the next test sees the changed value.
    }
}
