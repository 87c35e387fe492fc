#include "FicheCommand.h"

#include "EscapedField.h"
#include "FicheStore.h"
#include "ReferenceName.h"
#include "SystemConsole.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace {

// Writes "morvane-find: text" and a line end, text in UTF-8, escaped: the store's name and its
// texts come from outside. A message is read, not parsed as a field is: its backslashes, a
// Windows path's, stay single.
void WriteMessage(int descriptor, std::string_view text) {
    std::string line = "morvane-find: ";
    while (true) {
        const std::size_t end = std::min(text.find('\\'), text.size());
        const std::size_t start = line.size();
        line.resize(start + EscapedField::MostStored(end));
        line.resize(static_cast<std::size_t>(
            EscapedField::WriteUtf8(text.substr(0, end), line.data() + start) - line.data()));
        if (end == text.size()) {
            break;
        }
        line += '\\';
        text.remove_prefix(end + 1);
    }
    OutputBuffer::WriteAll(descriptor, line + '\n');
}

// A field written a piece at a time, each small enough for the buffer and ending between
// characters, so that a long text needs no room of its own.
void AppendField(OutputBuffer& output, std::string_view field) {
    constexpr std::size_t Piece = 4096;
    while (!field.empty()) {
        std::size_t size = std::min(field.size(), Piece);
        // Back off a character's trailing bytes, unless the run of them is no character.
        for (std::size_t back = 0; size < field.size() && back < 3 &&
                                   (static_cast<unsigned char>(field[size]) & 0xC0) == 0x80;
             ++back) {
            --size;
        }
        if (size == 0) {
            size = std::min(field.size(), Piece);
        }
        const std::string_view piece = field.substr(0, size);
        if (output.Room() < EscapedField::MostStored(piece.size())) {
            output.Flush();
        }
        output.Advance(EscapedField::WriteUtf8(piece, output.Cursor()));
        field.remove_prefix(size);
    }
}

void AppendItem(OutputBuffer& output, const Fiche::Item& item) {
    AppendField(output, item.Kind);
    output.Append('\t');
    AppendField(output, item.Source);
    output.Append('\t');
    AppendField(output, item.Text);
    output.Append('\n');
}

// The codes given, words split at their blanks as a search splits them.
std::vector<std::string> Codes(const std::vector<std::string>& words) {
    std::vector<std::string> codes;
    for (const std::string& word : words) {
        std::size_t at = 0;
        while (at < word.size()) {
            const std::size_t start = word.find_first_not_of(" \t", at);
            if (start == std::string::npos) {
                break;
            }
            const std::size_t end = std::min(word.find_first_of(" \t", start), word.size());
            codes.push_back(word.substr(start, end - start));
            at = end;
        }
    }
    return codes;
}

} // namespace

int RunFicheCommand(const FindArguments& arguments, FindStreams streams, OutputBuffer& output) {
    const std::vector<std::string> codes = Codes(arguments.Words);
    if (codes.empty()) {
        WriteMessage(streams.Error, "Il n'y a pas de code à rechercher !");
        return FindTrouble;
    }
    const std::string reference = arguments.File
                                      ? SystemConsole::FileNameFromArgument(*arguments.File)
                                      : ReferenceName::Default().Resolve();
    const Fiche::FicheStore store = Fiche::FicheStore::Open(reference);
    if (store.State() == Fiche::FicheStore::Status::Missing) {
        WriteMessage(streams.Error,
                     "aucune fiche : " + Fiche::ShownFileName(Fiche::StoreNameFor(reference)) +
                         " introuvable (morvane-import l'écrit à côté de " +
                         Fiche::ShownFileName(reference) + ")");
        return FindTrouble;
    }
    if (store.State() != Fiche::FicheStore::Status::Ready) {
        WriteMessage(streams.Error, store.Problem());
        return FindTrouble;
    }
    int status = FoundSomething;
    for (const std::string& code : codes) {
        std::optional<Fiche::FicheItems> fiche;
        try {
            fiche = store.Lookup(code);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::runtime_error& error) {
            output.FlushQuietly(); // the fiches before the failure still reach the reader
            WriteMessage(streams.Error, error.what());
            return FindTrouble;
        }
        if (!fiche) {
            output.Flush();
            WriteMessage(streams.Error, code + " : aucune fiche");
            status = FoundNothing;
            continue;
        }
        for (const Fiche::Item& item : *fiche) {
            AppendItem(output, item);
        }
        if (output.Closed()) {
            break; // the reader has seen what it wanted
        }
    }
    output.Flush();
    return status;
}
