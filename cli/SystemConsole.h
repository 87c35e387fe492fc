#pragma once

// Where morvane-find meets its system, one implementation per system chosen by the build
// (PosixConsole.cpp, WindowsConsole.cpp), together with OutputBuffer::WriteAll: on Linux names
// and output are bytes; on Windows file names are Windows-1252 for the core and a console is
// written in UTF-16, and shows colour only once asked to.

#include <string>

namespace SystemConsole {

// A file name given on the command line, which arrives as UTF-8, in the form the core opens:
// the bytes as given on Linux; Windows-1252 on Windows, where a character the code page lacks
// becomes '?' and the name then opens nothing.
std::string FileNameFromArgument(const std::string& argument);

// Readies the descriptor for a long listing. On Linux a pipe is widened to the most the system
// allows a user, so that millions of entries pass to the reader in fewer turns of waking the
// other side; anything else, and a pipe that stays as it is, is left alone.
void PrepareForListing(int descriptor);

// What the reader of a descriptor makes of colour sequences.
enum class ColourReader {
    Terminal,       // shows them as colour
    DumbTerminal,   // a terminal that may not: TERM unset on Linux, or "dumb"
    FileOrPipe,     // keeps them as bytes
    RefusingConsole // a Windows console that would show them as text
};

// Readies the descriptor for colour and says who reads it. On Windows a console is asked to
// interpret virtual terminal sequences, until EndColour; elsewhere nothing changes.
ColourReader StartColour(int descriptor);
// Gives a console back the mode StartColour found it in.
void EndColour(int descriptor);

} // namespace SystemConsole
