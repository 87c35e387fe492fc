// The fiche's store at full size: a store made with the writer from a release file's codes
// (ATIH's LIBCIM10MULTI.TXT layout) and, when given, a reference file's acts, with rubrics
// made up in the shapes and sizes of ATIH's ClaML (no ClaML text is needed). Prints the
// writer's time and memory, the store's size, the time to open it, a lookup's time over a
// thousand codes, and what SQLite's quick check would add to each open. Given the store's
// place beside the reference file, also the open as a viewer makes it, the reference file
// hashed. Checks nothing.
//
//   fiche_bench RELEASE_FILE [REFERENCE_FILE] [STORE]    (STORE: where to leave the store)
//
// With --lookup, it makes no store: it times what a viewer does for each CODE on the store an
// import left beside REFERENCE_FILE, the open (the reference file hashed) and the lookup, and
// prints the median and the worst of RUNS runs, in milliseconds.
//
//   fiche_bench --lookup RUNS REFERENCE_FILE CODE...

#include "Ansi.h"
#include "ContentHash.h"
#include "FicheStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time since start on the steady clock, as fractional milliseconds, so that
// sub-millisecond opens and lookups still show.
double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The whole file as raw bytes, read in binary so that each "\r\n" stays for Trimmed to strip; a
// file that cannot be opened gives an empty string, not an error.
std::string Contents(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The kB of a line of /proc/self/status.
long StatusKb(const char* field) {
    // A field is matched as a line prefix: "VmRSS" matches "VmRSS:   12345 kB", and stol skips the
    // spaces after the colon and stops at " kB", giving 12345. Where the file cannot be read, or
    // has no such line, the result is -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(line.find(':') + 1));
        }
    }
    return -1;
}

// Splits at every separator. getline drops a trailing empty field, so "a|b|" gives two fields,
// while "a||b" keeps its empty middle one.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, separator)) {
        fields.push_back(field);
    }
    return fields;
}

// Strips only trailing spaces and carriage returns; leading blanks stay.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Puts the dot after the third character: "E101" becomes "E10.1", while "E10" stays as it is.
std::string Dotted(const std::string& code) {
    return code.size() > 3 ? code.substr(0, 3) + "." + code.substr(3) : code;
}

// A made-up rubric whose length follows its kind: 150 filler characters for a note, 30 for any
// other kind. For kind "exclusion", about "A01", n 2 and code "Z01", the text is "A01 : ", then 30
// x's, then " 2 (Z01)", with one reference to Z01.
Fiche::Rubric Made(const char* kind, const std::string& about, int n, std::string code = "") {
    Fiche::Rubric rubric{kind, std::string(kind == std::string("note") ? 150 : 30, 'x'), {}};
    rubric.Text = about + " : " + rubric.Text + " " + std::to_string(n);
    if (!code.empty()) {
        rubric.Text += " (" + code + ")";
        rubric.References.push_back({code, ""});
    }
    return rubric;
}

