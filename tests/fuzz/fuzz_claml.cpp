// The ClaML's reader on any bytes, as the XML or as the one entry of a zip. Whatever the bytes,
// it either hands out a classification whose texts are plain (lines trimmed, single spaces, no
// empty line, within the bound of a rubric) or stops with an ImportFailure; nothing else may
// come out of it, not even std::bad_alloc, and the fuzzer's memory limits make an input that
// expands a crash.

#include "ClamlFile.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "ImportFailure.h"
#include "ImportSystem.h"
#include "WorkbookBuilder.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

void CheckText(std::string_view text) {
    FUZZ_CHECK(text.size() <= ClamlFile::RubricLimit);
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        FUZZ_CHECK(!line.empty());
        FUZZ_CHECK(line.front() != ' ' && line.back() != ' ');
        FUZZ_CHECK(line.find("  ") == std::string_view::npos);
        FUZZ_CHECK(line.find_first_of("\t\r") == std::string_view::npos);
        start = end + 1;
    }
}

void Read(std::FILE* file) {
    try {
        const Fiche::Classification classification = ClamlFile::Read(file, "f");
        FUZZ_CHECK(classification.Classes.size() + classification.Modifiers.size() +
                       classification.ModifierClasses.size() <=
                   ClamlFile::ClassLimit);
        CheckText(classification.Title);
        for (const Fiche::Class& each : classification.Classes) {
            for (const Fiche::Rubric& rubric : each.Rubrics) {
                CheckText(rubric.Text);
                FUZZ_CHECK(rubric.References.size() <= ClamlFile::ReferenceLimit);
            }
        }
    } catch (const ImportFailure&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    if (input.Byte() % 2 == 0) {
        File file(std::tmpfile());
        FUZZ_CHECK(file != nullptr);
        const std::string_view bytes = input.Rest();
        FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size());
        Read(file.get());
    } else {
        const std::string path = std::filesystem::temp_directory_path() /
                                 ("morvane-fuzz-" + std::to_string(::getpid()) + ".zip");
        WorkbookBuilder()
            .WithoutWorkbook()
            .Part("cim10.xml", std::string(input.Rest()))
            .Write(path);
        const File file(ImportSystem::OpenInput(path));
        FUZZ_CHECK(file != nullptr);
        Read(file.get());
        std::filesystem::remove(path);
    }
    return 0;
}
