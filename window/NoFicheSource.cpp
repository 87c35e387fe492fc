// The program built without the store: every click shows the label alone.

#include "FicheSource.h"

namespace {

class NoFicheSource : public FicheSource {
public:
    FicheAnswer Find(const std::string&, std::string_view) override { return {}; }
};

} // namespace

std::unique_ptr<FicheSource> MakeFicheSource() {
    return std::make_unique<NoFicheSource>();
}
