/*
 * Joins two release files read whole into memory. ReadWhole fills one HalfRead per file through
 * ReleaseFile::Read. WhyNotHalves then refuses any pair that shares a kept code or is not one file
 * of chapter XX alone beside one without it. PlaceOfChapterXX finds the index where chapter XX's
 * block goes in the other file. Read hands the three runs on and merges the counts.
 */
#include "ReleaseHalves.h"

#include "ImportFailure.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

using Place = ReleaseFile::Place;

struct Diagnosis {
    std::string Code;
    char Type = '0';
    std::string Label;
    std::string SmrProfile;
    std::string PsyType;
};

// Half points at the caller's Half, which must outlive this. Counts take in every code line,
// deleted and repeated ones too, so the chapter tests see codes that Codes lacks.
struct HalfRead {
    const ReleaseHalves::Half* Half = nullptr;
    std::vector<Diagnosis> Codes; // those kept, in the file's order
    ReleaseFile::Counts Counts;

    bool HoldsOnlyChapterXX() const {
        return Counts.InChapterXX > 0 && Counts.OutsideChapterXX == 0;
    }
    bool HoldsNoChapterXX() const { return Counts.InChapterXX == 0; }
};

HalfRead ReadWhole(const ReleaseHalves::Half& half, LineText& text) {
    HalfRead read;
    read.Half = &half;
    read.Counts =
        ReleaseFile::Read(half.File, half.Name, text,
                          [&](std::string_view code, char type, std::string_view label,
                              std::string_view smrProfile, std::string_view psyType) {
                              read.Codes.push_back({std::string(code), type, std::string(label),
                                                    std::string(smrProfile), std::string(psyType)});
                          });
    return read;
}

std::optional<std::string> SharedCode(const HalfRead& first, const HalfRead& second) {
    // The views point into first.Codes, which outlives the set. The code named is the first of
    // second, in its order, that first also kept.
    std::unordered_set<std::string_view> codes;
    for (const Diagnosis& diagnosis : first.Codes) {
        codes.insert(diagnosis.Code);
    }
    for (const Diagnosis& diagnosis : second.Codes) {
        if (codes.contains(diagnosis.Code)) {
            return diagnosis.Code;
        }
    }
    return std::nullopt;
}

// Why two release files are not the two halves of one, or nothing when they are.
std::optional<std::string> WhyNotHalves(const HalfRead& first, const HalfRead& second) {
    if (const std::optional<std::string> code = SharedCode(first, second)) {
        return "le code " + *code + " est dans les deux";
    }
    if ((first.HoldsOnlyChapterXX() && second.HoldsNoChapterXX()) ||
        (second.HoldsOnlyChapterXX() && first.HoldsNoChapterXX())) {
        return std::nullopt;
    }
    if (first.HoldsNoChapterXX() && second.HoldsNoChapterXX()) {
        return std::string("aucun des deux ne tient le chapitre XX");
    }
    if (first.HoldsOnlyChapterXX() && second.HoldsOnlyChapterXX()) {
        return std::string("les deux ne tiennent que le chapitre XX");
    }
    // Every case left has one file holding codes both in and out of chapter XX, so this pick
    // always lands on such a file and names its first code of each kind.
    const HalfRead& mixed =
        first.Counts.InChapterXX > 0 && first.Counts.OutsideChapterXX > 0 ? first : second;
    return mixed.Half->Name + " tient des codes du chapitre XX (" + mixed.Counts.FirstInChapterXX +
           ") et d'autres chapitres (" + mixed.Counts.FirstOutsideChapterXX + ")";
}

// Where chapter XX goes among the other chapters' codes: after the last code before V01, which
// must not come after the first code past Y98.
std::size_t PlaceOfChapterXX(const HalfRead& others) {
    const std::vector<Diagnosis>& codes = others.Codes;
    const auto before = [](const Diagnosis& diagnosis) {
        return ReleaseFile::PlaceOf(diagnosis.Code) == Place::BeforeChapterXX;
    };
    const auto lastBefore = std::find_if(codes.rbegin(), codes.rend(), before);
    // For [A00, B01, Z00] the last code before V01 is B01, and rend minus its reverse iterator
    // gives 2, so chapter XX goes at index 2. With no such code, place is 0.
    const std::size_t place =
        static_cast<std::size_t>(codes.rend() - lastBefore); // just after it, or 0
    const auto firstAfter = std::find_if_not(codes.begin(), codes.end(), before);
    // This file holds no chapter XX code, so the first code not before V01 is past Y98. For [A00,
    // Z00, B01] it sits at 1, before place 3, and the file is refused naming Z00 and B01.
    if (firstAfter != codes.end() && static_cast<std::size_t>(firstAfter - codes.begin()) < place) {
        throw ImportFailure(others.Half->Name + " : le code " + firstAfter->Code +
                            " vient avant le code " + codes[place - 1].Code +
                            " : la place du chapitre XX, après les codes qui précèdent V01 et "
                            "avant ceux qui suivent Y98, ne se trouve pas");
    }
    return place;
}

} // namespace

ReleaseFile::Counts ReleaseHalves::Read(const Half& first, const Half& second, LineText& text,
                                        const ReleaseFile::KeepCode& keep) {
    // Both are read before either is judged, so a read error in either stops everything before any
    // code reaches keep.
    const HalfRead one = ReadWhole(first, text);
    const HalfRead other = ReadWhole(second, text);
    if (const std::optional<std::string> why = WhyNotHalves(one, other)) {
        throw ImportFailure(first.Name + " et " + second.Name +
                            " : ce ne sont pas les deux moitiés de la CIM-10 FR (le chapitre XX, "
                            "V01-Y98, et tous les autres) : " +
                            *why);
    }
    const HalfRead& chapter = one.HoldsOnlyChapterXX() ? one : other;
    const HalfRead& others = one.HoldsOnlyChapterXX() ? other : one;
    const std::size_t place = PlaceOfChapterXX(others);

    const auto hand = [&](const Diagnosis& diagnosis) {
        keep(diagnosis.Code, diagnosis.Type, diagnosis.Label, diagnosis.SmrProfile,
             diagnosis.PsyType);
    };
    std::for_each(others.Codes.begin(), others.Codes.begin() + static_cast<std::ptrdiff_t>(place),
                  hand);
    std::for_each(chapter.Codes.begin(), chapter.Codes.end(), hand);
    std::for_each(others.Codes.begin() + static_cast<std::ptrdiff_t>(place), others.Codes.end(),
                  hand);

    // The chapter file has no code outside chapter XX, so OutsideChapterXX and its first code come
    // from others. Chapter XX's count and first code replace others' zero and empty string.
    ReleaseFile::Counts counts = others.Counts;
    counts.Kept += chapter.Counts.Kept;
    counts.Deleted += chapter.Counts.Deleted;
    counts.Repeated += chapter.Counts.Repeated;
    counts.InChapterXX = chapter.Counts.InChapterXX;
    counts.FirstInChapterXX = chapter.Counts.FirstInChapterXX;
    return counts;
}
