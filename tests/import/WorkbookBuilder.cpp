/*
 * Turns the builder's settings into a zip archive of workbook parts. Write builds each part's XML
 * into a map ordered by part name. SheetXml fills one sheet at a time and, through a string list
 * and index map that Write shares across all sheets, also fills the shared strings table. The
 * parts given with Part then replace or join the generated ones. Each part is either stored or
 * deflated by minizip; when a declared size or damage is asked for, it is instead deflated here
 * and written raw, so that the header's size and checksum are the builder's own. The setters only
 * record flags and sets, so they may be called in any order before Write.
 */
#include "WorkbookBuilder.h"

#include "ImportSystem.h"

#include <stdexcept>
#include <zip.h>
#include <zlib.h>

namespace {

// Escapes the four characters that would end a text or a double-quoted attribute early; every
// other byte, UTF-8 included, passes through as it is, so "a<b" becomes "a&lt;b".
std::string Escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Gives the letters of a zero-based column in bijective base 26. Column 0 is "A" and 25 is "Z".
// Column 27 starts with n = 28, whose last letter is 'B' (27 % 26 = 1); the next n is 27 / 26 = 1,
// giving 'A', so the name is "AB".
std::string ColumnName(std::size_t column) {
    std::string name;
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return name;
}

// Every generated part starts with this declaration; the byte-order mark, when asked for, goes
// before it only in the sheets and the workbook part.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string MainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string RelationNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Raw deflate without a zlib header or trailer (the window bits are negative), which is the form
// of a zip entry's data. The output is sized to deflateBound so that one Z_FINISH call ends the
// stream, and total_out then gives its length.
std::string Deflated(const std::string& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string deflated(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
    stream.avail_out = static_cast<uInt>(deflated.size());
    deflate(&stream, Z_FINISH);
    deflated.resize(stream.total_out);
    deflateEnd(&stream);
    return deflated;
}

} // namespace

// Sheets are numbered in the order they are added: the first becomes xl/worksheets/sheet1.xml with
// relationship rId1.
WorkbookBuilder& WorkbookBuilder::Sheet(std::string name, std::vector<Row> rows) {
    Sheets_.emplace_back(std::move(name), std::move(rows));
    return *this;
}

WorkbookBuilder& WorkbookBuilder::WithReferences() {
    References_ = true;
    return *this;
}

WorkbookBuilder& WorkbookBuilder::WithInlineStrings() {
    Inline_ = true;
    return *this;
}

WorkbookBuilder& WorkbookBuilder::WithDate1904() {
    Date1904_ = true;
    return *this;
}

WorkbookBuilder& WorkbookBuilder::WithByteOrderMark() {
    Mark_ = true;
    return *this;
}

// The column index is zero-based and holds for every sheet of the workbook.
WorkbookBuilder& WorkbookBuilder::NumberColumn(std::size_t column) {
    Numbers_.insert(column);
    return *this;
}

// A later Part of the same name replaces the earlier one.
WorkbookBuilder& WorkbookBuilder::Part(std::string name, std::string bytes) {
    Parts_[std::move(name)] = std::move(bytes);
    return *this;
}

WorkbookBuilder& WorkbookBuilder::WithoutWorkbook() {
    NoWorkbook_ = true;
    return *this;
}

WorkbookBuilder& WorkbookBuilder::DeclaredSize(std::string name, std::uint64_t size) {
    Declared_[std::move(name)] = size;
    return *this;
}

WorkbookBuilder& WorkbookBuilder::Stored(std::string name) {
    Stored_.insert(std::move(name));
    return *this;
}

// Only one damage is kept for each part; a later call for the same part replaces it.
WorkbookBuilder& WorkbookBuilder::Damaged(std::string name, std::string from, std::string to) {
    Damaged_[std::move(name)] = {std::move(from), std::move(to)};
    return *this;
}

// The strings and indices tables outlive this call, so a text met in any sheet keeps the index it
// was first given in the workbook.
std::string WorkbookBuilder::SheetXml(const std::vector<Row>& rows,
                                      std::vector<std::string>& strings,
                                      std::map<std::string, std::size_t>& indices) const {
    std::string xml = (Mark_ ? "\xEF\xBB\xBF" : "") + Declaration + "<worksheet xmlns=\"" +
                      MainNamespace + "\" xmlns:r=\"" + RelationNamespace + "\"><sheetData>";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // With references, each row and cell carries its place, rows counting from one, so the
        // cell in the third column of the second row is "C2".
        xml += References_ ? "<row r=\"" + std::to_string(r + 1) + "\">" : "<row>";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& text = rows[r][c];
            const std::string reference =
                References_ ? " r=\"" + ColumnName(c) + std::to_string(r + 1) + "\"" : "";
            // Without references, an empty cell keeps its column as a styled empty <c/>; with
            // references it is left out, and the next cell's reference places what follows.
            if (text.empty()) {
                if (!References_) {
                    xml += "<c s=\"1\"/>";
                }
                continue;
            }
            // A number column wins over both inline and shared strings, whatever the cell's text.
            if (Numbers_.contains(c)) {
                xml += "<c" + reference + "><v>" + Escaped(text) + "</v></c>";
            } else if (Inline_) {
                xml += "<c" + reference + " t=\"inlineStr\"><is><t xml:space=\"preserve\">" +
                       Escaped(text) + "</t></is></c>";
            } else {
                // Each text once, as a spreadsheet program writes them.
                const auto [known, added] = indices.try_emplace(text, strings.size());
                // try_emplace proposes the next free index; a text already present keeps its first
                // one, so "a", "b", "a" give 0, 1, 0.
                if (added) {
                    strings.push_back(text);
                }
                xml +=
                    "<c" + reference + " t=\"s\"><v>" + std::to_string(known->second) + "</v></c>";
            }
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

// Throws std::runtime_error when the archive cannot be created, a part cannot be written or
// closed, or a damage's text is not found in its part.
void WorkbookBuilder::Write(const std::string& path) const {
    std::map<std::string, std::string> parts;
    std::vector<std::string> strings;
    std::map<std::string, std::size_t> indices;
    std::string sheets;
    std::string relations;
    for (std::size_t i = 0; i < Sheets_.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        parts["xl/worksheets/sheet" + number + ".xml"] =
            SheetXml(Sheets_[i].second, strings, indices);
        sheets += "<sheet name=\"" + Escaped(Sheets_[i].first) + "\" sheetId=\"" + number +
                  "\" r:id=\"rId" + number + "\"/>";
        relations += "<Relationship Id=\"rId" + number + "\" Type=\"" + RelationNamespace +
                     "/worksheet\" Target=\"worksheets/sheet" + number + ".xml\"/>";
    }
    // The shared strings part and its relationship are written even when no cell uses a shared
    // string.
    relations += "<Relationship Id=\"rIdStrings\" Type=\"" + RelationNamespace +
                 "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts["[Content_Types].xml"] =
        Declaration +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    parts["_rels/.rels"] =
        Declaration +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        RelationNamespace + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    parts["xl/workbook.xml"] = (Mark_ ? "\xEF\xBB\xBF" : "") + Declaration + "<workbook xmlns=\"" +
                               MainNamespace + "\" xmlns:r=\"" + RelationNamespace + "\">" +
                               (Date1904_ ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>") +
                               "<sheets>" + sheets + "</sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] =
        Declaration +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
        relations + "</Relationships>";
    // count and uniqueCount are both the number of distinct texts, since SheetXml lists each text
    // only once.
    std::string shared = Declaration + "<sst xmlns=\"" + MainNamespace + "\" count=\"" +
                         std::to_string(strings.size()) + "\" uniqueCount=\"" +
                         std::to_string(strings.size()) + "\">";
    for (const std::string& text : strings) {
        shared += "<si><t xml:space=\"preserve\">" + Escaped(text) + "</t></si>";
    }
    parts["xl/sharedStrings.xml"] = shared + "</sst>";
    // Cleared before the test's own parts are merged, so that only those parts remain in the
    // archive.
    if (NoWorkbook_) {
        parts.clear();
    }
    // Parts given with Part replace generated parts of the same name or add new ones.
    for (const auto& [name, bytes] : Parts_) {
        parts[name] = bytes;
    }

    const zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        throw std::runtime_error("cannot create " + path);
    }
    // The map writes the entries in name order; a failing entry closes the archive before the
    // throw.
    for (const auto& [name, bytes] : parts) {
        const bool stored = Stored_.contains(name);
        const auto declared = Declared_.find(name);
        const auto damaged = Damaged_.find(name);
        // Written raw, so that the header can give any size and any checksum.
        const bool raw = declared != Declared_.end() || damaged != Damaged_.end();
        // Method 0 stores the data. With raw set, minizip takes the data as already compressed and
        // takes the size and checksum from the raw close call.
        int status = zipOpenNewFileInZip2_64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0,
                                             nullptr, stored ? 0 : Z_DEFLATED,
                                             stored ? 0 : Z_DEFAULT_COMPRESSION, raw ? 1 : 0, 1);
        if (status == ZIP_OK && raw) {
            std::string written = bytes;
            if (damaged != Damaged_.end()) {
                const auto& [from, to] = damaged->second;
                const std::size_t at = written.find(from);
                if (at == std::string::npos) {
                    throw std::runtime_error("no " + from + " to damage in " + name);
                }
                // Only the first occurrence of from is replaced.
                written.replace(at, from.size(), to);
            }
            // Compressed here because raw mode leaves compression to the caller.
            const std::string data = stored ? written : Deflated(written);
            status = zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size()));
            // The checksum is of the undamaged bytes, so a damaged part's data no longer matches
            // it.
            const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                    static_cast<uInt>(bytes.size()));
            if (status == ZIP_OK) {
                // The size in the header is the declared one when given, otherwise the undamaged
                // length, which may differ from the damaged text's length.
                status = zipCloseFileInZipRaw64(
                    zip, declared != Declared_.end() ? declared->second : bytes.size(), crc);
            }
        } else if (status == ZIP_OK) {
            status = zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
            if (status == ZIP_OK) {
                status = zipCloseFileInZip(zip);
            }
        }
        if (status != ZIP_OK) {
            zipClose(zip, nullptr);
            throw std::runtime_error("cannot write " + name + " into " + path);
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK) {
        throw std::runtime_error("cannot finish " + path);
    }
}

WorkbookBuilder::Row ListTitles() {
    return {"Code à 7 caractères (et extension PMSI)", "Texte : titre-libellés-notes",
            "Typo ligne libellé", "Date de fin de validité", "Date de début de validité"};
}

// Counts the days from 1899-12-30 to local today plus the offset; for example, 1900-03-01 would
// give 61.
std::string DayNumber(int daysFromToday) {
    using namespace std::chrono;
    const sys_days day = ImportSystem::LocalToday() + days(daysFromToday);
    return std::to_string((day - sys_days(1899y / December / 30)).count());
}
