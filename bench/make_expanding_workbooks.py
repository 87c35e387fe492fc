#!/usr/bin/python3
"""Makes workbooks of a few kilobytes whose parts inflate far past their size, the ones a
reader that copies or queues what it inflates turns into gigabytes: one long shared string that
thousands of cells point to, a hundred million empty shared strings, rows of long inline strings
and markup nested without end; and a list of a million acts, each of its own code, and one
with every bound nearly reached at once, which are within them and must be imported. Each sheet has the CCAM list's titles in its first row, so that
the import reads it as the list.

    make_expanding_workbooks.py FOLDER          the benchmark's workbooks, into FOLDER
    make_expanding_workbooks.py --seeds FOLDER  smaller ones of at most 8 KiB, as fuzz seeds
                                                (a first byte of 3 makes fuzz_import read them
                                                as a whole archive)
"""

import io
import sys
import zipfile
from pathlib import Path

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELATIONS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
TITLES = ["Code à 7 caractères (et extension PMSI)", "Texte : titre-libellés-notes",
          "Typo ligne libellé", "Date de fin de validité"]


def workbook_parts():
    return {
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                               'content-types"><Default Extension="xml" '
                               'ContentType="application/xml"/></Types>',
        "xl/workbook.xml": f'<workbook xmlns="{MAIN}" xmlns:r="{RELATIONS}"><sheets>'
                           '<sheet name="CCAM" sheetId="1" r:id="rId1"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels":
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            f'<Relationship Id="rId1" Type="{RELATIONS}/worksheet" '
            'Target="worksheets/sheet1.xml"/>'
            f'<Relationship Id="rId2" Type="{RELATIONS}/sharedStrings" '
            'Target="sharedStrings.xml"/></Relationships>',
    }


def title_row():
    return "<row>" + "".join(f'<c t="s"><v>{i}</v></c>' for i in range(len(TITLES))) + "</row>"


def title_items():
    return "".join(f"<si><t>{title}</t></si>" for title in TITLES)


def sheet(rows):
    return f'<worksheet xmlns="{MAIN}"><sheetData>{title_row()}{rows}</sheetData></worksheet>'


