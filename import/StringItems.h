#pragma once

// Collects the text of string items (<si> in the shared strings, <is> in a cell), told the
// elements inside one: their <t> elements and those of their runs, without the phonetic guides
// (<rPh>), which are not part of the text. The text goes at the end of its caller's buffer and
// is unescaped there in place, so that an item costs no string of its own; the caller bounds
// the buffer. It knows nothing of where the items come from.

#include <cstddef>
#include <string>
#include <string_view>

class StringItems {
public:
    // A cell's text holds at most this many characters (UTF-16 units), the spreadsheet format's
    // own limit.
    static constexpr std::size_t CellLimit = 32767;
    // No text as written is longer when it fits: _xHHHH_, seven bytes, is one character.
    static constexpr std::size_t WrittenLimit = 7 * CellLimit;

    // Begins an item whose text is appended to `into`, which must outlive it.
    void Begin(std::string& into);
    void Start(std::string_view name);
    void End(std::string_view name);
    void Text(std::string_view text);
    // Whether the text now given would be kept.
    bool Collecting() const { return Collecting_ && Into_ != nullptr; }
    // The bytes of the item so far, as written.
    std::size_t Collected() const { return Into_ != nullptr ? Into_->size() - Begin_ : 0; }
    // Ends the item, its text unescaped at the end of the buffer; gives its size in bytes.
    std::size_t Finish();

    // Spreadsheet text writes a character that XML cannot hold, such as a control character, as
    // _xHHHH_ (and a "_x" of its own as _x005F_x), one UTF-16 unit each: the character they
    // stand for, in UTF-8, a pair of halves joined and a half alone U+FFFD. The text never
    // grows, so it is done in place; gives the new size.
    static std::size_t Unescape(char* text, std::size_t size);
    // Whether a text of UTF-8 is within CellLimit.
    static bool FitsInACell(std::string_view text);

private:
    std::string* Into_ = nullptr;
    std::size_t Begin_ = 0;
    bool Collecting_ = false;
    int Phonetic_ = 0;
};
