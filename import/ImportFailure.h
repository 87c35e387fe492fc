#pragma once

// Why an import stopped, as the one line the user is shown after the program's name: the file
// concerned and what is wrong with it, in UTF-8. Whatever throws it, nothing has been written.

#include <stdexcept>
#include <string>

class ImportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
