// Output geometry that section searches and output stages hand their items
// to: clipping of product lists, text outlines, the fill output of graphics
// sections, and the geometry and automatic-dimension stages.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zsearch;
struct zoutstage;
struct zfont;

// Output stage kind -10: a copy of one input item appended to the stage's
// output, counted in the stage's counter; the input stays the caller's.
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
