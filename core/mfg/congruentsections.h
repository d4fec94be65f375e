// Congruent shapes: items that have an identical twin, the transforms that
// carry one item onto another, the sub-sections of a section sorted into
// classes of congruent shapes, and congruent editing, which replays every
// change of the working member on the other members through their
// transforms.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zselitemref;

// How congruence is judged.
struct zcongsettings {
  uint8_t rotate;       // rotated members allowed
  uint8_t mirror;       // mirrored members allowed
  int32_t depth;        // 0 geometry, 1 also the rule type code, 2 also the nicks
  uint8_t plainmirror;  // a pure left-right mirror passes when mirroring is not allowed
  float tolerance;      // lengths and positions
};

// One member of a class: the section and the transform that places the
// class's first member onto it.
struct zrepeatmember {
  char name[10];        // blank-padded
  ztransform_tag transform;
  zrepeatmember* next;
  zitemtree* section;
};

struct zrepeatgroup {
  int32_t count;
  zrepeatmember* members;
  zrepeatgroup* next;
};

// --- Item tests
bool samenicks(const zitem* a, const zitem* b);
// Searches the environment near x (top-level coordinates) for an identical
// item; the found item is a copy owned by the caller (none when there is no
// twin) and *foundenv its section.
bool findsameitem(const zitem* x, const zenviron* env, int depth, float tolerance, zitem** found,
                  zenviron* foundenv);
bool arcmaps(const ztransform_tag* t, const zitem* a, const zitem* b, float tolerance);
bool boxmaps(const zitem* a, const ztransform_tag* t, const zitem* b);
// The transforms that carry a onto b, in the order rotation, half turn,
// mirror, mirrored half turn (those the settings accept).
void itemtransforms(const zitem* a, const zcongsettings* settings, const zitem* b,
                    std::vector<ztransform_tag>* out);
void uniquetransforms(std::vector<ztransform_tag>* list);
void sectiontransforms(const zcongsettings* settings, const zitem* a, const zitem* b,
                       std::vector<ztransform_tag>* out);
// Copies of the section's longest lines, arcs and Beziers (within the
// tolerance of the longest); *count is the number of lines, arcs and
// Beziers seen.
zitem* longestitems(const zenviron* env, float* greatest, float tolerance, int* count);

// --- Classes of congruent sub-sections (the caller frees them with
// freerepeatlist).
void findcongsections(const zenviron* env, const zcongsettings* settings, zrepeatgroup** classes);
void freerepeatlist(zrepeatgroup** classes);

// --- Congruent editing
// The referenced lines, arcs and Beziers of the section that pass the filter
// (none: every one) are the working member; its congruent copies become the
// members that follow its changes.
struct zseldata;
void begincongedit(zdoc_tag* doc, const zcongsettings* settings, const zenviron* section, zselitemref* refs,
                   const zseldata* filter = nullptr);
void endcongedit(zdoc_tag* doc);
// Records an item before it changes (the undo recorder calls these).
void congrecorditem(zdoc_tag* doc, const zenviron* env, int itemnum);
void congrecordrange(zdoc_tag* doc, zitemtree* section, int first, int last);
// A changed number range from the undo recorder: recorded now, replayed
// with the rest of the command's changes by congapply.
void congrecordnumbers(zdoc_tag* doc, zitemtree* section, int first, int last);
// Replays the recorded changes and the new items of the working member on
// every other member.
void congapply(zdoc_tag* doc);
// Copies, in place, of the items of every member of the document's
// congruent editing (the caller owns them).
zitem* congmembercopies(const zdoc_tag* doc);
// Members of the document's congruent editing (tests): the transforms in
// the order found and the number of recorded items.
std::vector<ztransform_tag> congmembertransforms(const zdoc_tag* doc);
int congrecordedcount(const zdoc_tag* doc);
// A replayed change found no place in some member.
bool congfailed(const zdoc_tag* doc);
// Frees a list of congruent items handed out to the front end (the body of
// the export idelconglist); none back.
zitem* idelconglist_impl(zitem** list);
