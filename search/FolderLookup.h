#pragma once

// What finding the default reference file asks of the system: whether a folder holds a name as
// a regular file, in which spelling, and which folders come after the current one. One
// implementation per system, chosen by the build beside FileSource: Linux tells letter case
// apart and keeps data in the XDG folders; Windows ignores case and keeps it in its known
// folders (the user's roaming application data, then the machine's) and by the program.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FolderLookup {

// The folder's path joined to a name, with one separator.
std::string Under(std::string folder, std::string_view name);

// The spelling of the name that the folder holds as a regular file (links followed), if any:
// the exact one first, else one that differs in ASCII letter case only.
std::optional<std::string> SpellingIn(const std::string& folder, const std::string& name);

// Where the default name is looked for after the current folder, in order.
std::vector<std::string> DataFolders();

} // namespace FolderLookup
