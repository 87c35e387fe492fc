#pragma once

// A failed read, open or write of a file. Its code is a Windows system error code, the code
// space the messages were written for; an errno value is translated where a code means the
// same. Any other errno keeps no code and is shown with its number after its text, French of
// the package's own for those a write or a rename meets and the system's for the rest, so that
// it can never pass for one of the program's codes (100 is a network error on Linux, not a
// read beyond the end of the file).

#include "MorvaneError.h"

#include <string>

class IoError : public MorvaneError {
public:
    explicit IoError(int code);

    // The IoError for the errno value of a failed read or open.
    static IoError FromErrno(int errnoValue);
    // The message of a code: its own text where it has one, otherwise "Erreur E/S <code>".
    static std::string MessageFor(int code);
    // The text of an errno value that names the error itself, for the import, which meets more
    // of them than a read does: French with the number whatever the locales ("Erreur système
    // (errno <n>)" for one without a text of its own), or its code's text where that names it
    // as it is ("Fichier introuvable", "Disque plein"): never "Erreur E/S 30" for a failing disc.
    static std::string TextOfErrno(int errnoValue);

    // The program's code, or 0 for an errno that has none.
    int Code() const { return Code_; }
    // The errno value it was made from, or 0 when it was made from a code.
    int Errno() const { return Errno_; }

private:
    IoError(int code, int errnoValue, const std::string& message);

    int Code_;
    int Errno_;
};
