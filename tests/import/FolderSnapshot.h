#pragma once

// What a folder holds, its sub-folders included, as text a test compares: each file's bytes,
// what each link names (never followed), and what the rest are. A failed import is seen to
// change nothing by it, not even through a link, and a good one to leave nothing behind.

#include <filesystem>
#include <map>
#include <string>

// Names relative to the folder, with "/" between their parts on every system.
std::map<std::string, std::string> FolderSnapshot(const std::filesystem::path& folder);

// The bytes of a file.
std::string FileContents(const std::filesystem::path& path);
