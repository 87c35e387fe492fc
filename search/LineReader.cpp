#include "LineReader.h"

#include "Ansi.h"
#include "IoError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = '\x1A';
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// The first buffer holds at least the mark and one whole sequence, whatever the buffer size.
constexpr std::size_t SmallestFirstBuffer = 4;
constexpr std::size_t LongestCutOff = 3;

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
    Begin_ = End_ = 0;
    Exhausted_ = false;
    PendingLineFeed_ = false;
    Ends_ = LineEnds::Undecided;
    Encoding_ = Encoding::Undecided;
    CutOff_ = 0;
    LongLineSize_ = 0;
    return IsOpen_;
}

void LineReader::Close() {
    if (IsOpen_) {
        Bytes_.Close();
        IsOpen_ = false;
    }
    LongLine_.reset(); // a huge line is not kept after its file
    LongLineSize_ = LongLineCapacity_ = 0;
}

void LineReader::Fill() {
    Begin_ = End_ = 0;
    if (Exhausted_ || !IsOpen_) {
        Exhausted_ = true;
        return;
    }
    char* const read = Buffer_.Data() + ReadStart;
    char* const data = read - CutOff_;
    std::memcpy(data, CutOffBytes_, CutOff_);
    std::size_t size = CutOff_;
    CutOff_ = 0;
    // The source is asked again only while it has not said it ended: a short first buffer, or
    // a later read of nothing, is its end.
    bool final = false;
    if (Encoding_ == Encoding::Undecided) {
        const std::size_t wanted = std::max(ReadSize_, SmallestFirstBuffer);
        size = ReadFirstBuffer(data, wanted);
        final = size < wanted;
    } else {
        const std::size_t count = Bytes_.Read(read, ReadSize_);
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
    if (Encoding_ == Encoding::Undecided) {
        const std::string_view first(data, size);
        if (first.starts_with(ByteOrderMark)) {
            Encoding_ = Encoding::Utf8;
            begin = ByteOrderMark.size(); // the mark is no part of line 1
        } else {
            // Decided on the same bytes whatever the buffer's size, once it holds them all.
            const std::size_t window =
                std::min(EncodingWindow, std::max(ReadSize_, SmallestFirstBuffer));
            Encoding_ = Ansi::LooksLikeUtf8(first.substr(0, window), first.size() < window)
                            ? Encoding::Utf8
                            : Encoding::Windows1252;
        }
    }
    const auto offset = static_cast<std::size_t>(data - Buffer_.Data());
    Begin_ = offset + begin;
    End_ = offset + size;
    // A final conversion leaves no cut-off sequence behind, so the end is known now.
    Exhausted_ = final;
    if (Encoding_ == Encoding::Utf8) {
        Convert();
    }
}

void LineReader::Convert() {
    char* const data = Buffer_.Data();
    const Ansi::InPlaceConversion converted =
        Ansi::FromUtf8InPlace(data + Begin_, End_ - Begin_, Exhausted_);
    std::memcpy(CutOffBytes_, data + Begin_ + converted.Written, converted.Left);
    CutOff_ = converted.Left;
    End_ = Begin_ + converted.Written;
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
    if (Begin_ < End_ && Buffer_.Data()[Begin_] == LineFeed) {
        ++Begin_;
    }
    PendingLineFeed_ = false;
}

bool LineReader::AtEnd() {
    SkipPendingLineFeed();
    // A short read is no end: keep reading until the file itself says so.
    while (Begin_ == End_ && !Exhausted_) {
        Fill();
    }
    return Begin_ == End_;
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

std::string_view LineReader::ReadLine() {
    SkipPendingLineFeed();
    LongLineSize_ = 0;
    bool spansBuffers = false;
    for (;;) {
        char* const start = Buffer_.Data() + Begin_;
        if (const char* found = FindLineEnd(start, End_ - Begin_)) {
            const auto length = static_cast<std::size_t>(found - start);
            Begin_ += length + 1;
            return EndLine(start, length, spansBuffers);
        }
        AppendToLongLine(start, End_ - Begin_);
        spansBuffers = true;
        Begin_ = End_;
        if (Exhausted_) {
            return {LongLine_.get(), LongLineSize_};
        }
        Fill();
    }
}

std::string_view LineReader::EndLine(const char* start, std::size_t length, bool spansBuffers) {
    // With CR ends, an LF right after belongs to this line end; with LF ends, a CR right
    // before it does.
    const bool lineFeedEnds = Ends_ == LineEnds::LineFeed;
    PendingLineFeed_ = !lineFeedEnds;
    if (spansBuffers) {
        AppendToLongLine(start, length);
        start = LongLine_.get();
        length = LongLineSize_;
    }
    if (lineFeedEnds && length > 0 && start[length - 1] == CarriageReturn) {
        --length;
    }
    return {start, length};
}

void LineReader::AppendToLongLine(const char* bytes, std::size_t size) {
    if (size == 0) {
        return; // a fill that gave nothing yet
    }
    if (size > LongLineCapacity_ - LongLineSize_) {
        // realloc() moves a large block by remapping its pages, so a line of a gigabyte is
        // neither copied again at each doubling nor touched twice.
        const std::size_t capacity = std::max(LongLineSize_ + size, 2 * LongLineCapacity_);
        void* grown = std::realloc(LongLine_.get(), capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        LongLine_.release();
        LongLine_.reset(static_cast<char*>(grown));
        LongLineCapacity_ = capacity;
    }
    std::memcpy(LongLine_.get() + LongLineSize_, bytes, size);
    LongLineSize_ += size;
}

BufferedLines LineReader::Buffered() {
    if (PendingLineFeed_ || Ends_ == LineEnds::Undecided) {
        return {}; // AtEnd() has not yet settled where the next line starts, or how lines end
    }
    return {{Buffer_.Data() + Begin_, End_ - Begin_},
            Ends_ == LineEnds::LineFeed ? LineFeed : CarriageReturn};
}

void LineReader::Consume(std::size_t size) {
    if (size == 0) {
        return;
    }
    Begin_ += size;
    // An LF that may follow in the next buffer belongs to a CR that ended the last line.
    PendingLineFeed_ =
        Ends_ == LineEnds::CarriageReturn && Buffer_.Data()[Begin_ - 1] == CarriageReturn;
}
