// Names of new layers: a typed name made unique among the layers of a
// design by a bracketed number.
#pragma once

#include <string>

struct zdoc_tag;
struct zview_tag;
struct zoverlayuse;

// Longest layer name, in characters.
constexpr int kMaxLayerName = 130;

// Trims the name, shrinks its runs of blanks and, when a layer has it
// already, appends " (n)" with n above every number the layers of that
// name carry; false when the name cannot be used (too long with the
// number). The name is UTF-8.
bool MakeUniqueLayerName(zdoc_tag* doc, zview_tag* view, std::string& name);
// The same against a layer record (entry 0 the main design).
bool MakeUniqueLayerName(const zoverlayuse& table, std::string& name);