def write(path, parts, first_byte=None):
    """parts: name to text, or to a list of pieces written one after the other."""
    archive_bytes = io.BytesIO()
    with zipfile.ZipFile(archive_bytes, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, text in parts.items():
            with archive.open(name, "w", force_zip64=True) as entry:
                for piece in text if isinstance(text, list) else [text]:
                    entry.write(piece.encode("utf-8"))
    with open(path, "wb") as file:
        # The fuzzer takes the first byte for itself: the archive after it is whole.
        if first_byte is not None:
            file.write(bytes([first_byte]))
        file.write(archive_bytes.getvalue())


def long_shared_string(length, cells):
    """One shared string of `length` bytes in the text column of `cells` title rows."""
    parts = workbook_parts()
    parts["xl/sharedStrings.xml"] = f"<sst>{title_items()}<si><t>{'x' * length}</t></si></sst>"
    row = f'<row><c/><c t="s"><v>{len(TITLES)}</v></c><c t="inlineStr"><is><t>T</t></is></c></row>'
    parts["xl/worksheets/sheet1.xml"] = sheet(row * cells)
    return parts


def empty_shared_strings(count):
    parts = workbook_parts()
    block = "<si/>" * 100000
    pieces = ["<sst>" + title_items()] + [block] * (count // 100000) + \
             ["<si/>" * (count % 100000), "</sst>"]
    parts["xl/sharedStrings.xml"] = pieces
    parts["xl/worksheets/sheet1.xml"] = sheet("")
    return parts


def long_inline_rows(length, rows):
    """Rows of acts whose label is an inline string of `length` bytes."""
    parts = workbook_parts()
    parts["xl/sharedStrings.xml"] = f"<sst>{title_items()}</sst>"
    label = "y" * length
    body = "".join(f'<row><c t="inlineStr"><is><t>AHQP{i % 1000:03d}</t></is></c>'
                   f'<c t="inlineStr"><is><t>{label}</t></is></c>'
                   '<c t="inlineStr"><is><t>T</t></is></c></row>' for i in range(rows))
    parts["xl/worksheets/sheet1.xml"] = sheet(body)
    return parts


def distinct_acts(count):
    """A list of `count` acts, each of its own code: within every bound, and to be imported."""
    parts = workbook_parts()
    parts["xl/sharedStrings.xml"] = f"<sst>{title_items()}</sst>"

    def code(n):
        letters = "".join(chr(65 + n // 1000 // 26 ** i % 26) for i in range(4))
        return f"{letters}{n % 1000:03d}"

    cell = '<c t="inlineStr"><is><t>{}</t></is></c>'
    rows = (f'<row>{cell.format(code(n))}<c/>{cell.format("L")}</row>' for n in range(count))
    parts["xl/worksheets/sheet1.xml"] = [sheet("")[:-len("</sheetData></worksheet>")],
                                         *rows, "</sheetData></worksheet>"]
    return parts


def every_bound_at_once():
    """Shared strings near their bounds, a title row of 4 MB of text, a million distinct acts
    and a start tag of 768 KiB, which expat holds several times over as it grows its buffer:
    within every bound, and to be imported."""
    parts = distinct_acts(1_048_000)
    parts["xl/sharedStrings.xml"] = [f"<sst>{title_items()}"] + \
        [f"<si><t>{n:05d}{'z' * 31995}</t></si>" for n in range(520)] + ["</sst>"]
    sheet_parts = parts["xl/worksheets/sheet1.xml"]
    long_cells = "".join(f'<c t="inlineStr"><is><t>{"w" * 32000}</t></is></c>'
                         for _ in range(127))
    sheet_parts[0] = sheet_parts[0].replace("</row>", long_cells + "</row>", 1)
    sheet_parts.insert(-1, f'<row spans="{"9" * (3 << 18)}"/>')
    return parts


def nested(depth):
    parts = workbook_parts()
    parts["xl/sharedStrings.xml"] = f"<sst>{title_items()}</sst>"
    parts["xl/worksheets/sheet1.xml"] = [sheet("")[:-len("</sheetData></worksheet>")],
                                         "<row><c>", "<x>" * depth]
    return parts


def main():
    seeds = sys.argv[1:2] == ["--seeds"]
    arguments = sys.argv[2:] if seeds else sys.argv[1:]
    if len(arguments) != 1:
        sys.exit(__doc__)
    folder = Path(arguments[0])
    folder.mkdir(parents=True, exist_ok=True)
    if seeds:
        made = {
            "expand_long_shared_string": long_shared_string(1 << 20, 4000),
            "expand_empty_shared_strings": empty_shared_strings(900_000),
            "expand_long_inline_rows": long_inline_rows(33000, 70),
            "expand_nesting": nested(2_000_000),
        }
        for name, parts in made.items():
            write(folder / name, parts, first_byte=3)
        return
    made = {
        "one_1MB_string_in_4000_cells.xlsx": long_shared_string(1 << 20, 4000),
        "one_4MB_string_in_4000_cells.xlsx": long_shared_string(4 << 20, 4000),
        "one_16MB_string_in_4000_cells.xlsx": long_shared_string(16 << 20, 4000),
        "one_32767_byte_string_in_100000_cells.xlsx": long_shared_string(32767, 100000),
        "100_million_empty_strings.xlsx": empty_shared_strings(100_000_000),
        "nested_10_million_deep.xlsx": nested(10_000_000),
        "a_million_distinct_acts.xlsx": distinct_acts(1_048_575),
        "every_bound_at_once.xlsx": every_bound_at_once(),
    }
    for name, parts in made.items():
        write(folder / name, parts)


if __name__ == "__main__":
    main()
