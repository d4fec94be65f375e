// The stripping boards of a manufacturing document: the female (lower) board
// under ":FSTRIP" and the male (upper) board under ":MSTRIP", their settings
// records read from the document's variables (FSTR.*, MSTRP.*, DPRS.*,
// REF.*, TACK.*, BLK.*), the shared pin and tack readers, the board edit
// level and the clearing of board sections.
//
// Exported functions take the document (and view) first and report by their
// result alone; they set no message code.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
// ifixLowerBoard, the repair of an older female board, is the interface's.
#include "iface/stripboards.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zselitemref;

// ---------------------------------------------------------------- records

// Identification mark of a board edge.
struct zboardmark {
  int kind;           // 2 notch, 3 line, 4 worksheet file, other values no mark
  float height;       // notch height
  float width;        // notch width
  float length;       // line length
  char worksheet[261];
};

// Settings of the female board.
struct zlowerboardparams {
  int stripsides;
  int stripback;
  float holeoffset;
  float boardoffset;
  float baroffset;
  float leftmargin;
  float rightmargin;
  float topmargin;
  float markxoffset;
  float markyoffset;
  int sizetype;
  int positiontype;
  float xmin;
  float xmax;
  float ymin;
  float ymax;
  int cornerkind;
  float cornersize;
  zboardmark mark;
  char separatorws[261];
  int tabmode;
  float tabwidth;
  float carrypointage;
  int carrydirection;
  int carrylengthtype;
  float carryextension;
  float carryminimum;
  float carryflap;
  float carryblend;
  float carryround;
  char carryendws[261];
  int carrydieside;
};

// Settings of the male board.
struct zupperboardparams {
  int suggestion;
  int position;
  float leftmargin;
  float rightmargin;
  float topmargin;
  float xoffset;
  float yoffset;
  float xmin;
  float xmax;
  float ymin;
  float ymax;
  int cornerkind;
  float cornersize;
  zboardmark mark;
};

// Outer-edge tooling settings of the male board.
struct zupperextparams {
  int style;
  float gutteroffset;
  float supportoffset;
  float backoffset;
  float sideoffset;
  float slotwidth;
  float edgewidth;
};

// Carrier properties; a negative field keeps each carrier's own value when
// set, and stands for "differs" when read from several carriers.
struct zcarrierproperties {
  float pointage;
  float length;
  float width;
  float endradius;
  int firstside;
  int secondside;
  int lengthtype;
  int usesworksheet;
  char worksheet[260];
};
static_assert(sizeof(zcarrierproperties) == 292);

// One element to be repeated over the congruent one-ups.
struct zrepeatquery {
  zdoc_tag* document;
  int kind;
  zcoord_tag reference;
  float leastedge;
  float greatestedge;
  float size;
  int count;
  zitemtree* holdinghole;
  zitem* edgereference;
  zitem* offsetoutline;
  zsize_tag extent;
};

// One repeat of an element.
struct zrepeatnode {
  zitemtree* tree;
  zitem* items;
  ztransform_tag transform;
  int kind;
  zrepeatnode* next;
};

// Pin settings: a circular pin (three circles) or a shaped pin from a
// worksheet. The record owns its two item lists.
struct zpinparams {
  float size;
  float clearanceheight;
  float clearancewidth;
  char worksheet[260];
  char description[4356 - 260];
  zitem* pinitems;
  zitem* outline;
  uint8_t circular;
  uint8_t turned;
  uint32_t mode;
  float spacing;
  int rulepinshape;
  int rulepincheck;
  float rulepinarm;
  float rulepinoffset;
};

// Tack settings of a board section.
struct ztackparams {
  int type;
  int16_t side;
  float width;
  float distance;
};

// One pin position found along an outline.
struct zpincandidate {
  zpincandidate* next;
  zcoord_tag point;    // on the outline
  zcoord_tag centre;   // on the centre path
  float position;      // along the centre path
  float distance;
  int kind;
};

// ---------------------------------------------------------------- pins and tacks

