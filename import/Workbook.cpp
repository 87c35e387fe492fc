#include "Workbook.h"

#include "ImportFailure.h"
#include "SheetRows.h"

#include <string_view>

namespace {

// A view, not a string: nothing may allocate before main, where a failure has no handler.
constexpr std::string_view WorkbookPart = "xl/workbook.xml";

} // namespace

ZipArchive& Workbook::Checked(ZipArchive& zip) {
    if (!zip.Has(std::string(WorkbookPart))) {
        throw ImportFailure(zip.Name() + " : archive zip qui n'est pas un classeur Excel (.xlsx)");
    }
    return zip;
}

Workbook::Workbook(std::FILE* file, std::string name)
    : Zip_(file, std::move(name)), Parts_(Checked(Zip_)),
      Strings_(Zip_.Has(Parts_.SharedStringsPart())
                   ? SharedStrings(Zip_, Parts_.SharedStringsPart())
                   : SharedStrings()) {}

SheetRows Workbook::OpenSheet(const Sheet& sheet) {
    return SheetRows(Zip_, Strings_, sheet.Part);
}
