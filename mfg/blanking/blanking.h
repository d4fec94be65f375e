// The blanking tool of a manufacturing document: its four layers
// (":BLKFRAME", ":BLKLTOOL", ":BLKUTOOL", ":BLKPUSHER"), the section helpers
// and undo brackets every blanking edit goes through, and the copies of
// blanking parts onto congruent instances.
//
// Section paths are texts of at most 550 characters (the exported interface
// hands them over in buffers of 551); a path that starts with ":" starts at
// the document's root. Section names have at most 10 characters; a name
// made here has at most 9. Nothing here sets a message code: a code a core
// routine leaves behind is cleared.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zplothints;
struct zitem;
struct zitemtree;

// Room of a section path buffer, terminator included.
constexpr int kBlkPathSize = 551;
// Longest name a blanking section is made with.
constexpr int kBlkMaxMadeName = 9;
// Section codes of blanking sections.
constexpr int16_t kBlkFrameSectionCode = 1000;
constexpr int kBlkComponentCodeBase = 20100;
constexpr int kBlkComponentCodeEnd = 20299;

// ---------------------------------------------------------------- section helpers

int GetSizeOfSection(zdoc_tag* doc, char (*path)[551], zsize_tag* box);
// -1 without a document or a layout outline.
float DistanceFromLayout(zdoc_tag* doc, zcoord_tag pt);

// The section at the path; when missing and code is not negative, made (its
// parent too when only that is missing) at the next item number, with the
// class code; *created tells. None when it cannot be made.
zitemtree* GetOrCreateSection(zdoc_tag* doc, const char* path, int code, int* created);
int RecordNewSecForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* section);
int RecordOldSecForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitemtree* section);
// parent and last need kBlkPathSize characters.
int SplitSectionPath(const char* path, char* parent, char* last);
zitemtree* FindSectionByPath(zdoc_tag* doc, const char* path);
// The item held under that number (in the tree, not a copy); none for a
// missing number or a sub-section.
zitem* GetLeafItems(zitemtree* section, int itemnum);
zitem* CopyLineItems(const zitem* items);
// Copies of the lines, arcs and Beziers of the section whose rule type lies
// in the type set and whose enclosing section class lies in the class set
// ("0..2,1000.."), within the window when one is given.
zitem* CollectSectionItems(zdoc_tag* doc, const char* path, const char* ruletypes, const char* classes,
                           const zsize_tag* window);
// The cut rules of the layout's one-ups.
zitem* CollectLayoutItems(zdoc_tag* doc);
bool OverlapsComponent(zitemtree* tree, zitemtree* section, bool byitems);
bool NodeExtentsOverlap(const zitemtree* a, const zitemtree* b);
bool PointInBox(float x, float y, float xmin, float xmax, float ymin, float ymax);

// ---------------------------------------------------------------- sections and undo

void BeginUndo(zdoc_tag* doc, zview_tag* view);
void EndUndo(zdoc_tag* doc, zview_tag* view);
int NewSecForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path);
int NewSectionForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path);
int OldSecForUndo(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path);
int SecExists(zdoc_tag* doc, char (*path)[551]);
int ClearSection(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path);
int CreateCleanSection(zdoc_tag* doc, char (*path)[551]);
int DeleteSection(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* path);
int DupSectionToBlkTmp(zdoc_tag* doc, char* const path, int mode);
// Extends the path (a buffer of kBlkPathSize) to the deepest last
// sub-section; never past the buffer: a deeper section whose path would not
// fit is not entered.
int GetFinalSubSection(zdoc_tag* doc, char* path);
void RecodeComponentSections(zdoc_tag* target, zdoc_tag* source, zitemtree* section);
void RemoveComponentsOutsideBox(zdoc_tag* doc, zitemtree* section, const zsize_tag* box);

// ---------------------------------------------------------------- congruent instances

struct zblkconginst {
  int32_t number;
  ztransform_tag transform;
  zblkconginst* next;
};

int FindCongruentSisters(zdoc_tag* doc, int kind, char* parentPath, char* templateName, zblkconginst** list);
int CopyToOnCongList(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* sourcePath, char* targetFormat,
                     zblkconginst** list, int replace, int keepDirection);
int CopyToOnCongList2Tmpl(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* sourcePath, char* parentFormat,
                          char* nameFormat, zblkconginst** list);
void FreeCongList(zblkconginst** list);

// ---------------------------------------------------------------- layout queries

// The extent of the layout's cut rules; 0 with the empty extent without any.
int GetLayoutSize(zdoc_tag* doc, zsize_tag* box);
// index: the number (from 1, in reading order of the sheet: bottom row
// first, left to right) of the first design loop of the layout that
// holds the point or has it on its outline, 0 when none; 1 when found.
int GetIndexOfEnclosingDesign(zdoc_tag* doc, zcoord_tag point, int& index);
short FindIndexOfEnclosingLoop(zdoc_tag* doc, char* path, zcoord_tag point);
// The first entry (by item number) whose loops hold the point or have it on
// their edge; number the n of its name "N<n>", else 0.
zitemtree* SubsectionAt(zitemtree* section, zcoord_tag point, int& number);
int NearPtToLayout(zdoc_tag* doc, zcoord_tag point, zcoord_tag& nearest);

// ---------------------------------------------------------------- dimensions and crossing

