// Ejection rubber of a manufacturing document: the rubber types and stock
// kept in the document's variables, the settings records the rubber
// operations take, the section tree the rubber lives in (RUBBER, RLAYOUT,
// RCOVER), groups and the edit bracket every rubber edit runs in.
//
// Exported functions take the document (and view) first and report by their
// result alone; they set no message code.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/mfg/rubbersections.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zitemgroup;
struct zselitemref;

// ---------------------------------------------------------------- types and stock

// One rubber type, record RUBT.R<n> (array entry n - 1).
struct zRubberType {
  char name[61];
  char code[23];
  int32_t profil;    // 1: a piece may be given a quarter turn when nested
  int32_t revbl;     // above 0: a mirrored piece is the same piece
  float thick;
  float sizex;       // stock sheet
  float sizey;
  float width;       // strip laid along a rule
  float off;         // offset from the rule
  uint32_t color;
  int32_t index;     // link to a caller's list; -1 as read
};

constexpr int kRubberScrapPieces = 6;

// One rubber stock entry, record RUBS.R<n>.
struct zRubberScraps {
  char name[64];
  int32_t rt;
  float thick;
  float trim;
  float gutter;
  float sizex;
  float sizey;
  float filll;
  float rotat;
  int32_t nscrap;    // 0 to 6
  float sx[kRubberScrapPieces];
  float sy[kRubberScrapPieces];
  float use[kRubberScrapPieces];
  float grp;
  int32_t ntries;
  float nhead;
};

zRubberType* getRubberTypes(zdoc_tag* doc, int* count);
zRubberType* reallocRubberTypes(zRubberType* types, int count);
void deleteRubberTypes(zRubberType* types);
void saveWspRubberTypes(zdoc_tag* doc, zRubberType* types, int count);
zRubberScraps* getRubberScraps(zdoc_tag* doc, int* count);
void freeRubberScraps(zRubberScraps** scraps);
void saveWspRubberScraps(zdoc_tag* doc, zRubberScraps* scraps, int count);

// The stored types with room for spare more entries (zero-filled); none when
// the total is 0 or less.
zRubberType* readrubbertypes(zdoc_tag* doc, int spare, int* count);
zRubberScraps* readrubberscraps(zdoc_tag* doc, int* count);
// The stored index of the caller's type at position, appended when missing;
// stored was read with one spare entry.
int findoraddrubbertype(zRubberType* types, int position, zRubberType* stored, int* storedcount);
// The 1-based number of the type of that name (reduced to its last path part
// in place), or the first free number.
int findrubbertypebyname(zdoc_tag* doc, char* name);
// The type record's present value kept in the open undo step.
void saverubbertyperecord(zdoc_tag* doc);

// ---------------------------------------------------------------- settings records

struct zRubberParams {
  int32_t mode;                // 0 normal, 1 corner test, 2 board mode
  uint32_t roundSplitFlag;
  float splitCornerRadius;
  float cornerLength;
  uint32_t extraEdgeLines;
  float maxLengthOutside;
  float maxLengthInside;
  float splitSpacing;
  int32_t splitMode;
  float splitSlotWidth;
  float separatorWidth;
  uint32_t counterLineCut;
  float counterLineOffset;
  float minPieceLength;
  float creaseBaseA;
  float creaseStep1A;
  float creaseStep2A;
  float creaseAngle1A;         // degrees
  float creaseAngle2A;
  float endLength;
  float endAngle;
  float endOffset;
  int32_t curveMode;
  float creaseBaseB;
  float creaseStep1B;
  float creaseStep2B;
  float creaseAngle1B;
  float creaseAngle2B;
  float profileAllowance;
  uint32_t useSep;
  uint32_t sltSep;
  int32_t sepTyp;
  float dstSep;
  float sepWd;
  float sSepWd;
  float sepIst;
  int32_t boardEdgeMode;
  uint32_t subtractBoltHoles;
  float boltHoleSize;
  float boltHoleSize2;
  float boltHoleOffset;
  float flatWidth;
  float coverShrink;
  uint32_t gripper;
  // Set by the rubber front end, never read from the variables: 1 cuts
  // open-outs at the sharp corners of new pieces, each stopping the gap
  // short of its corner; no separator goes on an edge whose middle lies
  // within max(2, clearance / 2 + 0.005) of an item to avoid.
  uint32_t cornerOpenOuts;
  float cornerOpenOutGap;
  float itemClearance;
};

