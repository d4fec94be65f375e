// A flat design drawn as several separate pieces: each piece takes the
// lines and the print that lie on it, cut only where its cut lines run, so
// that a crease or a print region reaching over two pieces gives each its
// own part instead of going whole to one of them.
#pragma once

#include <cstddef>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfoldface;
struct zitem;
struct zitemtree;

// The shapes the lines and the print of the pieces are cut to, one
// face-like record per outline in order: each holds a copy of its outline
// as cut lines (rule 1), later followed by the lines given to it.
zfoldface* pieceshapes(const std::vector<const zitem*>& outlines);
// Frees the shapes with what they still hold (lines, print trees).
void freepieceshapes(zfoldface** shapes);

// One part of a line given to a piece, with the index of its line.
struct zpieceline {
  zitem* item = nullptr;
  size_t source = 0;
};
// The lines (consumed; entries may be null) given to the pieces: each line
// cut at every shape's outline, a part inside it kept for that piece with
// the line's index; a piece's chains whose items all have their middles
// within 0.2 of its outline are dropped, and (with the flag) what is left
// is also appended to the shape's outline, which the print is then cut to.
std::vector<std::vector<zpieceline>> givepiecelines(zdoc_tag* doc3d, zfoldface* shapes, std::vector<zitem*>* lines,
                                                    bool addtooutline = true);
// Flags the lines of the chains (items joined end to end) all of whose
// items have their middles within 0.2 of the outline.
std::vector<char> chainsalongoutline(const std::vector<zitem*>& lines, const zitem* outline);

// The print of the design's section, taken through the placement, cut to
// each shape (only the cut lines of its outline clip): the shapes' PRINT
// and BACKPRINT trees. Raises the fold code's limit fault as the fills do.
void cutpieceprint(zdoc_tag* doc3d, zdoc_tag* design, zitemtree* section, const ztransform_tag& place,
                   zfoldface* shapes);
// The shape's print as a section for the print pass of its design's faces:
// "PRINT" numbered 29999 of class 8 and "BACKPRINT" numbered 30000 of class
// 17 (back print), taken from the shape; an empty section when nothing of
// the print lies on it. The caller deletes the tree.
zitemtree* pieceprintsection(zfoldface* shape);