// The first dimension of the section made 5 long from its second point.
int CloseFirstDimension(zdoc_tag* doc, const char* path);
// Whether an item of a and an item of b cross, overlap or coincide; with a
// rule type of 0 or more only items both of that type are compared.
bool SectionsCross(zitemtree* a, zitemtree* b, int ruleType);

// ---------------------------------------------------------------- part dimensions

// A dimension tying a part to the layout, appended to the part's items;
// false for a missing document or an empty item list.
bool AddPartDimension(zdoc_tag* doc, float x, float y, float angle, zitem** items, float offset);
// A distance dimension item in the document's current dimension style,
// its points still to be set.
zitem* newpartdimension(zdoc_tag* doc);
// angle in degrees: horizontal from the layout's centre line, else vertical
// from the layout's bottom, to (x, y).
bool SetPartDimension(zdoc_tag* doc, zitem* dim, float angle, float x, float y, float offset);
bool PlacePartDimension(zdoc_tag* doc, int typeA, int typeB, int spare, bool second, zitem* items, float offset,
                        bool fromBottom);

// ---------------------------------------------------------------- parameter protocol

// The placing protocol of the blanking parts placed one by one: read the
// settings once, ask for drag lines while the pointer moves, create.
class CIWspParams {
 public:
  virtual ~CIWspParams() {}
  virtual int ReadParams(zdoc_tag* doc) = 0;
  virtual int ParamsOK() = 0;
  virtual int IsValid(zdoc_tag* doc, zitem* items) = 0;
  virtual void ClearParams() = 0;
  virtual void InitParams() = 0;
  virtual zitem* BuildComponent(zdoc_tag* doc, ztransform_tag t) = 0;
  virtual int PlaceDimension(zdoc_tag* doc, zitem* items);
  virtual int GetTrans(const zcoord_tag& pos, const float& angle, ztransform_tag& t);
  virtual int IsValid3(zdoc_tag* doc, const zcoord_tag& pos, const float& angle);
  virtual int GetDragLines(zdoc_tag* doc, const zcoord_tag& pos, float angle, zitem** items, int& valid);
  // Every valid sub-section of source becomes a component of target named
  // by format with its number, coded with comp's class code. The source is
  // emptied only when a component was made.
  virtual int MakeComponentOutOfEachSubsec(zdoc_tag* doc, zview_tag* view, zplothints* hints, char (*comp)[551],
                                           char (*source)[551], char (*target)[551], char (*format)[10]);
  virtual int ResetDimension(zdoc_tag* doc, char* path);

 protected:
  // The dimension placing a component made by MakeComponentOutOfEachSubsec
  // gets; the base places it directly, the derived classes by PlaceDimension.
  virtual int PlaceComponentDimension(zdoc_tag* doc, zitem* items);
  // Whether a sub-section may become a component at all (beside IsValid).
  virtual bool AcceptsSubsection(zdoc_tag*, zitemtree*) { return true; }
  // Files the copy of one sub-section (consumed) as the next component of
  // target named by format; false when nothing was placed.
  virtual bool PlaceSubsectionCopy(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items,
                                   const char* target, const char* format, int16_t code);
};

// Whether an item of the tree crosses an item of the section, of any rule type.
bool CrossesSection(zitemtree* items, zitemtree* section);

// ---------------------------------------------------------------- grid bars

int GetGridBarStart(zdoc_tag* doc, char* path, zcoord_tag* start);
int GetGridBarEnd(zdoc_tag* doc, char* path, zcoord_tag* end);
// reference: "(path,n..h)" or "(path,h)" in hundredths; room for
// kBlkPathSize + 40 characters.
int GetGridBarRestartInfo(zdoc_tag* doc, char* path, short itemNumber, zcoord_tag* start, zcoord_tag* end,
                          char* reference);
int IsGridBarValid(zdoc_tag* doc, char* path);
int ReverseGridBar(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path);

// ---------------------------------------------------------------- blanking frame

// Rebuilds ":BLKFRAME:FRAME" and ":BLKLTOOL:FRAME" from the frame settings
// inside the caller's undo step: -1 for a missing argument, layout or
// ":SHEET:EDGE", -3 when the frame section cannot be made, 0 when the frame
// exceeds a limit or no piece could be built, else 1.
int RebuildFrame(zdoc_tag* doc, zview_tag* view, zplothints* hints);
int GetBlankingFrameInnerDim(zdoc_tag* doc, zsize_tag* box);
int GetBlankingFrameDim(zdoc_tag* doc, zsize_tag* box);
short CalcNumberOfPushers(zdoc_tag* doc);
zitem* PlaceItemCopy(const zitem* items, float x, float y, bool mirrorX, bool mirrorY);
// The line items of a design file so placed; none for an empty path or a
// file that cannot be read.
zitem* PlacePieceDesign(const char* path, float x, float y, bool mirrorX, bool mirrorY);
// 1 when the layout is too wide for the machine's frame, else 2 when too
// high, else 0; -1 without a layout or ":SHEET:EDGE". Writes
// "BLK.FRAME.BOTTOM" for the machine.
int CheckFrameSizeForSelectedMachine(zdoc_tag* doc, float& layoutWidth, float& layoutHeight, float& maxWidth,
                                     float& maxHeight);

// ---------------------------------------------------------------- frame-bound parts

