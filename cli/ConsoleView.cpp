#include "ConsoleView.h"

#include "Ansi.h"
#include "EscapedField.h"

#include <algorithm>

namespace {

const std::string ProgramPrefix = "morvane-find: ";

} // namespace

ConsoleView::ConsoleView(std::string query, OutputMode mode, OutputBuffer& output,
                         int errorDescriptor)
    : Query_(std::move(query)), Mode_(mode), Output_(output), ErrorDescriptor_(errorDescriptor) {}

void ConsoleView::WriteMessage(int descriptor, std::string_view text) {
    // Nothing sensible is left to do when the error stream itself fails.
    OutputBuffer::WriteAll(descriptor, ProgramPrefix + Ansi::ToUtf8(text) + '\n');
}

bool ConsoleView::AddEntry(ResultList list, const CodeEntry& entry) {
    if (Mode_ == OutputMode::Counts) {
        return true;
    }
    Output_.Append(list == ResultList::Procedures ? std::string_view("CDAM\t")
                                                  : std::string_view("CIM\t"));
    AppendField(entry.Category);
    Output_.Append('\t');
    AppendField(entry.Code);
    Output_.Append('\t');
    AppendField(entry.Label);
    Output_.Append('\n');
    return !Output_.Closed();
}

void ConsoleView::AppendField(std::string_view field) {
    using EscapedField::LongestForm;
    using EscapedField::Overshoot;
    while (!field.empty()) {
        // Room for every byte's longest form, and for the blocks stored whole past the end.
        const std::size_t room = Output_.Room();
        const std::size_t count =
            room < Overshoot ? 0 : std::min(field.size(), (room - Overshoot) / LongestForm);
        if (count == 0) {
            Output_.Flush();
            continue;
        }
        Output_.Advance(EscapedField::Write(field.substr(0, count), Output_.Cursor()));
        field.remove_prefix(count);
    }
}
