// Face outlines around a save: each face carries the outline it had when
// it was first built (its initial outline) with its folds' edge pieces laid
// in, and gets its present outline back afterwards. Also the helpers of the
// outline rebuild.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitem;

struct zfaceoutlineentry {
  zfoldface* face;
  zfolddesign* design;
  zitem* items;            // the outline before the call, owned by the entry
};
struct zoutlinerec {
  int32_t count;
  zfaceoutlineentry* entries;  // malloc'ed; freed by iresetFaceOutlines_impl
};

// Lays the pieces (item lists, freed or taken) into a closed outline of
// straight items: a piece whose end lies more than 0.5 from the outline is
// dropped, one within 0.5 is snapped onto it, and each piece replaces the
// part of the outline between its ends. The new outline.
zitem* attachfoldedges(std::vector<zitem*> pieces, zitem* outline);
// The tolerances the arc segmentation of the rebuilt graphics goes through
// to stay within 10,000 segments: 0.5 first, then 0.5, 1, 2 and 4 while
// still above. The last one is returned; tried receives them in order.
float segmentbudget(const std::vector<const zitem*>& groups, std::vector<float>* tried);
// A graphics group whose ends lie closer than 0.1 and than 0.1 of its length.
bool closedgroup(const zitem* group);
// The face's outline items replaced (the outline section refilled from
// 29900) and passed to the copies of its design's master.
void setfaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zitem* items);
// Every other design with the same master: the face at the master face's
// place takes its outline section and marker, or its outline items.
void setcopiesfacesection(zdoc_tag* doc, zfolddesign* master, zfoldface* face);
void setcopiesfaceoutline(zdoc_tag* doc, zfolddesign* master, zfoldface* face);

struct zholesec;
struct zitemgroup;
// The face's outline made into closed loops (gaps closed, slits cut,
// overlapping loops united; rebuilt around its items when the loops fall
// short of it) and its graphics rebuilt against it; the number of graphics
// groups. Over 500 groups with the flag clear keep no graphics (0). A face
// already holding loops, or without a document, is left alone.
int rebuildfaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int flag);
// Zero-width slits of the loops (an item and the next running back over
// it) cut back to their mouth; the slit lines are appended to the cut list.
void cutnarrowslits(zholesec* loops, zitem** cuts);
// Loops whose outlines meet replaced by their union when it is one loop.
void unionoverlaps(zholesec** loops);
// Items running along the outline (parallel, within 0.1 + 0.1 caliper of
// it) removed; true when any was.
bool dropparallelnear(const zfolddesign* design, const zitem* outline, zitem** items);
zitemgroup* takelargestgroup(zitemgroup** groups);
// One chain record per group (consumed), each turned clockwise.
zholesec* groupstochains(zitemgroup** groups);
// All cuts (rule 1 or 3), one at least of style 3 or 6.
bool iscutloop(const zitem* items);
// No cut, every item of style 3 or 6.
bool isgraphicloop(const zitem* items);
// The face's graphics replaced (its section refilled from 29900) and
// handed to the copies sharing its graphics section.
void setfacegraphics(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zitem* items);
void setcopiesfacegraphics(zdoc_tag* doc, zfolddesign* master, zfoldface* face);

// The items put end to end (each reversed where it runs against its
// neighbours): a closed run keeps its sense and starts at its leftmost
// point (the lowest of equals), an open one runs from its left end; the
// runs follow each other left to right.
void orientchainleftright(zitem** list);
// The free ends of the groups' straight lines tidied within the distance:
// a line shorter than it that only runs on past a crossing is cut away, an
// end stopping short of another line by less than it is carried onto that
// line. The items (the groups are consumed) grouped again; a lone line
// stays as drawn.
zitemgroup* offsetgroups(zdoc_tag* doc, zitemgroup** groups, float distance);
// The graphics cut where they cross the face's outline (its outer loop and
// its holes) and the pieces off the board removed; true when any was.
bool facepiecesstep(const zitem* outline, zitem** graphics);
// The closed graphics chains (consumed) formed into loops together with
// the outline's outer loop and classified by their nesting under it: each
// comes back turned by its depth (a region directly on the face clockwise,
// one inside it counter-clockwise, and so on); those off the board (outside
// the outline or in a hole of it) are freed. The items of the loops kept.
zitem* classifyclosedgroups(const zitem* outer, const zitem* outline, std::vector<zitem*> chains);
// Runs of every face outline that go out and come back the same way round
// a small loop (its area under 0.05 of its length, or under 0.5) removed;
// the changed faces' outline sections refilled.
void dropretraces(zdoc_tag* doc, zfolddesign* design);
// Every face outline's items that continue one another merged; a face
// left with fewer items has its outline section refilled.
void regroupfaceitems(zdoc_tag* doc, zfolddesign* design);
