/*
 * Maps a diagnosis category digit to a fixed Windows-1252 explanation by indexing a five-entry
 * table with the digit's distance from '0'.
 */
#include "CategoryExplanation.h"

#include <array>

namespace {

// By type, from 0 on.
constexpr std::array<std::string_view, 5> TypeTexts = {
    "Type 0 : pas de restriction",
    "Type 1 : interdit en diagnostic principal (DP) et en diagnostic reli\xE9 (DR)",
    "Type 2 : interdit en diagnostic principal (DP) et en diagnostic reli\xE9 (DR), cause "
    "externe de morbidit\xE9",
    "Type 3 : ne doit pas \xEAtre cod\xE9 (code p\xE8re ou code non utilisable)",
    "Type 4 : interdit en diagnostic principal (DP)",
};

} // namespace

std::string_view CategoryExplanation(char category) {
    // Anything outside '0' to '4' gets an empty view: '5' is '0' plus the table's size of 5, so it
    // falls out.
    if (category < '0' || category >= static_cast<char>('0' + TypeTexts.size())) {
        return {};
    }
    return TypeTexts[static_cast<std::size_t>(category - '0')];
}
