// The pieces every imported drawing is rebuilt from, and the embedded
// designs of an import: the document table by nesting level, scaling,
// flattening, merging of designs that are always placed together, and the
// detection of a layout's one-up level.
#pragma once

#include <vector>

struct zdoc_tag;
struct zitemtree;

struct zdocentry {
  zdoc_tag* doc;
  int level;
  int count;
};

// The top document and its chain by nesting level (lowest first, chain
// order among equals); an unplaced document keeps level -1.
std::vector<zdocentry> builddoctable(zdoc_tag* top);

// A section header for the node (kind section, name blank).
void newsectionhead(zitemtree* node);
// The two axis construction lines (numbers 10 and 20).
void addaxisconstructionlines(zdoc_tag* doc, zitemtree* top);
// A design's sections S, S:D, S:U, S:U:U1, or a layout's SHEET, L1, DIE.
void adddefaultsections(zdoc_tag* doc, zitemtree* top, bool layout);
// A new top node with its header, ready for the skeleton.
zitemtree* newimporttop();
bool issheetdesign(zdoc_tag* doc);
// Designs placed together in every document become one.
void mergeplaceddesigns(zdoc_tag* top);

// A section's entries taken out of its tree (its inner nodes pooled, the
// section empty, the entries' parents cleared), and built back into it as
// a balanced tree (an empty list leaves the section empty).
void detachsectionentries(zitemtree* section, const std::vector<zitemtree*>& entries);
void attachsectionentries(zitemtree* section, std::vector<zitemtree*>& entries);
