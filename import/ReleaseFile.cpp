#include "ReleaseFile.h"

#include "ImportFailure.h"
#include "ImportSystem.h"

#include "Ansi.h"
#include "PageBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace {

using Ansi::IsAsciiCapital;
using Ansi::IsAsciiDigit;

constexpr std::size_t BufferSize = 64 * 1024;
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr char Separator = '|';
constexpr std::size_t FieldCount = 6;
constexpr std::string_view DeletedMark = "*** SU";
// No line of a release file comes near it, its longest labels having some hundreds of
// characters; a file without line ends, or of another kind, must not be held whole.
constexpr std::size_t LongestLine = 64 * 1024;

// Blank: what a line holds when it is empty but for its line end, or a DOS file's last Ctrl-Z.
bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r\x1A") == std::string_view::npos;
}

std::string_view TrimmedSpaces(std::string_view field) {
    const std::size_t begin = field.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    return field.substr(begin, field.find_last_not_of(' ') + 1 - begin);
}

struct Fields {
    std::size_t Count = 0; // how many fields the line has
    std::string_view Code;
    std::string_view Type;
    std::string_view SmrProfile;
    std::string_view PsyType;
    std::string_view Label;
};

// The line's fields; only those of a line with six are named.
Fields Split(std::string_view line) {
    Fields fields;
    fields.Count = static_cast<std::size_t>(std::count(line.begin(), line.end(), Separator)) + 1;
    if (fields.Count != FieldCount) {
        return fields;
    }
    std::string_view field[FieldCount];
    for (std::size_t i = 0; i + 1 < FieldCount; ++i) {
        const std::size_t end = line.find(Separator);
        field[i] = line.substr(0, end);
        line.remove_prefix(end + 1);
    }
    fields.Code = TrimmedSpaces(field[0]);
    fields.Type = TrimmedSpaces(field[1]);
    fields.SmrProfile = TrimmedSpaces(field[2]);
    fields.PsyType = TrimmedSpaces(field[3]);
    fields.Label = line;
    return fields;
}

bool IsLineEnd(char byte) {
    return byte == '\n' || byte == '\r';
}

// Undecided while every byte so far is ASCII, which reads the same either way.
enum class Encoding { Undecided, Windows1252, Utf8 };

// Decided by the first line that holds a byte past ASCII, wherever it is in the file: UTF-8
// when that line is, Windows-1252 otherwise.
Encoding EncodingOf(std::string_view line) {
    const bool ascii = std::all_of(line.begin(), line.end(), [](char byte) {
        return static_cast<unsigned char>(byte) < 0x80;
    });
    if (ascii) {
        return Encoding::Undecided;
    }
    return Ansi::LooksLikeUtf8(line, true) ? Encoding::Utf8 : Encoding::Windows1252;
}

// What a message may show of a field: plain text on one line, and not too much of it.
std::string Shown(std::string_view field, Encoding encoding) {
    LineText text;
    return LineText::Shown(encoding == Encoding::Utf8 ? text.FromUtf8(field)
                                                      : text.FromAnsi(field));
}

// Reads the file in buffers and hands out its lines without their line end.
class Lines {
public:
    Lines(std::FILE* file, const std::string& name)
        : File_(file), Name_(name), Buffer_(BufferSize) {
        // The mark is looked for however the first reads are cut.
        while (End_ < Utf8Mark.size() && Fill()) {
        }
        if (std::string_view(Buffer_.Data(), End_).starts_with(Utf8Mark)) {
            Begin_ = Utf8Mark.size();
            HasMark_ = true;
        }
    }

    bool HasMark() const { return HasMark_; }

    // The next line, or false at the end of the file. CR, LF and CR LF end a line. A line is
    // cut once it is longer than LongestLine, as the reading stops there.
    bool Next(std::string& line) {
        line.clear();
        bool started = false;
        for (;;) {
            if (Begin_ == End_) {
                Begin_ = End_ = 0;
                if (!Fill()) {
                    return started;
                }
            }
            if (AfterCr_) {
                // The LF of a CR LF, perhaps at the start of the next buffer.
                AfterCr_ = false;
                if (Buffer_.Data()[Begin_] == '\n') {
                    ++Begin_;
                    continue;
                }
            }
            const char* start = Buffer_.Data() + Begin_;
            const char* stop = Buffer_.Data() + End_;
            const char* end = std::find_if(start, stop, IsLineEnd);
            line.append(start, end);
            started = true;
            if (end != stop) {
                AfterCr_ = *end == '\r';
                Begin_ = static_cast<std::size_t>(end - Buffer_.Data()) + 1;
                return true;
            }
            Begin_ = End_;
            if (line.size() > LongestLine) {
                return true;
            }
        }
    }

private:
    bool Fill() {
        if (Ended_) {
            return false;
        }
        const std::size_t count =
            std::fread(Buffer_.Data() + End_, 1, Buffer_.Size() - End_, File_);
        if (count == 0) {
            if (std::ferror(File_)) {
                throw ImportFailure(Name_ + " : lecture impossible : " +
                                    ImportSystem::ErrorText(errno != 0 ? errno : EIO));
            }
            Ended_ = true;
            return false;
        }
        End_ += count;
        return true;
    }

