// The fiche source over the store beside the reference file. It is opened at each click: Open
// measures the reference file, so a file imported since the last click is matched with its own
// store, and an open costs little beside the box itself.

#include "FicheSource.h"

#include "Ansi.h"

#include <stdexcept>

namespace {

class StoreFicheSource : public FicheSource {
public:
    FicheAnswer Find(const std::string& referenceName, std::string_view codeWindows1252) override {
        const Fiche::FicheStore store = Fiche::FicheStore::Open(referenceName);
        FicheAnswer answer;
        if (store.State() != Fiche::FicheStore::Status::Ready) {
            answer.Problem = store.Problem();
            return answer;
        }
        try {
            answer.Items = store.Lookup(Ansi::ToUtf8(codeWindows1252));
        } catch (const std::runtime_error& error) {
            // The store's message is a sentence of the same kind as an open's: it names the
            // store and says what failed.
            answer.Problem = error.what();
        }
        return answer;
    }
};

} // namespace

std::unique_ptr<FicheSource> MakeFicheSource() {
    return std::make_unique<StoreFicheSource>();
}
