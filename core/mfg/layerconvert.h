// Manufacturing layers of older files: the tooling sections of the layout
// layer ":L1" get the rule types of their roles, and closed contours are
// offset by the rule width where the new type measures from the other side.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitemtree;

// Conversion modes: 3 after old bridge tables (the stripping variables move
// too), 5 for files of version 10012 and older.
constexpr int kLayerConvertBridges = 3;
constexpr int kLayerConvertVersion = 5;

// True when any section was converted; a document without ":L1" is left
// alone.
bool convertmfglayers(zdoc_tag* doc, int mode);
// One section: true when something changed.
bool convertsection(zdoc_tag* doc, zitemtree* section, int fromtype, int totype, float width, bool roundholes);
