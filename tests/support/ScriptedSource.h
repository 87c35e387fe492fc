#pragma once

// The byte source of the tests: it serves the named file as the program reads it, or given
// bytes from memory whatever the name, in reads of scripted sizes, and can fail a chosen read
// with a scripted exception, as a failing disc, a slow share or exhausted memory would.

#include "ByteSource.h"
#include "FileSource.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ScriptedSource final : public ByteSource {
public:
    // Serves the file that is opened.
    ScriptedSource() = default;
    // Serves these bytes at every Open, whatever the name: no file is needed.
    explicit ScriptedSource(std::string bytes) : Memory_(std::move(bytes)) {}

    // What the next Open serves from memory.
    void Serve(std::string bytes) { Memory_ = std::move(bytes); }

    // The sizes of the reads in turn, over and over; 0 means as much as asked. {1} hands out
    // one byte at a time.
    std::vector<std::size_t> ReadSizes;
    // The read, counted from 1 after each Open, that calls Fail instead of reading; 0: none.
    int FailingRead = 0;
    std::function<void()> Fail;
    // After failing once, read on normally, even after the next Open.
    bool FailOnce = false;

    int Reads = 0; // since the last Open
    // Where each read since the last Open was asked to land, as its offset in a page of 4 KiB.
    std::vector<std::size_t> PageOffsets;
    int Opens = 0;
    bool IsOpen = false;

    bool Open(const std::string& name) override;
    std::size_t Read(char* into, std::size_t size) override;
    void Close() override;

private:
    std::optional<std::string> Memory_;
    std::size_t Position_ = 0;
    std::size_t ReadIndex_ = 0;
    FileSource File_;
};
