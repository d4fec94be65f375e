// Queries of a layout used by the layout code itself (the exported ones are
// declared with the other layout entry points).
#pragma once

struct zdoc_tag;
struct zitemtree;

// How the one-ups of a design lie in a section: their number, the direction
// of the first (radians, folded into [0, pi)) and its mirror state, and
// whether later ones differ from it.
struct zoneupstats {
  int count = 0;
  float angle = 0.0f;
  bool mirrored = false;
  bool rotationsdiffer = false;
  bool mirrorsdiffer = false;
};
// Adds the one-ups of the design (names compared without folder and case)
// in the section and its plain sub-sections to stats.
void oneupstats(zitemtree* section, const char* design, zoneupstats* stats);
// Writes the side to the layout's SIDE and to each embedded design that has
// one-ups: negated for a design whose first one-up is mirrored.
void setdesignsides(zdoc_tag* doc, int side);