// Queries on the frame for placing grid bars.
class CIBlkGridParams : public CIWspParams {
 public:
  CIBlkGridParams() { InitParams(); }
  int ReadParams(zdoc_tag* doc) override;
  int ParamsOK() override { return valid; }
  int IsValid(zdoc_tag*, zitem*) override { return 1; }
  void ClearParams() override { InitParams(); }
  void InitParams() override;
  zitem* BuildComponent(zdoc_tag*, ztransform_tag) override { return nullptr; }
  // The nearest frame (or grid bar) point on the line through pt at the
  // angle in degrees, either way.
  int GetClosestPtOnFrameAtAng(zdoc_tag* doc, zcoord_tag pt, float angle, zcoord_tag& hit);
  int IsPtInsideFrame(zcoord_tag pt);

  zsize_tag frame{};
  int32_t valid = 0;
};

// Support bars spanning the inner frame from bottom to top.
class CIBlkSBarParams : public CIWspParams {
 public:
  CIBlkSBarParams() { InitParams(); }
  int ReadParams(zdoc_tag* doc) override;
  int ParamsOK() override { return width > 0 ? 1 : 0; }
  int IsValid(zdoc_tag* doc, zitem* items) override;
  void ClearParams() override { InitParams(); }
  void InitParams() override;
  zitem* BuildComponent(zdoc_tag* doc, ztransform_tag t) override;
  virtual int Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, unsigned int& num);
  virtual zcoord_tag PosPt(zcoord_tag pt, int midway, zcoord_tag other);
  virtual zcoord_tag RefPt();

  zsize_tag frame{};
  float width = -1;
};

// Non-stop swords spanning the frame: a comb, or a design by name.
class CIBlkNSSParams : public CIWspParams {
 public:
  CIBlkNSSParams() { InitParams(); }
  ~CIBlkNSSParams() override;
  int ReadParams(zdoc_tag* doc) override;
  int ParamsOK() override { return prongs != 0 ? 1 : 0; }
  int IsValid(zdoc_tag* doc, zitem* items) override;
  void ClearParams() override;
  void InitParams() override;
  zitem* BuildComponent(zdoc_tag* doc, ztransform_tag t) override;
  int PlaceDimension(zdoc_tag* doc, zitem* items) override;
  virtual int Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag& pos, unsigned int& num);
  virtual zcoord_tag RefPt();
  virtual void GetName(char (*out)[260]);
  zcoord_tag PosPt_Freehand(zcoord_tag pt);
  zcoord_tag PosPt_Midway(zcoord_tag a, zcoord_tag b);
  zcoord_tag PosPt_Offset(zcoord_tag pt, float offset, zcoord_tag ref);
  float DetermineGapForRepeat(zdoc_tag* doc, zcoord_tag pt);

  char name[260] = {};
  zitem* design = nullptr;
  uint32_t prongs = 0;
  float width = 0;
  zsize_tag frame{};

 protected:
  int PlaceComponentDimension(zdoc_tag* doc, zitem* items) override { return PlaceDimension(doc, items); }
  // Only swords that reach the frame's top within 1.
  bool AcceptsSubsection(zdoc_tag* doc, zitemtree* sub) override;
};

// Photocells: a beam across the frame with a head beyond its right side.
class CIPCellParams : public CIWspParams {
 public:
  CIPCellParams() { InitParams(); }
  int ReadParams(zdoc_tag* doc) override;
  int ParamsOK() override { return valid; }
  int IsValid(zdoc_tag* doc, zitem* items) override;
  void ClearParams() override { InitParams(); }
  void InitParams() override;
  zitem* BuildComponent(zdoc_tag* doc, ztransform_tag t) override;
  virtual int Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, unsigned int& num);
  virtual zcoord_tag PosPt(float height);
  virtual zcoord_tag RefPt();

  int32_t valid = 0;
  float lowest = -1;
  float highest = -1;
  float base = 0;
  zsize_tag frame{};
  float width = -1;
};

// ---------------------------------------------------------------- strip rules in blanking

// Taken-over strip rules of the lower tool: kind false ":BLKLTOOL:BSTR"
// (rule type 154), kind true ":BLKLTOOL:LMER" (rule type 156). Edits are
// recorded in the undo step the caller opened.
namespace Blk {
bool IncludeStripRulesInBlanking(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items, int repeatMode,
                                 bool kind);
bool IncludeStripRulesInBlanking(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag corner1,
                                 zcoord_tag corner2, int repeatMode, bool kind);
bool ClearAllIncludeStripRulesInBlanking(zdoc_tag* doc, zview_tag* view, zplothints* hints, bool kind);
bool ShowStripRulesIncludedForBlanking(zdoc_tag* doc, bool show);
}  // namespace Blk

bool StoreIncludedStripRules(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items, bool kind);
bool ShowIncludedStripRules(zdoc_tag* doc, const char* path, int16_t ruleType, bool show);

// Stores a frame piece design and derives the frame sizes from its rule-239
// extent; false without a document or when the design has no lines.
bool BlkFrameRequirements_SetFrontPiece(zdoc_tag* doc, char* path);
bool BlkFrameRequirements_SetRearPiece(zdoc_tag* doc, char* path);
bool BlkFrameRequirements_SetSidePiece(zdoc_tag* doc, char* path);

// Moves the two ends of the bar's final sub-section onto the next stop (a
// frame rule, reference line or, with "BLK.GRID.TTGRID", another bar) with
// the grid offsets; an end without a stop stays.
int TrimExtendGridBar(zdoc_tag* doc, zview_tag* view, zplothints* hints, char* path);
bool ExtendGridBarEnd(zdoc_tag* doc, zitem* line);
bool ExtendGridBarStart(zdoc_tag* doc, zitem* line);

