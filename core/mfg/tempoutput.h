// The temporary output of die and strip tooling: the driver that builds the
// layer ":TEMPOUTPUT", its output tree, the one-up layer and its sequence,
// the die outline with its split pieces, the die split output, registration
// marks and the dropout checks of a die's rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zseldata;
struct zenviron;
struct zpathnode;
struct zoutputsettings;
struct zrubberoutputoptions;
struct zoutputtooling;
struct zlaserprocesserrors;

// ---- The layer ------------------------------------------------------------

// ":TEMPOUTPUT" looked up from the document's working section; none (and the
// message code cleared) when it is missing.
zitemtree* tempoutputnode(zdoc_tag* doc);
// The named child section of the layer; none (code cleared) when missing.
zitemtree* tempoutputchild(zitemtree* out, const char* name);

// ---- One-up sequence ------------------------------------------------------

// Reorders a list of one-up include items (section items with their extent)
// by the start corner (1 lower left, 2 lower right, 3 upper left, 4 upper
// right) and the pattern (1 rows, 2 columns, 3 and 4 the same alternating
// direction); returns the new head.
zitem* sequenceoneups(int corner, int pattern, zitem* oneups);

// ---- Die outline and split pieces -----------------------------------------

// Writes "SPLIT%d" for the piece index; the length.
int splitsectionname(int index, char* name);

// ---- Output selection -----------------------------------------------------

// What an output request says about the layers to output.
struct zoutputrequestlayers {
  int count = 0;                 // layer names (none: the view's layers)
  char** names = nullptr;
  int stripboard = 0;            // 0 die, 1 male, 2 female stripping board
  int guillotine = 0;            // 0 none, 1 upper, 2 lower
  bool plain = false;            // no sample, counter or tooling record
  bool counter = false;
  int32_t* cutstripping = nullptr;  // the sample settings' CutStrippingRules
  int mode = 2;
  const float* window = nullptr; // x from, x to, y from, y to
  const char* overlay = nullptr;
  zlaserprocesserrors* errors = nullptr;
  bool rubberfill = false;
  bool rubberoutline = false;
};

struct zrubberchoice {
  int bits = 0;                  // 1 rubber layer, 2 rubber layout
  bool outline = false;
  bool layoutoutline = false;
};

// The item filter (a fresh record, the caller resets it) and the search
// environment of the request.
void setupoutputselection(const zoutputrequestlayers& request, zenviron* env, zseldata* filter,
                          zrubberchoice* rubber);
// Which rubber layers the filter shows: 1 for ":RUBBER" (taken out of a
// filter that is not open when fills are asked for, the fills standing in
// for it), plus 2 for ":RLAYOUT". With labels asked for, the label choice
// is 1 when ":RUBBER" or ":DIE" is shown, the layout flag when ":RLAYOUT" is.
int rubberfillchoice(zdoc_tag* doc, bool fill, bool labels, zseldata* filter, int* labelchoice, int* layoutflag);
// The list holds the name and that layer has content.
bool namedlayerpresent(int count, char** names, const char* name);
bool selectionhassection(zdoc_tag* doc, const zseldata* filter, const char* name);
void droplayerclasses(zdoc_tag* doc, zseldata* filter);
void dropunmatchedoverlays(zdoc_tag* doc, const char* overlay, zseldata* filter);

// ---- Output tree ----------------------------------------------------------

struct zsampleparams;

struct zoutputtreerequest {
  int mode = 2;                           // 0, 2 or 3
  const ztransform_tag* outputtransform = nullptr;
  const ztransform_tag* searchtransform = nullptr;  // none: identity
  int count = 0;
  char** names = nullptr;
  const float* window = nullptr;
  const zenviron* start = nullptr;        // none: the working section
  const zoutputsettings* settings = nullptr;
  int kind = 0;
  int diepass = 0;
  const zoutputtooling* tooling = nullptr;
  void* counter = nullptr;
  zsampleparams* sample = nullptr;
  bool mirror = false;
  void* graphics1 = nullptr;
  void* graphics2 = nullptr;
  void* specials = nullptr;               // receives the path mode
  const char* infotext = nullptr;
  const char* overlay = nullptr;
  zlaserprocesserrors* errors = nullptr;
  int labelmode = 0;                      // above 0 one-ups get name labels
  float labelsize = 0;
};

