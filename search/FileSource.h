#pragma once

// The reference file as the system opens it: read access only, and only regular files, for
// reading and for measuring alike. Directories, FIFOs, devices and sockets fail like a missing
// file, at once. One implementation per system, chosen by the build.

#include "ByteSource.h"

#include <cstdint>
#include <string>

class FileSource final : public ByteSource {
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Others may read and write the file while it is read: POSIX has no mandatory sharing.
    bool Open(const std::string& name) override;
    // Short reads are the caller's to loop over; interrupted reads are retried here.
    std::size_t Read(char* into, std::size_t size) override;
    void Close() override;

    // The size in bytes of a regular file, or -1 when it cannot be opened as one.
    static std::int64_t RegularFileSize(const std::string& name);

private:
#ifdef _WIN32
    void* Handle_ = nullptr; // a HANDLE: <windows.h> stays out of the core's headers
#else
    int Descriptor_ = -1;
#endif
};