constexpr int kRubberEdgeClasses = 24;
constexpr int kRubberEdgeKinds = 9;

// One rubber selection: which rule edges get which rubber.
struct zRubberTypeSelect {
  uint8_t callerdata[64];      // the caller's own, never read here
  int32_t rubberType;
  uint8_t inUse;
  float stripWidth;
  float ruleOffset;
  uint8_t classOn[kRubberEdgeClasses];
  uint8_t useKinds;
  uint8_t kindOn[kRubberEdgeKinds];
  uint8_t angleCheck;
  int32_t angleDir;            // 1 to 3
  float angleDeg;
  uint8_t sideCheck;
  int32_t side;
  uint8_t slotOn;
  float slotWidth;
  uint8_t bridgeCheck;
  int32_t bridgeMode;          // 1 around each bridge, 2 the whole item
  float bridgeClear;
};

struct zRubberCoverParams {
  int32_t coverMode;
  uint32_t coverFlag;
  float coverRuleOffset;
  float coverCrease;
  float marginLeft;
  float marginRight;
  float marginTop;
  float marginBottom;
  uint32_t onLayout;
  uint32_t subtractBoltHoles;
  float boltHoleSize;
  float boltHoleSize2;
  float boltHoleOffset;
};

// A shape handed to scrap nesting.
struct znestContour {
  int32_t count;
  zcoord_tag* points;
};
struct znestShape {
  int32_t count;
  int32_t spare;
  znestContour* contours;
};

// The drag state of a rubber split being moved.
struct zrubbersplitdata {
  zitemtree* first;
  zitemtree* second;
  zitem* joined;               // owned
  zitemtree* mirroredpiece;
  uint8_t mirrored;
  ztransform_tag mirror;
};

void freeContours(znestShape* shape);
void delRubberSplitData(zrubbersplitdata* data);
// The separator settings: params cleared and given only the separator
// fields; one selection per "RUBP.NSELS" with its depth, width and slot
// flag; one type per "RUBT.NTYPES" with only its profile code. An array is
// none when its count is 0; the caller frees both with std::free.
void readrubberparams(zdoc_tag* doc, zRubberParams* params, zRubberTypeSelect** selections, int* selectioncount,
                         zRubberType** types, int* typecount);

// ---------------------------------------------------------------- section tree and names

zRubberElmt* igetRubberElmts(zdoc_tag* doc, int* count);
void ideleteRubberElmts(zRubberElmt* records);
int igetRubberIndex(zitemtree* elmt);
void allocateRubElmtToCut(zdoc_tag* doc, int count);
int getRubberElmtGroup(zdoc_tag* doc, zitemtree* elmt);
int getRubberElmtGroup2(zdoc_tag* doc, zitemtree* section, int16_t itemnum);
void setRubberElmtGroup(zdoc_tag* doc, zitemtree* elmt, int group);
void setRubberElmtGroup2(zdoc_tag* doc, zitemtree* section, int16_t itemnum, int group);
int hasPlasticCoverElmts(zdoc_tag* doc);
void isetRubberCongruent(int mode);
int igetRubberCongruent();

// Stores every group (outline items, zero-based type index in uservals[0])
// as a new element of its type section; the groups keep their items.
void putrubberelmts(zdoc_tag* doc, zitemgroup* groups, const ztransform_tag* transform, bool record);
void putrubberelmtsat(zdoc_tag* doc, zitemgroup* groups, const ztransform_tag* transform, bool record);
// Stores every group as a plastic cover element and frees the group list.
// Mode 1 empties the cover first; mode 2 records nothing for undo.
void putcoverelmts(zdoc_tag* doc, int mode, zitemgroup** groups);