// 1 when a ray from the point at the angle (degrees) meets an item of the
// section whose rule type is in the set; the hit.
int DoLook(zdoc_tag* doc, const char* path, int pathLength, const char* ruleTypes, zcoord_tag from, float angle,
           zcoord_tag& hit);
// Directions of line, arc and Bezier items at their ends, in (-pi, pi].
bool ItemStartAngle(const zitem* item, float& angle);
bool ItemEndAngle(const zitem* item, float& angle);
float PointAngle(zcoord_tag p, zcoord_tag q);
float ProjectOnDirection(float angle, zcoord_tag p, zcoord_tag q);
// A vertical dimension from (x1, y1) to (x2, y2) appended to the items.
bool AddVerticalDimension(zdoc_tag* doc, float x1, float y1, float x2, float y2, zitem** items, float offset);

// The layers BLKFRAME, BLKLTOOL, BLKUTOOL and BLKPUSHER of a frame library
// file, as detached copies (none where missing) owned by the caller; its
// component codes are re-coded into the document's table. The number of
// layers found; a read error is cleared.
int ReadFrameLibraryLayers(zdoc_tag* doc, const char* path, zitemtree* layers[4]);
// The library file's frame and lower-tool layers placed at both sides of
// the inner opening, and the side strips.
void PlaceFrameLibraryParts(zdoc_tag* doc, const zsize_tag& inner, float cthkf, float cthkr, float cthks,
                            zitemtree* frame, zitemtree* ltoolFrame);

// ---------------------------------------------------------------- chains and text positions

// The neighbour of item n along the section's numbers (wrapping round, at
// most 15 steps) that counts by the flags; side its far end's offset from
// item n's midpoint along the angle.
zitem* ChainNeighbour(zitemtree* section, int n, bool backward, bool allowArcs, bool noLengthCheck, bool acceptFirst,
                      float angle, float minSide, bool noSignCheck, float& side);
zitem* NextChainLine(zitemtree* section, int n, bool sideways, float angle, int& number);
zitem* PrevChainLine(zitemtree* section, int n, bool sideways, float angle, int& number);
// Whether a 3.5h x h text box about the point stays clear of the pushers
// and their stand-off pins.
bool TextBoxFree(zdoc_tag* doc, float h, zcoord_tag point);
bool TryTextPosition(zdoc_tag* doc, const zitem* items, float h, float minLength, bool allowArcs, bool horizontalOnly,
                     float t, zcoord_tag& point);
// A free position for a text of height h inside the section's outline; 0
// when nothing is left of the outline shrunk by 0.8h.
int CalcPositionForText(zdoc_tag* doc, float height, char* path, zcoord_tag& position);

// Where two rays (from p at angle a, from q at angle b, radians) meet.
bool RaysCross(zcoord_tag p, float a, zcoord_tag q, float b, zcoord_tag& cross);
// The offset of the line numbered itemNumber of the section from the
// contour, measured across the line (negative when the contour lies on its
// outer side), and the contour point it was measured to.
bool OffsetAtLine(zdoc_tag* doc, zitemtree* section, int itemNumber, zitemtree* contourTree, zcoord_tag& contourPoint,
                  float& offset);

// ---------------------------------------------------------------- hardware and joggers

// The last direct sub-section of the section whose loops hold the point
// (distance 0) or have it within the tolerance of their edge (distance to
// the edge, at least 0.01) nearer than best, which it lowers; none when no
// sub-section qualifies.
zitemtree* NearestSubsection(zitemtree* section, zcoord_tag pt, float tolerance, float& best);

// Library hardware placed on the frame, its tool rules sorted out into the
// lower tool, the upper tool and the pusher.
class CIBlkHWareParams : public CIWspParams {
 public:
  CIBlkHWareParams() { InitParams(); }
  ~CIBlkHWareParams() override { ClearParams(); }
  int ReadParams(zdoc_tag* doc) override;
  int ParamsOK() override { return design != nullptr ? 1 : 0; }
  int IsValid(zdoc_tag* doc, zitem* items) override;
  void ClearParams() override;
  void InitParams() override;
  zitem* BuildComponent(zdoc_tag* doc, ztransform_tag t) override;
  int MakeComponentOutOfEachSubsec(zdoc_tag* doc, zview_tag* view, zplothints* hints, char (*comp)[551],
                                   char (*source)[551], char (*target)[551], char (*format)[10]) override;
  virtual int Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, float angle, int withdim,
                     unsigned int& num);
  virtual zcoord_tag PosPt(zcoord_tag pt, float angle, zcoord_tag ref);

  char name[260];
  char description[4096];
  zitem* design;

 protected:
  bool PlaceSubsectionCopy(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items, const char* target,
                           const char* format, int16_t code) override;
};

