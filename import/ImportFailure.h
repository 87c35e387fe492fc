#pragma once

// Why an import stopped, as the one line the user is shown after the program's name: the file
// concerned and what is wrong with it, in UTF-8. Whatever throws it, nothing has been written.

#include <cstddef>
#include <stdexcept>
#include <string>

class ImportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A count as a message writes it, in groups of three digits: 1 048 576.
inline std::string Grouped(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ' ';
        }
        grouped += digits[i];
    }
    return grouped;
}
