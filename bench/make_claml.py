#!/usr/bin/python3
"""Makes a full-size CIM-10 FR in ClaML for the benchmarks, in the shapes of ATIH's file (its
head, its indentation, its rubrics and labels) from a release file's codes and long labels:
made here, not ATIH's. Chapters and blocks are made up from code ranges (blocks of ten
categories, every fifth chapter's blocks grouped in blocks of their own); E10-E14 take their
fourth characters from a modifier, as in ATIH's file, and the codes of five characters and
more come through modifiers too, one for each set of final characters that several categories
share, so that the file holds some 14 000 classes and 7 Mio; some categories are dagger codes whose
label names an asterisk code; some have inclusions, exclusions with references (ranges among
them), lists of fragments, coding hints and notes.

    make_claml.py LIBCIM10MULTI.TXT OUT.xml [OUT.zip]
    make_claml.py --hostile FOLDER     ClaMLs made to hurt a reader, and ones that go near
                                       every bound and must be read, into FOLDER
"""

import sys
import zipfile
from xml.sax.saxutils import escape

CHAPTERS = [("I", "A00", "B99"), ("II", "C00", "D48"), ("III", "D50", "D89"),
            ("IV", "E00", "E90"), ("V", "F00", "F99"), ("VI", "G00", "G99"),
            ("VII", "H00", "H59"), ("VIII", "H60", "H95"), ("IX", "I00", "I99"),
            ("X", "J00", "J99"), ("XI", "K00", "K93"), ("XII", "L00", "L99"),
            ("XIII", "M00", "M99"), ("XIV", "N00", "N99"), ("XV", "O00", "O99"),
            ("XVI", "P00", "P96"), ("XVII", "Q00", "Q99"), ("XVIII", "R00", "R99"),
            ("XIX", "S00", "T98"), ("XX", "V01", "Y98"), ("XXI", "Z00", "Z99"),
            ("XXII", "U00", "U99")]
KINDS = ["coding-hint", "definition", "exclusion", "footnote", "inclusion", "introduction",
         "modifierlink", "note", "preferred", "text"]
MODIFIER = "S04E10_4"
MODIFIED = {"E10", "E11", "E12", "E13", "E14"}


def dotted(code):
    return code if len(code) <= 3 else code[:3] + "." + code[3:]


def read_release(path):
    codes = []
    with open(path, encoding="cp1252", newline="") as release:
        for line in release:
            fields = line.rstrip("\r\n").split("|")
            if len(fields) < 6 or fields[5].startswith("*** SU"):
                continue
            codes.append((fields[0].strip(), fields[5].strip()))
    return codes


class Writer:
    def __init__(self):
        self.parts = []
        self.next_id = 0

    def out(self, text):
        self.parts.append(text)

    def rubric(self, kind, label, indent="\t\t", fragments=False):
        self.next_id += 1
        lang = '<Label xml:lang="fr">' if fragments else \
            '<Label xml:lang="fr" xml:space="default">'
        self.out(f'{indent}<Rubric id="id-bench-{self.next_id}" kind="{kind}">\n'
                 f'{indent}\t{lang}{label}</Label>\n{indent}</Rubric>\n')


def reference(code, usage="", shown=None):
    attributes = ' class="in brackets"'
    if shown is not None:
        attributes += f' code="{code}"'
    if usage:
        attributes += f' usage="{usage}"'
    return f"<Reference{attributes}>{shown or code}</Reference>"