// Library joggers: a frame part and its lower-tool piece, clinging to a
// blank hole or to the inner frame.
class CIBlkJoggerParams : public CIWspParams {
 public:
  CIBlkJoggerParams() { InitParams(); }
  ~CIBlkJoggerParams() override { ClearParams(); }
  int ReadParams(zdoc_tag* doc) override;
  int ParamsOK() override { return design != nullptr ? 1 : 0; }
  int IsValid(zdoc_tag* doc, zitem* items) override;
  void ClearParams() override;
  void InitParams() override;
  zitem* BuildComponent(zdoc_tag* doc, ztransform_tag t) override;
  int MakeComponentOutOfEachSubsec(zdoc_tag* doc, zview_tag* view, zplothints* hints, char (*comp)[551],
                                   char (*source)[551], char (*target)[551], char (*format)[10]) override;
  virtual int Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, float angle, int onframe,
                     unsigned int& num);
  int GetDragLines(zdoc_tag* doc, const zcoord_tag& pos, bool onframe, float angle, zitem** items, int& valid);
  using CIWspParams::GetDragLines;
  zcoord_tag PosPt_Align(zdoc_tag* doc, zcoord_tag pt, zcoord_tag ref, float angle);
  zcoord_tag PosPt_Midway(zdoc_tag* doc, zcoord_tag a, zcoord_tag b, float angle);
  zcoord_tag PosPt_ToPoint(zdoc_tag* doc, zcoord_tag target, zcoord_tag ref, float dist, float angle);
  zcoord_tag PosPt_Cling(zdoc_tag* doc, zcoord_tag pt, float gap, float reach, int& onframe, float& angle);
  float DetermineGapForRepeat(zdoc_tag* doc, zcoord_tag pt, float);
  int OffsetBetweenToPoints();

  char name[260];
  char description[4096];
  zitem* design;
  // Nothing here moves it; kept at 0 so that the test above is defined.
  float pointoffset;
  zsize_tag designbox;
  zsize_tag layoutbox;

 protected:
  bool PlaceSubsectionCopy(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items, const char* target,
                           const char* format, int16_t code) override;

 private:
  bool splitcopies_ = false;
  zitem* JoggerItems(zdoc_tag* doc, ztransform_tag t, bool guides, float angle, zcoord_tag pos);
};

// The frame part of a jogger (all of it when split is clear goes to the
// lower tool) as the next "N<n>" component; n, or 0 when nothing was placed.
// The items are consumed.
int PlaceJoggerComponent(zdoc_tag* doc, zview_tag* view, zplothints* hints, zitem* items, bool split, int code);

// ---------------------------------------------------------------- air holes by two points

// Single air holes drawn by two points into the upper tool, the pusher or
// both: a circle about the first point, or the ellipse or rectangle the two
// points span.
class CIBlkAirHParams {
 public:
  CIBlkAirHParams() { ClearParams(); }
  virtual ~CIBlkAirHParams() {}
  int ReadParams(zdoc_tag* doc);
  int ParamsOK() { return shape >= 0 ? 1 : 0; }
  void ClearParams();
  int IsValid(zdoc_tag* doc, zitem* items);
  int GetDragLines(zdoc_tag* doc, const zcoord_tag& p1, const zcoord_tag& p2, zitem** items, int& valid);
  int Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag p1, zcoord_tag p2, unsigned int& pushernum,
             unsigned int& uppernum);
  float DetermineGapForRepeat(zdoc_tag*, const zcoord_tag&, const zcoord_tag&) { return 0; }

  zsize_tag upperboard;
  int32_t shape;
  int32_t inpusher;
  int32_t inupper;

 private:
  zitem* AirHoleItems(zdoc_tag* doc, zcoord_tag p1, zcoord_tag p2);
};

// ---------------------------------------------------------------- stand-off pins, pressers and T-bolts

struct zpinparams;

// Stand-off pins between the pusher and the upper tool, clinging to a
// pusher edge or an air hole and filed per pusher.
class CIBlkSOPParams : public CIWspParams {
 public:
  CIBlkSOPParams() { InitParams(); }
  ~CIBlkSOPParams() override { ClearParams(); }
  int ReadParams(zdoc_tag* doc) override;
  int ParamsOK() override { return design != nullptr ? 1 : 0; }
  int IsValid(zdoc_tag* doc, zitem* items) override;
  void ClearParams() override;
  void InitParams() override;
  zitem* BuildComponent(zdoc_tag* doc, ztransform_tag t) override;
  virtual int Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, float angle,
                     unsigned int pusher, unsigned int& num);
  zcoord_tag PosPt_Cling(zdoc_tag* doc, zcoord_tag pt, float gap, float reach, unsigned int& pusher, float& angle);

  char name[260];
  char description[4096];
  zitem* design;
  int32_t spare = 0;
  // Turned by a half turn: set when the pin clings to an air hole.
  uint8_t flip;
};

// Pressers on the upper tool, kept out of the zones across the board.
class CIPresserParams : public CIWspParams {
 public:
  CIPresserParams() { InitParams(); }
  ~CIPresserParams() override { ClearParams(); }
  int ReadParams(zdoc_tag* doc) override;
  int ParamsOK() override { return design != nullptr ? 1 : 0; }
  int IsValid(zdoc_tag* doc, zitem* items) override;
  void ClearParams() override;
  void InitParams() override;
  zitem* BuildComponent(zdoc_tag* doc, ztransform_tag t) override;
  virtual zcoord_tag PosPt_OffLine(const zcoord_tag& pt, int otherside, float offset, const float& angle);
  virtual zcoord_tag PosPt_MidPt(const zcoord_tag& a, const zcoord_tag& b);
  virtual int Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zcoord_tag& pos, const float& angle,
                     unsigned int& num);
  virtual void GetName(char (*out)[260]);
  virtual zsize_tag ActiveSize() { return activebox; }

  char name[260];
  char description[4096];
  zitem* design;
  zsize_tag activebox;
  float frontzone;
  float rowzone;
  float backzone;
  zsize_tag layoutbox;
  float firstrow;
  float secondrow;
};

