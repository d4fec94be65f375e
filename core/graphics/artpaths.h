// Where a rectangle of artwork may sit in a panel: the path its centre may
// follow inside the panel outline, the largest sizes that fit, and the
// default path of a dynamic artwork placement.
#pragma once

struct zitem;
struct zitemtree;

// The size fields of a dynamic artwork placement that the fitting reads and
// writes (the whole record belongs to the placement code).
struct zartsize {
  float setwidth = -1.0f, setheight = 0.0f;  // a negative width: not set
  float extentwidth = 0.0f, extentheight = 0.0f;
  float width = 0.0f, height = 0.0f;          // in use
};

// The closed centre path (one list) of a width x height rectangle inside the
// closed counter-clockwise outline; none when it does not fit anywhere.
zitem* artcentrepath(const zitem* outline, float width, float height);
// Arcs of positive radius under the limit become straight lines.
void straightensmallarcs(zitem* list, float limit);
// The path's span in the direction of the angle (radians).
float pathspanalong(const zitem* path, float angle);
void artfitsize(const zitem* outline, float* width, float* height);
// The largest size for the anchor code (3 row + column).
void artfitsizeanchored(int anchor, const zitem* outline, float width, float height, float* outwidth,
                        float* outheight);
// Fits the requested size (written back) and returns its centre path.
zitem* fitartsize(int anchor, const zitem* outline, float* width, float* height);
// The default path of a placement: its set size, else 0.4 of the panel's
// smaller side shrunk by 0.8 up to ten times until the path is longer than
// 0.3 of the outline.
zitem* dynamicartpath(zartsize* art, const zitem* outline);
// The outline with pieces running on in line made one, and small steps
// (within the tolerance) between long edges removed, the long edges carried
// on to their crossing.
void simplifytolongedges(zitem** outline, float tolerance);

// Copies of the line items of a section in number order, sub-sections left
// out; the caller frees the list.
zitem* sectionlinecopies(zitemtree* section);
