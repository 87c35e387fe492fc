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
            // The store's own messages say what failed; its name may not be UTF-8 on Windows.
            answer.Problem =
                std::string("Les notes du code n'ont pas pu être lues (") + error.what() + ")";
        }
        return answer;
    }
};

} // namespace

std::unique_ptr<FicheSource> MakeFicheSource() {
    return std::make_unique<StoreFicheSource>();
}
