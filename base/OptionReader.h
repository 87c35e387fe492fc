#pragma once

// The getopt_long loop that both commands read their arguments with, over a table of each
// command's options: getopt's arrays and the options' lines of --help are both made from it, so
// that parsing and help cannot drift apart. It works on a copy of the arguments (getopt_long
// reorders what it is given), starts getopt's state afresh, and words once, for both commands,
// the usage errors that are no command's own: an unknown option, a missing value, a value given
// to a flag, an abbreviation or a name that is wrong. What a value means is each command's own.

#include <getopt.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class OptionValue { None, Required, Optional };

// One row of a command's table. Rows that share an Id are one option under several names; a
// row without Help is such an alias, left out of --help.
struct CommandOption {
    int Id = 0; // what Next gives for it: small, as getopt_long's values are made from it
    const char* Long = nullptr; // without its "--"
    char Short = '\0';          // '\0': none
    OptionValue Value = OptionValue::None;
    const char* ValueName = nullptr; // as --help shows it: FICHIER
    const char* Wanted = nullptr;    // what its value must be, as a message says: "un texte"
    const char* Help = nullptr;      // one paragraph, filled to the help's width
};

// The rows of --help and --version, worded alike in every program. They have no short forms:
// -h and -V are not options.
constexpr CommandOption HelpRow(int id) {
    return {.Id = id, .Long = "help", .Help = "affiche cette aide et termine"};
}
constexpr CommandOption VersionRow(int id) {
    return {.Id = id, .Long = "version", .Help = "affiche la version et termine"};
}

struct ReadOption {
    int Id;
    const char* Value; // null when none was given
};

class OptionReader {
public:
    OptionReader(int argc, char* const argv[], std::span<const CommandOption> options);

    // The next option; nothing after the last, and at a usage error, which Problem then tells.
    // getopt_long keeps its state in globals, so this must not run on two threads at once.
    std::optional<ReadOption> Next();
    // What was wrong, in UTF-8, with the argument shown as typed; empty while nothing is.
    const std::string& Problem() const { return Problem_; }
    // The argument that the option Next gave last was read from, as typed, for an option that
    // took no value from the argument after it.
    std::string_view Current() const;
    // The arguments after the options, once Next has given nothing.
    std::vector<std::string> Operands() const;

    // What is said of a value that is not what the option wants, or of one that is missing,
    // the option named by its short form where it has one.
    std::string WrongValue(int id, std::string_view value) const;
    std::string MissingValue(int id) const;

private:
    const CommandOption& Row(int id) const;
    std::string UnknownShortOption(std::string_view group) const;
    void SayWrong(int value);

    std::vector<char*> List_;
    int Count_;
    std::span<const CommandOption> Options_;
    std::string ShortOptions_;
    std::vector<option> LongOptions_;
    int Before_ = 1;
    std::string Problem_;
};

// The options' lines of a command's --help, their help aligned in one column.
std::string OptionsHelp(std::span<const CommandOption> options);

// A value as typed, its control bytes escaped as \xHH, so that a message shows it on one line
// and it cannot drive a terminal.
std::string Printable(std::string_view value);
