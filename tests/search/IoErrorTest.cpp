#include "IoError.h"
#include "Ansi.h"
#include "MorvaneError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>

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

// errno values become the Windows codes of the same meaning; others keep their own value.
TEST(IoError, TranslatesErrno) {
    const std::pair<int, int> cases[] = {
        {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4},
        {EACCES, 5}, {EPERM, 5},   {EISDIR, 5},       {EIO, 30},   {ENOSPC, ENOSPC},
    };
    for (const auto& [errnoValue, code] : cases) {
        EXPECT_EQ(IoError::FromErrno(errnoValue).Code(), code) << errnoValue;
    }
}

TEST(ErrorMessage, NamesMemoryExhaustionInFrench) {
    EXPECT_EQ(Ansi::ToUtf8(ErrorMessage(std::bad_alloc())), "Mémoire insuffisante");
    EXPECT_EQ(ErrorMessage(IoError(5)), IoError::MessageFor(5));
    EXPECT_EQ(Ansi::ToUtf8(ErrorMessage(std::runtime_error("déjà"))), "déjà");
}

} // namespace
