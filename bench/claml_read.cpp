// Reads a ClaML, the XML or its zip, into the fiche's classification and says what it holds: the
// ClaML's share of an import, for the benchmark beside expat's xmlwf over the same file.

#include "ClamlFile.h"
#include "ImportFailure.h"

#include <cstdio>
#include <iostream>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: claml_read FILE\n";
        return 2;
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "rb"),
                                                               std::fclose);
    if (!file) {
        std::perror(argv[1]);
        return 2;
    }
    try {
        const Fiche::Classification classification = ClamlFile::Read(file.get(), argv[1]);
        std::size_t rubrics = 0;
        for (const Fiche::Class& each : classification.Classes) {
            rubrics += each.Rubrics.size();
        }
        std::cout << classification.Classes.size() << " classes, " << rubrics << " rubriques, "
                  << classification.Modifiers.size() << " modificateurs, "
                  << classification.ModifierClasses.size() << " classes de modificateurs\n";
    } catch (const ImportFailure& failure) {
        std::cerr << failure.what() << '\n';
        return 1;
    }
    return 0;
}
