// Stripping sequences: the order in which the members of a section are
// processed is the section's own numbering (1, 2, 3 ...), a group being a
// sub-section of class 1000 named "G%d" after its number that numbers its
// own members again. CISequence edits that order at the user's picks,
// CISequenceOneups orders the one-ups of a layout (100, 200, ... in "L1")
// with their knife sections following them.
//
// Both are plain records with non-virtual operations held by a tool between
// mouse events; every change between Init and EndUndo is one undo step.
// Operations answer 1 for done and 0 for nothing done.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "core/model/selitems.h"

struct zdoc_tag;
struct zview_tag;
struct zwnddata_tag;
struct zitem;
struct zitemtree;

// Class code of a sequence group.
constexpr int16_t kSequenceGroupClass = 1000;

// 1 when the overlay's section (":S" for 0, ":O%d" otherwise; a layout's
// working section under "USER..." or "L1O...") has members and an extent.
int iCanUseSequenceTool(zdoc_tag* doc, zview_tag* view, int overlay);
// 1 when that section holds pictures, masks, file windows or graphics
// groups anywhere below it.
int iLayerHasGraphics(zdoc_tag* doc, zview_tag* view, int overlay);
// 1 for an output overlay (class 13) of a design.
int iIsOutputLayer(zdoc_tag* doc, int overlay);
int findsequencesection(zdoc_tag* doc, zview_tag* view, int overlay, zenviron* env);

// ---- Tree helpers shared by the sequence tools

// Detaches every member (leaves, sub-sections, includes) of the section in
// number order; the section is left empty and its ancestors updated.
void takemembers(zitemtree* section, zitemtree*** members, int* count);
// Gives an empty section the members (any order; their numbers must
// differ); frees the array.
void putmembers(zitemtree* section, zitemtree** members, int count);
// The member's number, written into its item as well.
void setmembernumber(zitemtree* member, int number);
// "G%d" for every group of the section from its number.
void renamegroups(zitemtree* section);
// Frees the sub-sections below the section that hold no members.
void deleteemptygroups(zitemtree* section);
// Start and end of a member: an item's own, a group's first start and last
// end; false when it has neither.
bool memberends(zitemtree* member, zcoord_tag* start, zcoord_tag* end);
// A group reverses the order of its members and each of them; lines and
// curves swap their direction.
void reversemember(zitemtree* member);
// Numbers lo..hi of the section in reverse order (each member reversed too
// when asked).
void reversenumbering(zitemtree* section, int lo, int hi, bool reversemembers);
// Flattens the plain sub-sections into the section and numbers the members
// 1, 2, 3 ...; construction lines come back as copies.
zitem* normalisesequencesection(zitemtree* section);

// ---- Sequence numbers as drawn (view coordinates)

struct zseqlabel {
  char text[12];
  zcoord_tag at;     // where the text starts
  float size;        // text height
  int viewmode;      // 3 for group labels, else 2: the screen pen
  int drawmode;      // 3 for line labels, 4 for others
};
struct zseqconnection {
  zcoord_tag from, to;
  int plotstyle;     // 305 inside a group, 304 otherwise
};
struct zseqdrawing {
  std::vector<zseqlabel> labels;
  std::vector<zseqconnection> connections;
};
// The number at the point: placement 2 ends it there, 1 centres it (3.5
// high), 0 starts it there; styles 1 and 3 are group labels.
void seqnumberlabel(int number, zcoord_tag point, int placement, int style, zseqlabel* out);
// The label of an item (transformed); false for items that get none.
bool seqlabelfor(int number, const ztransform_tag* transform, const zitem* item, bool grouplabel, zseqlabel* out);
// Where a one-up's number goes in its own design.
void oneuplabelpoint(zdoc_tag* design, zcoord_tag* point);

class CISequence {
 public:
  CISequence();
  ~CISequence();
  CISequence(const CISequence&) = delete;
  CISequence& operator=(const CISequence&) = delete;