def hostile(folder):
    head = '<?xml version="1.0" encoding="UTF-8"?>\n'
    bomb = "".join(f' <!ENTITY l{i + 1} "{("&l" + str(i) + ";") * 10}">\n' for i in range(9))
    files = {
        "bomb.xml": head + '<!DOCTYPE ClaML [\n <!ENTITY l0 "lol">\n' + bomb +
        ']>\n<ClaML><Title>&l9;</Title></ClaML>\n',
        "external.xml": head + '<!DOCTYPE ClaML [<!ENTITY p SYSTEM "file:///etc/passwd">]>\n'
        '<ClaML><Title>&p;</Title></ClaML>\n',
        "deep.xml": "<ClaML>" + "<x>" * 1000000,
        "huge_text.xml": '<ClaML><Class code="A00"><Rubric kind="note"><Label>' +
        "mot " * 10000000 + "</Label></Rubric></Class></ClaML>",
        "cut.xml": '<ClaML><Class code="A00"><Rubric kind="note"><Label>coup',
        # Near every bound at once, and within them: read whole.
        "long_rubrics.xml": '<ClaML><Class code="A00">' +
        ('<Rubric kind="note"><Label>' + "x" * 60000 + "</Label></Rubric>\n") * 380 +
        "</Class></ClaML>\n",
        "many_classes.xml": "<ClaML>" + '<Class code="B00" kind="category"/>\n' * 99000 +
        "</ClaML>\n",
        "many_rubrics.xml": "<ClaML>" + ('<Class code="C00">' + '<Rubric kind="note"><Label>y'
                                         '</Label></Rubric>' * 10 + "</Class>\n") * 19900 +
        "</ClaML>\n",
    }
    for name, text in files.items():
        with open(f"{folder}/{name}", "w", encoding="utf-8") as out:
            out.write(text)
    comment = "<!-- " + "c" * 1000 + " -->\n"
    with zipfile.ZipFile(f"{folder}/inflates_100_mio.zip", "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("cim10.xml", "<ClaML>" + comment * (100 * 1024) + "</ClaML>")
    with zipfile.ZipFile(f"{folder}/whole.zip", "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("cim10.xml", files["long_rubrics.xml"])
    with open(f"{folder}/whole.zip", "rb") as whole:
        data = whole.read()
    with open(f"{folder}/cut.zip", "wb") as cut:
        cut.write(data[:len(data) // 2])


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--hostile":
        hostile(sys.argv[2])
        return
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    codes = read_release(sys.argv[1])
    labels = {dotted(code): label for code, label in codes}
    categories = [dotted(code) for code, _ in codes if len(code) == 3]
    writer = Writer()
    out = writer.out
    out('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE ClaML SYSTEM "ClaML.dtd">\n'
        '<ClaML version="2.0.0">\n'
        f'\t<Meta name="TopLevelSort" value="{" ".join(c[0] for c in CHAPTERS)}"/>\n'
        '\t<Meta name="lang" value="fr"/>\n'
        '\t<Identifier authority="BENCH" uid="2025"/>\n'
        '\t<Title date="2025-01-01" name="CIM-10-FR" version="2025">Classification faite pour '
        'les mesures, sur les codes d\'un fichier de la CIM-10 FR</Title>\n'
        '\t<ClassKinds>\n\t\t<ClassKind name="category"/>\n\t\t<ClassKind name="block"/>\n'
        '\t\t<ClassKind name="chapter"/>\n\t</ClassKinds>\n'
        '\t<UsageKinds>\n\t\t<UsageKind mark="*" name="aster"/>\n'
        '\t\t<UsageKind mark="\u2020" name="dagger"/>\n\t</UsageKinds>\n\t<RubricKinds>\n')
    for kind in KINDS:
        out(f'\t\t<RubricKind inherited="false" name="{kind}"/>\n')
    out("\t</RubricKinds>\n")

    # The modifier of E10-E14, its classes named after E10's subcategories' labels.
    out(f'\t<Modifier code="{MODIFIER}">\n')
    for digit in range(10):
        out(f'\t\t<SubClass code=".{digit}"/>\n')
    writer.rubric("text", "<Para>Les subdivisions suivantes peuvent être utilisées comme "
                  "quatrième caractère avec les rubriques E10-E14 :</Para>")
    out("\t</Modifier>\n")
    for digit in range(10):
        label = labels.get(f"E10.{digit}")
        if label is None:
            continue
        short = label.split(", ", 1)[-1]
        out(f'\t<ModifierClass code=".{digit}" modifier="{MODIFIER}">\n'
            f'\t\t<SuperClass code="{MODIFIER}"/>\n')
        writer.rubric("preferred", escape(short))
        out("\t</ModifierClass>\n")

    # A modifier for each set of final characters: the codes of five characters and more.
    extensions = {}
    for code, _ in codes:
        if len(code) >= 5 and code[:3] not in MODIFIED:
            parent = dotted(code[:4]) if dotted(code[:4]) in labels else code[:3]
            extensions.setdefault(parent, []).append(dotted(code)[len(parent):])
    modifier_of = {}
    for parent, finals in extensions.items():
        modifier_of.setdefault(tuple(finals), []).append(parent)
    modified_by = {}
    for number, (finals, parents) in enumerate(modifier_of.items()):
        first = parents[0]
        name = f"S{number + 5:02d}{first.replace('.', '')}_{len(first.replace('.', '')) + 1}"
        out(f'\t<Modifier code="{name}">\n')
        for final in finals:
            out(f'\t\t<SubClass code="{final}"/>\n')
        writer.rubric("text", "<Para>Les subdivisions suivantes peuvent être utilisées avec "
                      f"les rubriques {escape(', '.join(parents[:5]))} :</Para>")
        out("\t</Modifier>\n")
        for final in finals:
            label = labels[first + final]
            short = label.split(" - ", 1)[-1] if " - " in label else label.split(", ")[-1]
            out(f'\t<ModifierClass code="{final}" modifier="{name}">\n'
                f'\t\t<SuperClass code="{name}"/>\n')
            writer.rubric("preferred", escape(short))
            out("\t</ModifierClass>\n")
        for parent in parents:
            modified_by[parent] = name

    # Chapters, then each chapter's blocks of ten categories.
    chapter_of = {}
    blocks = []
    for number, (name, first, last) in enumerate(CHAPTERS):
        inside = [c for c in categories if first <= c <= last]
        if not inside:
            continue
        chapter_blocks = [inside[i:i + 10] for i in range(0, len(inside), 10)]
        outer = []
        if number % 5 == 1:
            for i in range(0, len(chapter_blocks), 5):
                group = chapter_blocks[i:i + 5]
                outer.append((f"{group[0][0]}-{group[-1][-1]}", group))
        else:
            outer = [(None, [block]) for block in chapter_blocks]
        chapter_of[name] = (first, last, outer)
        blocks.append(name)

    block_of = {}
    for name in blocks:
        first, last, outer = chapter_of[name]
        out(f'\t<Class code="{name}" kind="chapter">\n')
        for outer_code, group in outer:
            for block in ([outer_code] if outer_code else [f"{b[0]}-{b[-1]}" for b in group]):
                out(f'\t\t<SubClass code="{block}"/>\n')
        writer.rubric("preferred", f"Chapitre {name} des codes {first} à {last}")
        writer.rubric("note", f"<Para>Ce chapitre comprend les codes {first} à {last}.</Para>")
        out("\t</Class>\n")
        for outer_code, group in outer:
            if outer_code:
                out(f'\t<Class code="{outer_code}" kind="block">\n'
                    f'\t\t<SuperClass code="{name}"/>\n')
                for block in group:
                    out(f'\t\t<SubClass code="{block[0]}-{block[-1]}"/>\n')
                writer.rubric("preferred", f"Groupe des codes {outer_code}")
                out("\t</Class>\n")
            for block in group:
                code = f"{block[0]}-{block[-1]}"
                out(f'\t<Class code="{code}" kind="block">\n'
                    f'\t\t<SuperClass code="{outer_code or name}"/>\n')
                for category in block:
                    out(f'\t\t<SubClass code="{category}"/>\n')
                    block_of[category] = code
                writer.rubric("preferred", f"Groupe des codes {code}")
                out("\t</Class>\n")

    # Every code of the release file but those that modifiers give.
    children = {}
    for code, _ in codes:
        if len(code) > 3:
            children.setdefault(dotted(code)[:3], []).append(dotted(code))
    all_codes = [dotted(code) for code, _ in codes]
    for index, code in enumerate(all_codes):
        if (code[:3] in MODIFIED and len(code) == 5) or len(code) > 5:
            continue
        parent = block_of.get(code) if len(code) == 3 else None
        if parent is None and len(code) > 3:
            parent = code[:3]
            for length in range(len(code) - 1, 3, -1):
                if code[:length] in labels:
                    parent = code[:length]
                    break
        if parent is None:
            continue
        other = all_codes[(index * 7919 + 13) % len(all_codes)]
        dagger = len(code) == 5 and code[0] in "AB" and index % 40 == 0
        usage = ' usage="dagger"' if dagger else ""
        out(f'\t<Class code="{code}" kind="category"{usage}>\n'
            f'\t\t<SuperClass code="{parent}"/>\n')
        if code in MODIFIED:
            out(f'\t\t<ModifiedBy all="true" code="{MODIFIER}"/>\n')
        if code in modified_by:
            out(f'\t\t<ModifiedBy all="true" code="{modified_by[code]}"/>\n')
        for child in children.get(code, []):
            if len(child) == 5 and code not in MODIFIED:
                out(f'\t\t<SubClass code="{child}"/>\n')
        label = escape(labels[code])
        if dagger:
            aster = next((c for c in all_codes[index:] if c[0] in "GHIJKMN"), "K77.0")
            label += reference(aster, "aster")
        writer.rubric("preferred", label)
        if index % 2 == 0:
            writer.rubric("inclusion", escape(labels[code]) + " SAI")
        if index % 4 == 1:
            writer.rubric("exclusion", escape(labels[other].lower()) + reference(other))
        if index % 9 == 2 and len(other) == 5:
            writer.rubric("exclusion", '\n\t\t\t\t<Fragment type="list">consécutive à :</Fragment>'
                          '\n\t\t\t\t<Fragment type="list">' + escape(labels[other].lower()) +
                          reference(other[:3], shown=other[:3] + ".-") +
                          "</Fragment>\n\t\t\t", fragments=True)
        if len(code) == 3 and index % 5 == 0:
            writer.rubric("coding-hint", "Utiliser, au besoin, un code supplémentaire" +
                          reference(other) + "pour identifier la cause. ")
        if len(code) == 3 and index % 11 == 0:
            writer.rubric("note", f"<Para>Une note sur {label}.</Para>")
        out("\t</Class>\n")
    out("</ClaML>\n")

    text = "".join(writer.parts).encode("utf-8")
    with open(sys.argv[2], "wb") as xml:
        xml.write(text)
    if len(sys.argv) == 4:
        with zipfile.ZipFile(sys.argv[3], "w", zipfile.ZIP_DEFLATED) as archive:
            archive.writestr("cim10fr2025syst_claml_bench.xml", text)


if __name__ == "__main__":
    main()
