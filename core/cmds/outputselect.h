// What a plot or an export of a section takes: the item filter built from
// the output kind, a print item's layers and an item range text, and the
// extent of what that filter selects.
#pragma once

struct zenviron;
struct zfont;
struct zseldata;
struct zsize_tag;

// Builds the filter for output kind (0, 2, 3, 4, 5 or other) and print item
// printitem (-1 none) with the item ranges of text, falling back to the
// first non-empty overlay when nothing would be selected.
void outputfilter(int kind, int printitem, const char* text, zseldata* filter, const zenviron* env, int keep);
// The extent of what the filter selects in the environment, empty (1e11,
// -1e11, 1e11, -1e11) when it selects nothing. In a layout the one-up layer
// "L1" counts by the extents of the one-ups on it (not in temporary output).
void outputextent(const zenviron* env, const zseldata* filter, zsize_tag* extent);

// The loaded font record of a name, compared without regard to case (whole
// double-byte characters exactly) with the font's name or, for a font file,
// its name without folder and extension. An empty or missing name stands
// for the built-in default font "Plenor1"; a name that matches nothing gives
// the first record. None only while no font is loaded.
zfont* findfontname(const char* name);