int readpinparams(zdoc_tag* doc, uint32_t mode, zdoc_tag* sourcedoc, zpinparams* params);
void freepinparams(zpinparams* params);
void clearpinparams(zpinparams* params);
bool readtackparams(zdoc_tag* doc, const char* prefix, int defaultside, ztackparams* params);
int getprefixedint(zdoc_tag* doc, const char* prefix, const char* name);
float getprefixedlength(zdoc_tag* doc, const char* prefix, const char* name);
// The text into text (260 characters and a terminator).
void getprefixedtext(zdoc_tag* doc, const char* prefix, const char* name, char* text);
int loadworksheetshape(const char* name, bool centre, zitem** items, zitem** outline, zitem** extra,
                       uint8_t* circular);
int splitshapeoutline(zitem** items, bool centre, zitem** outline, zitem** extra, uint8_t* circular,
                      int16_t outlineruletype);
void edgedirectionat(zcoord_tag point, bool across, const zitem* items, zcoord_tag* direction);
zpincandidate* findpinpositions(zdoc_tag* doc, const zitem* outline, float radius, float spacing, float width,
                                bool skipmodifiers);
void freepincandidates(zpincandidate** list);
float linedeviation(zcoord_tag p, zcoord_tag q, zcoord_tag r);
void candidateneighbours(zpincandidate* list, const zpincandidate* candidate, zpincandidate** previous,
                         zpincandidate** next);

// ---------------------------------------------------------------- board sections

int getboardeditlevel(zdoc_tag* doc, zview_tag* view);
void setboardeditlevel(int level);
void clearsectionbypath(const char* path);
void clearlowerboardsections(bool interior, bool exterior);
void clearupperboardsections(zdoc_tag* doc, bool interior, bool exterior);
void DeleteUpperLowerBoard(zdoc_tag* doc, zview_tag* view, int interior, int exterior, int lowerToo);
zitemtree* findelementsection(zitemtree* top, zitemtree* node);
// The male element of ":MSTRIP:STRIPIN", then ":MSTRIP:STRIPOUT:GUL", whose
// outline holds the point within 0.5: the first in item-number order; none
// when none does.
zitemtree* findmaleelementat(zdoc_tag* doc, zcoord_tag point);
// Drops the bridges of the section's line items.
void clearsectionbridges(zdoc_tag* doc, zitemtree* section);
// Interior (hole) or exterior (outline) tacks on a board section, or no
// bridges when the tack settings give none.
void applyboardtacks(zdoc_tag* doc, zitemtree* section, bool interior);
// The edge section emptied and refilled: FIXED (100) with the items
// (consumed), an empty GEOM (200).
void putboardoutline(zdoc_tag* doc, zitem* items, zitemtree* edge);
void replacefixededge(zdoc_tag* doc, zitem* items);
// The next element section number by the ten-step rule, and its name index.
int tenstepnumber(const zitemtree* parent, int* index);

// ---------------------------------------------------------------- male board settings

int getUpperBoardParams(zdoc_tag* doc, zupperboardparams* params);
void getReferencePt(zdoc_tag* doc, zcoord_tag* point);
int readupperextparams(zdoc_tag* doc, zupperextparams* out);
float getcarrieroffset(zdoc_tag* doc, int kind);
float getruleoffset(zdoc_tag* doc);

// ---------------------------------------------------------------- board edges

void readboardmarkparams(zdoc_tag* doc, const char* prefix, zboardmark* mark);
zitem* makecorneredrect(float x1, float y1, float x2, float y2, int cornerkind, float cornersize);
void makecorner(zitem* item, zitem* next, int cornerkind, float cornersize);
// Items (the list consumed) added to a board's edge: merged into or cut out
// of the outline, or kept as a modification group.
void addtoboardedge(zdoc_tag* doc, int type, zitem** items);
// Lists with group markers (a section item starts a group and carries its
// class code, a section end closes it).
// Single-member groups right after the head marker lose their markers; a
// code from 1001 to 1999 of such a group passes to the head.
void unwrapheadgroups(zitem** list);
// Empty nested groups go, single-member ones are unwrapped; a list of one
// group holding one item is that item.
void removeredundantgroups(zitem** list);
// The list's first level as a section tree (consumed): members numbered
// from 100, nested groups as sub-sections G<number>, class 1000 when their
// marker says so. None for an empty level; what follows the level's end
// marker goes to *rest (freed without rest).
zitemtree* buildgroupsections(zdoc_tag* doc, zitem* list, zitem** rest);
int addfiletoboardedge(zdoc_tag* doc, int type, const char* file, const ztransform_tag* transform);
int addboardmark(zdoc_tag* doc, int type, float dx, float dy, const zboardmark* mark);
// The mark placed about the reference point of doc onto the board edge of
// target (a scratch document standing in for doc's board).
int addboardmarkto(zdoc_tag* target, zdoc_tag* doc, int type, float dx, float dy, const zboardmark* mark);

