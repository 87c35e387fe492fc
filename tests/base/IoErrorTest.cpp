#include "IoError.h"
#include "Ansi.h"
#include "EnvironmentVariable.h"
#include "MorvaneError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <locale.h>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The codes with a text of their own, and the rest in decimal.
TEST(IoError, MessagesFollowTheTable) {
    const std::pair<int, const char*> cases[] = {
        {2, "Fichier introuvable"},
        {3, "Nom de fichier incorrect"},
        {4, "Trop de fichiers ouverts"},
        {5, "Accès au fichier refusé"},
        {100, "Lecture au-delà de la fin de fichier"},
        {101, "Disque plein"},
        {106, "Saisie numérique incorrecte"},
        {30, "Erreur E/S 30"},
        {1117, "Erreur E/S 1117"},
    };
    for (const auto& [code, utf8] : cases) {
        EXPECT_EQ(Ansi::ToUtf8(IoError(code).what()), utf8) << code;
    }
}

// errno values become the Windows codes of the same meaning; the others have no code (0) and
// keep their errno apart.
TEST(IoError, TranslatesErrno) {
    const std::pair<int, int> cases[] = {
        {ENOENT, 2},     {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {ELOOP, 3},    {EMFILE, 4},
        {ENFILE, 4},     {EACCES, 5},  {EPERM, 5},        {EISDIR, 5},   {EIO, 30},
        {ENXIO, 30},     {ENODEV, 30}, {ENOSPC, 101},     {ENETDOWN, 0}, {EISCONN, 0},
        {EINTR, 0},      {EROFS, 0},   {ENETUNREACH, 0},
#ifdef ENOMEDIUM
        {ENOMEDIUM, 30},
#endif
    };
    for (const auto& [errnoValue, code] : cases) {
        EXPECT_EQ(IoError::FromErrno(errnoValue).Code(), code) << errnoValue;
        EXPECT_EQ(IoError::FromErrno(errnoValue).Errno(), errnoValue) << errnoValue;
    }
    EXPECT_EQ(IoError(30).Errno(), 0);
}

// The errno values a read or an open can meet that have a code of the program's own.
const std::pair<int, const char*> OwnCodeCases[] = {
    {ENOENT, "Fichier introuvable"},
    {ENOTDIR, "Nom de fichier incorrect"},
    {ENAMETOOLONG, "Nom de fichier incorrect"},
    {ELOOP, "Nom de fichier incorrect"},
    {EMFILE, "Trop de fichiers ouverts"},
    {ENFILE, "Trop de fichiers ouverts"},
    {EACCES, "Accès au fichier refusé"},
    {EPERM, "Accès au fichier refusé"},
    {EISDIR, "Accès au fichier refusé"},
    // The device holding the file cannot be read: failing, gone, or without its medium.
    {EIO, "Erreur E/S 30"},
    {ENXIO, "Erreur E/S 30"},
    {ENODEV, "Erreur E/S 30"},
#ifdef ENOMEDIUM
    {ENOMEDIUM, "Erreur E/S 30"},
#endif
    {ENOSPC, "Disque plein"},
};

TEST(IoError, ErrnoWithACodeShowsTheCodesMessage) {
    for (const auto& [errnoValue, utf8] : OwnCodeCases) {
        EXPECT_EQ(Ansi::ToUtf8(IoError::FromErrno(errnoValue).what()), utf8) << errnoValue;
    }
}

// Those a write, a rename or a network share can meet have the package's own French texts,
// whatever locales the machine has, and keep their number after it: 30 is a read-only file
// system on Linux, not the program's read fault, and 100 and 101 network errors.
const std::pair<int, const char*> FrenchTextCases[] = {
    {EINTR, "Appel système interrompu"},
    {ENOMEM, "Mémoire insuffisante"},
    {EBUSY, "Périphérique ou ressource occupé"},
    {EEXIST, "Le fichier existe déjà"},
    {EXDEV, "Déplacement impossible d'un système de fichiers à un autre"},
    {EINVAL, "Paramètre incorrect"},
    {ETXTBSY, "Fichier exécutable en cours d'utilisation"},
    {EFBIG, "Fichier trop volumineux"},
    {EMLINK, "Trop de liens"},
    {EROFS, "Système de fichiers en lecture seule"},
    {EAGAIN, "Ressource momentanément indisponible"},
    {EOVERFLOW, "Valeur trop grande pour le type de donnée"},
    {EOPNOTSUPP, "Opération non prise en charge"},
    {ETIMEDOUT, "Délai d'attente dépassé"},
    {ENOTCONN, "Système de fichiers déconnecté"},
    {ENETDOWN, "Réseau hors service"},
    {ENETUNREACH, "Réseau inaccessible"},
    {EHOSTUNREACH, "Hôte inaccessible"},
    {ECONNRESET, "Connexion réinitialisée par le correspondant"},
    {ECONNABORTED, "Connexion abandonnée"},
#ifdef EDQUOT
    {EDQUOT, "Quota d'espace disque dépassé"},
#endif
#ifdef ESTALE
    {ESTALE, "Fichier distant devenu inaccessible"},
#endif
#ifdef EHOSTDOWN
    {EHOSTDOWN, "Hôte hors service"},
#endif
};

TEST(IoError, WriteErrorsWithoutACodeShowTheirFrenchTextAndNumber) {
    for (const auto& [errnoValue, utf8] : FrenchTextCases) {
        const IoError error = IoError::FromErrno(errnoValue);
        EXPECT_EQ(Ansi::ToUtf8(error.what()),
                  std::string(utf8) + " (errno " + std::to_string(errnoValue) + ")")
            << errnoValue;
        EXPECT_EQ(error.Code(), 0) << errnoValue;
    }
}

#ifdef __linux__ // the numbers are Linux's
// The import names each error as it met it, in French with its number, where the viewers'
// codes stand for several: a failing disc is not "Erreur E/S 30", a loop of links not a wrong
// name. A code's text stays where it names the error as it is.
TEST(IoError, TheImportsTextOfAnErrnoNamesTheErrorItself) {
    std::vector<std::pair<int, std::string>> cases = {
        {EIO, "Erreur d'entrée-sortie (errno 5)"},
        {ENXIO, "Périphérique ou adresse introuvable (errno 6)"},
        {ENODEV, "Périphérique introuvable (errno 19)"},
        {ELOOP, "Trop de liens symboliques (errno 40)"},
        {ENAMETOOLONG, "Nom de fichier trop long (errno 36)"},
        {ENOTDIR, "Un élément du chemin n'est pas un dossier (errno 20)"},
        {EISDIR, "C'est un dossier (errno 21)"},
        {ENOTEMPTY, "Dossier non vide (errno 39)"},
        {ENOLCK, "Aucun verrou disponible (errno 37)"},
        {EBADF, "Descripteur de fichier incorrect (errno 9)"},
        {ENOSYS, "Fonction non prise en charge par le système (errno 38)"},
        {ENOMEDIUM, "Aucun support dans le lecteur (errno 123)"},
        {EUCLEAN, "Système de fichiers endommagé (errno 117)"},
        {EREMOTEIO, "Erreur d'entrée-sortie distante (errno 121)"},
        {ENOKEY, "Clé de chiffrement indisponible (errno 126)"},
        // Without a text of its own: the same French form, never the C library's English.
        {EISCONN, "Erreur système (errno 106)"},
        {1234, "Erreur système (errno 1234)"},
        {-1, "Erreur système (errno -1)"},
        // A code's text that names the error as it is.
        {ENOENT, "Fichier introuvable"},
        {EACCES, "Accès au fichier refusé"},
        {EMFILE, "Trop de fichiers ouverts"},
        {ENOSPC, "Disque plein"},
    };
    // The errors without a code have the viewers' French texts.
    for (const auto& [errnoValue, utf8] : FrenchTextCases) {
        cases.emplace_back(errnoValue,
                           std::string(utf8) + " (errno " + std::to_string(errnoValue) + ")");
    }
    for (const auto& [errnoValue, utf8] : cases) {
        EXPECT_EQ(Ansi::ToUtf8(IoError::TextOfErrno(errnoValue)), utf8) << errnoValue;
    }
}
#endif

// The texts and numbers below are the GNU C library's.
#ifdef __GLIBC__
struct SystemTextCase {
    int Errno;
    const char* French;
    const char* C; // where the C library has no French texts
};

// The rest show the C library's text and their number, never a text or number of the
// program's: 106 is a network error on Linux.
const SystemTextCase SystemTextCases[] = {
    {EISCONN, "Noeud final de transport déjà connecté (errno 106)",
     "Transport endpoint is already connected (errno 106)"},
    {ENOLINK, "Le lien a été endommagé (errno 67)", "Link has been severed (errno 67)"},
};

// LANGUAGE chooses the language of the C library's texts, which it keeps once found for the
// whole process, so it is unset before the first test.
class WithoutLanguageVariable : public testing::Environment {
public:
    void SetUp() override { Language_.emplace("LANGUAGE", nullptr); }
    void TearDown() override { Language_.reset(); }

private:
    std::optional<EnvironmentVariable> Language_;
};

const testing::Environment* const LanguageUnset =
    testing::AddGlobalTestEnvironment(new WithoutLanguageVariable);

// Whether the C library can name errors in French on this machine.
bool FrenchMessagesInstalled() {
    for (const char* name : {"fr_FR.UTF-8", "fr_FR"}) {
        if (const locale_t locale = newlocale(LC_MESSAGES_MASK, name, nullptr)) {
            freelocale(locale);
            return true;
        }
    }
    return false;
}

TEST(IoError, ErrnoWithoutACodeShowsTheSystemsTextAndNumber) {
    const bool french = FrenchMessagesInstalled();
    for (const SystemTextCase& row : SystemTextCases) {
        EXPECT_EQ(Ansi::ToUtf8(IoError::FromErrno(row.Errno).what()), french ? row.French : row.C)
            << row.Errno;
    }
}
#endif

// Whatever errno comes, only those with a code of their own look like the program's messages.
TEST(IoError, NoOtherErrnoPassesForOneOfTheProgramsCodes) {
    std::set<int> withCode;
    for (const auto& [errnoValue, utf8] : OwnCodeCases) {
        withCode.insert(errnoValue);
    }
    std::set<std::string> programMessages;
    for (int code = 0; code < 2000; ++code) {
        programMessages.insert(IoError::MessageFor(code));
    }
    for (int errnoValue = 0; errnoValue < 256; ++errnoValue) {
        if (withCode.contains(errnoValue)) {
            continue;
        }
        const std::string shown = IoError::FromErrno(errnoValue).what();
        EXPECT_FALSE(programMessages.contains(shown)) << errnoValue << ": " << shown;
        EXPECT_TRUE(shown.ends_with(" (errno " + std::to_string(errnoValue) + ")"))
            << errnoValue << ": " << shown;
    }
}

#ifdef __GLIBC__
// Whatever errno comes, the import's text is none of the C library's, which would be English
// on a machine without French, and only a code's text when it has no number.
TEST(IoError, TheImportsTextsAreTheSameOnEveryMachine) {
    const locale_t plain = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(plain, nullptr);
    std::set<std::string> programMessages;
    for (int code = 0; code < 2000; ++code) {
        programMessages.insert(IoError::MessageFor(code));
    }
    for (int errnoValue = 0; errnoValue < 256; ++errnoValue) {
        const std::string shown = Ansi::ToUtf8(IoError::TextOfErrno(errnoValue));
        const std::string number = " (errno " + std::to_string(errnoValue) + ")";
        EXPECT_NE(shown, strerror_l(errnoValue, plain) + number) << errnoValue;
        EXPECT_TRUE(shown.ends_with(number) ||
                    programMessages.contains(IoError::TextOfErrno(errnoValue)))
            << errnoValue << ": " << shown;
        // The codes that stand for several errors.
        EXPECT_FALSE(shown.starts_with("Erreur E/S") || shown == "Nom de fichier incorrect")
            << errnoValue << ": " << shown;
    }
    freelocale(plain);
}
#endif

TEST(ErrorMessage, NamesMemoryExhaustionInFrench) {
    EXPECT_EQ(Ansi::ToUtf8(ErrorMessage(std::bad_alloc())), "Mémoire insuffisante");
    EXPECT_EQ(ErrorMessage(IoError(5)), IoError::MessageFor(5));
    EXPECT_EQ(Ansi::ToUtf8(ErrorMessage(std::runtime_error("déjà"))), "déjà");
}

} // namespace
