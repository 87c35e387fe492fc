/*
 * Builds the message of a WriteError from the errno value of a failed write. A known value gets a
 * French reason after "Erreur d'écriture : " and any other gets its number; the text is converted
 * from UTF-8 by Ansi::FromUtf8 before it reaches MorvaneError.
 */
#include "WriteError.h"

#include "Ansi.h"

#include <cerrno>

namespace {

// EACCES and EPERM share one reason; an unlisted value such as ENOMEM gives "Erreur d'écriture "
// followed by its decimal number.
std::string MessageFor(int errnoValue) {
    const char* reason = nullptr;
    switch (errnoValue) {
    case ENOSPC:
        reason = "disque plein";
        break;
#ifdef EDQUOT // Windows has no quota errno: a full quota is a full disc there
    case EDQUOT:
        reason = "quota disque dépassé";
        break;
#endif
    case EFBIG:
        reason = "fichier trop volumineux";
        break;
    case EIO:
        reason = "erreur matérielle";
        break;
    case EBADF:
        reason = "sortie fermée";
        break;
    case EACCES:
    case EPERM:
        reason = "accès refusé";
        break;
    default:
        return Ansi::FromUtf8("Erreur d'écriture " + std::to_string(errnoValue));
    }
    return Ansi::FromUtf8(std::string("Erreur d'écriture : ") + reason);
}

} // namespace

WriteError::WriteError(int errnoValue) : MorvaneError(MessageFor(errnoValue)) {}
