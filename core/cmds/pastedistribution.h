// How copied items spread over the overlays of a design: a selection
// sorted by the overlay it lies on, and the groups of the last paste
// buffer entry mapped onto the overlays of the design they go into. Both
// answers leave the design and the message code as they were.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitemtree;
struct zselitemref;

constexpr int kMaxDistGroups = 101;

struct zpastegroup {
  char name[10];      // "LYR<o>C<k>", NUL-terminated when shorter
  int16_t overlay;    // source overlay, the target one once remapped
  int16_t classcode;
  int16_t newoverlay; // 1: the target overlay is still to be made
  int16_t lock;       // the target overlay's lock flag
};

struct zpastedistribution {
  int32_t incompatible;
  int32_t count;
  int32_t locked;
  int32_t newoverlays;
  zpastegroup groups[kMaxDistGroups];
};

struct zselgroup {
  zselitemref* refs;
  int16_t overlay;
};

struct zseldistribution {
  int32_t incompatible;
  zselitemref* sameplace;
  zselitemref* cutcrease;
  zselgroup groups[kMaxDistGroups];
  int32_t count;
};

// usable: one flag per overlay 0..ZNOL (null: every overlay usable).
int iGetPasteDistribution_impl(zdoc_tag* doc, int remap, int overlay, const int* usable,
                               zpastedistribution* out);
// The group count; the record's lists are the caller's (freeseldistribution).
// A selection spread over more overlays than the record holds keeps the
// references of the extra overlays where they are.
int iDistributeSelection_impl(zdoc_tag* doc, int overlay, int regroup, const zselitemref* selection,
                              zseldistribution* out);
void freeseldistribution(zseldistribution* rec);

// The overlay of a section path (":S..." 0, ":O<n>..." n, else 0) and
// whether it lies in the overlay's cut-and-crease sub-section.
int pathoverlay(const char* path, bool* cutcrease);
// The section directly below the root that holds the node (the node itself
// when it is one); none for the root.
zitemtree* toplevelsection(zitemtree* node);
// 1 when some item of the section (or of the whole design, section null)
// cannot go on overlay t by its kind and the overlay holds nothing alike.
int overlayincompatible(zdoc_tag* doc, int t, zitemtree* section, const zselitemref* selection);