// ---------------------------------------------------------------- female board

// 1, or 0 when a margin and its default are both missing; with store the
// defaults of missing margins are written into the margins.
int getlowerboardparams(zdoc_tag* doc, zlowerboardparams* params, bool store = true);
int makelowerboard(zdoc_tag* doc, bool callerundo, bool makeholes, bool makeoutline);
int MakeLowerBoard(zdoc_tag* doc, zview_tag* view, int makeHoles, int makeOutline);
int MakeLowerBoardCheck(zdoc_tag* doc, zview_tag* view);
void addcarrierws(zdoc_tag* doc, const char* name);
int makecarriers(zdoc_tag* doc, zitemtree* hole, zitemtree* other, bool withoutline, const zlowerboardparams* params);

// ---------------------------------------------------------------- holes at a point

int MakeLowerHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, int count);
int DeleteLowerHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, int count);
int DeleteLowerHoleElement(zdoc_tag* doc, zview_tag* view, char* sectionPath);
int DeleteUpperInHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, int count, int mode);
int makelowerholeat(zdoc_tag* doc, zview_tag* view, zcoord_tag point, bool replace, int count, int* carriers,
                    int* merged);
// The hole outline (consumed) as a new hole section, joined with the holes
// it crosses; the number of carriers made across it.
int insertlowerhole(zdoc_tag* doc, zitem* outline, bool withtacks, const zlowerboardparams* params, int* merged);
int deleteholeat(zdoc_tag* doc, zview_tag* view, zcoord_tag point, int count, int mode, bool ownundo);
void clearcarriersinhole(zdoc_tag* doc, zitemtree* hole, bool withmodifiers);
// What a hole's place holds, cleared: mode 2 the male elements over the
// opening at the point (the whole hole with keep or pins on blocks), mode 1
// those over the hole, from mode 3 on its carriers and modifiers too, and
// mode 3 the hole section itself when it is one.
void clearholeeffects(zdoc_tag* doc, zitemtree* hole, zcoord_tag point, int mode, bool keep);
// The side code of the die-edge region at the point (0 none), its outline
// and the index of its lower bounding profile.
int findedgeregion(zdoc_tag* doc, zcoord_tag point, zitem** region, int* index);
int GetCarrierProperties(zdoc_tag* doc, zselitemref* selection, zcarrierproperties* out);
int SetCarrierProperties(zdoc_tag* doc, zview_tag* view, zselitemref* selection, zcarrierproperties* in);
// Whether two closed outlines overlap: the smaller's inside point lies in
// the larger, or (by length) enough of the smaller lies inside it.
bool sectionsoverlap(zdoc_tag* doc, const zitem* a, const zitem* b, bool bylength);
// The male elements over the hole go.
void clearmaleelementsin(zdoc_tag* doc, bool bylength, zitemtree* hole);
// The same over a closed outline given as items.
void clearmaleelementsinlist(zdoc_tag* doc, bool bylength, const zitem* items);
// The die-edge region at the point closed out to a board rectangle; none
// without a region there.
zitem* closeregiontoboard(zdoc_tag* doc, const zsize_tag* board, zcoord_tag point);

// ---------------------------------------------------------------- repeats

// The margin about an element along the die edge: 0.6 times its size plus
// 5, at least 19.
float repeatmargin(float size);
void initrepeatquery(zdoc_tag* doc, int kind, zrepeatquery* query);
// Frees the lists the query holds.
void freerepeatquery(zrepeatquery* query);
void addtorepeatquery(const zitem* items, zrepeatquery* query);
void setrepeatquerypoint(zcoord_tag point, zrepeatquery* query);
void setrepeatquerysection(zitemtree* section, zrepeatquery* query);
// The transforms of the element's repeats (identities stand for its own
// place); none when there is nothing to repeat. Freed with freerepeatnodes.
zrepeatnode* getrepeatpositions(zrepeatquery* query, int count, int flag);
void freerepeatnodes(zrepeatnode** list);
// A copy of a closed die-edge region outline opened where it leaves the
// die: at its marker items (rule 14, else 96, else 93), taken out with the
// companion items (93 for 14, else 96) at the new ends; a copy of the whole
// outline when it holds none.
zitem* openregionoutline(const zitem* outline);
// The stretch of the die between the region's ends repeated on the die
// outlines of the other one-ups, at most count besides its own place.
zrepeatnode* repeatalongdie(zdoc_tag* doc, zcoord_tag point, const zitem* region, int count);
bool pinsonblocks(zdoc_tag* doc);