// Upper median: of four values it takes the third after sorting, not the mean of the middle two;
// taken by value, so the caller's order stays.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each run opens the store afresh beside the reference file, so each time covers the open, with
// its hashing, and the lookup. The first code without a fiche prints the store's problem and
// returns 1; the item count printed comes from the last run.
int TimeLookups(int runs, const char* reference, char** codes, int count) {
    std::printf("%-10s %6s %14s %13s\n", "code", "items", "median ms", "worst ms");
    for (int c = 0; c < count; ++c) {
        std::vector<double> took;
        std::size_t items = 0;
        for (int i = 0; i < runs; ++i) {
            const Clock::time_point start = Clock::now();
            const Fiche::FicheStore store = Fiche::FicheStore::Open(reference);
            // A store that is not Ready is never queried; its empty answer then counts as a
            // missing fiche below.
            const auto fiche = store.State() == Fiche::FicheStore::Status::Ready
                                   ? store.Lookup(codes[c])
                                   : std::nullopt;
            took.push_back(Milliseconds(start));
            if (!fiche) {
                std::fprintf(stderr, "fiche_bench: no fiche for %s: %s\n", codes[c],
                             store.Problem().c_str());
                return 1;
            }
            items = fiche->size();
        }
        std::printf("%-10s %6zu %14.3f %13.3f\n", codes[c], items, Median(took),
                    *std::max_element(took.begin(), took.end()));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // --lookup needs RUNS, the reference file and at least one code, hence five arguments; a RUNS
    // that atoi reads as zero or less, text included, exits with 2 and no usage line.
    if (argc >= 5 && argv[1] == std::string("--lookup")) {
        const int runs = std::atoi(argv[2]);
        return runs > 0 ? TimeLookups(runs, argv[3], argv + 4, argc - 4) : 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: fiche_bench RELEASE_FILE [REFERENCE_FILE] [STORE]\n"
                             "       fiche_bench --lookup RUNS REFERENCE_FILE CODE...\n");
        return 2;
    }
    std::vector<Fiche::Diagnosis> diagnoses;
    // Lines with fewer than six pipe-separated fields are skipped, the empty last line among them.
    // Field 0 is the code, field 5 the label converted to UTF-8, and fields 1 to 3 fill the next
    // members in order, field 1 by its first character.
    for (const std::string& line : Split(Contents(argv[1]), '\n')) {
        const std::vector<std::string> fields = Split(Trimmed(line), '|');
        if (fields.size() >= 6) {
            diagnoses.push_back(
                {Trimmed(fields[0]), Ansi::ToUtf8(fields[5]), fields[1][0], fields[2], fields[3]});
        }
    }
    std::vector<Fiche::Act> acts;
    std::vector<Fiche::ActTitle> titles;
    std::string referenceBytes;
    if (argc > 2) {
        referenceBytes = Contents(argv[2]);
        int n = 0;
        for (const std::string& line : Split(referenceBytes, '\n')) {
            // Only lines starting "A " that hold a tab are acts: the code lies between "A " and
            // the tab, the label after it.
            if (line.rfind("A ", 0) == 0 && line.find('\t') != std::string::npos) {
                const std::string code = line.substr(2, line.find('\t') - 2);
                // Codes starting with A go to chapter 01, all others to 02; n spreads acts over
                // subdivisions 10 to 29 and sub-subdivisions 10 to 16, so the act with n 23 and a
                // code not starting with A lands under "02.13.12".
                const std::string chapter = code.substr(0, 1) == "A" ? "01" : "02";
                const std::string sub = chapter + "." + std::to_string(n % 20 + 10);
                const std::string subsub = sub + "." + std::to_string(n % 7 + 10);
                // Every fourth act gets a coding instruction, every ninth an advice note, and each
                // an 80-character indication; the fields are positional and follow Fiche::Act's
                // order.
                acts.push_back({code,
                                Ansi::ToUtf8(Trimmed(line.substr(line.find('\t') + 1))),
                                {chapter, sub, subsub},
                                n % 4 == 0 ? "Consigne de codage " + std::to_string(n) : "",
                                n % 9 == 0 ? "Avis HAS " + std::to_string(n) : "",
                                {"Indication : " + std::string(80, 'i')},
                                "01/03/2005",
                                ""});
                ++n;
            }
        }
        // Titles for exactly the places the acts above can name: 2 chapters, 40 subdivisions and
        // 280 sub-subdivisions, 322 titles in all.
        for (const std::string chapter : {"01", "02"}) {
            titles.push_back({chapter, "CHAPITRE " + chapter, {}});
            for (int sub = 10; sub < 30; ++sub) {
                const std::string number = chapter + "." + std::to_string(sub);
                titles.push_back(
                    {number, "SUBDIVISION " + number, {"À l'exclusion de : " + number}});
                for (int subsub = 10; subsub < 17; ++subsub) {
                    titles.push_back({number + "." + std::to_string(subsub), "TITRE", {"Note"}});
                }
            }
        }
    }

    // Chapters by letter, blocks by ten categories, a class for each code but E10-E14's
    // fourth characters, which a modifier gives.
    Fiche::Classification classification{"CIM-10 FR", "2025", {}, {}, {}, {}};
    // Marks of chapters and blocks already written, so that each appears once, just before its
    // first category.
    std::map<char, bool> chapters;
    std::map<std::string, bool> blocks;
    int n = 0;
    for (const Fiche::Diagnosis& diagnosis : diagnoses) {
        const std::string& code = diagnosis.Code;
        const std::string chapter(1, code[0]);
        // A block is named from the first two characters: "K70" and "K703" both fall in "K70-K79".
        const std::string block = code.substr(0, 2) + "0-" + code.substr(0, 2) + "9";
        if (!chapters[code[0]]) {
            chapters[code[0]] = true;
            classification.Classes.push_back({chapter,
                                              "chapter",
                                              "",
                                              "",
                                              {},
                                              {},
                                              {{"preferred", "Chapitre " + chapter, {}},
                                               Made("note", chapter, 0),
                                               Made("exclusion", chapter, 1, "Z00")}});
        }
        if (!blocks[block]) {
            blocks[block] = true;
            classification.Classes.push_back(
                {block,
                 "block",
                 chapter,
                 "",
                 {},
                 {},
                 {{"preferred", "Groupe " + block, {}}, Made("exclusion", block, 2, "Z01")}});
        }
        // Four-character codes from E100 up to E149, compared as strings, get no class of their
        // own; the S04E10_4 modifier given to E10 to E14 below supplies their fourth character.
        const bool fromModifier = code.size() == 4 && code >= "E100" && code < "E150";
        if (fromModifier) {
            continue;
        }
        // The parent is the block for a three-character code, else the code without its last
        // character, dotted: "K703" hangs under "K70". Every twentieth category written is a
        // dagger, with a reference to K77.0 as aster.
        Fiche::Class item{Dotted(code),
                          "category",
                          code.size() == 3 ? block : Dotted(code.substr(0, code.size() - 1)),
                          ++n % 20 == 0 ? "dagger" : "",
                          {},
                          {},
                          {{"preferred", diagnosis.Label, {}}}};
        if (item.Usage == "dagger") {
            item.Rubrics[0].References.push_back({"K77.0", "aster"});
        }
        if (code.size() == 3 && code >= "E10" && code <= "E14") {
            item.ModifiedBy = {"S04E10_4"};
        }
        // As in ATIH's file: a heading's few inclusions and exclusions, a subcategory's one
        // inclusion now and then.
        const int rubrics = code.size() == 3 ? 4 : n % 2;
        for (int i = 0; i < rubrics; ++i) {
            item.Rubrics.push_back(Made(i % 3 == 0 ? "inclusion" : "exclusion", code, i,
                                        i % 3 == 0 ? "" : "A0" + std::to_string(i) + ".-"));
        }
        if (code.size() == 3 && n % 4 == 0) {
            item.Rubrics.push_back(Made("note", code, n));
        }
        classification.Classes.push_back(std::move(item));
    }
    // One modifier with ten classes, .0 to .9, for E10 to E14.
    classification.Modifiers.push_back({"S04E10_4", {Made("text", "E10-E14", 0)}});
    for (int i = 0; i < 10; ++i) {
        classification.ModifierClasses.push_back(
            {"S04E10_4",
             "." + std::to_string(i),
             "",
             {{"preferred", "Avec " + std::to_string(i), {}}}});
    }

    // The identity is the reference bytes' size and content hash; without a reference file it is
    // taken over empty bytes.
    ContentHash hash;
    hash.Update(referenceBytes);
    const Fiche::ReferenceIdentity identity{referenceBytes.size(), hash.Value()};

    const std::string name = argc > 3 ? argv[3] : "/tmp/fiche_bench.db";
    // The writer's memory is the high-water mark after writing less the resident size before it,
    // both in kB.
    const long before = StatusKb("VmRSS");
    const Clock::time_point writing = Clock::now();
    {
        // The writer and the view that Finish returns live only in this block; the bytes are saved
        // under name before it ends.
        Fiche::FicheWriter writer;
        writer.AddClassification(classification);
        for (const Fiche::Diagnosis& diagnosis : diagnoses) {
            writer.AddDiagnosis(diagnosis);
        }
        for (const Fiche::ActTitle& title : titles) {
            writer.AddActTitle(title);
        }
        for (const Fiche::Act& act : acts) {
            writer.AddAct(act);
        }
        const std::string_view bytes =
            writer.Finish(identity, "CIM-10 FR et CCAM importées le 18/12/2026");
        const double written = Milliseconds(writing);
        std::printf("records: %zu classes, %zu diagnoses, %zu acts, %zu titles\n",
                    classification.Classes.size(), diagnoses.size(), acts.size(), titles.size());
        std::printf("writer: %.0f ms, store %.1f MB, peak resident growth %.1f MB\n", written,
                    bytes.size() / 1e6, (StatusKb("VmHWM") - before) / 1024.0);
        std::ofstream(name, std::ios::binary) << bytes;
    }

    // Best of 20 opens with the identity already known, so the minimum leaves out what a first,
    // cold open costs.
    double open = 1e9;
    for (int i = 0; i < 20; ++i) {
        const Clock::time_point start = Clock::now();
        const Fiche::FicheStore store = Fiche::FicheStore::Open(name, identity);
        open = std::min(open, Milliseconds(start));
    }
    const Fiche::FicheStore store = Fiche::FicheStore::Open(name, identity);
    std::printf("open: %.3f ms (best of 20), %s\n", open, store.Problem().c_str());
    // Only when the STORE given is the name the store gets beside the reference file is the
    // viewer's open, which finds it by that name, timed.
    if (argc > 3 && Fiche::StoreNameFor(argv[2]) == name) {
        // As a viewer opens it: the reference file read and hashed first.
        double beside = 1e9;
        for (int i = 0; i < 20; ++i) {
            const Clock::time_point start = Clock::now();
            const Fiche::FicheStore measured = Fiche::FicheStore::Open(argv[2]);
            const auto fiche = measured.Lookup("A06.4");
            beside = std::min(beside, Milliseconds(start));
        }
        std::printf("open beside the reference, which is hashed, and one lookup: %.3f ms (best "
                    "of 20)\n",
                    beside);
    }
    double total = 0, worst = 0;
    int count = 0;
    // About a thousand codes, spread evenly over the release file: 42,000 diagnoses give a step of
    // 42 and exactly 1,000 lookups.
    for (std::size_t i = 0; i < diagnoses.size(); i += diagnoses.size() / 1000) {
        const Clock::time_point start = Clock::now();
        const auto fiche = store.Lookup(diagnoses[i].Code);
        const double took = Milliseconds(start);
        total += took, worst = std::max(worst, took), ++count;
    }
    // A heading that a modifier completes, one of its four-character codes, a plain heading, and
    // the target of the daggers' references.
    for (const char* code : {"E10", "E100", "A06", "K77.0"}) {
        const Clock::time_point start = Clock::now();
        const auto fiche = store.Lookup(code);
        std::printf("lookup %s: %zu items, %.3f ms\n", code, fiche ? fiche->size() : 0,
                    Milliseconds(start));
    }
    if (!acts.empty()) {
        const Clock::time_point start = Clock::now();
        const auto fiche = store.Lookup(acts[acts.size() / 2].Code);
        std::printf("lookup %s: %zu items, %.3f ms\n", acts[acts.size() / 2].Code.c_str(),
                    fiche ? fiche->size() : 0, Milliseconds(start));
    }
    std::printf("lookups: %d codes, mean %.3f ms, worst %.3f ms\n", count, total / count, worst);

    sqlite3* database = nullptr;
    sqlite3_open_v2(name.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    const Clock::time_point checking = Clock::now();
    sqlite3_exec(database, "PRAGMA quick_check", nullptr, nullptr, nullptr);
    std::printf("quick_check: %.1f ms\n", Milliseconds(checking));
    sqlite3_close(database);
    return 0;
}