  int Init(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, int overlay);
  int EndUndo();
  int Cancel();
  int CheckDeleted();
  int ClearData();
  int GetSelection(zselection* out);
  int GetGroupEnviron(zenviron* out);
  int GetOptions(int16_t* byruletype, int16_t* orient);
  int SetOptions(int16_t byruletype, int16_t orient);
  int SelectItem(int mode, int add, zcoord_tag* point, float tolerance);
  int SelectWindow(int mode, int add, zcoord_tag* corner1, zcoord_tag* corner2);
  int StartSequenceAll(zcoord_tag* point, float tolerance);
  int StartSequenceRange(zcoord_tag* point, float tolerance);
  int SequenceNext(zcoord_tag* point, float tolerance);
  int Reverse();
  int CanReverse();
  int MakeGroup();
  int CanMakeGroup();
  int UnGroup();
  int CanUnGroup();
  int EnterGroup(zcoord_tag* point, float tolerance);
  int ExitGroup();
  int CanExitGroup();
  int AutoSequence();
  int drawItemNumbers(ztransform_tag* transform, int16_t showconnections);
  // The numbers and connections that drawItemNumbers plots.
  void layoutnumbers(const ztransform_tag* transform, zseqdrawing* out);

  // The nearest item of the group (sub-sections searched, texts and
  // construction lines left out) within the tolerance: its number, 0 when
  // none, and the section holding it.
  int PickMember(zitemtree* group, zcoord_tag point, float tolerance, zenviron* env);
  // The member of the current group that holds the item.
  zitemtree* GroupMember(const zenviron* env, int itemnum);

  zdoc_tag* document;
  zview_tag* view;
  void* window;
  void* outdevice;
  zenviron sequenceenv;     // its node: "U1"
  zitemtree* group;         // current group
  zselection selection;
  int32_t current;
  int32_t picks;
  int16_t undoopen;
  int16_t showconnections;
  int16_t byruletype;
  int16_t orient;

 private:
  zitemtree* pickedmember(zcoord_tag point, float tolerance);
  void emptyselection();
  void groupenviron(zenviron* out) const;
  void closeundo(bool keep);
  void orientpair(int number);
  void autoorient();
  void autorenumber();
  zenviron recorded_{};     // the section recorded in the undo step
  zenviron viewenv_{};      // the view's working section before Init
};

class CISequenceOneups {
 public:
  CISequenceOneups();
  ~CISequenceOneups();
  CISequenceOneups(const CISequenceOneups&) = delete;
  CISequenceOneups& operator=(const CISequenceOneups&) = delete;

  int Init(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window);
  int StartSequenceAll(zcoord_tag* point, float tolerance);
  int StartSequenceRange(zcoord_tag* point, float tolerance);
  int SequenceNext(zcoord_tag* point, float tolerance);
  int AutoSequence(int corner, int pattern);
  int drawItemNumbers(ztransform_tag* transform);
  void layoutnumbers(const ztransform_tag* transform, zseqdrawing* out);
  void CloseUndo();

  // The number of the one-up at the point, 0 when none.
  int PickOneup(zcoord_tag point, float tolerance, zitemtree** node);
  // Copies of the one-ups' reference items (their numbers the one-ups'),
  // each with the extent of the one-up's lines.
  zitem* OneupExtents();
  void CollectKnifeSections();
  void PlaceKnifeSections();

  struct zknife {
    zitemtree* node;
    int16_t target;   // 0x7FFF once merged
    zknife* next;
  };

  zdoc_tag* document;
  zview_tag* view;
  void* window;
  void* outdevice;
  zenviron l1env;
  zknife* knives;
  int32_t place;
  int32_t picks;
  int16_t undoopen;

 private:
  zitemtree* nearestoneup(zcoord_tag point, float tolerance);
  void renumber(zitemtree* oneup, int from, int to, int delta, int number);
};

int iCanUseSeqOneupsTool(zdoc_tag* doc);
int findoneupsection(zdoc_tag* doc, zenviron* env);
