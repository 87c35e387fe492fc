#pragma once

// What a diagnosis's category allows, in a coder's words. An entry's category is ATIH's type
// MCO/HAD for a diagnosis, a digit from 0 to 4 telling whether the code may be coded and in
// which place; every other category (C, *, a letter, the procedures' A) tells nothing, so a
// file made before the types came explains nothing. The texts are the core's Windows-1252.

#include <string_view>

// The explanation of a category, or an empty text for one that has none. A procedure's
// category is always A (TargetList), so only diagnoses are ever explained.
std::string_view CategoryExplanation(char category);
