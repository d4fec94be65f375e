// Design files chosen in a file dialog, kept by the shortest name the
// core's search list still finds.
#pragma once

#include <functional>
#include <string>

// Shortens the path (in and out, UTF-8) to its bare name when the search
// list finds that same file by the name. When the file's folder is no entry
// of the search list, keeponlyname is asked (the caller's question to the
// user): true keeps only the name, false or no question the full path. A
// folder on the list whose name leads to another file keeps the full path.
// True when the path may be used as it now stands.
bool ReducePathToSearchList(std::string* path, const std::function<bool()>& keeponlyname = {});
