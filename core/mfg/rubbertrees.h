// The rubber layers as output: the pieces on the die board ("RUBBER"), on
// the rubber sheets ("RLAYOUT") and of the plastic cover ("RCOVER") turned
// into a tree of cutting paths per piece with their colours and open-outs,
// the element-number labels of the pieces, and which rubber layers an
// output selection takes in. Drawn on a view they are by the rubber layers
// of the plots (core/mfg/striplayers.h).
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zseldata;
struct ztransform_tag;

struct zrubberoutputoptions {
  uint8_t palette;  // pieces in the palette colour of their element
  uint8_t altfont;  // labels in the alternative label font, else the current text font
  float labelsize;  // label height in hundredths of an inch
};

// Bit 0 when the selection's section block holds "RUBBER", bit 1 when it
// holds "RLAYOUT". With add, a "RUBBER" that passes only through a range is
// added as a value of its own. drawrubber is 1 when active and "RUBBER" or
// "DIE" passes; drawlayout 1 when active and "RLAYOUT" passes.
int rubberoutputselect(zdoc_tag* doc, bool add, bool active, zseldata* selection, int* drawrubber,
                       int* drawlayout);

// The output tree of a rubber layer (kind 1 "RUBBER", 2 "RLAYOUT", 3
// "RCOVER"), its items transformed: one "R<n>" node per piece holding an
// "O" node, one per sheet outline holding the outline's items. None when
// the layer is missing or outputs nothing. The caller frees it.
zitemtree* buildrubberoutput(zdoc_tag* doc, const ztransform_tag* transform, const zrubberoutputoptions* options,
                             int kind);
// The "O" node of one piece: per outline (an open piece's loops, holes
// merged in) a "P<n>" node of its paths in the piece's colour, the palette
// colour of its element with the option; the first outline's node ends with
// the piece's open-outs. None when nothing of the piece is drawable. count
// is raised by the outlines output.
zitemtree* rubberelementoutput(zdoc_tag* doc, const ztransform_tag* transform, const zrubberoutputoptions* options,
                               zitemtree* piece, uint32_t colour, int* count);
// A node holding one "F<n>" node per path of the outline (a section end item
// ends a path; lines and curves are copied) whose header carries the colour
// code and 10, then an "OPENOUT" node of copies of the open-outs when given.
zitemtree* rubberpathsnode(zdoc_tag* doc, int colourcode, const zitem* outline, const zitem* openouts);
// Adds the node to the parent as "R<n>" at item number 10 n after the
// parent's last entry; false (the node untouched) when the numbers are used
// up.
bool addnumberednode(zitemtree* node, zitemtree* parent);
// The colour code an output tree gives an RGB colour: 1000 + its entry in
// the document's colour table (added there when missing).
int rubbercolourcode(zdoc_tag* doc, uint32_t rgb);

// The element-number labels of a rubber layer's pieces (kind as above) as
// one tree, or none: texts (conversion 0), plain text geometry of the label
// rule type (conversion 1, or above without a font) or cutting paths
// (conversion above 1; keep as the conversion takes it). Types of profile 2
// get no labels.
zitemtree* buildrubberlabels(zdoc_tag* doc, const ztransform_tag* transform, bool keep,
                             const zrubberoutputoptions* options, int conversion, int labelrule, int kind);
