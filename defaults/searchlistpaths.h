// Design files chosen in a file dialog, kept by the shortest name the
// core's search list still finds.
#pragma once

#include <string>

// Shortens the path (in and out, UTF-8) against the search list; a folder
// the list lacks is the user's to decide. True when the path may be used
// as it now stands.
bool ReducePathToSearchList(std::string* path);
