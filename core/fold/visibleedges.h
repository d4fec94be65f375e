// The edges a viewer of the 3D view actually sees, for line output of the
// view: face outlines and the lines where faces pass through each other,
// kept where a picture coding every face part by colour shows them.
#pragma once

#include <cstdint>
#include <vector>

struct z3dcamera;
struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct zitemgroup;
struct zitemtree;
struct z3dstate;

// A picture of 24-bit codes, three bytes a pixel (blue, green, red), top
// row first; a pixel's code is red * 65536 + green * 256 + blue.
struct zcodepicture {
  int32_t width = 0, height = 0, rowbytes = 0;
  const uint8_t* pixels = nullptr;
};

// An edge of a face as the picture codes it: a straight item in the face's
// flat coordinates whose pixels carry the face's base code plus offset.
struct zedgecode {
  const zitem* item = nullptr;
  int16_t offset = 0;
  int16_t offset2 = 0;       // of the face's second surface
  int16_t kind = 1;          // rule kind of the edge
  int16_t flag = 0;
};

// A drawn face with the codes of its parts: the face's own pixels carry
// the base code, each edge base plus its offset.
struct zedgeface {
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;
  int32_t basecode = 0;
  std::vector<zedgecode> edges;
};

// The disc of pixel offsets searched around a pixel whose own code does
// not match: (dy, dx) within 2.8 pixels, nearest first, (0, 0) first.
struct zpixeldisc {
  int8_t dy[49], dx[49];
  int32_t size = 0;
};
int pixeldisc(zpixeldisc* disc);

// The edge list the picture codes of a face's outline: item n of the
// outline (from 0) at offset n + 1, of its own rule kind.
std::vector<zedgecode> outlineedgecodes(const zfoldface* face);

// The visible runs of the segment between two scene points, walked pixel
// by pixel through the picture, as line items in window coordinates (y up)
// of the given kind, appended to out. A run ending within 0.6 pixel of an
// end of the segment ends exactly there.
void edgevisibility(z3dcamera* camera, const zcodepicture& picture, const float a[3], const float b[3],
                    const int32_t* codes, int ncodes, const zpixeldisc& disc, int kind, zitem** out);

// The visible runs of the line along which two flat faces pass through
// each other; none for parallel faces.
void faceintersection(zfolddesign* da, zfolddesign* db, zfoldface* fa, zfoldface* fb, z3dcamera* camera,
                      const zcodepicture& picture, int32_t codea, int32_t codeb, const zpixeldisc& disc,
                      zitem** out);
// Every face-face intersection of the table's faces (consecutive entries of
// one design form its group; the table ends at the first entry without a
// face); returns the number of runs.
int intersectionedges(const std::vector<zedgeface>& table, z3dcamera* camera, const zcodepicture& picture,
                      const zpixeldisc& disc, zitem** out);
// Each chain of the list tidied: merged, a loop coming back on itself cut
// off, a doubled pair of items made one.
void cleanedgechains(zitemgroup* chains);
// The section "P" of the visible edges, a subsection "P1", "P2", ... per
// chain; none when nothing is visible. Unless the 3D state keeps the rule
// kinds every item becomes a cut.
zitemtree* visibleedges(zdoc_tag* doc, const std::vector<zedgeface>& table, z3dstate* state, z3dcamera* camera,
                        const zcodepicture& picture);

// More face-face runs than this are all dropped: the view is a jumble.
constexpr int kMaxIntersectionRuns = 4000;
