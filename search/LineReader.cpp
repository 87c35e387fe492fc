#include "LineReader.h"

#include "Ansi.h"
#include "IoError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = '\x1A';
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// The first buffer holds at least the mark and one whole sequence, whatever the buffer size.
constexpr std::size_t SmallestFirstBuffer = 4;
constexpr std::size_t LongestCutOff = 3;

// The last place of byte in the given bytes, or null.
const char* LastPlace(const char* bytes, std::size_t size, char byte) {
#if defined(__GLIBC__)
    // The C library's search runs backwards a vector at a time.
    return static_cast<const char*>(memrchr(bytes, byte, size));
#else
    for (std::size_t at = size; at > 0; --at) {
        if (bytes[at - 1] == byte) {
            return bytes + at - 1;
        }
    }
    return nullptr;
#endif
}

} // namespace

LineReader::LineReader(std::size_t bufferSize) : LineReader(OwnFile_, bufferSize) {}

LineReader::LineReader(ByteSource& bytes, std::size_t bufferSize)
    : Bytes_(bytes), ReadSize_(bufferSize == 0 ? 1 : bufferSize),
      Buffer_(ReadStart + std::max(ReadSize_, SmallestFirstBuffer)) {
    static_assert(ReadStart >= LongestCutOff);
}

LineReader::~LineReader() {
    Close();
}

bool LineReader::Open(const std::string& name) {
    Close();
    IsOpen_ = Bytes_.Open(name);
    Begin_ = End_ = Handed_ = Searched_ = 0;
    Exhausted_ = false;
    PendingLineFeed_ = false;
    Ends_ = LineEnds::Undecided;
    Encoding_ = Encoding::Undecided;
    CutOff_ = 0;
    return IsOpen_;
}

void LineReader::Close() {
    if (IsOpen_) {
        Bytes_.Close();
        IsOpen_ = false;
    }
    Grown_.reset(); // a huge line is not kept after its file
    GrownSize_ = 0;
    Begin_ = End_ = Handed_ = Searched_ = 0;
}

std::size_t LineReader::PageBoundaryFrom(std::size_t offset) const {
    const auto address = reinterpret_cast<std::uintptr_t>(Data()) + offset;
    const std::uintptr_t page = PageBuffer::PageSize;
    return offset + static_cast<std::size_t>((page - address % page) % page);
}

void LineReader::Fill() {
    if (Exhausted_ || !IsOpen_) {
        Exhausted_ = true;
        return;
    }
    const std::size_t held = End_ - Begin_;
    const bool first = Encoding_ == Encoding::Undecided;
    const std::size_t wanted = first ? std::max(ReadSize_, SmallestFirstBuffer) : ReadSize_;
    const std::size_t kept = held + CutOff_;
    // A short start of a line and a cut-off sequence are put just before the read's page
    // boundary. A longer line is kept at the start of a block grown with realloc(), which moves
    // a large block by remapping its pages, and each read lands in the buffer as usual, to be
    // appended: each byte is copied once, however long the line.
    const bool longLine = kept > ReadStart;
    std::size_t readStart = ReadStart;
    if (!longLine) {
        readStart = PageBoundaryFrom(ReadStart);
        if (held > 0 && readStart - kept != Begin_) {
            std::memmove(Data() + readStart - kept, Data() + Begin_, held);
        }
        Begin_ = readStart - kept;
        End_ = Begin_ + held;
    } else {
        if (Begin_ > 0) {
            std::memmove(Data(), Data() + Begin_, held);
            Begin_ = 0;
            End_ = held;
        }
        if (!Grown_ || End_ + CutOff_ + wanted > Capacity()) {
            Grow(End_ + CutOff_ + wanted);
        }
    }
    char* const read = (longLine ? Buffer_.Data() : Data()) + readStart;
    char* const data = read - CutOff_;
    std::memcpy(data, CutOffBytes_, CutOff_);
    std::size_t size = CutOff_;
    CutOff_ = 0;
    // The source is asked again only while it has not said it ended: a short first buffer, or
    // a later read of nothing, is its end.
    bool final = false;
    if (first) {
        size = ReadFirstBuffer(data, wanted);
        final = size < wanted;
    } else {
        const std::size_t count = Bytes_.Read(read, wanted);
        size += count;
        final = count == 0;
    }
    // Nothing at or after a Ctrl-Z is ever read, so the buffer simply ends there. A cut-off
    // sequence holds no Ctrl-Z: all its bytes are 0x80 or above.
    if (const void* ctrlZ = std::memchr(data, CtrlZ, size)) {
        size = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - data);
        final = true;
    }
    std::size_t begin = 0;
    if (first) {
        const std::string_view text(data, size);
        if (text.starts_with(ByteOrderMark)) {
            Encoding_ = Encoding::Utf8;
            begin = ByteOrderMark.size(); // the mark is no part of line 1
        } else {
            // Decided on the same bytes whatever the buffer's size, once it holds them all.
            const std::size_t window =
                std::min(EncodingWindow, std::max(ReadSize_, SmallestFirstBuffer));
            Encoding_ = Ansi::LooksLikeUtf8(text.substr(0, window), text.size() < window)
                            ? Encoding::Utf8
                            : Encoding::Windows1252;
        }
    }
    // A final conversion leaves no cut-off sequence behind, so the end is known now.
    Exhausted_ = final;
    if (longLine) {
        if (Encoding_ == Encoding::Utf8) {
            const Ansi::InPlaceConversion converted = Ansi::FromUtf8InPlace(data, size, final);
            std::memcpy(CutOffBytes_, data + converted.Written, converted.Left);
            CutOff_ = converted.Left;
            size = converted.Written;
        }
        std::memcpy(Data() + End_, data, size);
        End_ += size;
        return;
    }
    const std::size_t from = static_cast<std::size_t>(data - Data()) + begin;
    if (first) {
        Begin_ = from;
    }
    End_ = from + size - begin;
    if (Encoding_ == Encoding::Utf8) {
        Convert(from);
    }
}

