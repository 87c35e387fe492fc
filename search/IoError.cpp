#include "IoError.h"

#include "Ansi.h"

#include <cerrno>

IoError::IoError(int code) : MorvaneError(MessageFor(code)), Code_(code) {}

IoError IoError::FromErrno(int errnoValue) {
    switch (errnoValue) {
    case ENOENT:
        return IoError(2);
    case ENOTDIR:
    case ENAMETOOLONG:
        return IoError(3);
    case EMFILE:
    case ENFILE:
        return IoError(4);
    case EACCES:
    case EPERM:
    case EISDIR:
        return IoError(5);
    case EIO:
        return IoError(30); // the Windows read fault
    default:
        return IoError(errnoValue);
    }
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