// T-bolts on one of two rows above the upper board's base, at a distance
// from its centre line, mirrored to the other side.
class CITBoltParams : public CIWspParams {
 public:
  CITBoltParams() { InitParams(); }
  ~CITBoltParams() override { ClearParams(); }
  int ReadParams(zdoc_tag* doc) override;
  int ParamsOK() override { return design != nullptr ? 1 : 0; }
  int IsValid(zdoc_tag* doc, zitem* items) override;
  void ClearParams() override;
  void InitParams() override;
  zitem* BuildComponent(zdoc_tag* doc, ztransform_tag t) override;
  int GetDragLines(zdoc_tag* doc, const zcoord_tag& pos, float angle, zitem** items, int& valid) override;
  virtual int Create(zdoc_tag* doc, zview_tag* view, zplothints* hints, zcoord_tag pos, unsigned int& num,
                     unsigned int& num2);
  virtual zcoord_tag PosPt(zcoord_tag pt, float dist);
  virtual zcoord_tag RefPt() { return {centrex, basey}; }
  zcoord_tag MirPosPt(zcoord_tag pt, float dist);

  float firstrow;
  float secondrow;
  float reach;
  float centrex;
  float basey;
  int32_t mirror;
  char name[260];
  char description[4096];
  zitem* design;
  float diameter;
};

// One stand-off pin: the items (consumed) moved by the transform and tested;
// the rule-233 items become "PIN<n>" in B, the rest "PIN<n>" in A with the
// code. With a boundary the pin's centre must lie on or inside it. n, or 0
// when not placed (the items are then freed).
int PlaceStandOffPin(zdoc_tag* doc, zitem* items, const ztransform_tag& transform, zitemtree* A, zitemtree* B,
                     int code, zitemtree** pinA, zitemtree** pinB, zitemtree* boundary);
// The same on copies of the record's pin items and outline; the new
// section in A, or none.
zitemtree* PlaceStandOffPinCopy(zdoc_tag* doc, const zpinparams* params, const ztransform_tag& transform,
                                zitemtree* A, zitemtree* B, int code, zitemtree* boundary);
// Whether the point lies inside or on a sub-section of the section.
bool InsidePointInAnySubsection(zitemtree* section, zcoord_tag pt);

// ---------------------------------------------------------------- stand-off pins of the pushers

struct zpincandidate;

// Replaces the stand-off pins of pusher n: corner and spaced pins along its
// edge, rows of pins along bars across its air-hole area. 0 for a missing
// piece or a pusher without edge items, else 1.
int AddStandOffPins(zdoc_tag* doc, zview_tag* view, zplothints* hints, int pusher);
// The last pusher whose section holds a point inside the n-th design loop,
// kept clear of the pusher's offset; 0 for none. Merged pushers are found
// through their designs this way.
int pusherofdesign(zdoc_tag* doc, int n);
int PlaceStandOffPinsAtCandidates(zdoc_tag* doc, float r, const zpinparams* params, zpincandidate* candidates,
                                  zitemtree* A, zitemtree* B);
int PlaceStandOffPinGrid(zdoc_tag* doc, const zpinparams* params, zitemtree* A, zitemtree* B, zitemtree* pusher,
                         zitemtree* airArea);
// The fewest bars (at least 1) that leave no gap wider than maxGap; 0 when
// the length needs none.
int CountBars(float length, float barWidth, float maxGap);

// ---------------------------------------------------------------- blanking boards and combination holes

struct zupperboardparams;

// The board outlines from the frame, the layout and the BLK.LEDGE and
// BLK.UEDGE settings: -1 when the lower board lacks its frame, layout or
// sheet edge; the upper one always answers 1 (it first makes the suggested
// size agree with the layout).
int GetLowerBlkBoardParams(zdoc_tag* doc, zupperboardparams* params);
int GetUpperBlkBoardParams(zdoc_tag* doc, zupperboardparams* params);
// -3 without a document or edge section, -4 without board parameters, else
// 1 (the lower edge stays empty for "BLK.BLKTYP" 2).
int MakeLowerBlkBoardEdge(zdoc_tag* doc, zview_tag* view, zplothints* hints);
// As the lower one; 1 when the board lies within the machine's limits,
// else 0 (built either way).
int MakeUpperBlkBoardEdge(zdoc_tag* doc, zview_tag* view, zplothints* hints);
// 3 below the least height, 2 above the largest height, 1 wider than the
// largest width, else 0 (limits of 0 or below are ignored).
int CheckUpperBoardSizeForSelectedMachine(zdoc_tag* doc, float& width, float& height);
// The combination holes of the lower tool for "BLK.BLKTYP" 1; the old ones
// go in any case.
int MakeBlkComboHole(zdoc_tag* doc, zview_tag* view, zplothints* hints);
// With a parameter object its own walk; without one every sub-section of
// source with items becomes a component, untested, and source is emptied.
int MakeComponentOutOfEachSubsec(zdoc_tag* doc, zview_tag* view, zplothints* hints, char (*comp)[551],
                                 char (*source)[551], char (*target)[551], char (*format)[10], CIWspParams* params);

// ---------------------------------------------------------------- contour offsets by hand

