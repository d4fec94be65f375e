// Mate labels of a flat design (sections of class 907 named "MATE" or
// "MATE%d") as mate records of the 3D design built from it: the label
// geometry in the design's coordinates, a closed outline round it, the point
// its text stands at and the text that names the section.
#pragma once

#include <string>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfoldmate;
struct zitem;
struct zitemtree;

// What a mate-label section holds in its sub-sections "L%d" (100), "W%x"
// (200), "NAME%d" (300), "SIDE%d" (400) and "TEXTA" (500).
struct zmatesection {
  std::string name;      // the NAME section's text, whole
  int style = 1;         // the NAME number
  int side = 0;          // the SIDE number
  int line = 0;          // the L number
  unsigned colour = 0;   // the W number, hexadecimal
  float width = 0.0f;    // length of the W section's first line
  bool nameshown = false;  // the NAME text is not empty and not hidden (99)
  bool sideshown = false;  // the SIDE section's first item is a text, not hidden
  int textcode = 0;        // the TEXTA text's font code
  float textheight = 0.0f; // and height
  bool hastexta = false;
  zitemtree* geometry = nullptr;  // the L section
};
bool readmatesection(zitemtree* section, zmatesection* out);

// The new mate records of the flat design's labels, placed by the
// transform; linked through next, none when it has no labels.
zfoldmate* makematelabels(zdoc_tag* flat, const ztransform_tag& placement);
// A closed chain round the items: the path traced from their rightmost
// point (tolerances 0.01, 0.1, 0.25), else a wrap round them: open chains
// widened into bands of half-width max(width / 2, 0.5), all chains joined by
// straight lines between their outermost points and united; empty when
// neither can be made.
zitem* matelabeloutline(float width, const zitem* items);
// A point inside the outline where the label's text stands.
void matelabelpoint(const zitem* geometry, const zitem* outline, zcoord_tag* point);
// The label text "(path,n.nn)" of a section path (a leading ":" dropped)
// and item number.
std::string matelabeltext(const std::string& path, int number);
struct zfolddesign;
struct zfoldface;
struct zdoc_tag;
// The labels go to the faces of the design their points lie on (each face
// lists its own); a label on no face is freed. The rest join the design's
// mate list, the 3D state notes that labels changed, and the mechanisms of
// the document's designs are glued again.
void attachmatelabels(zdoc_tag* doc3d, zfoldmate* labels, zfolddesign* design);
// Appends the label to the face's labels.
void addfacematelabel(zfoldmate* label, zfoldface* face);
struct zfold;
// The longest fold of the label's face, unless another of its folds is
// longer than 0.8 times it.
zfold* matelabelfold(const zfolddesign* design, const zfoldmate* label);
// The ribbon mesh of a label: a band of the label's width along its
// geometry (or between the two longest sides of a closed outline), its
// sides in segments of a twelfth of the longest run, at least 3.
void matelabelribbon(zfoldmate* label);
// The tangents at the end of a and the start of b differ (dot under 0.9).
bool iscorner(const zitem* a, const zitem* b);
struct zdoc_tag;
// The glue of fold mechanisms between the document's 3D designs; the
// designs carry no mechanisms, so there is nothing to glue.
void mechanismglue(zdoc_tag* doc3d);
