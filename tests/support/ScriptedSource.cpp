/*
 * Open resets the read count, the page offsets, the ReadSizes cursor and the memory position, so
 * every opening replays the same script. Memory bytes, when set, replace the file whatever the
 * name.
 */
#include "ScriptedSource.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

bool ScriptedSource::Open(const std::string& name) {
    Close();
    ++Opens;
    Reads = 0;
    PageOffsets.clear();
    ReadIndex_ = 0;
    Position_ = 0;
    IsOpen = Memory_ ? true : File_.Open(name);
    return IsOpen;
}

std::size_t ScriptedSource::Read(char* into, std::size_t size) {
    PageOffsets.push_back(reinterpret_cast<std::uintptr_t>(into) % 4096);
    // The read is counted before the check, so FailingRead 1 fails the first read after Open; if
    // Fail returns, the read still goes on.
    if (++Reads == FailingRead && Fail) {
        if (FailOnce) {
            // Open does not reset FailingRead, so clearing it keeps later opens from failing.
            FailingRead = 0;
        }
        Fail();
    }
    if (!ReadSizes.empty()) {
        // With ReadSizes {3, 0}, asking 10 bytes each time gives 3, then 10, then 3.
        const std::size_t chunk = ReadSizes[ReadIndex_++ % ReadSizes.size()];
        if (chunk != 0) {
            size = std::min(size, chunk);
        }
    }
    if (!Memory_) {
        return File_.Read(into, size);
    }
    // Position_ never passes the end, so reads at the end give 0.
    const std::size_t count = std::min(size, Memory_->size() - Position_);
    std::memcpy(into, Memory_->data() + Position_, count);
    Position_ += count;
    return count;
}

void ScriptedSource::Close() {
    File_.Close();
    IsOpen = false;
}
