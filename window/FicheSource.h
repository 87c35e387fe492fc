#pragma once

// Where the click box gets a code's fiche from: the store beside the reference file, in the
// program built with it. A source only answers; what the window shows of the answer is
// TMainForm's and FicheBox's business.

#include "FicheStore.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct FicheAnswer {
    // Null when there is no fiche to show: no store, a store that cannot be used, or none for
    // this code.
    std::optional<Fiche::FicheItems> Items;
    // Why the notes are missing, in French, UTF-8, one sentence without its full stop; empty
    // when there is nothing to say (no store at all, or a store that lacks only this code).
    std::string Problem;
};

class FicheSource {
public:
    virtual ~FicheSource() = default;
    // The fiche of a code of the reference file, its bytes as the file holds them.
    virtual FicheAnswer Find(const std::string& referenceName,
                             std::string_view codeWindows1252) = 0;
};

// The program's source: the store beside the reference file, opened again at each click so
// that a new import is seen at once; where the program is built without the store, one that
// never finds a fiche.
std::unique_ptr<FicheSource> MakeFicheSource();
