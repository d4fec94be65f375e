// Output geometry that section searches and output stages hand their items
// to: clipping of product lists, text outlines, the fill output of graphics
// sections, and the geometry and automatic-dimension stages.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zsearch;
struct zoutstage;
struct zfont;

// The working data of an output stage of kind -10: the section nesting of
// the items it has been given, and the depth from which a section lies
// wholly inside the clip box (0: none).
struct zclipnesting {
  int16_t wholelevel;
  int16_t depth;
};
// Output stage kind -10: one input item clipped to the stage's clip box into
// the stage's output (a section wholly inside the box passes whole but for
// its construction lines); the input stays the caller's.
void geometrystage(zoutstage* stage, const zitem* input);
// Prepares a stage of kind -3 for automatic dimensioning (its state 2): its
// data becomes a dimensioning record with the document's settings.
void startdimensionoutput(zdoc_tag* doc, zoutstage* stage);
// Frees that record (none: nothing).
void freedimensionoutput(zoutstage* stage);
// The outline items of a text's glyphs (the text is consumed); with clip
// they are clipped to the search's window.
void textoutlines(zdoc_tag* doc, zsearch* search, zfont* font, bool nofont, zitem* text, bool clip,
                  zitem** out);
// Opens a graphics section that the search is about to hand out for the fill
// output.
void notesectionstroke(zsearch* search, int classcode, int strokecode);
// Takes an item handed out while the search's fill code is 10 or more; the
// search hands out whatever the slot holds afterwards. The end marker of the
// filled section ends the fill (fill code and class back to 0).
void notefillitem(bool first, bool last, zitem** slot);
// Runs each item of an outline chain through the fill output (class 1000,
// fill code 10) and puts what it made in the chain's place.
void filloutlinechain(zsearch* search, zitem** chain);
// Clips the items of a product list to the box in place; section markers stay.
void clipproductlist(const zsize_tag* box, zitem** list);
