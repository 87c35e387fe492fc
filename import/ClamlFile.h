#pragma once

// Reads ATIH's CIM-10 FR in ClaML, as the XML or as the zip ATIH publishes it in, into the
// fiche's Classification: the classes, the modifiers and their classes with their rubrics in the
// file's order, each label's mixed content made plain text. The file is outside input: read
// through XmlReader (the DTD its document type names is never read, entities are refused), with
// bounds on the nesting, each text, each rubric, the counts and the whole, so that what it holds
// stays far below the import's memory. It knows nothing of the release file nor of the store.
//
// Text: Para, Fragment, ListItem, a table's Caption and each of its Rows on a line of their own,
// a row's cells separated by " | "; a Reference in place between parentheses, "(A18.3)", with
// the mark of its usage from the file's UsageKinds, "(K77.0*)", "(A06.4†)"; runs of white space
// collapsed to one space and lines trimmed. Labels in French, or without a language, are kept;
// another language only where a rubric has no such label.

#include "FicheRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class ZipArchive;

class ClamlFile {
public:
    // ATIH's file is some 7 Mio of XML, a few tens of thousands of classes and rubrics (a file
    // made to its size and shapes has 15 000 and 26 000); the longest rubric is a few kilobytes
    // and the deepest label six elements below the root.
    static constexpr std::uint64_t SizeLimit = 64ull * 1024 * 1024; // of XML, inflated or not
    static constexpr std::size_t DepthLimit = 32;
    static constexpr std::size_t RubricLimit = 64 * 1024; // bytes of one rubric's text
    static constexpr std::size_t ReferenceLimit = 256;    // references in one rubric
    static constexpr std::size_t CodeLimit = 64;          // bytes of a code or a kind's name
    static constexpr std::size_t ClassLimit = 100 * 1000; // classes and modifiers' classes
    static constexpr std::size_t RubricCountLimit = 200 * 1000;
    // What the classification may hold once read, its records' own sizes counted: a file of
    // ATIH's size holds some 8 Mio, and the import keeps it while the store is made of it.
    static constexpr std::size_t HeldLimit = 24 * 1024 * 1024;

    // The first bytes of a file (up to 64 Kio) are those of an XML document whose root element
    // is ClaML, after a byte-order mark, an XML declaration, comments, processing instructions
    // and a document type declaration.
    static bool Recognises(std::string_view start);
    // The zip holds one entry, named .xml (and no longer than 255 bytes, without a control
    // character), as ATIH's does; a workbook has many parts.
    static bool IsClamlArchive(ZipArchive& zip);

    // Reads the open file from its start, the XML or its zip as its first bytes say; throws
    // ImportFailure naming the file.
    static Fiche::Classification Read(std::FILE* file, const std::string& name);
};
