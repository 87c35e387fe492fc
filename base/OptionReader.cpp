#include "OptionReader.h"

#include "HelpText.h"

#include <algorithm>

namespace {

// getopt_long's value for an option that has no short letter; above any letter.
constexpr int LongOnly = 0x100;

bool IsOption(std::string_view argument) {
    return argument.size() > 1 && argument[0] == '-';
}

int HasArgument(OptionValue value) {
    return value == OptionValue::Required   ? required_argument
           : value == OptionValue::Optional ? optional_argument
                                            : no_argument;
}

// The option's names as --help shows them, before its help.
std::string Named(const CommandOption& row) {
    std::string named =
        row.Short != '\0' ? std::string{' ', ' ', '-', row.Short, ',', ' '} : std::string(6, ' ');
    named += "--";
    named += row.Long;
    if (row.Value == OptionValue::Required) {
        named += std::string("=") + row.ValueName;
    } else if (row.Value == OptionValue::Optional) {
        named += std::string("[=") + row.ValueName + "]";
    }
    return named;
}

} // namespace

OptionReader::OptionReader(int argc, char* const argv[], std::span<const CommandOption> options)
    : List_(argv, argv + argc), Count_(argc), Options_(options) {
    List_.push_back(nullptr);
    // The leading ':' makes getopt_long tell a missing value apart from an unknown option.
    ShortOptions_.push_back(':');
    for (const CommandOption& row : Options_) {
        // Every name of one option gives one value, or MinGW's getopt_long finds an
        // abbreviation of two of them ambiguous.
        const char letter = Row(row.Id).Short;
        LongOptions_.push_back({row.Long, HasArgument(row.Value), nullptr,
                                letter != '\0' ? letter : LongOnly + row.Id});
        if (row.Short != '\0') {
            ShortOptions_ += row.Short;
            ShortOptions_ += row.Value == OptionValue::Required   ? ":"
                             : row.Value == OptionValue::Optional ? "::"
                                                                  : "";
        }
    }
    LongOptions_.push_back({nullptr, 0, nullptr, 0});
    optind = 0; // 0 rather than 1 also resets glibc's state left by an earlier parse
    opterr = 0;
}

std::optional<ReadOption> OptionReader::Next() {
    if (!Problem_.empty()) {
        return std::nullopt;
    }
    Before_ = std::max(optind, 1); // getopt_long's first call makes 0 a 1
    const int value =
        getopt_long(Count_, List_.data(), ShortOptions_.c_str(), LongOptions_.data(), nullptr);
    if (value == -1) {
        return std::nullopt;
    }
    if (value == '?' || value == ':') {
        SayWrong(value);
        return std::nullopt;
    }
    const auto row = std::ranges::find_if(Options_, [value](const CommandOption& row) {
        return value >= LongOnly ? row.Id == value - LongOnly : row.Short == value;
    });
    return ReadOption{row->Id, row->Value == OptionValue::None ? nullptr : optarg};
}

// getopt_long moves optind past an argument once it has read it to the end, but not while a
// group of short options goes on; what it skips to reach an option are words, never options.
std::string_view OptionReader::Current() const {
    const int after = optind;
    return after > Before_ && IsOption(List_[after - 1]) ? List_[after - 1] : List_[after];
}

std::vector<std::string> OptionReader::Operands() const {
    return {List_.begin() + std::min(optind, Count_), List_.begin() + Count_};
}

std::string OptionReader::WrongValue(int id, std::string_view value) const {
    const CommandOption& row = Row(id);
    return std::string("l'option --") + row.Long + " demande " + row.Wanted + ", pas « " +
           Printable(value) + " »";
}

std::string OptionReader::MissingValue(int id) const {
    const CommandOption& row = Row(id);
    const std::string name =
        row.Short != '\0' ? std::string{'-', row.Short} : std::string("--") + row.Long;
    return "l'option " + name + " demande " + row.Wanted;
}

const CommandOption& OptionReader::Row(int id) const {
    return *std::ranges::find(Options_, id, &CommandOption::Id);
}

// The unknown option of a group of short ones, in UTF-8 as typed: the first byte that is no flag
// (an option with a value would have taken the rest) with the rest of its character, as
// getopt_long takes each byte of a character for an option of its own. Empty if the group has
// none.
std::string OptionReader::UnknownShortOption(std::string_view group) const {
    const auto isFlag = [this](char byte) {
        return byte != '\0' && std::ranges::any_of(Options_, [byte](const CommandOption& row) {
                   return row.Short == byte && row.Value == OptionValue::None;
               });
    };
    std::size_t begin = 1;
    while (begin < group.size() && isFlag(group[begin])) {
        ++begin;
    }
    if (begin == group.size()) {
        return {};
    }
    const auto lead = static_cast<unsigned char>(group[begin]);
    if (lead < 0x20 || lead == 0x7F) {
        return Printable(group.substr(begin, 1));
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::size_t end = begin + 1;
    while (end < group.size() && end - begin < length &&
           (static_cast<unsigned char>(group[end]) & 0xC0) == 0x80) {
        ++end;
    }
    return std::string(group.substr(begin, end - begin));
}

// A usage error, which took no value with it: ':' for a missing value, '?' otherwise.
void OptionReader::SayWrong(int value) {
    const std::string given(Current());
    const bool isLong = given.starts_with("--");
    // MinGW's getopt_long also gives ':' for a value given to a long flag (--count=1).
    if (value == ':') {
        const auto row = std::ranges::find_if(Options_, [](const CommandOption& row) {
            return optopt >= LongOnly ? row.Id == optopt - LongOnly : row.Short == optopt;
        });
        if (row != Options_.end() && row->Value == OptionValue::Required) {
            Problem_ = isLong ? std::string("l'option --") + row->Long + " demande " + row->Wanted
                              : MissingValue(row->Id);
            return;
        }
    }
    // A long option is shown whole, as its value or its abbreviation may be what is wrong.
    const std::string unknown = isLong ? "" : UnknownShortOption(given);
    Problem_ = unknown.empty() ? "option incorrecte : " + Printable(given)
                               : "option inconnue : -" + unknown;
}

std::string OptionsHelp(std::span<const CommandOption> options) {
    std::size_t column = 0;
    for (const CommandOption& row : options) {
        if (row.Help != nullptr) {
            column = std::max(column, ShownWidth(Named(row)) + 2);
        }
    }
    std::string help;
    for (const CommandOption& row : options) {
        if (row.Help != nullptr) {
            std::string lead = Named(row);
            lead.append(column - ShownWidth(lead), ' ');
            help += Filled(row.Help, lead);
        }
    }
    return help;
}

std::string Printable(std::string_view value) {
    constexpr char Hex[] = "0123456789abcdef";
    std::string printable;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            printable += {'\\', 'x', Hex[byte >> 4], Hex[byte & 0xF]};
        } else {
            printable += c;
        }
    }
    return printable;
}