    std::FILE* File_;
    const std::string& Name_;
    PageBuffer Buffer_; // where the system copies fastest: see PageBuffer
    std::size_t Begin_ = 0;
    std::size_t End_ = 0;
    bool Ended_ = false;
    bool AfterCr_ = false;
    bool HasMark_ = false;
};

void Note(ReleaseFile::Counts& counts, std::string_view code) {
    if (ReleaseFile::PlaceOf(code) == ReleaseFile::Place::ChapterXX) {
        if (counts.InChapterXX++ == 0) {
            counts.FirstInChapterXX = code;
        }
    } else if (counts.OutsideChapterXX++ == 0) {
        counts.FirstOutsideChapterXX = code;
    }
}

} // namespace

ReleaseFile::Place ReleaseFile::PlaceOf(std::string_view code) {
    const std::string_view category = code.substr(0, 3);
    return category < "V01"    ? Place::BeforeChapterXX
           : category <= "Y98" ? Place::ChapterXX
                               : Place::AfterChapterXX;
}

bool ReleaseFile::IsCode(std::string_view code) {
    if (code.size() < 3 || code.size() > 7 || !IsAsciiCapital(code[0]) || !IsAsciiDigit(code[1]) ||
        !IsAsciiDigit(code[2])) {
        return false;
    }
    for (const char c : code.substr(3)) {
        if (!IsAsciiDigit(c) && !IsAsciiCapital(c) && c != '+') {
            return false;
        }
    }
    return true;
}

bool ReleaseFile::IsSmrProfile(std::string_view field) {
    return (field.size() == 3 || field.size() == 4) &&
           std::all_of(field.begin(), field.end(), [](char c) { return c == 'O' || c == 'N'; });
}

bool ReleaseFile::IsPsyType(std::string_view field) {
    return field.size() == 1 && IsAsciiDigit(field[0]);
}

bool ReleaseFile::Recognises(std::string_view start) {
    if (start.starts_with(Utf8Mark)) {
        start.remove_prefix(Utf8Mark.size());
    }
    while (!start.empty()) {
        const std::size_t end = std::min(start.find_first_of("\r\n"), start.size());
        const std::string_view line = start.substr(0, end);
        if (!IsBlank(line)) {
            // More fields than six is still a release file, whose reading says what is wrong.
            return std::count(line.begin(), line.end(), Separator) + 1 >=
                   static_cast<std::ptrdiff_t>(FieldCount);
        }
        start.remove_prefix(std::min(end + 1, start.size()));
    }
    return false;
}

ReleaseFile::Counts ReleaseFile::Read(std::FILE* file, const std::string& name, LineText& text,
                                      const KeepCode& keep) {
    Lines lines(file, name);
    Encoding encoding = lines.HasMark() ? Encoding::Utf8 : Encoding::Undecided;
    Counts counts;
    std::unordered_set<std::string> seen;
    std::string line;
    for (std::size_t number = 1; lines.Next(line); ++number) {
        if (IsBlank(line)) {
            continue;
        }
        const auto where = [&] { return name + ", ligne " + std::to_string(number) + " : "; };
        if (line.size() > LongestLine) {
            throw ImportFailure(where() + "ligne de plus de " + std::to_string(LongestLine) +
                                " octets, ce qu'aucun fichier de la CIM-10 FR n'a");
        }
        if (encoding == Encoding::Undecided) {
            encoding = EncodingOf(line);
        }
        const Fields fields = Split(line);
        if (fields.Count != FieldCount) {
            // A field more or less means another layout, whose labels would be wrong.
            throw ImportFailure(
                where() +
                (fields.Count == 1
                     ? std::string("un seul champ (aucun « | ») au lieu de six")
                     : std::to_string(fields.Count) + " champs séparés par « | » au lieu de six"));
        }
        if (!IsCode(fields.Code)) {
            throw ImportFailure(where() + "« " + Shown(fields.Code, encoding) +
                                " » n'est pas un code de la CIM-10");
        }
        if (fields.Type.size() != 1 || fields.Type[0] < '0' || fields.Type[0] > '4') {
            throw ImportFailure(where() + "type MCO/HAD « " + Shown(fields.Type, encoding) +
                                " » inconnu (de 0 à 4)");
        }
        const std::string label =
            encoding == Encoding::Utf8 ? text.FromUtf8(fields.Label) : text.FromAnsi(fields.Label);
        Note(counts, fields.Code);
        if (fields.Type == "3" && std::string_view(label).starts_with(DeletedMark)) {
            ++counts.Deleted; // a coder must not pick a deleted code
            continue;
        }
        if (!seen.emplace(fields.Code).second) {
            ++counts.Repeated;
            continue;
        }
        keep(fields.Code, fields.Type[0], label,
             IsSmrProfile(fields.SmrProfile) ? fields.SmrProfile : std::string_view(),
             IsPsyType(fields.PsyType) ? fields.PsyType : std::string_view());
        ++counts.Kept;
    }
    // A file that gives nothing would replace a good reference file with an empty one.
    if (counts.Kept == 0) {
        throw ImportFailure(
            name + " : aucun diagnostic à écrire" +
            (counts.Deleted == 1 ? std::string(" : son seul code est marqué supprimé")
             : counts.Deleted > 1
                 ? " : ses " + std::to_string(counts.Deleted) + " codes sont tous marqués supprimés"
                 : std::string(" : le fichier ne tient aucun code")));
    }
    return counts;
}
