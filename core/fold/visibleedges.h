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
  // Of a face drawn with both surfaces: how far the second surface's codes
  // lie above the first's; 0 when the picture does not code it apart.
  int32_t surfacestep = 0;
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

// The visible runs of the silhouette of a face drawn with its thickness:
// of its edges of kind 14 the one whose face normal at its middle is
// nearest square to the line of sight (within 0.06 of it), walked as a cut
// with the codes of the up to four edges nearest its middle. Appended to
// out; none for a flat face.
void silhouetteedge(const zedgeface& entry, z3dcamera* camera, const zcodepicture& picture,
                    const zpixeldisc& disc, zitem** out);
// The visible runs of the line along which two unbent faces pass through
// each other; none for parallel faces. When the first face is drawn with
// both surfaces the line is where the surfaces facing the eye cross, each
// half its board off the face, and a thick face's second surface code
// (its code plus one) counts too.
void faceintersection(zfolddesign* da, zfolddesign* db, zfoldface* fa, zfoldface* fb, z3dcamera* camera,
                      const zcodepicture& picture, int32_t codea, int32_t codeb, const zpixeldisc& disc,
                      zitem** out);
// Every face-face intersection of the table's unbent faces (consecutive entries of
// one design form its group; the table ends at the first entry without a
// face); returns the number of runs.
int intersectionedges(const std::vector<zedgeface>& table, z3dcamera* camera, const zcodepicture& picture,
                      const zpixeldisc& disc, zitem** out);
// Each chain of the list tidied: merged, a loop coming back on itself cut
// off, a doubled pair of items made one.
void cleanedgechains(zitemgroup* chains);
// Chains whose ends meet within the tolerance joined into one, a chain
// turned round where only its end meets the other's end. Mode 1 takes a
// chain that goes on without turning whenever there is one; mode 2 the
// nearest either way. Emptied groups stay in the list without items.
// Returns the number of joins.
int joinedgechains(zitemgroup* chains, int mode, float tolerance);
// The section "P" of the visible edges, a subsection "P1", "P2", ... per
// chain; none when nothing is visible. A face drawn with its thickness
// adds its bend lines (coded as the edge nearest each), its silhouette
// and, when its second surface is coded apart, its cuts on that surface. Unless the 3D state keeps the rule
// kinds every item becomes a cut.
zitemtree* visibleedges(zdoc_tag* doc, const std::vector<zedgeface>& table, z3dstate* state, z3dcamera* camera,
                        const zcodepicture& picture);

// Whether a tear edge (kind 105) of a face drawn with its thickness shows:
// not while another shown face lies along it in the flat and against it in
// the scene (within the board's caliper), carrying the board on past the
// uncut bridge.
bool paneledgetest(zdoc_tag* doc, zfolddesign* design, zfoldface* face, const zitem* item);
constexpr int kTearEdge = 105;

// More face-face runs than this are all dropped: the view is a jumble.
constexpr int kMaxIntersectionRuns = 4000;