// ---------------------------------------------------------------- groups and the edit bracket

int makeRubberGroup(zdoc_tag* doc, zview_tag* view, int congruent, zselitemref* sel);
int unGroupRubber(zdoc_tag* doc, zview_tag* view, int congruent, zselitemref* sel);

void beginrubberedit(zdoc_tag* doc, zview_tag* view);
void endrubberedit();
// 1 one section of rubber elements, 2 outside the rubber, 3 several
// sections, 4 items inside an element.
int checkrubberselection(zselitemref* sel, zitemtree** section, int* type, int* cover);
// Transforms carrying the whole selection onto congruent copies, the
// identity last; none for mode 0 or when no identity is among them.
zitemgroup* commoncongruentpositions(zdoc_tag* doc, int congruent, zselitemref* sel, zitemtree* section);
zitemtree* findcongruentelmt(zitemtree* section, zitemtree* elmt, const ztransform_tag* transform);
bool moveidentitylast(zitemgroup** positions);
bool sametransform(const ztransform_tag* a, const ztransform_tag* b);

// ---------------------------------------------------------------- deleting

void deleteRubber(zdoc_tag* doc, int congruent, zview_tag* view, zselitemref* sel);
void deleteRubberArea(zdoc_tag* doc, zview_tag* view, int congruent, zcoord_tag* point);
// The number of references; the smallest type index among them (1000 for
// an empty selection).
int getSelectedTypeMin(zselitemref* sel, int* mintype);
void addCongruentElmts(zdoc_tag* doc, int congruent, zitemtree* elmt, zselitemref** sel);
void deleteRubberInLoop(zdoc_tag* doc, const zitem* loop, bool record);
void deleteCoverInLoop(zdoc_tag* doc, const zitem* loop, bool record);
void deleteElmtsInLoop(zdoc_tag* doc, zitemtree* loop, zitemtree* section, bool record);
// The closed die loop round the point, or none.
zitem* dieloopat(zdoc_tag* doc, const zitem* extra, zcoord_tag point);
struct zrubbercontext;
// The places of the area under the point, each with its outline in place.
zitemgroup* getAreaPlacements(zdoc_tag* doc, int congruent, const zrubbercontext* layout, zcoord_tag point,
                              zitemgroup** hit);

// ---------------------------------------------------------------- picking

// The piece number of the element under the point (0 for none); it becomes
// the document's highlighted piece. The reference names the die element.
int selectRubberElmt(zdoc_tag* doc, zview_tag* view, float tolerance, zcoord_tag* point, zselitemref** ref);
// A copy of the nearest outline item and its reference text (140 bytes).
zitem* nearestRubberItem(zdoc_tag* doc, float tolerance, zcoord_tag* point, char* text);
// 1 with the rubber type name (61 bytes) under the point or crossing the
// selection.
int nearestRubberName(zdoc_tag* doc, zselitemref* sel, float tolerance, zcoord_tag* point, char* name);
// 1 when the selected rubber outline items close into loops.
int checkAddRubber(zdoc_tag* doc, zselitemref* sel);
// Kind 1 the die's rubber, 2 the sheet layouts, 3 the plastic cover.
zitemtree* findrubberelmtat(zdoc_tag* doc, float tolerance, const zitem* region, zitemtree* skip, zcoord_tag* point,
                            int kind, float* distance);
zitemtree* nearestrubberelmt(zdoc_tag* doc, float tolerance, const zitem* region, zitemtree* skip, zcoord_tag* point,
                             int kind);
zitemtree* pickrubberelmt(zdoc_tag* doc, zview_tag* view, float tolerance, zcoord_tag* point);
zitem* selectedrubberitems(zdoc_tag* doc, zselitemref* sel);

