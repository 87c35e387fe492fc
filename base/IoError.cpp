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

// Who shows an errno value's French text. The viewers show those of the errors without a code
// that a write, a rename or a file on a network share can meet, and the C library's text for
// the rest; the import, which names every error as it met it, shows them all, those with a
// code that stands for several errors among them.
enum class Shown { Everywhere, ByTheImport };

struct FrenchText {
    int Errno;
    const char* Utf8;
    Shown By;
};

// The package's own texts, so that these messages are French and the same on every machine,
// whatever locales it has.
constexpr FrenchText FrenchTexts[] = {
    {EINTR, "Appel système interrompu", Shown::Everywhere},
    {ENOMEM, "Mémoire insuffisante", Shown::Everywhere},
    {EBUSY, "Périphérique ou ressource occupé", Shown::Everywhere},
    {EEXIST, "Le fichier existe déjà", Shown::Everywhere},
    {EXDEV, "Déplacement impossible d'un système de fichiers à un autre", Shown::Everywhere},
    {EINVAL, "Paramètre incorrect", Shown::Everywhere},
    {ETXTBSY, "Fichier exécutable en cours d'utilisation", Shown::Everywhere},
    {EFBIG, "Fichier trop volumineux", Shown::Everywhere},
    {EMLINK, "Trop de liens", Shown::Everywhere},
    {EROFS, "Système de fichiers en lecture seule", Shown::Everywhere},
    {EAGAIN, "Ressource momentanément indisponible", Shown::Everywhere},
    {EOVERFLOW, "Valeur trop grande pour le type de donnée", Shown::Everywhere},
    {EOPNOTSUPP, "Opération non prise en charge", Shown::Everywhere},
    {ETIMEDOUT, "Délai d'attente dépassé", Shown::Everywhere},
    {ENOTCONN, "Système de fichiers déconnecté", Shown::Everywhere},
    {ENETDOWN, "Réseau hors service", Shown::Everywhere},
    {ENETUNREACH, "Réseau inaccessible", Shown::Everywhere},
    {EHOSTUNREACH, "Hôte inaccessible", Shown::Everywhere},
    {ECONNRESET, "Connexion réinitialisée par le correspondant", Shown::Everywhere},
    {ECONNABORTED, "Connexion abandonnée", Shown::Everywhere},
#ifdef EDQUOT // not in every C library, as those below
    {EDQUOT, "Quota d'espace disque dépassé", Shown::Everywhere},
#endif
#ifdef ESTALE
    {ESTALE, "Fichier distant devenu inaccessible", Shown::Everywhere},
#endif
#ifdef EHOSTDOWN
    {EHOSTDOWN, "Hôte hors service", Shown::Everywhere},
#endif
    {EIO, "Erreur d'entrée-sortie", Shown::ByTheImport},
    {ENXIO, "Périphérique ou adresse introuvable", Shown::ByTheImport},
    {ENODEV, "Périphérique introuvable", Shown::ByTheImport},
#ifdef ENOMEDIUM
    {ENOMEDIUM, "Aucun support dans le lecteur", Shown::ByTheImport},
#endif
    {ELOOP, "Trop de liens symboliques", Shown::ByTheImport},
    {ENAMETOOLONG, "Nom de fichier trop long", Shown::ByTheImport},
    {ENOTDIR, "Un élément du chemin n'est pas un dossier", Shown::ByTheImport},
    {EISDIR, "C'est un dossier", Shown::ByTheImport},
    {ENOTEMPTY, "Dossier non vide", Shown::ByTheImport},
    {ENOLCK, "Aucun verrou disponible", Shown::ByTheImport},
    {EBADF, "Descripteur de fichier incorrect", Shown::ByTheImport},
    {ENOSYS, "Fonction non prise en charge par le système", Shown::ByTheImport},
#ifdef EUCLEAN
    {EUCLEAN, "Système de fichiers endommagé", Shown::ByTheImport},
#endif
#ifdef EREMOTEIO
    {EREMOTEIO, "Erreur d'entrée-sortie distante", Shown::ByTheImport},
#endif
#ifdef ENOKEY
    {ENOKEY, "Clé de chiffrement indisponible", Shown::ByTheImport},
#endif
};

const FrenchText* FrenchTextOf(int errnoValue) {
    for (const FrenchText& text : FrenchTexts) {
        if (text.Errno == errnoValue) {
            return &text;
        }
    }
    return nullptr;
}

// The number stays, so that none of these texts passes for one of the program's codes.
std::string WithNumber(const std::string& text, int errnoValue) {
    return text + " (errno " + std::to_string(errnoValue) + ")";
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
    const FrenchText* french = FrenchTextOf(errnoValue);
    return IoError(0, errnoValue,
                   WithNumber(french != nullptr && french->By == Shown::Everywhere
                                  ? Ansi::FromUtf8(french->Utf8)
                                  : SystemText(errnoValue),
                              errnoValue));
}

std::string IoError::TextOfErrno(int errnoValue) {
    if (const FrenchText* french = FrenchTextOf(errnoValue)) {
        return WithNumber(Ansi::FromUtf8(french->Utf8), errnoValue);
    }
    if (const int code = CodeFor(errnoValue)) {
        return MessageFor(code);
    }
    return WithNumber(Ansi::FromUtf8("Erreur système"), errnoValue);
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