// Lines, arcs and Beziers of the selection shorter than 0.005 under code 41.
void reporttinyitems(zdoc_tag* doc, const zenviron* env, const zseldata* filter, zlaserprocesserrors* report);
// The extent widened by that of every selected section the search meets
// (sections are measured whole, not entered).
void widenreportextent(const zenviron* env, const zseldata* filter, zsize_tag* extent);
// The dimension items of the list taken out, in order.
zitem* takedimensions(zitem** list);
// A detached output tree of the request's layers; with a path list holder
// the tool paths come back there instead of going into "STRIP".
zitemtree* makeoutputtree(const zoutputtreerequest& request, zpathnode** paths, int* lowestgroup);
// The side value of the report template of the last die and strip tree
// (0 without one), which a graphics run takes over.
int lastoutputside();
// The class of the "TEXT%d" sections of an output: the document's colour of
// pure black (added when missing) as a colour group.
int outputtextclass(zdoc_tag* doc);

// ---- Die outline ----------------------------------------------------------

// Copies of the die-board edges (170) and, unless dropsplit, the die splits
// (174) of the selection; the size-only rules (215) apart.
zitem* collectdieoutline(bool dropsplit, const zseldata* filter, const zenviron* env, bool* splitfound,
                         zitem** sizeonly);
// Side codes of a board edge run: 0 inner, 1 bottom, 2 right, 3 top, 4 left.
struct zedgerun {
  zitem* items = nullptr;
  int side = 0;
};
// The loop's boundary cut into runs by the side of the output extent they
// lie on (the loop is only read).
int classifyedgeruns(const zitem* loop, const ztransform_tag* transform, zedgerun** runs);
// The loop in connected order, counter-clockwise, starting at its first pen
// change, or else at the item that starts nearest the corner.
void startloopnearcorner(zcoord_tag corner, zitem** loop);
// Tacks on the right side of the piece's rules (styles 20 to 29) move to
// the left (10 to 19), their widths made uniform.
void renumberpiecebridges(zitem* items);
// Makes run A's last item end where run B's first item starts, at the
// meeting point of their lines or circles beyond A's end and before B's
// start; left as they are when the two do not meet that way.
void joinedgeruns(zitem* a, zitem* b);
// Output paths of the board outline (consumed) for the sides of the edge
// mask (1 left, 2 right, 4 bottom, 8 top; 15 all).
zpathnode* outputdieedges(int mask, zitem* outline, const zoutputsettings* settings,
                          const zoutputtooling* tooling, void* specials, const ztransform_tag* transform,
                          zlaserprocesserrors* errors);

// ---- Saw types and die splits ---------------------------------------------

// One saw tool of a tooling record with the start-hole tool linked to it.
struct zsawtype {
  int16_t sawcode;        // 140 + index of the saw's tool entry
  int16_t unused;
  int32_t sawvalue;
  int16_t holecode;       // 139 + the linked entry, 0 without one
  int16_t holefilter;     // output-filter value of the hole code
  float minholesize;      // the linked start-hole tool's value, else 0
  int32_t sawextra;
};
constexpr int kMaxSawTypes = 20;

