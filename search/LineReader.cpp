#include "LineReader.h"

#include "Ansi.h"
#include "CpuFeatures.h"
#include "IoError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Every x86-64 processor of the last decade has AVX2; others take SSE2 or the plain loop.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVANE_AVX2_PATH
#include <immintrin.h>
#endif

namespace {
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = '\x1A';
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// The first buffer holds at least the mark and one whole sequence, whatever the buffer size.
constexpr std::size_t SmallestFirstBuffer = 4;
constexpr std::size_t LongestCutOff = 3;

#if defined(MORVANE_AVX2_PATH)
// Counts from at in rounds of 64 bytes, at most 255 to a byte lane before the lanes are summed;
// at is left where the rounds stopped.
__attribute__((target("avx2"))) std::int64_t CountByteAvx2(std::string_view text, char byte,
                                                           std::size_t& at) {
    const __m256i wanted = _mm256_set1_epi8(byte);
    std::int64_t count = 0;
    while (text.size() - at >= 64) {
        const std::size_t rounds = std::min<std::size_t>((text.size() - at) / 64, 255);
        __m256i low = _mm256_setzero_si256();
        __m256i high = _mm256_setzero_si256();
        for (std::size_t round = 0; round < rounds; ++round, at += 64) {
            // A lambda would not take the function's target: the loads are written out.
            const __m256i* block = reinterpret_cast<const __m256i*>(text.data() + at);
            low = _mm256_sub_epi8(low, _mm256_cmpeq_epi8(_mm256_loadu_si256(block), wanted));
            high = _mm256_sub_epi8(high, _mm256_cmpeq_epi8(_mm256_loadu_si256(block + 1), wanted));
        }
        const __m256i zero = _mm256_setzero_si256();
        const __m256i sums =
            _mm256_add_epi64(_mm256_sad_epu8(low, zero), _mm256_sad_epu8(high, zero));
        count += _mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                 _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3);
    }
    return count;
}
#endif

// How many times byte occurs in text: as fast as memchr, the lines passed over being counted.
std::int64_t CountByte(std::string_view text, char byte) {
    std::int64_t count = 0;
    std::size_t at = 0;
#if defined(MORVANE_AVX2_PATH)
    if (CpuFeatures::HasAvx2()) {
        count = CountByteAvx2(text, byte, at);
    }
#endif
#if defined(__SSE2__)
    // SSE2 is part of x86-64 itself: no processor check. Each byte of two vectors counts a
    // match as -1, for at most 255 rounds before the bytes are summed.
    const __m128i wanted = _mm_set1_epi8(byte);
    const auto load = [&text](std::size_t from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    };
    while (text.size() - at >= 32) {
        const std::size_t rounds = std::min<std::size_t>((text.size() - at) / 32, 255);
        __m128i low = _mm_setzero_si128();
        __m128i high = _mm_setzero_si128();
        for (std::size_t round = 0; round < rounds; ++round, at += 32) {
            low = _mm_sub_epi8(low, _mm_cmpeq_epi8(load(at), wanted));
            high = _mm_sub_epi8(high, _mm_cmpeq_epi8(load(at + 16), wanted));
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i sums = _mm_add_epi64(_mm_sad_epu8(low, zero), _mm_sad_epu8(high, zero));
        count += _mm_extract_epi16(sums, 0) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; at < text.size(); ++at) {
        count += text[at] == byte;
    }
    return count;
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
    // UTF-8 is converted when a line is wanted: lines a search passes over in one step never
    // are. A final conversion leaves no cut-off sequence behind, so the end is known now.
    Raw_ = Encoding_ == Encoding::Utf8;
    Exhausted_ = final;
}

void LineReader::Convert() {
    if (!Raw_) {
        return;
    }
    Raw_ = false;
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
        // Line ends are ASCII, so they are found alike before UTF-8 is converted: a whole line
        // is converted alone, where it lies, and the lines after it may be passed over.
        if (const char* found = FindLineEnd(start, End_ - Begin_)) {
            const auto rawLength = static_cast<std::size_t>(found - start);
            Begin_ += rawLength + 1;
            const std::size_t length =
                Raw_ ? Ansi::FromUtf8InPlace(start, rawLength, true).Written : rawLength;
            return EndLine(start, length, spansBuffers);
        }
        // The line goes on past what the buffer holds: that is converted whole.
        Convert();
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

std::int64_t LineReader::PassLines(const WordMatcher& matcher) {
    if (PendingLineFeed_ || Ends_ == LineEnds::Undecided) {
        return 0; // AtEnd() has not yet settled where the next line starts, or how lines end
    }
    // Converting to Windows-1252 keeps every ASCII byte where it was and makes only bytes from
    // 0x80 up and '?', so a word of other ASCII bytes lies in the same line before and after:
    // it is looked for in the file's own UTF-8, and only the lines read get converted.
    if (!matcher.RequiredWordIsAscii()) {
        Convert();
    }
    const std::string_view ahead(Buffer_.Data() + Begin_, End_ - Begin_);
    // A line that ends before the first place where the word occurs cannot hold it.
    const std::string_view before = ahead.substr(0, matcher.FindRequiredWord(ahead));
    const char lineEnd = Ends_ == LineEnds::LineFeed ? LineFeed : CarriageReturn;
    const std::size_t lastEnd = before.rfind(lineEnd);
    if (lastEnd == std::string_view::npos) {
        return 0;
    }
    // Every line-end byte ends exactly one line: the LF of a CR LF belongs to the CR with CR
    // ends, and the CR of a CR LF is no line end with LF ends.
    Begin_ += lastEnd + 1;
    PendingLineFeed_ = Ends_ == LineEnds::CarriageReturn;
    return CountByte(before.substr(0, lastEnd + 1), lineEnd);
}
