// Design files chosen in a file dialog, kept by the shortest name the
// core's search list still finds.
#pragma once

#include <string>

// Shortens the path (in and out, UTF-8) to its bare name when the search
// list finds that same file by the name; otherwise the full path stays.
// True when the path may be used as it now stands.
bool ReducePathToSearchList(std::string* path);
