// Faces drawn as lines in the wire-frame view: the face's outline in black
// and its fold lines in their plot colours, on the folded faces.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zview_tag;
struct z3dcamera;
struct zfolddesign;
struct zfoldface;
struct zitem;
struct zmatrix3d;
struct zfacenode;

// The plot colour of a line's rule type in the view (0x00BBGGRR); one equal
// to the camera's background becomes black on white, else white.
uint32_t wirelinecolour(zview_tag* view, const zitem* line);
uint32_t wirerulecolour(zview_tag* view, int rule);
// The outline's colour on a background (0x00BBGGRR): black, or white on a
// black background, where black lines would leave the wire frame invisible.
uint32_t wireoutlinecolour(uint32_t background);
// The outline and fold lines of a face as drawn: outline items without the
// rule types that are not drawn (99, 101, 102), curves cut into straight
// pieces of at most 4; with fold lines shown, fold types go to the second
// list. Both lists are the caller's (free them).
void wireframelists(const zfoldface* face, bool foldlinesshown, zitem** outline, zitem** creases);
// A line or arc as straight pieces of at most 4 units, in its rule type,
// appended to the list.
struct zlineitem;
void straightpieces(const zlineitem* line, zitem** head, zitem** tail);
// A line of a thick face's wire frame, its ends in the world, with the rule
// type it is drawn in.
// The type of a wire line that keeps the colour of the line before it.
constexpr int16_t kWireKeepColour = 0x7FFF;
struct zwireline {
  float a[3], b[3];
  int16_t type;
};
// Whether a face is drawn with its board's thickness: the thickness shown,
// a caliper over 0.1 and a mesh made with both surfaces.
bool thickwireface(const zdoc_tag* doc, const zfolddesign* design, const zfacenode* node);
// The lines of a thick face at its placement: each board edge on both
// surfaces into the outline; into the creases first the thickness lines
// at the corners (rule 1) between consecutive board edges: always at a
// real corner, at a smooth one only with a camera where the corner is a
// silhouette, lengthened and moved off the board a little so the depth
// test keeps it; then every crease on both surfaces in its rule type.
void thickwirelines(const zfacenode* node, const zmatrix3d& place, const z3dcamera* camera,
                    std::vector<zwireline>* outline, std::vector<zwireline>* creases);
// The lines a face is drawn with as a wire frame, ends in the world: the
// thick face's board lines, else its outline and fold lines placed on the
// face. True when they are the thick face's.
bool wireframefacelines(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, zfoldface* face,
                        std::vector<zwireline>* outline, std::vector<zwireline>* creases);
// Draws one face, through a drag's transform when one is given; without a
// view nothing is drawn.
void drawWireFrameFace(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, zfolddesign* design,
                       zfoldface* face, bool highlight, bool hiddenshown, const zmatrix3d* drag = nullptr);
// A placed model as lines: every polygon of its parts a closed loop in the
// part's colour (white shown as 0xC8C8C8), grey when hidden and shown
// anyway; highlighted, the selected parts (all of them when none is
// selected alone) magenta.
uint32_t wiresolidcolour(uint32_t partcolour, bool hiddenshown, bool magenta);
// A colour 0x00BBGGRR as a line-list vertex of the Direct3D path takes it:
// 0xAARRGGBB, fully opaque.
uint32_t linelistcolour(uint32_t colour);
void drawWireFrameSolid(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, bool highlight, bool hiddenshown,
                        const zmatrix3d* drag = nullptr);
