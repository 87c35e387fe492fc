#include "IoError.h"

#include "Ansi.h"

#include <cerrno>
#include <cstring>
#include <locale.h>

namespace {

// The Windows code of the same meaning, or 0.
int CodeFor(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
        return 5;
    case EIO:
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM // not in every C library
    case ENOMEDIUM:
#endif
        return 30; // the Windows read fault: the device cannot be read
    case ENOSPC:
        return 101;
    default:
        return 0;
    }
}

#ifdef _WIN32
// The C runtime has no locale objects to ask for French; its texts are English ASCII.
std::string SystemText(int errnoValue) {
    return std::strerror(errnoValue);
}
#else
// The locale in which the C library names errors: French in UTF-8 where one is installed, even
// if only a Latin-1 one is, otherwise the C library's own texts. The user's locale is not used,
// as the program's other messages are French whatever it is; LANGUAGE, where set, still chooses
// the language of these texts, as in every program.
locale_t MessageLocale() {
    static const locale_t locale = [] {
        if (const locale_t french = newlocale(LC_ALL_MASK, "fr_FR.UTF-8", nullptr)) {
            return french;
        }
        if (const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr)) {
            // The messages' language from fr_FR, their character set from C.UTF-8.
            if (const locale_t french = newlocale(LC_MESSAGES_MASK, "fr_FR", utf8)) {
                return french;
            }
            freelocale(utf8);
        }
        // Only the plain C locale keeps to its own texts whatever LANGUAGE says.
        return newlocale(LC_ALL_MASK, "C", nullptr);
    }();
    return locale;
}

std::string SystemText(int errnoValue) {
    const locale_t locale = MessageLocale();
    if (locale == nullptr) {
        return Ansi::FromUtf8("Erreur système");
    }
    return Ansi::FromUtf8(strerror_l(errnoValue, locale));
}
#endif

} // namespace

IoError::IoError(int code) : IoError(code, 0, MessageFor(code)) {}

IoError::IoError(int code, int errnoValue, const std::string& message)
    : MorvaneError(message), Code_(code), Errno_(errnoValue) {}

IoError IoError::FromErrno(int errnoValue) {
    const int code = CodeFor(errnoValue);
    if (code != 0) {
        return IoError(code, errnoValue, MessageFor(code));
    }
    return IoError(0, errnoValue,
                   SystemText(errnoValue) + " (errno " + std::to_string(errnoValue) + ")");
}

std::string IoError::MessageFor(int code) {
    const char* utf8 = nullptr;
    switch (code) {
    case 2:
        utf8 = "Fichier introuvable";
        break;
    case 3:
        utf8 = "Nom de fichier incorrect";
        break;
    case 4:
        utf8 = "Trop de fichiers ouverts";
        break;
    case 5:
        utf8 = "Accès au fichier refusé";
        break;
    case 100:
        utf8 = "Lecture au-delà de la fin de fichier";
        break;
    case 101:
        utf8 = "Disque plein";
        break;
    case 106:
        utf8 = "Saisie numérique incorrecte";
        break;
    default:
        return "Erreur E/S " + std::to_string(code);
    }
    return Ansi::FromUtf8(utf8);
}
