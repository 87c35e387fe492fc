#pragma once

// Sets one environment variable, or unsets it, for the lifetime of the object, then puts back
// what was there. The test programs run one test at a time, so the change is the process's own.

#include <optional>
#include <string>

class EnvironmentVariable {
public:
    // A null value unsets the variable.
    EnvironmentVariable(std::string name, const char* value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    std::string Name_;
    std::optional<std::string> Previous_;
};
