// morvane-import's readers on any bytes: a release file, a workbook's sheet or shared strings,
// or a whole archive. Whatever the bytes, a reader either hands out codes of the right shape
// with one-line labels (and, beside them, the fields and the fiche's parts of their shapes), or
// stops with an ImportFailure; nothing else may come out of it, not
// even std::bad_alloc, and the fuzzer's memory limits make an input that expands a crash.

#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "ImportFailure.h"
#include "ImportSystem.h"
#include "LineText.h"
#include "ProcedureList.h"
#include "ReleaseFile.h"
#include "Workbook.h"
#include "WorkbookBuilder.h"

#include <chrono>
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

// A label of the reference file: no control byte, nothing the code page leaves undefined, and
// no space or no-break space at either end.
void CheckLabel(std::string_view label) {
    for (const char byte : label) {
        const auto value = static_cast<unsigned char>(byte);
        FUZZ_CHECK(value >= 0x20 && value != 0x7F && value != 0x81 && value != 0x8D &&
                   value != 0x8F && value != 0x90 && value != 0x9D);
    }
    if (!label.empty()) {
        FUZZ_CHECK(label.front() != ' ' && label.front() != '\xA0');
        FUZZ_CHECK(label.back() != ' ' && label.back() != '\xA0');
    }
}

File FileOf(std::string_view bytes) {
    File file(std::tmpfile());
    FUZZ_CHECK(file != nullptr);
    FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size());
    FUZZ_CHECK(std::fseek(file.get(), 0, SEEK_SET) == 0);
    return file;
}

void ReadRelease(std::string_view bytes) {
    const File file = FileOf(bytes);
    LineText text;
    try {
        ReleaseFile::Read(file.get(), "f", text,
                          [](std::string_view code, char type, std::string_view label,
                             std::string_view smrProfile, std::string_view psyType) {
                              FUZZ_CHECK(ReleaseFile::IsCode(code));
                              FUZZ_CHECK(type >= '0' && type <= '4');
                              CheckLabel(label);
                              FUZZ_CHECK(smrProfile.empty() ||
                                         ReleaseFile::IsSmrProfile(smrProfile));
                              FUZZ_CHECK(psyType.empty() || ReleaseFile::IsPsyType(psyType));
                          });
    } catch (const ImportFailure&) {
    }
}

// A text of the fiche: no control byte but the line feeds between its lines, no blank at the
// ends of a line.
void CheckFicheText(std::string_view text, bool lines) {
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        FUZZ_CHECK((value >= 0x20 && value != 0x7F) || (lines && byte == '\n'));
    }
    FUZZ_CHECK(text.find("\n\n") == std::string_view::npos &&
               text.find(" \n") == std::string_view::npos &&
               text.find("\n ") == std::string_view::npos);
    if (!text.empty()) {
        FUZZ_CHECK(text.front() != ' ' && text.front() != '\n');
        FUZZ_CHECK(text.back() != ' ' && text.back() != '\n');
    }
}

void ReadWorkbook(std::FILE* file) {
    LineText text;
    const auto checkNotes = [](const std::vector<std::string>& notes) {
        for (const std::string& note : notes) {
            FUZZ_CHECK(!note.empty());
            CheckFicheText(note, true);
        }
    };
    ProcedureList::FicheParts fiche;
    fiche.KeepTitle = [&](Fiche::ActTitle&& title) {
        CheckFicheText(title.Title, false);
        checkNotes(title.Notes);
    };
    fiche.KeepAct = [&](Fiche::Act&& act) {
        FUZZ_CHECK(ProcedureList::IsCode(act.Code));
        CheckFicheText(act.Label, false);
        CheckFicheText(act.CodingHint, true);
        CheckFicheText(act.HasInformation, true);
        checkNotes(act.Notes);
    };
    try {
        Workbook workbook(file, "f");
        ProcedureList::Read(
            workbook, std::chrono::sys_days(std::chrono::days(20000)), text,
            [](std::string_view code, std::string_view label) {
                FUZZ_CHECK(ProcedureList::IsCode(code));
                CheckLabel(label);
            },
            fiche);
    } catch (const ImportFailure&) {
    }
}

// A workbook whose list sheet, or whose shared strings, are the fuzzer's bytes.
void ReadWorkbookWithPart(const std::string& part, std::string_view bytes) {
    const std::string path = std::filesystem::temp_directory_path() /
                             ("morvane-fuzz-" + std::to_string(::getpid()) + ".xlsx");
    WorkbookBuilder()
        .Sheet("Liste", {ListTitles(), {"AHQP001", "Acte", "L", "44000"}})
        .Part(part, std::string(bytes))
        .Write(path);
    const File file(ImportSystem::OpenInput(path));
    FUZZ_CHECK(file != nullptr);
    ReadWorkbook(file.get());
    std::filesystem::remove(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    switch (input.Byte() % 4) {
    case 0:
        ReadRelease(input.Rest());
        break;
    case 1:
        ReadWorkbookWithPart("xl/worksheets/sheet1.xml", input.Rest());
        break;
    case 2:
        ReadWorkbookWithPart("xl/sharedStrings.xml", input.Rest());
        break;
    default: {
        const File file = FileOf(input.Rest());
        ReadWorkbook(file.get());
        break;
    }
    }
    return 0;
}