// The saw types of the tooling record, at most max of them; the count.
int iCreateSawTypeData_impl(const zoutputtooling* tooling, zsawtype* types, int max);
int makesawtypes(const zoutputtooling* tooling, zsawtype* types, int max);
// The value the first output filter listing the tool of the code gives it.
int toolfiltervalue(const zoutputtooling* tooling, int code);
// 1 when a start hole of at least the size is centred at the point.
int holeatpoint(zcoord_tag point, zitemtree* holes, float minsize);
// 1 when a start hole of at least the size lies on the chain; its centre out.
int holeonchain(const zitem* chain, zitemtree* holes, float minsize, zcoord_tag* point);
// A saw chain made to start at a start hole of the tree: 0 it starts at one
// already (*bothends set when it ends at one too), 1 reversed to start at
// the hole at its end, 2 cut at a hole lying on it into the first part
// reversed then the second, both leaving the hole; -1 no hole, unchanged.
int startsawchainathole(zitem** chain, zitemtree* holes, float minsize, uint8_t* bothends);
// The number after the last "E" of a name beginning with the word; else -1.
int edgesectionnumber(const char* name, const char* word);
// A die prepared in "SPLIT%d" sections (or one section) written into a new
// ":TEMPOUTPUT" with its die chains, edges and start holes; returns that
// layer, or none when the section is missing.
zitemtree* outputpreparedsplits(const char* path, const zoutputtooling* tooling, int final, int mask,
                                zlaserprocesserrors* errors);

// Size-only lines that close board areas join the outline (rule 170, pen
// 255); the size-only list keeps the rest.
void closesplitlines(zitem** sizeonly, zitem** outline);
// The closed pieces (counter-clockwise loops) into which the split lines of
// the outline divide the board; the split lines join the outline's end.
int findsplitpieces(zitem** outline, zitem*** pieces, bool* splitlines, zlaserprocesserrors* errors);
void freesplitpieces(zitem*** pieces, int count);
// Pieces of the document's "DIE" layer (0 when it is not split).
int getdiesplitpieces(zdoc_tag* doc, zitem*** pieces);

struct zdiesawparams;
struct zdiesplitrequest {
  const zoutputsettings* settings = nullptr;
  const zoutputtooling* tooling = nullptr;
  void* specials = nullptr;
  const zdiesawparams* diesaw = nullptr;
  const zsawtype* sawtypes = nullptr;
  int sawcount = 0;
  const ztransform_tag* transform = nullptr;
  int final = 0;
  int edgemask = 15;
  bool mirror = false;
  zlaserprocesserrors* errors = nullptr;
};
// The board's pieces with their die paths, edges and start holes written
// into the layer; the outline is consumed.
void makediesplitoutput(const zenviron* layer, zitem** outline, const zdiesplitrequest& request);

// The die chains through the die-saw processing, the final flag asking
// for one record per start hole.
void sawpathswithholes(const zoutputtooling* tooling, const zsawtype* types, int count,
                       const zdiesawparams* diesaw, int final, zpathnode** chains, zlaserprocesserrors* errors);
// The die-saw processing of one piece's or run's paths: the cuts of the
// saws become pieces pierced at an end, a joint or a start hole made for
// them (full circles of the saw's hole rule, with a lead-in when the hole
// lies off the cut), by the laser process with the tooling record's slot
// entries and the die-saw record as its limits; the list in cutting order.
// What cannot be cut is reported.
zpathnode* diesawpaths(const zoutputtooling* tooling, int mode, const zsawtype* types, int count,
                       const zdiesawparams* diesaw, const zitem* boundary, zpathnode* paths, zpathnode* context,
                       zlaserprocesserrors* errors);

// ---- Output sub-documents and the one-up layer ------------------------------

// What a sub-document is made with.
struct zsubdocrequest {
  const zoutputsettings* settings = nullptr;
  int kind = 0;
  const zoutputtooling* tooling = nullptr;
  zsampleparams* sample = nullptr;
  bool counter = false;
  bool mirror = false;
  int diepass = 0;
  uint8_t byteflag = 0;
  void* graphics = nullptr;
  void* specials = nullptr;
  zlaserprocesserrors* errors = nullptr;
};

// The design of that file name among the layout's embedded documents (output
// sub-documents left out); none when missing.
zdoc_tag* findlayoutdesign(zdoc_tag* layout, const char* name);
// The output sub-document of a design for a one-up (print item) number; none
// when the design is missing or nothing of it was selected. The document is
// not linked into any chain yet.
zdoc_tag* makeoutputsubdoc(zdoc_tag* layout, const char* design, int oneup, const zsubdocrequest& request);
zdoc_tag* newoutputsubdoc(const zsubdocrequest& request, zdoc_tag* model, zdoc_tag* source, const char* name,
                          int oneup, zitem* rules, zitem* texts, bool convert, int group);
