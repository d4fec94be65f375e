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

// The plot colour of a line's rule type in the view (0x00BBGGRR); one equal
// to the camera's background becomes black on white, else white.
uint32_t wirelinecolour(zview_tag* view, const zitem* line);
// The outline and fold lines of a face as drawn: outline items without the
// rule types that are not drawn (99, 101, 102), curves cut into straight
// pieces of at most 4; with fold lines shown, fold types go to the second
// list. Both lists are the caller's (free them).
void wireframelists(const zfoldface* face, bool foldlinesshown, zitem** outline, zitem** creases);
// Draws one face, through a drag's transform when one is given; without a
// view nothing is drawn.
void drawWireFrameFace(zdoc_tag* doc, zview_tag* view, const z3dcamera* camera, zfolddesign* design,
                       zfoldface* face, bool highlight, bool hiddenshown, const zmatrix3d* drag = nullptr);
// A placed model as lines: every polygon of its parts a closed loop in the
// part's colour (white shown as 0xC8C8C8), grey when hidden and shown
// anyway; highlighted, the selected parts (all of them when none is
// selected alone) magenta.
uint32_t wiresolidcolour(uint32_t partcolour, bool hiddenshown, bool magenta);
void drawWireFrameSolid(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, bool highlight, bool hiddenshown,
                        const zmatrix3d* drag = nullptr);