// ---------------------------------------------------------------- repeats

// The selected elements copied onto the congruent die places, each copy
// replacing the rubber of any type it overlaps there; several elements at
// once only by translation.
void repeatRubberElements(zdoc_tag* doc, zview_tag* view, int congruent, zselitemref* sel);
// New pieces of the element's type for every place (kind 1: the congruent
// die places found here when none are given) other than the skipped
// transform and the element's own place; the rubber they overlap deleted,
// each deleted element of a type below index `recorded` (the type sections
// the caller's step holds whole) saved in the step first.
void repeatElement(zdoc_tag* doc, int congruent, int kind, const zitemgroup* places, zitemtree* element,
                   const ztransform_tag* skip, zitemgroup** pieces, int recorded);
// The element equals its mirror image about its extent's centre: left to
// right from mode 2, also top to bottom in mode 3; the mirror given out.
bool isMirrorSymmetric(int congruent, zitemtree* element, ztransform_tag* transform);

// ---------------------------------------------------------------- open-outs

// The outline with an open-out cut at the point: from the element's outline
// (at a corner within c along the corner's bisector, within s of an item's
// middle at the middle) straight into the piece, stopping the tack width
// short of the far side; none at too sharp a corner or without a far side.
zitem* openOutAt(float tack, zcoord_tag point, float s, float c, float r, zitemtree* element, const zitem* outline);
// The doubled split line nearest the point within s taken out: 1, else 0.
int removeOpenOut(float s, zcoord_tag point, zitem** outline);
// An open-out cut into the rubber element nearest the point (within twice
// the search distance), or the one nearest the point taken out again; the
// changed element carried to its congruent copies, in one rubber edit.
int addOpenOut(zdoc_tag* doc, zview_tag* view, int congruent, float tack, float s, zcoord_tag* point);
int deleteOpenOut(zdoc_tag* doc, zview_tag* view, int congruent, float s, zcoord_tag* point);

// ---------------------------------------------------------------- trims, joins and splits
// The search distance of these edits counts as 12 at least; each edit is
// one rubber edit (one undo step) and returns 1 when it changed the
// document, 0 (nothing changed) otherwise.

// The piece nearest the point run on up to the nearest other piece (or to a
// nearer counter loop while the view shows counter lines), the gap short
// of it, or cut back by the gap where the two cross; on the congruent
// places too.
int trimRubber(zdoc_tag* doc, zview_tag* view, int congruent, float distance, float gap, zcoord_tag* point);
// The piece nearest the point and its nearest neighbour made one piece of
// the first's type, on the congruent places and beside a mirror-symmetric
// piece on its mirrored side too.
int makeRubberJoin(zdoc_tag* doc, zview_tag* view, int congruent, float distance, zcoord_tag* point);
// The two edges of the split of that width across the piece at the point
// (the first from the far side in, the second out to it), or none; the
// square flag keeps them parallel to an axis.
zitem* dragRubberSplit(zdoc_tag* doc, float distance, int square, float width, zcoord_tag* point);
// The piece at the point cut in two by the split, with its congruent copies
// and, for a symmetric piece, at the mirrored place as well.
int makeRubberSplit(zdoc_tag* doc, zview_tag* view, int congruent, float distance, int square, float width,
                    zcoord_tag* point);
// The split between the two pieces at the point picked up: the record gets
// both pieces and their joined outline (free it with delRubberSplitData).
int initMoveRubberSplit(zdoc_tag* doc, int congruent, float distance, zcoord_tag* point, zrubbersplitdata* data);
// The split edges at the point within the joined outline, or none.
zitem* dragMoveRubberSplit(zdoc_tag* doc, float distance, int square, float width, zrubbersplitdata* data,
                           zcoord_tag* point);
// The two pieces replaced by the joined outline cut at the point, each new
// piece of the type of the old piece it mostly follows.
int makeMoveRubberSplit(zdoc_tag* doc, zview_tag* view, int congruent, float distance, int square, float width,
                        zrubbersplitdata* data, zcoord_tag* point);