// The sub-document that can show the one-up: same name (any case) and either
// the same number or a print item that prints the same layers.
zdoc_tag* findoutputsubdoc(const std::vector<zdoc_tag*>& chain, const char* name, int oneup);
// Documents of equal names numbered in chain order ("%s%d.QRD", "%s%d").
void uniquesubdocnames(std::vector<zdoc_tag*>& chain);
// The name label of a one-up include (mode 2: its print item's name), a
// text item of item number 0, appended to the list (head and tail); nothing
// for a design not found or no extent.
void addoneuplabel(zdoc_tag* layout, const zitem* oneup, int mode, float size, zitem** head, zitem** tail);
// Where that label goes: its text (core code page), the start of its base
// line and its height; false when there is none.
struct zoneuplabel {
  std::string text;
  zcoord_tag at{};
  float height = 0.0f;
};
bool oneuplabelplace(zdoc_tag* layout, const zitem* oneup, int mode, float size, zoneuplabel* out);
// The labels of every one-up of the layout (its "L1" section) in the
// layout's units; none for mode 0.
std::vector<zoneuplabel> layoutlabels(zdoc_tag* layout, int mode, float size);
float oneuplabelheight(float width, int letters, float size);
// The group number (0 to 100) of the first section of a sub-document's
// "S" when that section is a "GROUP" one, else -1.
int firstoutputgroup(zdoc_tag* sub);
// Each one-up whose design is among the sub-documents takes the extent of
// that design's tree under its placement.
void refreshoneupextents(const std::vector<zdoc_tag*>& subdocs, zitem* oneups);
// "L1" (100) under the root: the one-ups (consumed) in sequence as includes
// of their sub-documents named "N%dG%d" and numbered 100, 110, 120 ...
// A sub-document whose ":S" opens with "GROUP" sections first gives every
// further group that the tooling's marks give tools of its own to a
// sub-document "%s_g%d" of its own (after it in the chain; its one-ups
// show that group through copies) and names the other groups "GROUP%d".
zitemtree* makeoneuplayer(std::vector<zdoc_tag*>& subdocs, zitem** oneups, const zoutputsettings* settings,
                          const ztransform_tag* outputtransform, zitemtree* root,
                          const zoutputtooling* tooling = nullptr);
// The design's filtered copy (a sub-document of its items but construction
// lines and masks, rule types as the selection's), made on first use.
zdoc_tag* filtereddesigncopy(const zseldata* selection, int group, zdoc_tag* design, void* specials);
// The includes under the node show the filtered copies of their designs;
// with a label mode their name labels go into a section "T" under the node
// (under the transform). The number of includes changed.
int filterincludes(const zseldata* selection, int group, zitemtree* node, void* specials, int labelmode,
                   float labelsize, const ztransform_tag* transform);
// The layer "MSTRIP" and the male stripping board's rule types added to
// the selection when the current document has that layer.
void addmstriplayer(zseldata* selection, int striptype);
// The paths that belong to one-ups go into "K%d" sections beside them; the
// lowest group number of the one-ups' designs (1000 without any) goes out.
void assignstripstooneups(zitemtree* l1, zpathnode** paths, int* lowest);

// ---- Pointage and dropout checks ------------------------------------------

struct zview_tag;
// Dropouts (areas with no bridge), single-bridge areas and stretches of
// boundary with bridges too far apart or too narrow, of the rules (only
// read), by the work record's dropout parameters; copies of rule type 101.
void finddropouts(zdoc_tag* doc, const zitem* rules, zitem** dropouts, zitem** single, zitem** stretches);
// The joint mark between the end of chain a and the start of chain b when
// their first items are of one rule type with different non-zero pointages.
void pointagejointmark(const zitem* a, const zitem* b, float length, zitem** out);
// The joint marks of the filter's rules (mode 0: none); the out lists given
// are filled: rules of pointage 0 (rule type 100), the dropout findings, a
// copy of the rules.
zitem* pointage0lines(zdoc_tag* doc, zview_tag* view, const zseldata* filter, int mode, zitem** zeros,
                      zitem** dropouts, zitem** single, zitem** stretches, zitem** copy);
