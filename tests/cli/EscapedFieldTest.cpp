#include "EscapedField.h"
#include "PlainRules.h"
#include "ShownBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The output rule a byte at a time: escapes for controls, DEL, the backslash and the code
// page's undefined bytes, UTF-8 for every other.
std::string ExpectedForm(std::string_view field) {
    std::string out;
    for (const char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        const bool undefined =
            byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F || undefined) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else if (const std::uint32_t code = PlainRules::ToCodePoint(byte); code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

constexpr char Untouched = '#';
constexpr std::size_t Guard = 64;

// The field is copied to a heap block of its own size, so that a sanitizer sees any read
// outside it; the output's bytes past MostStored must be left alone.
std::string Written(const EscapedField::Writer& writer, std::string_view field) {
    const std::unique_ptr<char[]> in(new char[field.size()]);
    std::copy(field.begin(), field.end(), in.get());
    const std::size_t most = EscapedField::MostStored(field.size());
    std::string out(most + Guard, Untouched);
    const char* const end = writer.Write(std::string_view(in.get(), field.size()), out.data());
    EXPECT_EQ(out.substr(most), std::string(Guard, Untouched)) << "stored past the limit";
    return out.substr(0, static_cast<std::size_t>(end - out.data()));
}

} // namespace

namespace EscapedField {
using NamedProcessor::PrintTo;
} // namespace EscapedField

namespace {

class EscapedFieldTest : public testing::TestWithParam<EscapedField::Writer> {
protected:
    // Stops at the first wrong field: one fault would otherwise fail thousands of them.
    bool WrittenAsTheRuleSays(std::string_view field) {
        const std::string written = Written(GetParam(), field);
        if (written == ExpectedForm(field) && !HasFailure()) {
            return true;
        }
        ADD_FAILURE() << "field " << Shown(field) << "\nwritten  " << Shown(written)
                      << "\nexpected " << Shown(ExpectedForm(field));
        return false;
    }
};

// Fields up to 65 bytes: each place in blocks of 8, 16 or 32 bytes, whole or last, and each
// distance from the end up to two of the longest, and fields shorter than any block.
constexpr std::size_t LongestField = 2 * 32 + 1;

// Printable ASCII and accented letters, as most labels hold, around each byte value.
TEST_P(EscapedFieldTest, EveryByteAtEveryPlace) {
    const std::string text = "Chol\xE9ra \xE0 Vibrio, fi\xE8vre na\xEFve, \xE9t\xE9 \xFF\xA0";
    for (std::size_t size = 1; size <= LongestField; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            std::string field;
            for (std::size_t i = 0; i < size; ++i) {
                field += text[(i + size) % text.size()];
            }
            for (int byte = 0; byte < 256; ++byte) {
                field[at] = static_cast<char>(byte);
                if (!WrittenAsTheRuleSays(field)) {
                    return;
                }
            }
        }
    }
}

// Every byte value next to every kind of other, in windows of every size and start.
TEST_P(EscapedFieldTest, MixturesOfEveryByte) {
    std::string mixed;
    for (int i = 0; i < 2 * 256; ++i) {
        mixed += static_cast<char>(i * 167 + 13); // each value twice, in scattered order
    }
    for (std::size_t size = 1; size <= LongestField; ++size) {
        for (std::size_t start = 0; start + size <= mixed.size(); ++start) {
            if (!WrittenAsTheRuleSays(std::string_view(mixed).substr(start, size))) {
                return;
            }
        }
    }
}

// Runs of one kind at every length: letters and ASCII that are widened without a stop, and
// escapes, the longest forms, with which whole blocks stored near the end reach furthest.
TEST_P(EscapedFieldTest, RunsOfOneKind) {
    std::string letters;
    for (int i = 0; i < 3 * 96; ++i) {
        letters += static_cast<char>(i % 3 == 0 ? 'a' + i % 26 : 0xA0 + i % 96);
    }
    const std::string runs[] = {letters, std::string(300, '\xE9'), std::string(300, 'e'),
                                std::string(300, '\x01'), std::string(300, '\x81')};
    for (const std::string& run : runs) {
        for (std::size_t size = 1; size <= run.size(); ++size) {
            if (!WrittenAsTheRuleSays(std::string_view(run).substr(0, size))) {
                return;
            }
        }
    }
}

// Each way this processor has is tried, not only the one it takes.
INSTANTIATE_TEST_SUITE_P(Paths, EscapedFieldTest, testing::ValuesIn(EscapedField::Writers()),
                         [](const testing::TestParamInfo<EscapedField::Writer>& info) {
                             return std::string(info.param.Name);
                         });

struct Utf8Case {
    const char* Name;
    std::string Field;
    std::string Expected;
};

void PrintTo(const Utf8Case& row, std::ostream* stream) {
    *stream << row.Name;
}

class Utf8FieldTest : public testing::TestWithParam<Utf8Case> {};

// A fiche's text is UTF-8: its characters go out as they are, but what could drive the
// terminal, break the line or reorder it, and bytes that are no UTF-8.
TEST_P(Utf8FieldTest, WritesTheCharactersAndEscapesTheRest) {
    const std::string& field = GetParam().Field;
    std::string out(EscapedField::MostStored(field.size()), '\0');
    out.resize(static_cast<std::size_t>(EscapedField::WriteUtf8(field, out.data()) - out.data()));
    EXPECT_EQ(out, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Utf8FieldTest,
    testing::Values(Utf8Case{"letters_of_every_length", "œdème à 5 € 中 😀", "œdème à 5 € 中 😀"},
                    Utf8Case{"line_breaks_tabs_and_backslash", "a\nb\tc\rd\\e",
                             "a\\nb\\tc\\rd\\\\e"},
                    Utf8Case{"escape_sequence", "\x1b[31mrouge", "\\x1b[31mrouge"},
                    Utf8Case{"delete_and_nul", std::string("\x7f\0", 2), "\\x7f\\x00"},
                    Utf8Case{"c1_control_as_utf8",
                             "a\xC2\x9B"
                             "31m",
                             "a\\xc2\\x9b31m"},
                    Utf8Case{"bidirectional_override",
                             "abc\xE2\x80\xAE"
                             "def",
                             "abc\\xe2\\x80\\xaedef"},
                    Utf8Case{"bidirectional_isolate", "\xE2\x81\xA6x", "\\xe2\\x81\\xa6x"},
                    Utf8Case{"line_separator",
                             "a\xE2\x80\xA8"
                             "b",
                             "a\\xe2\\x80\\xa8b"},
                    Utf8Case{"windows_1252_byte", "Chol\xE9ra", "Chol\\xe9ra"},
                    Utf8Case{"sequence_cut_at_the_end", "fin\xC3", "fin\\xc3"},
                    Utf8Case{"overlong_form", "\xC0\xAF", "\\xc0\\xaf"},
                    Utf8Case{"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.Name; });

} // namespace