// ---------------------------------------------------------------- properties

struct zrubberproperties {
  uint8_t sametype;
  char typename_[61];        // "typename" is a keyword of the language
  uint8_t samesepwidth;
  float sepwidth;
  uint8_t samesepkind;
  int32_t sepkind;
};

void getRubberProperties(zdoc_tag* doc, zselitemref* sel, zrubberproperties* props);
void setRubberProperties(zdoc_tag* doc, zview_tag* view, zselitemref* sel, const zrubberproperties* props,
                         zRubberType* type, int reshape);

// ---------------------------------------------------------------- hand rubbering

int addRubber(zdoc_tag* doc, zview_tag* view, zRubberParams* params, int congruent, int round, int separators,
              zRubberType* type, zselitemref* sel);
// Rubber in the die loop round the point, inset by half each rule's
// thickness plus the cutting or creasing clearance.
int addRubberCoord(zdoc_tag* doc, zview_tag* view, zRubberParams* params, int congruent, int separators,
                   zRubberType* type, zcoord_tag* point, float cutclearance, float creaseclearance);
int subtractRubber(zdoc_tag* doc, zview_tag* view, zRubberParams* params, int congruent, int round,
                   zselitemref* sel);
int addRubberOutline(zdoc_tag* doc, zview_tag* view, const zRubberParams* params, int congruent, int round,
                     int separators, zRubberType* type, zselitemref* sel, const zcoord_tag* point,
                     const zitem* dieloop, zitem** outline);
void placeRubberOutline(zdoc_tag* doc, const zRubberParams* params, int round, int separators, int subtract,
                        zitemtree* section, const zitem* outline, const ztransform_tag* transform);
void storeRubberPieces(zitemtree* pieces, zitem** splits, zitemtree* section);
int findCrossedRubberType(zdoc_tag* doc, zitemtree* outline);
int getRubberTypeNumber(zitemtree* section);
// Mode 1 rounds the corners at fresh lines (rule type 14) with radius r,
// other modes the corners between two split edges; a corner too tight for
// a quarter of r stays sharp.
void roundRubberCorners(zdoc_tag* doc, float r, int mode, zitemtree* tree);
// The transforms carrying the outline onto the congruent one-ups (the
// identity among them); the identity alone for mode 0 or when there is no
// loop, holder or region to compare by; none when places were compared and
// none qualified. Free with freeitemgroups.
zitemgroup* findCongruentPlacements(zdoc_tag* doc, int congruent, int kind, float margin, const zitem* outline);
// The identity placement with the outline's extent.
zitemgroup* identityplacement(const zitem* outline);
// One group per rubber element overlapping the area (crossing it or with
// its inside point in it): a copy of its items, its extent and, in
// uservals[0], its type index.
zitemgroup* getRubberElmtsInArea(zdoc_tag* doc, zitemtree* area);
// A copy of the items, each whose midpoint lies at or beyond a side of the
// sheet (left, right, bottom, top tested in that order) moved out: 100 to
// the left, right or down, at the top by the band lower edge less the
// sheet's top; the copy's gaps closed.
zitem* pushBorderItems(const zrubbercontext* layout, const zitem* items);
// Copies of the line and curve items of the rule path layer, or of the
// die and strip layers without one.
zitem* getDieRuleItems(zdoc_tag* doc);
// The parts of the items inside the loop, joined, doubled items dropped.
void clipToLoop(const zitem* loop, zitem** items);
// The doubled split lines taken out of the list and freed.
void dropDoubleSplits(zitem** items);
struct zpathlist;
// The waste areas congruent to the area (its own place first): equal
// signatures (outline and stripping rules inside it, border items pushed
// off the sheet) under the orientations the mode allows, each a copy of
// the area's outline, the transform, a reference to the area and the
// extent in place (the given one carried over, else the area's own).
zitemgroup* findCongruentAreas(zdoc_tag* doc, int congruent, const zpathlist* area, const zrubbercontext* layout,
                               const zsize_tag* extent);

