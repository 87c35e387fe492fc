#include "ConsoleView.h"

#include "Ansi.h"
#include "EscapedField.h"
#include "Query.h"

#include <algorithm>
#include <cstring>

namespace {

const std::string ProgramPrefix = "morvane-find: ";

// grep's defaults (GREP_COLORS ms=01;31 and fn=35), each with its erasing to the line's end,
// so that a background colour would never run on.
constexpr std::string_view MatchStart = "\x1b[01;31m\x1b[K";
constexpr std::string_view ListNameStart = "\x1b[35m\x1b[K";
constexpr std::string_view ColourEnd = "\x1b[m\x1b[K";

std::string_view ListName(ResultList list) {
    return list == ResultList::Procedures ? "CDAM" : "CIM";
}

// The words the search looks for, made from the query as the search run makes them.
std::vector<std::string> QueryWords(std::string_view query) {
    std::vector<std::string> words;
    SplitWords(Normalise(query).UpperCase, words);
    return words;
}

} // namespace

ConsoleView::ConsoleView(std::string query, OutputMode mode, OutputBuffer& output,
                         int errorDescriptor, Colour colour, AccentRule accents)
    : Query_(std::move(query)), Mode_(mode), Output_(output), ErrorDescriptor_(errorDescriptor) {
    if (colour == Colour::On && mode == OutputMode::Entries) {
        Matches_.emplace(QueryWords(Query_), accents);
    }
}

void ConsoleView::WriteMessage(int descriptor, std::string_view text) {
    // Nothing sensible is left to do when the error stream itself fails.
    OutputBuffer::WriteAll(descriptor, ProgramPrefix + Ansi::ToUtf8(text) + '\n');
}

bool ConsoleView::AddEntry(ResultList list, const CodeEntry& entry) {
    if (Mode_ == OutputMode::Counts) {
        return true;
    }
    if (Matches_) {
        AppendColouredEntry(list, entry);
        return !Output_.Closed();
    }
    const std::string_view name =
        list == ResultList::Procedures ? std::string_view("CDAM\t") : std::string_view("CIM\t");
    // Room for every byte's longest form, and for the blocks stored whole past the end.
    const std::size_t most =
        name.size() +
        EscapedField::MostStored(entry.Category.size() + entry.Code.size() + entry.Label.size()) +
        3;
    if (Output_.Room() < most) {
        Output_.Flush();
    }
    if (Output_.Room() >= most) {
        // The whole line straight into the buffer, with one check of its room.
        char* const out = Output_.Cursor();
        std::memcpy(out, name.data(), name.size());
        Output_.Advance(
            EscapedField::WriteEntry(entry.Category, entry.Code, entry.Label, out + name.size()));
        return !Output_.Closed();
    }
    // A line of more than a quarter of the buffer goes out a piece at a time.
    Output_.Append(name);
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

void ConsoleView::AppendColouredEntry(ResultList list, const CodeEntry& entry) {
    // An entry points into its line, which its category starts and its label ends; a match
    // may run from one field over the separator into the next.
    const char* const begin = entry.Category.data();
    const std::string_view line(
        begin, static_cast<std::size_t>(entry.Label.data() + entry.Label.size() - begin));
    Matches_->Find(line, Spans_);
    const auto offset = [&](std::string_view field) {
        return field.empty() ? 0 : static_cast<std::size_t>(field.data() - begin);
    };
    const std::string_view name = ListName(list);
    // A span cut by the two separators makes three pieces, each between two sequences.
    const std::size_t most = ListNameStart.size() + name.size() + ColourEnd.size() + 3 +
                             EscapedField::MostStored(line.size()) +
                             (Spans_.size() + 2) * (MatchStart.size() + ColourEnd.size());
    if (Output_.Room() < most) {
        Output_.Flush();
    }
    if (Output_.Room() >= most) {
        // Straight into the buffer, with one check of its room for the whole line.
        char* out = Output_.Cursor();
        const auto put = [&out](std::string_view bytes) {
            std::memcpy(out, bytes.data(), bytes.size());
            out += bytes.size();
        };
        const auto field = [&](std::string_view bytes) {
            ForEachPiece(bytes, offset(bytes), [&](std::string_view piece, bool inMatch) {
                if (inMatch) {
                    put(MatchStart);
                }
                out = EscapedField::Write(piece, out);
                if (inMatch) {
                    put(ColourEnd);
                }
            });
        };
        put(ListNameStart);
        put(name);
        put(ColourEnd);
        put("\t");
        field(entry.Category);
        put("\t");
        field(entry.Code);
        put("\t");
        field(entry.Label);
        put("\n");
        Output_.Advance(out);
        return;
    }
    // A line of more than a quarter of the buffer goes out a piece at a time.
    const auto field = [&](std::string_view bytes) {
        ForEachPiece(bytes, offset(bytes), [&](std::string_view piece, bool inMatch) {
            if (inMatch) {
                Output_.Append(MatchStart);
            }
            AppendField(piece);
            if (inMatch) {
                Output_.Append(ColourEnd);
            }
        });
    };
    Output_.Append(ListNameStart);
    Output_.Append(name);
    Output_.Append(ColourEnd);
    Output_.Append('\t');
    field(entry.Category);
    Output_.Append('\t');
    field(entry.Code);
    Output_.Append('\t');
    field(entry.Label);
    Output_.Append('\n');
}

template <typename Write>
void ConsoleView::ForEachPiece(std::string_view field, std::size_t offset, Write&& write) const {
    const std::size_t fieldEnd = offset + field.size();
    std::size_t written = offset; // in the line, as the spans are
    for (const ByteSpan& span : Spans_) {
        const std::size_t begin = std::max(span.Begin, offset);
        const std::size_t end = std::min(span.End, fieldEnd);
        if (begin >= end) {
            continue; // the span lies before or after the field
        }
        if (begin > written) {
            write(field.substr(written - offset, begin - written), false);
        }
        write(field.substr(begin - offset, end - begin), true);
        written = end;
    }
    if (fieldEnd > written) {
        write(field.substr(written - offset), false);
    }
}
