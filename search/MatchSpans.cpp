/*
 * Reports the line bytes covered by query word matches, merged into spans. The constructor gathers
 * each distinct form once. Find has Fold upper-case the line, and fold it when asked, noting each
 * folded byte's position in the line. It then searches every form, sorts the hits and merges them.
 */
#include "MatchSpans.h"

#include "Ansi.h"

#include <algorithm>

MatchSpans::MatchSpans(const std::vector<std::string>& upperWords, AccentRule accents)
    : Accents_(accents) {
    for (int byte = 0; byte < 256; ++byte) {
        Upper_[byte] = Ansi::UpperCase(static_cast<unsigned char>(byte));
    }
    const auto add = [&](std::string form) {
        if (accents == AccentRule::Folded) {
            form = Ansi::FoldedAccents(form);
        }
        // An empty form would be found at every position, and a repeated one would only repeat
        // hits.
        if (!form.empty() && std::find(Forms_.begin(), Forms_.end(), form) == Forms_.end()) {
            Forms_.push_back(std::move(form));
        }
    };
    for (const std::string& word : upperWords) {
        const std::string upper = Ansi::UpperCased(word);
        add(upper);
        // The form without its dot, when UndottedCode gives one, is searched too.
        if (std::optional<std::string> undotted = UndottedCode(upper)) {
            add(std::move(*undotted));
        }
    }
}

void MatchSpans::Fold(std::string_view line) const {
    Folded_.clear();
    Origin_.clear();
    // With accents kept the line maps byte for byte, so Origin_ stays empty and positions need no
    // mapping.
    if (Accents_ == AccentRule::Kept) {
        Folded_.resize(line.size());
        for (std::size_t at = 0; at < line.size(); ++at) {
            Folded_[at] = static_cast<char>(Upper_[static_cast<unsigned char>(line[at])]);
        }
        return;
    }
    for (std::size_t at = 0; at < line.size(); ++at) {
        const unsigned char upper = Upper_[static_cast<unsigned char>(line[at])];
        const std::string_view folded = Ansi::FoldedAccents(upper);
        Folded_ += folded;
        // A Œ that folds to two bytes yields two entries with the same at.
        Origin_.insert(Origin_.end(), folded.size(), at);
    }
}

void MatchSpans::Find(std::string_view line, std::vector<ByteSpan>& spans) const {
    spans.clear();
    Fold(line);
    // Without folding, the upper-cased line has the line's own positions.
    const auto origin = [&](std::size_t at) { return Origin_.empty() ? at : Origin_[at]; };
    Found_.clear();
    for (const std::string& form : Forms_) {
        // From each match's next byte on, so that a word's overlapping matches (ANA in ANANA)
        // are all found.
        for (std::size_t at = Folded_.find(form); at != std::string::npos;
             at = Folded_.find(form, at + 1)) {
            // Mapping the last folded byte and adding one lets a match that ends inside a folded
            // pair cover its whole line byte.
            Found_.push_back({origin(at), origin(at + form.size() - 1) + 1});
        }
    }
    std::sort(Found_.begin(), Found_.end(),
              [](const ByteSpan& a, const ByteSpan& b) { return a.Begin < b.Begin; });
    for (const ByteSpan& span : Found_) {
        // A Begin equal to the last End also merges: {0,3} then {3,5} become {0,5}.
        if (!spans.empty() && span.Begin <= spans.back().End) {
            spans.back().End = std::max(spans.back().End, span.End);
        } else {
            spans.push_back(span);
        }
    }
}