// ---------------------------------------------------------------- rubber error check
struct zlaserprocesserrors;
// The die rules a laser-cut rubber layout cannot serve, filed in the
// report (code 25 rules of type 13 or 5, 24 rules without width, 26 edges
// no selection serves); the report's count of entries. The report is a
// zeroed or earlier used one: what it held is freed first.
int checkRubberErrors(zdoc_tag* doc, const zRubberTypeSelect* sels, int count, zlaserprocesserrors* report);
// The distance from the rubber element near the point to the nearest rule,
// or 0 when none lies within twice the type's largest offset plus 0.5.
float getSeparatorDist(zdoc_tag* doc, float reach, zcoord_tag point);
// The largest offset from the rules that the rubber type is given.
float maxRubberOffset(zdoc_tag* doc, int type);

// ---------------------------------------------------------------- rubber sheet layouts
// The sheets a nesting run leaves below RLAYOUT: "S<k>RT<t>", and
// "S<k>OT<t>" for a type that no longer exists, with their values
// RUBS.S<k>. Nothing is recorded for undo; without RLAYOUT nothing changes.

// Obsolete sheets and sheets without a proper SHEET section deleted; the
// rest renumbered from the top of the drawing down, values moving along.
void cleanUpRubberSheets(zdoc_tag* doc);
void deleteAllRubberSheets(zdoc_tag* doc);
void deleteObsoleteRubberSheets(zdoc_tag* doc);
// The sheets of the 0-based type and every obsolete sheet.
void deleteRubberSheets(zdoc_tag* doc, int typeindex);
// The sheets of each type t whose flags[t - 1] is set, and every obsolete
// sheet.
void deleteRubberSheetTypes(zdoc_tag* doc, int count, const bool* flags);
void deleteRubberSheetVars(zdoc_tag* doc);
// Sheets of old type m take the last new position j (1-based) whose old
// index plus 1 is m; without one they become obsolete.
void renameOldRubberLayoutSections(zdoc_tag* doc, int count, const int* oldindexes);

// ---------------------------------------------------------------- bolt holes
// The clearances of the die board's bolt holes (sizes and offset as
// boltholeoutlines takes them) cut out of every rubber element: the number
// of elements cut, or that would be with check set (nothing changes then).
int subtractBoltHoles(zdoc_tag* doc, zview_tag* view, int check, float size, float second, float offset);

// ---------------------------------------------------------------- automatic rubbering
// Rubber in every waste area of the layout in place of all rubber placed
// before, inside one rubber edit: 1 when rubber was made, 0 (the document
// unchanged) when there was nothing to make.
int makeAllRubber(zdoc_tag* doc, zview_tag* view, zRubberType* types, int typecount, zRubberTypeSelect* sels,
                  int count, zRubberParams* params, zRubberCoverParams* cover);
// Rubber in the waste area at the point and the areas congruent to it, in
// place of theirs: 0 for no types or entries, otherwise 1.
int makeRubberArea(zdoc_tag* doc, zview_tag* view, zRubberType* types, int typecount, zRubberTypeSelect* sels,
                   int count, zRubberParams* params, zRubberCoverParams* cover, int congruent, zcoord_tag* point);

// ---------------------------------------------------------------- plastic cover
// The whole layout's plastic cover in place of the one stored before,
// inside one rubber edit: 1 when cover pieces were stored, 0 (nothing
// changed) when the run gives none.
int makePlasticCover(zdoc_tag* doc, zview_tag* view, zRubberCoverParams* cover);
// The cover of the waste area at the point and the areas congruent to it,
// in place of theirs (emptied when the run gives none); always 1.
int makePlasticCoverArea(zdoc_tag* doc, zview_tag* view, zRubberCoverParams* cover, int congruent,
                         zcoord_tag* point);
