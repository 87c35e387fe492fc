#include "SharedStrings.h"

#include "ImportFailure.h"
#include "StringItems.h"
#include "XmlReader.h"
#include "ZipArchive.h"

#include <algorithm>

namespace {

// Appends each item's text to the block and its end to the ends, the table's own two members.
class SharedStringsHandler final : public XmlHandler {
public:
    SharedStringsHandler(std::string& bytes, std::vector<std::uint32_t>& ends,
                         const ZipArchive& zip, const std::string& part)
        : Bytes_(bytes), Ends_(ends), Zip_(zip), Part_(part) {}

    void Start(std::string_view name, const char* const*) override {
        if (name == "si") {
            if (Ends_.size() == SharedStrings::CountLimit) {
                Refuse("a plus de " + Grouped(SharedStrings::CountLimit) + " textes");
            }
            InItem_ = true;
            Items_.Begin(Bytes_);
        } else if (InItem_) {
            Items_.Start(name);
        }
    }

    void End(std::string_view name) override {
        if (name == "si" && InItem_) {
            const std::size_t size = Items_.Finish();
            const std::string_view text(Bytes_.data() + Bytes_.size() - size, size);
            if (!StringItems::FitsInACell(text)) {
                RefuseTooLong();
            }
            Ends_.push_back(static_cast<std::uint32_t>(Bytes_.size()));
            InItem_ = false;
        } else if (InItem_) {
            Items_.End(name);
        }
    }

    void Text(std::string_view text) override {
        if (!Items_.Collecting()) {
            return;
        }
        // Checked before the text is added, so that neither the item nor the block grows past
        // its bound.
        if (Items_.Collected() + text.size() > StringItems::WrittenLimit) {
            RefuseTooLong();
        }
        if (Bytes_.size() + text.size() > SharedStrings::ByteLimit) {
            Refuse("a plus de " + std::to_string(SharedStrings::ByteLimit >> 20) + " Mio de texte");
        }
        Items_.Text(text);
    }

private:
    [[noreturn]] void RefuseTooLong() const {
        Refuse(": le texte " + Grouped(Ends_.size() + 1) + " a plus de " +
               Grouped(StringItems::CellLimit) + " caractères, la limite d'une cellule");
    }
    [[noreturn]] void Refuse(const std::string& what) const {
        throw ImportFailure(Zip_.Name() + " : classeur refusé : " + Part_ + " " + what);
    }

    std::string& Bytes_;
    std::vector<std::uint32_t>& Ends_;
    const ZipArchive& Zip_;
    const std::string& Part_;
    StringItems Items_;
    bool InItem_ = false;
};

} // namespace

SharedStrings::SharedStrings(ZipArchive& zip, const std::string& part) {
    SharedStringsHandler handler(Bytes_, Ends_, zip, part);
    XmlReader reader(zip, part, handler);
    // The entry's size bounds its text and its count of items (<si/> is five bytes): reserved
    // once, the block and the ends never move, and pages never written take no memory.
    const std::uint64_t declared = zip.DeclaredSize();
    Bytes_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared, ByteLimit)));
    Ends_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(declared / 5 + 1, CountLimit)));
    reader.ReadAll();
}
