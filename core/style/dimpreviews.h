// Dimensions the front end's tools show while they are placed or dragged,
// and dimensions measured again when a document's units change. Except for
// iupddimvalue nothing here changes the design; the previews and drags set
// the document and view for the call and never leave a message.
#pragma once

#include <cstdint>

#include <memory>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zdimitem;
struct zboxnode;

// A preview dimension of the kind (5 to 8) from picked points, laid out and
// exploded into out (a new list); its extent. An empty list and an empty
// extent (xmin above xmax) when it cannot be built.
zsize_tag igetdimlines_impl(zsize_tag* extent, zdoc_tag* doc, zview_tag* view, zcoord_tag p1, zcoord_tag p2,
                       zcoord_tag q1, zcoord_tag q2, float anchorx, float anchory, int kind, int variant,
                       bool flag, float size, zitem** out);
// Dragged copies of the dimensions below the node: mode 1 their text to
// the point, 2 their dimension line through it, 3 the feet of their
// extension lines (distance and angular kinds). *angle: the common
// direction of the dragged feet in [0, 2 pi), else 1e10. Returns 0.
int igetupddimdrag_impl(zdoc_tag* doc, zview_tag* view, zitemtree* node, zcoord_tag point, int mode, zitem** out,
                   float* angle);
// The feet of a distance or angular dimension's extension lines moved to
// the point's offset from the measured points (at least half the text size);
// the offset. Other kinds are left alone (0).
float dragdimoffset(zdoc_tag* doc, zdimitem* dim, zcoord_tag point);
// Distance, radius and diameter dimensions below the node in document
// units measured again and laid out with the document's formats; the areas
// changed are merged into the dirty list. True when any changed.
bool iupddimvalue_impl(zdoc_tag* doc, zview_tag* view, zitemtree* node, zboxnode** dirty);

// A group of side labels of a chain of lines: moved when its texts lie
// away from the gap between the line before and the line after it.
struct zsidedim {
  int16_t moved = 0;
  float size = 0.0f;        // text size of the group
  zcoord_tag before{};      // end of the line before the group
  zcoord_tag after{};       // start of the line after it
  zcoord_tag proposed{};    // where a moved group's text would go
  // The group's texts gathered into one text centred on their extent
  // (justification 4, lines joined by "{NL}"); owned by the record.
  struct zfreetext {
    void operator()(zitem* item) const;
  };
  using ztextptr = std::unique_ptr<zitem, zfreetext>;
  ztextptr text;
};
// The side label groups of a chain alternating lines and groups of texts;
// none with fewer than two groups (then blank records).
std::vector<zsidedim> ichecksidedims(const zitem* chain);