void LineReader::Grow(std::size_t size) {
    // realloc() moves a large block by remapping its pages, so a line of a gigabyte is neither
    // copied again at each doubling nor touched twice.
    const std::size_t capacity = std::max(size, 2 * Capacity());
    void* grown = std::realloc(Grown_.get(), capacity);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    if (!Grown_) {
        std::memcpy(grown, Buffer_.Data(), End_);
    }
    Grown_.release();
    Grown_.reset(static_cast<char*>(grown));
    GrownSize_ = capacity;
}

void LineReader::Convert(std::size_t from) {
    char* const data = Data();
    const Ansi::InPlaceConversion converted =
        Ansi::FromUtf8InPlace(data + from, End_ - from, Exhausted_);
    std::memcpy(CutOffBytes_, data + from + converted.Written, converted.Left);
    CutOff_ = converted.Left;
    End_ = from + converted.Written;
}

std::size_t LineReader::ReadFirstBuffer(char* into, std::size_t size) {
    std::size_t count = 0;
    while (count < size) {
        const std::size_t got = Bytes_.Read(into + count, size - count);
        if (got == 0) {
            break;
        }
        const bool ctrlZ = std::memchr(into + count, CtrlZ, got) != nullptr;
        count += got;
        if (ctrlZ) {
            break; // the file ends there: nothing more is read
        }
    }
    return count;
}

void LineReader::SkipPendingLineFeed() {
    if (!PendingLineFeed_) {
        return;
    }
    // A fill may give nothing yet: all it read can be the start of a cut-off sequence.
    while (Begin_ == End_ && !Exhausted_) {
        Fill();
    }
    if (Begin_ < End_ && Data()[Begin_] == LineFeed) {
        ++Begin_;
    }
    PendingLineFeed_ = false;
}

const char* LineReader::FindLineEnd(const char* start, std::size_t available) {
    switch (Ends_) {
    case LineEnds::CarriageReturn:
        return static_cast<const char*>(std::memchr(start, CarriageReturn, available));
    case LineEnds::LineFeed:
        return static_cast<const char*>(std::memchr(start, LineFeed, available));
    case LineEnds::Undecided:
        break;
    }
    const auto* cr = static_cast<const char*>(std::memchr(start, CarriageReturn, available));
    const std::size_t beforeCr = cr == nullptr ? available : static_cast<std::size_t>(cr - start);
    if (const auto* lf = static_cast<const char*>(std::memchr(start, LineFeed, beforeCr))) {
        Ends_ = LineEnds::LineFeed;
        return lf;
    }
    if (cr != nullptr) {
        Ends_ = LineEnds::CarriageReturn;
    }
    return cr;
}

BufferedLines LineReader::Buffered() {
    SkipPendingLineFeed();
    for (;;) {
        const char* const start = Data() + Begin_;
        const std::size_t held = End_ - Begin_;
        // Only what the last fill added to a line is searched again, or a long line would be
        // searched once per read.
        const char* const unsearched = start + Searched_;
        if (Ends_ == LineEnds::Undecided) {
            FindLineEnd(unsearched, held - Searched_);
        }
        const char lineEnd = Ends_ == LineEnds::CarriageReturn ? CarriageReturn : LineFeed;
        std::size_t whole = 0;
        if (Ends_ != LineEnds::Undecided) {
            if (const char* last = LastPlace(unsearched, held - Searched_, lineEnd)) {
                whole = static_cast<std::size_t>(last - start) + 1;
                if (lineEnd == CarriageReturn && whole < held && start[whole] == LineFeed) {
                    ++whole; // the LF of a CR LF
                }
            }
        }
        if (Exhausted_) {
            whole = held; // the last line needs no line end
        }
        if (whole > 0 || Exhausted_) {
            Handed_ = whole;
            return {{start, whole}, lineEnd};
        }
        Searched_ = held;
        Fill();
    }
}

void LineReader::Consume(std::size_t size) {
    if (size == 0) {
        return;
    }
    const char* const start = Data() + Begin_;
    const bool atFileEnd = Exhausted_ && size == End_ - Begin_;
    const bool afterLineEnd =
        size <= Handed_ &&
        (start[size - 1] == (Ends_ == LineEnds::CarriageReturn ? CarriageReturn : LineFeed) ||
         (Ends_ == LineEnds::CarriageReturn && size >= 2 && start[size - 1] == LineFeed &&
          start[size - 2] == CarriageReturn));
    if (size > Handed_ || (!afterLineEnd && !atFileEnd)) {
        throw std::logic_error("LineReader::Consume: " + std::to_string(size) +
                               " bytes end no line of the " + std::to_string(Handed_) +
                               " handed out");
    }
    Begin_ += size;
    Handed_ -= size;
    Searched_ = 0;
    // An LF that may follow in the next buffer belongs to a CR that ended the last line.
    PendingLineFeed_ = Ends_ == LineEnds::CarriageReturn && start[size - 1] == CarriageReturn;
}
