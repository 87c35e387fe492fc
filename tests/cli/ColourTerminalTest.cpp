/*
 * Checks when the --color option colours a matching line, by running the command in process and
 * comparing the bytes it writes with a plain and a coloured form of that line. Each parameterised
 * case sets or unsets TERM and NO_COLOR, then runs with standard output on a raw pseudo-terminal
 * that is read back after the run. A second test sends output to a temporary file and to a pipe,
 * where auto must give the plain form and always the coloured one.
 */
#include "ColourOutput.h"
#include "CommandHarness.h"
#include "EnvironmentVariable.h"
#include "ListedLines.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal in raw mode, so that what the command writes to it is read back as it is.
class Terminal {
public:
    // The main side is opened, granted and unlocked before the other side can be opened by name.
    // O_NOCTTY keeps either side from becoming the test process's controlling terminal.
    Terminal() {
        Main_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (Main_ < 0 || ::grantpt(Main_) != 0 || ::unlockpt(Main_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        // ptsname names the device of the side the command writes to; the read-back goes through
        // Main_.
        Side_ = ::open(::ptsname(Main_), O_RDWR | O_NOCTTY);
        // Raw mode turns off output processing, so a written "\n" comes back as "\n" and not as
        // "\r\n", and Plain can be compared byte for byte.
        termios mode{};
        if (Side_ < 0 || ::tcgetattr(Side_, &mode) != 0) {
            throw std::runtime_error("cannot open the terminal's side");
        }
        ::cfmakeraw(&mode);
        ::tcsetattr(Side_, TCSANOW, &mode);
    }
    // Neither descriptor is checked, because a constructor that throws never reaches the
    // destructor.
    ~Terminal() {
        ::close(Side_);
        ::close(Main_);
    }
    // Copies would close the same two descriptors twice.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // The command is given this side, so the terminal test it makes on its output sees a terminal.
    int Descriptor() const { return Side_; }

    // What has been written so far; a one-line output fits in the terminal's buffer.
    std::string Written() const {
        // Reads until nothing is left, without waiting for more to be written.
        std::string text;
        ::fcntl(Main_, F_SETFL, ::fcntl(Main_, F_GETFL) | O_NONBLOCK);
        char chunk[4096];
        // A count of 0 or -1 stops the loop.
        for (ssize_t count; (count = ::read(Main_, chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    int Main_ = -1;
    int Side_ = -1;
};

// The one matching line, tab-separated, with no escape codes.
const std::string Plain = "CIM\tC\tK70\tcirrhose\n";
// Built by ColourOutput::Coloured from the same line, with braces around the searched word. It
// must equal what the command writes when colour is on.
const std::string InColour = ColourOutput::Coloured("CIM\tC\tK70\t{cirrhose}") + "\n";

struct TerminalCase {
    const char* Name;
    Arguments Given;
    // A null pointer here and below has the variable unset, which is a different case from an
    // empty value.
    const char* Term;    // null: unset
    const char* NoColor; // null: unset
    // A reference to Plain or InColour. Both live at namespace scope, so they outlive every case.
    const std::string& Expected;
};

// Lets a failure name the case instead of dumping its fields.
void PrintTo(const TerminalCase& row, std::ostream* stream) {
    *stream << row.Name;
}

class ColourTerminalTest : public testing::TestWithParam<TerminalCase> {};

// As grep: auto colours a terminal whose TERM is set and not "dumb", and NO_COLOR, set and not
// empty, turns auto off; always colours whatever the terminal and NO_COLOR say.
TEST_P(ColourTerminalTest, AutoColoursOnlyATerminalThatShowsColour) {
    // Both variables are set before the run, since the command reads them while it runs.
    const EnvironmentVariable term("TERM", GetParam().Term);
    const EnvironmentVariable noColor("NO_COLOR", GetParam().NoColor);
    // A version line, a header and one entry whose label holds the searched word.
    ListedLines source({"v2024", "Cat Code\tLibelle", "C K70\tcirrhose"});
    // A new terminal for each case, so one case's output cannot be read by the next.
    Terminal terminal;
    Arguments given = GetParam().Given;
    // The search word comes after the case's options.
    given.push_back("cirrhose");
    // Output goes to the terminal, so Out stays empty; the status must be 0 with nothing on
    // standard error.
    EXPECT_EQ(RunInProcessTo(terminal.Descriptor(), given, &source), (CommandResult{0, "", ""}));
    EXPECT_EQ(terminal.Written(), GetParam().Expected);
}

// The lambda uses each case's name as the test's name. For example, last_option_wins gives
// "--color" and then "--color=never", so never is what holds and the output is plain.
INSTANTIATE_TEST_SUITE_P(
    Settings, ColourTerminalTest,
    testing::Values(
        TerminalCase{"without_the_option", {}, "xterm", nullptr, Plain},
        TerminalCase{"alone_is_auto", {"--color"}, "xterm", nullptr, InColour},
        TerminalCase{"auto", {"--color=auto"}, "xterm-256color", nullptr, InColour},
        TerminalCase{"never", {"--color=never"}, "xterm", nullptr, Plain},
        TerminalCase{"dumb_terminal", {"--color"}, "dumb", nullptr, Plain},
        TerminalCase{"no_terminal_type", {"--color"}, nullptr, nullptr, Plain},
        TerminalCase{"empty_terminal_type", {"--color"}, "", nullptr, Plain},
        TerminalCase{"no_color", {"--color"}, "xterm", "1", Plain},
        TerminalCase{"empty_no_color", {"--color"}, "xterm", "", InColour},
        TerminalCase{"last_option_wins", {"--color", "--color=never"}, "xterm", nullptr, Plain},
        TerminalCase{"always_despite_no_color", {"--color=always"}, "xterm", "1", InColour},
        TerminalCase{"always_on_a_dumb_terminal", {"--color=always"}, "dumb", nullptr, InColour}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return info.param.Name; });

// A file or a pipe gets no colour from auto, only from always.
TEST(ColourTerminalTest, AutoLeavesFilesAndPipesPlain) {
    // TERM names a colour terminal, so only the kind of output decides between plain and coloured.
    const EnvironmentVariable term("TERM", "xterm");
    const EnvironmentVariable noColor("NO_COLOR", nullptr);
    ListedLines source({"v2024", "Cat Code\tLibelle", "C K70\tcirrhose"});
    // RunInProcess writes to a temporary file, which is not a terminal.
    EXPECT_EQ(RunInProcess({"--color", "cirrhose"}, &source).Out, Plain);
    EXPECT_EQ(RunInProcess({"--color=always", "cirrhose"}, &source).Out, InColour);
    int ends[2];
    // The pipe's write end goes to the command; it is closed afterwards, so the read sees all
    // there is.
    ASSERT_EQ(::pipe(ends), 0);
    RunInProcessTo(ends[1], {"--color", "cirrhose"}, &source);
    ::close(ends[1]);
    char read[256];
    // One read is enough, because the line is far shorter than a pipe's buffer.
    const ssize_t count = ::read(ends[0], read, sizeof read);
    ::close(ends[0]);
    // A failed read, with a count of -1, gives an empty string and so a failed comparison rather
    // than a bad length.
    EXPECT_EQ(std::string(read, count > 0 ? static_cast<std::size_t>(count) : 0), Plain);
}

} // namespace
