#pragma once

// The store's tables, written once: the writer creates them from this text and the reader
// checks a file against these names. The README says what each table and kind
// means, for the coders' teams that query a store with their own tools.

#include <cstdint>
#include <string_view>

namespace Fiche::Schema {

// SQLite's application_id for every store ("MRVF"): a file without it is no store of ours.
constexpr std::int32_t ApplicationId = 0x4D525646;
// SQLite's user_version: raised whenever a table or a column changes meaning, so that a viewer
// never reads a store it does not understand.
constexpr std::int32_t UserVersion = 1;

// The tables, as SQL statements separated by ';'.
extern const std::string_view Tables;
// The indexes, made once the rows are in.
extern const std::string_view Indexes;

// Every table a viewer reads.
constexpr std::string_view TableNames[] = {
    "store_source", "classes", "class_modifiers", "inherited_kinds", "rubrics", "rubric_references",
    "diagnoses",    "acts",    "act_notes",
};

// The kinds of classes, as the classes table names them.
namespace ClassKind {
constexpr std::string_view Chapter = "chapter";
constexpr std::string_view Block = "block";
constexpr std::string_view Category = "category";
constexpr std::string_view Modifier = "modifier";
constexpr std::string_view ModifierClass = "modifier class";
constexpr std::string_view ActChapter = "ccam chapter";
constexpr std::string_view ActSubdivision = "ccam subdivision";
} // namespace ClassKind

} // namespace Fiche::Schema