// ---------------------------------------------------------------- male board

struct zbritune;

int MakeUpperBoardEdge(zdoc_tag* doc);
int MakeUpperBoard(zdoc_tag* doc, zview_tag* view, zbritune* britune, int interior, int exterior);
int MakeUpperHole(zdoc_tag* doc, zview_tag* view, zbritune* britune, zcoord_tag* point, int repeatCount,
                  int shapeKind);
void MakeAirHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* corner1, zcoord_tag* corner2, int repeatMode, int shape);
int RepeatUpperHole(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, int count, int female, int male);

// ---------------------------------------------------------------- the pin and push-rule tools

// The worksheet's widths of a pin: overall (rule 189, else the pin's),
// pin (rule 187) and the offset of its centre from the rule-203 marks (or
// above the bottom of the rule-190 outline); 0 when it cannot be measured.
int readWsPinParams(char* worksheet, float* overallWidth, float* pinWidth, float* offset);

// The front end's pin tool: the pin in hand between clicks, its preview
// and its placing (with its repeats) in one undo step.
class CIBlockPin {
 public:
  CIBlockPin();
  ~CIBlockPin();
  CIBlockPin(const CIBlockPin&) = delete;
  CIBlockPin& operator=(const CIBlockPin&) = delete;
  int setPin(zdoc_tag* doc, int mode, zdoc_tag* sourceDoc);
  int setMovePin(zdoc_tag* doc, char* sectionText, int keepOriginal);
  int getDragLines(zcoord_tag* point, float step, zitem** items);
  int addPin(zview_tag* view, zcoord_tag* point, float step, int count);
  const char* placedPath() const { return placed; }

 private:
  zdoc_tag* document;
  zpinparams pin;
  zitemtree* moved;
  char placed[552];
};

struct zruleparams;

// The front end's push-rule tool: a rule drawn with two clicks, previewed
// while the pointer moves and placed with its repeats in one undo step.
class CIPushRule {
 public:
  CIPushRule();
  ~CIPushRule();
  CIPushRule(const CIPushRule&) = delete;
  CIPushRule& operator=(const CIPushRule&) = delete;
  int setRule(zdoc_tag* doc, int variable, float minLength, float step, zdoc_tag* worksheetDoc);
  int firstClick(zcoord_tag* point, float size);
  int getDragLines(zcoord_tag* point, float size, float step, int type, float* length, zitem** items);
  int addRule(zview_tag* view, zbritune* bridging, zcoord_tag* point, float size, float step, int type, int count);

 private:
  // 1 placed, 3 does not fit; the placement of the rule's middle and axis
  // and its length.
  int place(zcoord_tag point, float size, float step, int type, ztransform_tag* transform, float* length,
            zitem** extra);
  zdoc_tag* document;
  zruleparams* rule;
  int variable;
  float minlength;
  float lengthstep;
  unsigned char edge;
  zcoord_tag click;
  float clicksize;
  int state;
  zitem* existing;
  zitemtree* existingsection;
  unsigned char existingend;
  zitem* region;
};

// Stripping elements drawn on one one-up placed on (RepeatElements) or
// found on (SelectRepeatElements) the congruent one-ups; -1 when anything
// selected is no stripping element.
int RepeatElements(zdoc_tag* doc, zview_tag* view, zselitemref* selection, int count);
int SelectRepeatElements(zdoc_tag* doc, zview_tag* view, zselitemref* selection, int count);

// ---------------------------------------------------------------- mounting bar

// The bar at the height the point text gives: strip rules across the waste
// under it, and the bar line (trimmed to the outermost one-ups) into
// ":FSTRIP:STRIPOUT:MOUNT" when that exists. 1, or 0 when the text does not
// evaluate, the sheet is missing or empty, the bar lies outside it or the
// layout has no waste. Leaves the undo step open and doc and view current.
int makeLowerMountingBar(zdoc_tag* doc, zview_tag* view, const char* pointText);