// Moves a range of a blank-hole (0) or pusher-edge (1) contour across by a
// distance, as one undoable change, and shows the moved lines while
// dragging.
class CIAdjustContourParams {
 public:
  explicit CIAdjustContourParams(int pusherContour = 0);
  virtual ~CIAdjustContourParams() {}
  virtual int AddToRange(zdoc_tag* doc, char* path, short a, short b, short& lo, short& hi);
  virtual int AdjustContourPath(char* buf, short n);
  virtual int AdjustRuleType() { return pusher ? 235 : 228; }
  virtual int IsPusherContour() { return pusher; }
  virtual int ReadParams(zdoc_tag*) { return 1; }
  virtual int ParamsOK() { return 1; }
  virtual void ClearParams() {}
  virtual zitem* GetDragLines(zdoc_tag* doc, float angle, float dist, short first, short last, char* path,
                              short ruletype);
  virtual int AdjustOffsetAtLine(zdoc_tag* doc, zview_tag* view, zplothints* hints, float angle, float dist,
                                 short first, short last, char* path, int pusherContour);
  // The design contours into the target, built by the contour class of
  // the pusher field.
  int MakeContoursInSection(zdoc_tag* doc, const char* targetPath);

  int32_t pusher;

 protected:
  int ApplyOffsetAtLine(zdoc_tag* doc, zview_tag* view, const char* path, float angle, float dist, short first,
                        short last, zitemtree* obstacle);
};

// Grows the range lo..hi of a closed contour by item b on the nearer side
// of item a (both ends when b lies opposite).
int RangeAdd(zitemtree* section, short a, short b, short& lo, short& hi);
// Copies of the items first..last (wrapping past the highest number) moved
// by dist along angle (degrees) and joined back to the contour at both
// ends; none when they cross the obstacle or an end item has no direction.
zitem* OffsetItemRange(zdoc_tag* doc, float angle, float dist, short first, short last, const char* path, int rule,
                       zitemtree* obstacle);
// The offset of the line from the contour of design loop contour (as the
// pusher-edge or blank-hole class merges, closes and extends it), or for a
// contour of 0 or below from the layout's die items; angle the line's
// direction less 90 degrees, mid its midpoint.
int CalcOffsetForLine(zdoc_tag* doc, char* path, short contour, short itemNumber, int pushEdge, zcoord_tag& mid,
                      zcoord_tag& contourPoint, float& angle, float& offset);

// ---------------------------------------------------------------- design loops and contours

#include "mfg/stripping/stripping.h"

struct zholesec;

// The closed loops the layout's die rules (rule types 1, 19 and 99) form
// with the core's loop former (mode 7) at the tolerance, with copies of the
// extra items added as cut rules when include is set. The records come in
// reading order of the sheet (bottom row first, left to right), each with
// its own item list and no tree; the caller frees them with
// CleanUpHoleSecStruct_impl. count receives their number.
zholesec* FormDesignLoops(zdoc_tag* doc, float tolerance, int include, const zitem* extra, int16_t* count);

// Contours derived from the design loops of the layout, one per loop, filed
// as "N<n>" below the class's section: blank holes, pusher edges and pusher
// air holes. Trees handed to the operations are free-standing (not hung in
// the document) and may be replaced by a new tree.
class CIContourParams {
 public:
  CIContourParams();
  virtual ~CIContourParams();
  virtual int ReadParams(zdoc_tag* doc) = 0;
  virtual int ParamsOK() { return valid; }
  virtual void ClearParams() { InitParams(); }
  virtual int RecalcAll(zdoc_tag* doc, zview_tag* view, zplothints* hints);
  virtual int RecalcOne(zdoc_tag* doc, zview_tag* view, zplothints* hints, short n);
  virtual int Smooth(zdoc_tag* doc, zview_tag* view, zplothints* hints, short n, int mode, int inner, int outer,
                     int tacks);
  virtual void InitParams();
  virtual int RoundInner(zitemtree* section, int force, int mode);
  virtual int RoundOuter(zitemtree* section, int force, int mode);
  virtual int CloseSlots(zitemtree* section);
  virtual int SetContourRule(zitem** list);
  virtual int AddTacks(zdoc_tag* doc, zview_tag* view, zitemtree* section);
  virtual float GetTolerance() { return 3.175f; }
  // Copies of the strip rules taken into the lower tool; the caller owns them.
  virtual zitem* GetStripRules(zdoc_tag* doc);
  virtual int MergeStripRules(zdoc_tag* doc, zcoord_tag* inside, zitemtree** section);
  virtual int ExtendContour(zdoc_tag* doc, zcoord_tag* inside, zitemtree** section) = 0;
  virtual int ExtendToFrame(zdoc_tag* doc, zcoord_tag inside, zitemtree** section);
  virtual int CloseSectionSlots(zdoc_tag* doc, zitemtree** section) = 0;
  virtual int AdjustContour(zdoc_tag* doc, zview_tag* view, zitemtree** section, int n) = 0;
  virtual void CopyToUpperTool(zdoc_tag*, zview_tag*, zplothints*, int) {}
  virtual int GetRuleType() = 0;
  virtual const char* GetSectionPath() = 0;
  virtual int GetContourPath(char* buf, short n) = 0;
  virtual int BuildContour(zdoc_tag* doc, zview_tag* view, zitemtree** contour, int n);

  int32_t valid;
  float offset;
  float slotwidth;
  int32_t extend;
  int32_t toframe;
  float innerradius;
  float outerradius;
  int32_t merge;
  ztackparams tacks;

  // Moves the tree's loops by d (the sign following each loop's turn).
  static void OffsetContour(zitemtree* tree, float d);
};

