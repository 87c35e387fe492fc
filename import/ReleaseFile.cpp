#include "ReleaseFile.h"

#include "ImportFailure.h"
#include "ImportSystem.h"

#include "Ansi.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t BufferSize = 64 * 1024;
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr char Separator = '|';
constexpr std::size_t FieldCount = 6;
constexpr std::string_view DeletedMark = "*** SU";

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
    std::string_view Code;
    std::string_view Type;
    std::string_view Label; // the sixth field and anything after it: a label may hold a '|'
};

// Null when the line has fewer than six fields.
std::optional<Fields> Split(std::string_view line) {
    std::string_view field[FieldCount];
    for (std::size_t i = 0; i + 1 < FieldCount; ++i) {
        const std::size_t end = line.find(Separator);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        field[i] = line.substr(0, end);
        line.remove_prefix(end + 1);
    }
    return Fields{TrimmedSpaces(field[0]), TrimmedSpaces(field[1]), line};
}

enum class Encoding { Windows1252, Utf8 };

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
        // The encoding is decided on the first buffer whole, however the reads are cut.
        while (End_ < Buffer_.size() && Fill()) {
        }
        const std::string_view start(Buffer_.data(), End_);
        if (start.starts_with(Utf8Mark)) {
            Encoding_ = Encoding::Utf8;
            Begin_ = Utf8Mark.size();
        } else if (Ansi::LooksLikeUtf8(start, Ended_)) {
            Encoding_ = Encoding::Utf8;
        }
    }

    Encoding FileEncoding() const { return Encoding_; }

    // The next line, or false at the end of the file. A lone CR stays in the line.
    bool Next(std::string& line) {
        line.clear();
        for (;;) {
            const char* start = Buffer_.data() + Begin_;
            const auto* end = static_cast<const char*>(std::memchr(start, '\n', End_ - Begin_));
            if (end != nullptr) {
                line.append(start, static_cast<std::size_t>(end - start));
                Begin_ = static_cast<std::size_t>(end - Buffer_.data()) + 1;
                break;
            }
            line.append(start, End_ - Begin_);
            Begin_ = End_ = 0;
            if (!Fill()) {
                if (line.empty()) {
                    return false;
                }
                break;
            }
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    }

private:
    bool Fill() {
        if (Ended_) {
            return false;
        }
        const std::size_t count =
            std::fread(Buffer_.data() + End_, 1, Buffer_.size() - End_, File_);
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
    std::vector<char> Buffer_;
    std::size_t Begin_ = 0;
    std::size_t End_ = 0;
    bool Ended_ = false;
    Encoding Encoding_ = Encoding::Windows1252;
};

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool ReleaseFile::IsCode(std::string_view code) {
    if (code.size() < 3 || code.size() > 7 || !IsCapital(code[0]) || !IsDigit(code[1]) ||
        !IsDigit(code[2])) {
        return false;
    }
    for (const char c : code.substr(3)) {
        if (!IsDigit(c) && !IsCapital(c) && c != '+') {
            return false;
        }
    }
    return true;
}

bool ReleaseFile::Recognises(std::string_view start) {
    if (start.starts_with(Utf8Mark)) {
        start.remove_prefix(Utf8Mark.size());
    }
    while (!start.empty()) {
        const std::size_t end = start.find('\n');
        const std::string_view line = start.substr(0, end);
        if (!IsBlank(line)) {
            return Split(line).has_value();
        }
        if (end == std::string_view::npos) {
            break;
        }
        start.remove_prefix(end + 1);
    }
    return false;
}

ReleaseFile::Counts ReleaseFile::Read(std::FILE* file, const std::string& name, LineText& text,
                                      const KeepCode& keep) {
    Lines lines(file, name);
    const Encoding encoding = lines.FileEncoding();
    Counts counts;
    std::string line;
    for (std::size_t number = 1; lines.Next(line); ++number) {
        if (IsBlank(line)) {
            continue;
        }
        const auto where = [&] { return name + ", ligne " + std::to_string(number) + " : "; };
        const std::optional<Fields> fields = Split(line);
        if (!fields) {
            throw ImportFailure(where() + "moins de six champs séparés par « | »");
        }
        if (!IsCode(fields->Code)) {
            throw ImportFailure(where() + "« " + Shown(fields->Code, encoding) +
                                " » n'est pas un code de la CIM-10");
        }
        const std::string label = encoding == Encoding::Utf8 ? text.FromUtf8(fields->Label)
                                                             : text.FromAnsi(fields->Label);
        if (fields->Type == "3" && std::string_view(label).starts_with(DeletedMark)) {
            ++counts.Deleted; // a coder must not pick a deleted code
            continue;
        }
        keep(fields->Code, label);
        ++counts.Kept;
    }
    return counts;
}
