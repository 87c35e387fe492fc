#include "LineReader.h"

#include "IoError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = '\x1A';
} // namespace

LineReader::LineReader(std::size_t bufferSize) : LineReader(OwnFile_, bufferSize) {}

LineReader::LineReader(ByteSource& bytes, std::size_t bufferSize)
    : Bytes_(bytes), Buffer_(bufferSize == 0 ? 1 : bufferSize) {}

LineReader::~LineReader() {
    Close();
}

bool LineReader::Open(const std::string& name) {
    Close();
    IsOpen_ = Bytes_.Open(name);
    Begin_ = End_ = 0;
    Exhausted_ = false;
    PendingLineFeed_ = false;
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
    const std::size_t count = Bytes_.Read(Buffer_.data(), Buffer_.size());
    if (count == 0) {
        Exhausted_ = true;
        return;
    }
    // Nothing at or after a Ctrl-Z is ever read, so the buffer simply ends there.
    const void* ctrlZ = std::memchr(Buffer_.data(), CtrlZ, count);
    if (ctrlZ != nullptr) {
        End_ = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - Buffer_.data());
        Exhausted_ = true;
    } else {
        End_ = count;
    }
}

void LineReader::SkipPendingLineFeed() {
    if (!PendingLineFeed_) {
        return;
    }
    if (Begin_ == End_) {
        Fill();
    }
    if (Begin_ < End_ && Buffer_[Begin_] == LineFeed) {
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

std::string_view LineReader::ReadLine() {
    SkipPendingLineFeed();
    LongLineSize_ = 0;
    bool spansBuffers = false;
    for (;;) {
        const char* start = Buffer_.data() + Begin_;
        const std::size_t available = End_ - Begin_;
        const void* found = std::memchr(start, CarriageReturn, available);
        if (found != nullptr) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - start);
            Begin_ += length + 1;
            PendingLineFeed_ = true;
            if (!spansBuffers) {
                return {start, length};
            }
            AppendToLongLine(start, length);
            return {LongLine_.get(), LongLineSize_};
        }
        AppendToLongLine(start, available);
        spansBuffers = true;
        Begin_ = End_;
        if (Exhausted_) {
            return {LongLine_.get(), LongLineSize_};
        }
        Fill();
    }
}

void LineReader::AppendToLongLine(const char* bytes, std::size_t size) {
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

std::string_view LineReader::Lookahead() {
    if (PendingLineFeed_) {
        return {}; // AtEnd() has not yet settled where the next line starts
    }
    return {Buffer_.data() + Begin_, End_ - Begin_};
}
