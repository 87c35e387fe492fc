#include "LookAhead.h"

#include <cstring>

namespace {

constexpr std::size_t NotFound = std::string_view::npos;

// The last place of byte in text, or NotFound.
std::size_t LastPlace(std::string_view text, char byte) {
#if defined(__GLIBC__)
    // The C library's search runs backwards a vector at a time; rfind goes byte by byte.
    const void* found = memrchr(text.data(), byte, text.size());
    return found == nullptr
               ? NotFound
               : static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
#else
    return text.rfind(byte);
#endif
}

} // namespace

LookAhead::LookAhead(BufferedLines lines, const WordMatcher& matcher)
    : Bytes_(lines.Bytes), LineEnd_(lines.LineEnd), Matcher_(matcher) {}

std::size_t LookAhead::NextLineStart(std::size_t end) const {
    const std::size_t next = end + 1;
    return LineEnd_ == '\r' && next < Bytes_.size() && Bytes_[next] == '\n' ? next + 1 : next;
}

bool LookAhead::Next(Step& step) {
    if (HasLine_) {
        HasLine_ = false;
        step = Line_;
        Consumed_ = AfterLine_;
        return true;
    }
    std::int64_t passed = 0;
    std::size_t start = Consumed_; // of the line that may hold the piece
    std::size_t place = NotFound;
    for (;;) {
        const std::string_view rest = Bytes_.substr(start);
        std::int64_t ends = 0;
        const std::size_t found = Matcher_.FirstCandidatePlace(rest, LineEnd_, ends);
        // Every line that ends before the place is passed over; the line around it may match.
        passed += ends;
        const std::size_t lastEnd =
            ends == 0 ? NotFound : LastPlace(rest.substr(0, found), LineEnd_);
        const std::size_t lineStart = lastEnd == NotFound ? start : NextLineStart(start + lastEnd);
        if (found == NotFound) {
            start = lineStart;
            place = NotFound;
            break;
        }
        place = start + found;
        start = lineStart;
        if (place >= start) {
            break;
        }
        // The piece starts with the LF of a CR LF, which is in no line: look again after it.
    }
    // Nothing is left when the piece is empty and the buffer too.
    const void* const end = place >= Bytes_.size() ? nullptr
                                                   : std::memchr(Bytes_.data() + place, LineEnd_,
                                                                 Bytes_.size() - place);
    if (end == nullptr) {
        // The rest is one line that goes on past the buffer, after the lines passed over.
        Consumed_ = start;
        step = {passed, {}, 0};
        return passed > 0;
    }
    const auto lineEnd = static_cast<std::size_t>(static_cast<const char*>(end) - Bytes_.data());
    std::size_t length = lineEnd - start;
    if (LineEnd_ == '\n' && length > 0 && Bytes_[lineEnd - 1] == '\r') {
        --length; // with LF ends, the CR of a CR LF
    }
    Line_ = {0, Bytes_.substr(start, length), place - start};
    AfterLine_ = NextLineStart(lineEnd);
    if (passed == 0) {
        step = Line_;
        Consumed_ = AfterLine_;
        return true;
    }
    HasLine_ = true;
    Consumed_ = start;
    step = {passed, {}, 0};
    return true;
}
