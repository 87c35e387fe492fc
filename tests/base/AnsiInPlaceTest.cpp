#include "Ansi.h"
#include "ShownBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t VectorAlignment = 32;

struct AlignedDelete {
    void operator()(char* block) const {
        ::operator delete[](block, std::align_val_t{VectorAlignment});
    }
};

struct Conversion {
    std::string Written;
    std::string Left;
};

// The text is copied offset bytes past a 32-byte boundary, into a heap block that ends where it
// ends, so that a sanitizer sees any access past it.
Conversion Converted(const Ansi::InPlaceConverter& converter, std::string_view utf8,
                     std::size_t offset, bool final) {
    const std::unique_ptr<char[], AlignedDelete> block(static_cast<char*>(
        ::operator new[](offset + utf8.size(), std::align_val_t{VectorAlignment})));
    char* const text = block.get() + offset;
    utf8.copy(text, utf8.size());
    const Ansi::InPlaceConversion result = converter.Convert(text, utf8.size(), final);
    if (result.Written + result.Left > utf8.size()) {
        return {"(past the end)", ""};
    }
    return {std::string(text, result.Written), std::string(text + result.Written, result.Left)};
}

} // namespace

namespace Ansi {
using NamedProcessor::PrintTo;
} // namespace Ansi

namespace {

class FromUtf8InPlaceTest : public testing::TestWithParam<Ansi::InPlaceConverter> {
protected:
    // The first len bytes of whole, as a stream's last piece (final) or as one that the rest
    // of whole follows: the written bytes, then the left ones converted with that rest, read
    // as FromUtf8 reads whole. Stops at the first wrong text: one fault would otherwise fail
    // thousands of them.
    bool ConvertsAsFromUtf8(std::string_view whole, std::size_t length, std::size_t offset = 0) {
        const std::string_view piece = whole.substr(0, length);
        const std::string_view rest = whole.substr(length);
        const Conversion last = Converted(GetParam(), piece, offset, true);
        const Conversion first = Converted(GetParam(), piece, offset, false);
        const std::string streamed = first.Written + Ansi::FromUtf8(first.Left + std::string(rest));
        if (last.Written == Ansi::FromUtf8(piece) && last.Left.empty() && first.Left.size() < 4 &&
            streamed == Ansi::FromUtf8(whole) && !HasFailure()) {
            return true;
        }
        ADD_FAILURE() << "text " << Shown(piece) << "(then " << Shown(rest) << ") at offset "
                      << offset << "\nfinal    " << Shown(last.Written) << "\nexpected "
                      << Shown(Ansi::FromUtf8(piece)) << "\nstreamed " << Shown(streamed)
                      << "\nexpected " << Shown(Ansi::FromUtf8(whole)) << "\nleft     "
                      << Shown(first.Left);
        return false;
    }
};

std::string Repeated(std::string_view unit, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// Texts of a few vector widths: ASCII, accented letters, a mixture, and letters then ASCII,
// with which the output trails the input by more than a vector.
const std::string Texts[] = {
    Repeated("abcdefghij", 10),
    Repeated("\xC3\xA9", 50),
    Repeated("Chol\xC3\xA9ra \xC3\xA0 Vibrio, fi\xC3\xA8vre na\xC3\xAFve ", 3),
    Repeated("\xC3\xA0", 40) + Repeated("ascii", 14),
};

// Every kind of sequence the conversion tells apart.
const std::string_view Sequences[] = {
    "e",
    "\x7F",
    "\xC3\xA9",         // é, an accented letter
    "\xC2\xA0",         // the no-break space, the first that is its own byte
    "\xC2\x80",         // U+0080, without a form
    "\xC2\x81",         // U+0081, kept as the undefined byte
    "\xC5\x93",         // œ
    "\xE2\x82\xAC",     // €
    "\xE6\x97\xA5",     // 日, without a form
    "\xF0\x9F\x98\x80", // outside the plane
    "\xE2\x82",         // cut off
    "\xFF",             // never in UTF-8
    "\x80",             // a lone continuation
    "\xC0\xAF",         // overlong
    "\xED\xA0\x80",     // a surrogate
    "\xF4\x90\x80\x80", // past U+10FFFF
};

// Each kind of sequence at each place in each text; the text whole, and cut inside the
// sequence and right after it.
TEST_P(FromUtf8InPlaceTest, EverySequenceAtEveryPlace) {
    for (const std::string& text : Texts) {
        for (const std::string_view sequence : Sequences) {
            for (std::size_t at = 0; at <= text.size(); ++at) {
                std::string whole = text;
                whole.insert(at, sequence);
                if (!ConvertsAsFromUtf8(whole, whole.size())) {
                    return;
                }
                for (std::size_t length = at; length <= at + sequence.size() + 1; ++length) {
                    if (!ConvertsAsFromUtf8(whole, std::min(length, whole.size()))) {
                        return;
                    }
                }
            }
        }
    }
}

// Every start and length up to a few vector widths, at every distance from a vector boundary.
TEST_P(FromUtf8InPlaceTest, EveryAlignmentAndLength) {
    std::string mixed = Texts[3] + Texts[2];
    for (const std::string_view sequence : Sequences) {
        mixed += sequence;
        mixed += "ab\xC3\xA8";
    }
    for (std::size_t offset = 0; offset < VectorAlignment; ++offset) {
        for (std::size_t start = 0; start < 2 * VectorAlignment; start += 7) {
            const std::string_view from = std::string_view(mixed).substr(start);
            for (std::size_t length = 0; length <= 4 * VectorAlignment + 1; ++length) {
                if (!ConvertsAsFromUtf8(from, length, offset)) {
                    return;
                }
            }
        }
    }
}

// Each way this processor has is tried, not only the one it takes.
INSTANTIATE_TEST_SUITE_P(Paths, FromUtf8InPlaceTest, testing::ValuesIn(Ansi::InPlaceConverters()),
                         [](const testing::TestParamInfo<Ansi::InPlaceConverter>& info) {
                             return std::string(info.param.Name);
                         });

} // namespace