// The checks of the layers "L1" and "RULEPATH" into the report.
void checkdropouts(zdoc_tag* doc, zview_tag* view, const zseldata* filter, int mode, bool doublelines,
                   zlaserprocesserrors* report);
// The die chains whose group key is below the group, taken out in order;
// none when the output has no "L1" (whose item number goes out).
zpathnode* splitoffbelowgroup(zpathnode** chains, int group, zitemtree* output, int* number);

// ---- Report template windows ----------------------------------------------

struct zfilewinitem;
// The scale at which the file window shows the extent (standard scales for
// a window scale of -1); the quarter turn goes out in radians.
float windowfitscale(const zfilewinitem* window, zdoc_tag* doc, const zsize_tag* extent, const float* scales,
                     int count, float* angle);
// 1 when the window shows the document mirrored.
int windowmirrors(zdoc_tag* doc, const zfilewinitem* window);
// 1 when the document holds a scaled view (a file window of kind 2 or 4 on
// file 1 with both flag words 0).
int findscaledview(zdoc_tag* doc, const zenviron* env, const zseldata* selection, float* scale, int* mirror);
// The saw types as the laser rule types of the finished output's checks:
// the saw's code and cut width (its value), its start holes' rule code,
// output-filter value and minimum size; the count written (at most 20).
struct zlaserruletype;
int sawlaserruletypes(const zsawtype* types, int count, zlaserruletype* out);

// ---- Dimensions, bar identification and annotations -------------------------
// The items added to the section numbered 10, 20, ... as they come, closer
// when that would pass 29,990 (items beyond it are freed).
void addnumbereditems(zdoc_tag* doc, zitemtree* section, zitem* items);

// One "DIM%d" section per dimension (consumed) under the parent, numbered
// from 100 above its last item; the count ("UILSPA" and 0 without room).
int outputdimensions(zitem* dims, int kind, int klass, bool mirror, zitemtree* parent);
// The number texts of the blanking grid's pieces ("N%d" sections of
// ":BLKFRAME:GRID") under the transform; with a path mode their output items.
zitem* gridnumbertexts(zdoc_tag* doc, const ztransform_tag* transform, const zoutputsettings* settings,
                       int pathmode, int code);
// "BARID" (710) under the root; false when none was made (no tool for rule
// type 18 among the filters, no grid).
bool outputbarid(const zoutputtooling* tooling, const ztransform_tag* transform, zitemtree* root,
                 const zoutputsettings* settings);
// The rubber output options the settings carry: the fill's byte asks for
// the element palette, the outline's byte for the alternative label font,
// and the fill value is the label height in hundredths of an inch.
zrubberoutputoptions rubberoutputoptions(const zoutputsettings& settings);
// "RUBFILL" (10), "RUBELN" (base + 10), "RLFILL" (20) and "RLELN" (base +
// 20) under the root as the rubber choices ask; base 700, or 10200 for a
// report window.
void outputrubberfills(const zoutputtooling* tooling, const ztransform_tag* transform, bool mirror, int bits,
                       bool outline, bool layoutoutline, bool reportbase, zitemtree* root,
                       const zoutputsettings* settings);
// The class to use in the output document for a section class of the
// source document (group classes naming a rule type take its code there).
int carryruletype(zdoc_tag* source, zdoc_tag* output, int klass);
// The crease-end annotation items of the filter's cut and crease rules in
// the environment, or none (no settings, no tool for rule type 18); with a
// tooling record every item takes the tool's class as its rule type.
zitem* outputcounterannotation(const zenviron* env, const zoutputsettings* settings, const zoutputtooling* tooling,
                               zdoc_tag* doc, const zseldata* filter);
