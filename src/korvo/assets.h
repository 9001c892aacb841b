// The asset store: named byte blobs (shader sources, pipeline descriptions,
// images) addressed by kind ("shader", "pipeline", "tex") and name. Assets
// built into the program are registered at start-up and always win; any
// other lookup reads assets/<kind>/<name> from the working directory.
#pragma once

#include <string>
#include <string_view>

#include "korvo/result.h"

namespace korvo {

// Registers data under kind/name in the built-in table, replacing an earlier
// registration of the same key. Meant for start-up, before any lookup.
void HardcodeAsset(std::string_view kind, std::string_view name, std::string data);

// Returns the asset's bytes: the built-in entry if one exists (empty content
// included), else the whole file at AssetPath(kind, name). A file that cannot
// be read gives an error naming the path and the system's reason. Files are
// read anew on every call. Prints nothing.
Result<std::string> LoadAsset(std::string_view kind, std::string_view name);

// "assets/<kind>/<name>" normalised lexically: empty and "." parts dropped,
// ".." resolved against the part before it, separators collapsed.
std::string AssetPath(std::string_view kind, std::string_view name);

// Reads a whole file; the error names the path and the system's reason.
Result<std::string> ReadWholeFile(const std::string& path);

}  // namespace korvo
