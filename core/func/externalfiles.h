// The outside files a design refers to without holding them: the images
// kept as references to their files and the files that file windows show.
// SAVE with EMBED packs these into the workspace file.
#pragma once

#include <string>
#include <vector>

struct zdoc_tag;

constexpr int kMaxExternalFiles = 40;

// The distinct external file names of the design, in the order its items
// name them, at most maximum of them; returns their count (0 without a
// design).
int listexternalfiles(zdoc_tag* doc, int maximum, std::vector<std::string>* files);
