// Item-list helpers of the folding solver's outline work.
#pragma once

struct zitem;

// Makes a closed outline start at its longest cut item that begins a corner.
void startatcorner(zitem** list);
// Splits a line or arc item into n + 1 equal pieces in place.
void splititemequal(zitem* item, int n);
// Splits the items of the list where a cutter crosses them more than 0.5
// from their ends.
void splitatcutters(const zitem* cutters, zitem* list);

struct zitemgroup;
// Cuts the group's closed outline along the line into two groups (the new
// one after it): false, nothing changed, when an end of the line lies
// farther than 0.15 from the outline. The cut is split at the cutters, else
// into equal pieces of about the step (at most 11).
bool cutgroupoutline(const zitem* line, const zitem* cutters, float step, zitemgroup* group);

struct zfolddesign;
struct zfoldface;
// Gives each fold along the face's outline the face and the outline item on
// the side their directions agree on.
void setfoldsides(zfolddesign* design, zfoldface* face);

// Makes a ring start at its longest line item of rule type 1, 102 or 261
// (the first of equal lengths).
void startatlongest(zitem** list);
