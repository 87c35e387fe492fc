// The workbook reader where memory runs out, at every allocation of a reading in turn, alone and
// from there on: minizip's, zlib's and expat's as well as the reader's own. A reading either
// ends as a whole one does, or with std::bad_alloc; memory that ran out is never told as a
// damaged workbook, nor as any other failure of the workbook's own.

#include "AllocationFaults.h"
#include "ImportFailure.h"
#include "ImportSystem.h"
#include "SheetRows.h"
#include "Workbook.h"
#include "WorkbookBuilder.h"

#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using AllocationFaults::Failing;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

enum class Ended { Read, OutOfMemory, Failed };

struct Reading {
    Ended How = Ended::Failed;
    // Of every row's number and cells, so that a reading needs no memory of its own.
    std::uint64_t Digest = 0;
    std::string Message;
};

std::ostream& operator<<(std::ostream& out, const Reading& reading) {
    return out << (reading.How == Ended::Read ? "read, digest " + std::to_string(reading.Digest)
                   : reading.How == Ended::OutOfMemory ? std::string("std::bad_alloc")
                                                       : "failed: " + reading.Message);
}

void Mix(std::uint64_t& digest, std::string_view bytes) {
    for (const char byte : bytes) {
        digest = (digest ^ static_cast<unsigned char>(byte)) * 0x100000001B3ull;
    }
    digest = (digest ^ 0xFF) * 0x100000001B3ull;
}

// Every sheet's rows, with the allocations counted and failing as asked from the workbook's
// opening to the last row.
Reading ReadCounted(const std::string& path, Failing failing, std::size_t at,
                    std::int64_t* counted = nullptr) {
    const std::unique_ptr<std::FILE, CloseFile> file(ImportSystem::OpenInput(path));
    Reading reading;
    AllocationFaults::Arm(failing, at);
    try {
        std::uint64_t digest = 0xCBF29CE484222325ull;
        Workbook workbook(file.get(), "ccam.xlsx");
        for (const Workbook::Sheet& sheet : workbook.Sheets()) {
            SheetRows rows = workbook.OpenSheet(sheet);
            while (rows.Next()) {
                char number[24];
                Mix(digest, std::string_view(number, static_cast<std::size_t>(std::snprintf(
                                                         number, sizeof number, "%zu %zu",
                                                         rows.Number(), rows.Width()))));
                for (std::size_t i = 0; i < rows.Width(); ++i) {
                    Mix(digest, rows.Cell(i));
                }
            }
        }
        reading.How = Ended::Read;
        reading.Digest = digest;
    } catch (const std::bad_alloc&) {
        reading.How = Ended::OutOfMemory;
    } catch (const ImportFailure& failure) {
        AllocationFaults::Disarm();
        reading.Message = failure.what();
    }
    const std::int64_t count = AllocationFaults::Disarm();
    if (counted != nullptr) {
        *counted = count;
    }
    return reading;
}

// Shared strings and inline strings, a stored sheet and a deflated one, escapes and a formula's
// text: every path of the reader that allocates.
WorkbookBuilder SmallWorkbook() {
    return WorkbookBuilder()
        .Sheet("Présentation", {{"PRÉSENTATION DU DOCUMENT, texte partagé assez long"}})
        .Sheet("CCAM", {ListTitles(),
                        {"BFGA004", "Extraction extracapsulaire du cristallin", "L"},
                        {"HMFC004", "Cholécystectomie, par cœlioscopie", "L"}})
        .Stored("xl/worksheets/sheet2.xml")
        .Part(
            "xl/worksheets/sheet1.xml",
            "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
            "<c r=\"B1\" t=\"inlineStr\"><is><r><t>en ligne_x000D_ et </t></r><r><t>_xD83D__xDE00_"
            " en plusieurs morceaux</t></r></is></c><c r=\"C1\" t=\"str\"><f>B1</f>"
            "<v>calculé_x0009_ par une formule</v></c><c r=\"D1\"><v>44561</v></c></row>"
            "<row/></sheetData><pageMargins left=\"0.7\"/></worksheet>");
}

// Allocation n fails alone, and then every allocation from n on, for every n of the reading.
TEST(WorkbookFaults, MemoryRunningOutIsNeverDamage) {
    TempDirectory folder;
    const std::string path = folder.File("ccam.xlsx");
    SmallWorkbook().Write(path);
    ReadCounted(path, Failing::None, 0);
    std::int64_t total = 0;
    const Reading whole = ReadCounted(path, Failing::None, 0, &total);
    ASSERT_EQ(whole.How, Ended::Read) << whole;
    ASSERT_GT(total, 0);
    for (const Failing failing : {Failing::Only, Failing::From}) {
        for (std::int64_t n = 1; n <= total; ++n) {
            SCOPED_TRACE((failing == Failing::Only ? "only allocation " : "from allocation ") +
                         std::to_string(n) + " of " + std::to_string(total));
            const Reading reading = ReadCounted(path, failing, static_cast<std::size_t>(n));
            EXPECT_TRUE(AllocationFaults::Failed());
            if (reading.How == Ended::Read) {
                EXPECT_EQ(reading.Digest, whole.Digest);
            } else {
                EXPECT_EQ(reading.How, Ended::OutOfMemory) << reading;
            }
        }
    }
    EXPECT_EQ(ReadCounted(path, Failing::None, 0).Digest, whole.Digest);
}

} // namespace
