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

// The package's own French for the errno values without a code that a write, a rename or a
// file on a network share can meet, so that these messages are French and the same on every
// machine, whatever locales it has. Others are left to the C library.
const char* FrenchText(int errnoValue) {
    switch (errnoValue) {
    case EINTR:
        return "Appel système interrompu";
    case ENOMEM:
        return "Mémoire insuffisante";
    case EBUSY:
        return "Périphérique ou ressource occupé";
    case EEXIST:
        return "Le fichier existe déjà";
    case EXDEV:
        return "Déplacement impossible d'un système de fichiers à un autre";
    case EINVAL:
        return "Paramètre incorrect";
    case ETXTBSY:
        return "Fichier exécutable en cours d'utilisation";
    case EFBIG:
        return "Fichier trop volumineux";
    case EMLINK:
        return "Trop de liens";
    case EROFS:
        return "Système de fichiers en lecture seule";
    case EAGAIN:
        return "Ressource momentanément indisponible";
    case EOVERFLOW:
        return "Valeur trop grande pour le type de donnée";
    case EOPNOTSUPP:
        return "Opération non prise en charge";
    case ETIMEDOUT:
        return "Délai d'attente dépassé";
    case ENOTCONN:
        return "Système de fichiers déconnecté";
    case ENETDOWN:
        return "Réseau hors service";
    case ENETUNREACH:
        return "Réseau inaccessible";
    case EHOSTUNREACH:
        return "Hôte inaccessible";
    case ECONNRESET:
        return "Connexion réinitialisée par le correspondant";
    case ECONNABORTED:
        return "Connexion abandonnée";
#ifdef EDQUOT // these three are not in every C library
    case EDQUOT:
        return "Quota d'espace disque dépassé";
#endif
#ifdef ESTALE
    case ESTALE:
        return "Fichier distant devenu inaccessible";
#endif
#ifdef EHOSTDOWN
    case EHOSTDOWN:
        return "Hôte hors service";
#endif
    default:
        return nullptr;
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
    // The number stays, so that none of these texts passes for one of the program's codes.
    const char* french = FrenchText(errnoValue);
    return IoError(0, errnoValue,
                   (french != nullptr ? Ansi::FromUtf8(french) : SystemText(errnoValue)) +
                       " (errno " + std::to_string(errnoValue) + ")");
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
