#pragma once

// morvane-find from its arguments to its exit status: it reads the options, runs one search of
// the core through a ConsoleView and turns the outcome into grep's statuses. Everything it
// writes goes to the two descriptors it is given, so tests can run it in-process.

#include "LineSource.h"

#include <unistd.h>

struct FindStreams {
    int Output = STDOUT_FILENO;
    int Error = STDERR_FILENO;
};

// Exit statuses, as grep's.
enum FindStatus { FoundSomething = 0, FoundNothing = 1, FindTrouble = 2 };

// With a source, the search reads its lines from it instead of the file: a seam for tests.
int RunFindCommand(int argc, char* const argv[], FindStreams streams = {},
                   LineSource* source = nullptr);

// Writes "morvane-find: Mémoire insuffisante." without allocating, and gives FindTrouble.
int ReportOutOfMemory(int errorDescriptor = STDERR_FILENO) noexcept;
