/*
 * Builds reference files for tests: byte strings that are numbered, repeated or taken from the
 * running executable, and entries named CIM10.TXT that exist but cannot be read as a plain file.
 * MakeUnopenable and ReplaceWith act on a TempDirectory; the others return bytes for the caller to
 * write.
 */
#include "HostileFiles.h"

#include "ReferenceFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

const std::vector<UnopenableKind> UnopenableKinds = {
    {"directory", Unopenable::Directory},
    {"fifo_without_writer", Unopenable::Fifo},
    {"dangling_link", Unopenable::DanglingLink},
    {"link_loop", Unopenable::LinkLoop},
    {"link_to_a_directory", Unopenable::LinkToDirectory},
};

bool MakeUnopenable(Unopenable kind, const TempDirectory& directory) {
    const std::string name = directory.File("CIM10.TXT");
    switch (kind) {
    case Unopenable::Directory:
        // Returns false if something already sits at that name.
        return std::filesystem::create_directory(name);
    case Unopenable::Fifo:
        return ::mkfifo(name.c_str(), 0600) == 0;
    case Unopenable::DanglingLink:
        std::filesystem::create_symlink(directory.File("gone.txt"), name);
        return true;
    case Unopenable::LinkLoop:
        std::filesystem::create_symlink(directory.File("other.txt"), name);
        std::filesystem::create_symlink(name, directory.File("other.txt"));
        return true;
    case Unopenable::LinkToDirectory:
        // Points at the folder that holds the temporary directory, so the link resolves to a real
        // directory.
        std::filesystem::create_symlink(directory.Path().parent_path(), name);
        return true;
    }
    // Reached only for a value outside the listed kinds.
    return false;
}

std::string ProgramBytes(std::size_t size) {
    std::ifstream program("/proc/self/exe", std::ios::binary);
    std::string bytes(size, '\0');
    program.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Trims to what was read, so a short executable gives fewer than size bytes.
    bytes.resize(static_cast<std::size_t>(program.gcount()));
    return bytes;
}

std::string Repeated(std::string_view piece, std::size_t totalSize) {
    std::string bytes;
    // The last append can pass totalSize by up to one piece: 10 bytes of a 4-byte piece give 12.
    bytes.reserve(totalSize + piece.size());
    while (bytes.size() < totalSize) {
        bytes += piece;
    }
    return bytes;
}

namespace NumberedFile {

namespace {
// 3 + 3 digits + tab + 9 + 3 digits + 2 = 21; the % 1000 keeps each number to three digits, so
// every line has this length.
constexpr std::size_t DataLineSize = 21; // "C K123\tcirrhose 123\r\n"
}

std::string Bytes() {
    std::string bytes = "v1\r\nh\r\n";
    for (int number = 1; number <= DataLines; ++number) {
        char line[DataLineSize + 1];
        std::snprintf(line, sizeof line, "C K%03d\tcirrhose %03d\r\n", number % 1000,
                      number % 1000);
        bytes += line;
    }
    return bytes;
}

off_t DataLineEnd(int number) {
    return static_cast<off_t>(7 + number * DataLineSize);
}

} // namespace NumberedFile

std::string SmallCirrhosisFile() {
    return ReferenceFixture()
        .Diagnosis("K703", "Cirrhose alcoolique")
        .Procedure("HMFC004", "Cholécystectomie pour cirrhose")
        .Diagnosis("K746", "Cirrhose, autre")
        .Line("C K70\tcirrhose sans code long")
        .Procedure("HMFC005", "Autre cirrhose")
        .Diagnosis("S720", "Fracture du col du fémur")
        .Diagnosis("K717", "Hépatite toxique avec cirrhose")
        .Bytes();
}

void ReplaceWith(const TempDirectory& directory, std::string_view bytes) {
    directory.Write("new.txt", bytes);
    // The rename swaps the whole file in at once, so a reader sees either the old or the new
    // contents.
    std::filesystem::rename(directory.File("new.txt"), directory.File("CIM10.TXT"));
}