// The closed contour made by the tree and the items of the rule type in the
// section at path (with byloop only from its sub-sections whose loops hold
// the point) around the point; 1 with no change when the section has none
// of them, 0 when no region is found. The tree may be replaced.
int ExtendContourTo(zdoc_tag* doc, zcoord_tag* point, int byloop, const char* path, int rule, zitemtree** tree);
// The first line or arc whose start (a straight line's middle) lies inside
// or on the tree's loops, and that point; none when there is none.
const zitem* FindItemInLoop(const zitem* items, zitemtree* loops, zcoord_tag* at);
// The closed path through the items from the point in the direction, the
// gap tolerance widened from 0.005 to 3 until it encloses an area; none
// when no tolerance gives one.
zitem* TraceClosedContour(zitem* items, zcoord_tag pt, float angle);
// Loops formed on the tree (cut-rule join at 0.005); true without a failure.
bool FormTreeLoops(zitemtree* tree);
// Narrow slots of the section closed by a closing of width w; arcs of the
// closing below w + 0.005 made sharp where the corner stays clear of the
// original outline.
void CloseNarrowSlots(float w, zitemtree* section);

class CIBlkHoleParams : public CIContourParams {
 public:
  CIBlkHoleParams() : noholes(0) {}
  int ReadParams(zdoc_tag* doc) override;
  zitem* GetStripRules(zdoc_tag* doc) override;
  int ExtendContour(zdoc_tag*, zcoord_tag*, zitemtree**) override { return 1; }
  int CloseSectionSlots(zdoc_tag*, zitemtree** section) override;
  int AdjustContour(zdoc_tag* doc, zview_tag* view, zitemtree** section, int n) override;
  int GetRuleType() override { return 228; }
  const char* GetSectionPath() override { return ":BLKLTOOL:LHOLE"; }
  int GetContourPath(char* buf, short n) override;
  int BuildContour(zdoc_tag* doc, zview_tag* view, zitemtree** contour, int n) override;
  // Whether the layout's loops differ with and without the second loop
  // forming mode, and with and without the included strip rules.
  int AreThereAnyK2KBlanks(zdoc_tag* doc);
  int AreThereDoubleKnifeBlanksConnectedByIncludedStrip(zdoc_tag* doc);

  int32_t noholes;
};

class CIPushEdgeParams : public CIContourParams {
 public:
  int ReadParams(zdoc_tag* doc) override;
  int ExtendContour(zdoc_tag* doc, zcoord_tag* inside, zitemtree** section) override;
  int CloseSectionSlots(zdoc_tag*, zitemtree** section) override;
  int AdjustContour(zdoc_tag* doc, zview_tag* view, zitemtree** section, int n) override;
  int GetRuleType() override { return 235; }
  const char* GetSectionPath() override { return ":BLKPUSHER:PUSH"; }
  int GetContourPath(char* buf, short n) override;
};

// The closed contour of every design built into ":BLKLTOOL:TT" for the
// pusher edges; 0 without a document or view.
int MakeDesignContours(zdoc_tag* doc, zview_tag* view, zplothints* hints);
// The design contours (pusher edges when pusher is set, else blank holes)
// as "N<n>" below the target, gaps bridged by rule-2 lines.
int MakeContoursInSection(zdoc_tag* doc, const char* targetPath, int pusher);
// The automatic offsets of a contour being built (pusher edges when pusher
// is set, else blank holes) by the BLK.LHOLE and BLK.PUSH line categories;
// 1 and no change when no category is in use.
int AdjustContourAuto(zdoc_tag* doc, zview_tag* view, zitemtree** contour, int n, int pusher);

// ---------------------------------------------------------------- pusher air holes

// Air holes of the pusher (upper 0) or of the upper tool (upper 1), one per
// design loop: a copy of the pusher edge or a contour built like one, split
// into a row of holes with bars between when it is longer than the maximum,
// and copied into the upper tool.
class CIPushAirHParams : public CIContourParams {
 public:
  explicit CIPushAirHParams(int upperTool = 0) : duplicate(0), use(0), upper(upperTool) { InitParams(); }
  void InitParams() override;
  int ReadParams(zdoc_tag* doc) override;
  int ExtendContour(zdoc_tag* doc, zcoord_tag* inside, zitemtree** section) override;
  int CloseSectionSlots(zdoc_tag*, zitemtree** section) override;
  int AdjustContour(zdoc_tag*, zview_tag*, zitemtree**, int) override { return 1; }
  void CopyToUpperTool(zdoc_tag* doc, zview_tag* view, zplothints* hints, int n) override;
  int GetRuleType() override { return 236; }
  const char* GetSectionPath() override { return upper ? ":BLKUTOOL:AIRH" : ":BLKPUSHER:AIRH"; }
  int GetContourPath(char* buf, short n) override;
  int BuildContour(zdoc_tag* doc, zview_tag* view, zitemtree** contour, int n) override;
  // The hole cut into cells no longer than BLK.PAIR.MAX with bars of
  // BLK.PAIR.BAR between; 0 without a bar width.
  int SplitAirHole(zdoc_tag* doc, zview_tag* view, zitemtree** contour);

  int32_t duplicate;
  int32_t use;
  int32_t upper;
};
// The fewest bars k with which a side of the length leaves cells no longer
// than the maximum: (length - k bar) / (k + 1) <= maximum; 0 when the side
// is short enough already.
int AirHoleBars(float length, float bar, float maximum);
