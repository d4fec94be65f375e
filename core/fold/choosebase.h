// Base faces of the designs a conversion added: the largest face when the
// others are only decoration, none for a one-face piece that lies on the
// cut lines of another design (it is carried along instead).
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;

// restored: how many of the new designs took their base face from saved
// fold variables; with any, the others lose theirs and nothing else
// happens.
void choosebasefaces(zdoc_tag* doc3d, int restored);
// The face of the largest extent when every other face's outline holds only
// rule codes 4 and 9; else none.
zfoldface* largestfacebase(const zfolddesign* design);
