// The core document: one open design, manufacturing layout or 3D design.
//
// The front end embeds one in each of its document objects and initialises it
// with iinitdoc; the core makes its own for included designs (a chain per top
// document, found by file name), for the temporary design of front-end
// services and for the copies that layouts make. Fields without a settled
// meaning keep their places and start values.
#pragma once

#include <cstdint>
#include <string>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "core/model/propdefaults.h"
#include "core/model/undo.h"
#include "core/model/selfilter.h"

struct zitemtree;
struct zitem;
struct zvarrecord;      // a variable record of the language engine
struct zruletype;       // a rule type record
struct zdocfont;        // an entry of the font table
// An entry of the output index table.
struct zoutindexentry {
  int32_t value;
  zitem* list;
};
struct z3dstate;        // fold model and 3D data
struct zlayout;         // the manufacturing layout of a layout document
struct zlayoutentry;    // an entry of a manufacturing document's layout list
struct zlayestim;       // the estimating context of a layout document
struct zlongstring;
struct zview_tag;
struct zstdline;        // a line of the standard command list
struct zdimpass;        // scratch of one drawing pass over the dimensions
struct zlistvarws;     // the one-up workspace of the list variables

// Document bridging settings: 28 fields of 32 bits in this order (the front
// end copies them by position). Written by iinitbridging_impl.
#ifndef QB_HAVE_ZBRITUNE
#define QB_HAVE_ZBRITUNE
struct zbritune {
  float widths[5];           // WID0..WID4: bridge width of each length class
  float widthlengths[5];     // WLIM0..WLIM4: least rule length of each width class (WLIM0 unread)
  int32_t method;            // 0 none, 1 count by length limits, 2 by spacing
  int32_t autobridging;      // BRION: automatic bridging on (first byte)
  float countlengths[5];     // LLIM0..LLIM4: count limits of straight rules; a 0 ends the table
  float arclengths[5];       // ALIM0..ALIM4: the same for arcs
  float spacing[6];          // INSETD, MINBRI, MAXBRI, ONEBRI, FACLIM, INSFAC (method 2)
};
static_assert(sizeof(zbritune) == 112, "bridging settings are exchanged by position");
#endif

constexpr int kVarBlockSlots = 64;
constexpr int kVarBlockCount = 1021;   // blocks 1..1020 hold variables 64..65,343
constexpr int kDocFileNameSize = 260;
constexpr int16_t kDefaultDocVarCount = 3264;
constexpr int16_t kDefaultLevelVarCount = 64;
constexpr uint16_t kDefaultMemberVarCount = 4544;
constexpr float kInchUnitScale = 25.4f;

// One value slot of a variable: a real, or the text of a text variable.
union zvarslot {
  float real;
  zlongstring* text;
  zvarrecord* members;  // a record: the key chain of its members
};
using zvarblock = zvarslot[kVarBlockSlots];

// A record of the document's small-record list: freed one by one with the
// document (std::free).
struct zsmallrecord {
  zsmallrecord* next;
};

// Defaults for new texts, lines and arrows.
struct zdrawdefaults {
  float textsize;         // 2.5
  float textrotation;     // radians
  float textslant;        // radians
  int16_t fonttype;       // 1
  int16_t justification;  // 6
  char numformat;         // 'U'
  int16_t numdecimals;    // 99
  float widthfactor;      // 1.0: the text scale (SCAle)
  int16_t linetype;       // rule type 1
  int16_t pointage;       // 2
  int16_t contype;        // 34: rule type of construction items and masks
  float conwidth;         // 5.08: default width of a mask
  float conlength;        // 5.08: default length of a mask
};

// The spacing kept between two rule type codes (0 to 272 each way).
constexpr int kRuleSpacingCodes = 273;
struct zrulespacing {
  float spacing[kRuleSpacingCodes][kRuleSpacingCodes];
};

struct ztagentry {
  int16_t code;
  ztagentry* next;
};

struct zdoc_tag {
  int16_t loaded;               // low byte tested: a workspace is loaded
  float pointtol;               // 0.005
  uint8_t tempitems;            // cleared whenever an item is added to the tree
  uint8_t flagbyte2;
  float unitscale;              // world units per document unit (1 mm, 25.4 inch)
  int32_t value1;
  zenviron workenv;             // the working section
  void* ref1;
  void* ref2;
  uint16_t defcuritem;          // given to a view's current item when bound: 100
  zvarslot* varblocks[kVarBlockCount];  // variable n: slot n % 64 of block n / 64
  int16_t docvarcount;          // 3,264
  int16_t levelvarcount;        // 64
  uint16_t membervarcount;      // 4,544; member indices reach 65,279
  zvarrecord* varlist;          // the document's variable records
  void* freeindexlist;          // free variable numbers of the language engine
  zsmallrecord* smallrecords;
  // Points the nearest-item search offers when it takes the document's options.
  uint8_t pickends;             // 1
  uint8_t pickmidpoints;
  uint8_t pickdivisions;
  uint8_t pickdivdistswitch;
  float pickdivdistance;        // 1.0
  zdoc_tag* oneupdoc;           // the one-up document of a layout
  int32_t oneupswitch;
  int16_t oneupcount;           // with the switch on and 2 or more: report the one-up's name
  zundoinfo undo;
  z3dstate* foldmodel;
  zseldata docfilter;           // all kinds, no blocks, no windows
  void* listhead1;
  void* listhead2;
  int32_t value2;
  zdrawdefaults drawdefaults;
  void* listhead3;
  void* listhead4;
  int32_t serial;               // from a process-wide counter
  int32_t value3;
  int32_t docmode;              // 1, 4 designs; 3, 6 layouts ("L1" is the one-up layer)
  int32_t layoutvalues[5];
  float savedunitscale;         // unit scale at initialisation
  zdoc_tag* docchainnext;       // next embedded document (a top's first one)
  zdoc_tag* docchaintop;        // top document holding this one; null for a top
  char docfilename[kDocFileNameSize];  // NUL-terminated; embedded: folder removed
  int32_t dockind;              // 2 = free when its last use goes
  int16_t value4;
  int16_t usecount;             // uses by section placements
  zitemtree* rootsection;
  int32_t fileformat;           // 1 native, 2 old format
  int32_t value5;
  int32_t oldformatsize;        // pages of the last old-format save
  // The selection mode the select tool's mode buttons show (0 to 3).
  int32_t selectionmode;
  // The division count the construction-division tool last took.
  int16_t divisioncount;
  zlayoutentry* layoutlist;
  zlayoutentry* layoutpool;
  zbritune bridging;
  zlayout* layout;
  void* layoutref1;
  void* layoutref2;
  // Further settings.
  zruletype* ruletypes;         // the rule type table, built on first use
  zdocfont* fonttable;          // the font table, built on first use
  // Rule type names the front end lists, separated by two backslashes;
  // their codes are never offered as free (std::free with the document).
  char* protectedtypes;
  int32_t settings[8];
  int16_t value8;
  uint8_t byte1;
  int32_t value9;
  void* extrablock;             // std::free with the document
  // Set by the front end while a view shows the document: highlighting and
  // redrawing act on shown documents only.
  uint8_t displayed;
  // Temporary points a command leaves on the design (zero-length line items)
  // and whether they changed since they were last shown.
  zitem* templist;
  uint8_t tempchanged;
  uint8_t selectionflag;        // items of the document are selected
  // Settings that the drawing and dimension commands keep and expressions
  // read back (process variables, log rewrites).
  int16_t bridgetype;           // bridge type of new rules
  int16_t creasetype;           // crease type of new creases
  float creasewidth;            // millimetres
  float creaselength;
  int16_t curoneup;             // current one-up number: the current layer, kept equal to "CUROL"
  int16_t curitemnum;           // current item number of the document
  int16_t creatingversion;      // version that created the design; 0 or less = none
  uint8_t size40flag;           // size40 holds a value
  float size40;
  float dimsize;                // dimension size set by DSIZE, millimetres
  uint8_t reldimsize;           // the dimension size is relative to the marker size
  uint8_t bridgeoption;         // bridges are added while drawing
  int16_t curprintitem;         // current print item, 0 = none
  zlayestim* estimate;          // estimating context; released with the layout
  zpropdefaults propdefaults;   // defaults of new items, read and written whole
  int32_t congruencecount;      // above 0 while congruent editing records changes
  int16_t printoverlay;         // print item class whose overlay rule searches keep to; 0 none
  uint8_t newoverlayok;         // NEW/SEC over a standard overlay is no error (OPTion NEWOLAY)
  uint8_t rerun;                // RERUN level
  // The command log as a replayable record of the design.
  zstdline* stdlist;            // standard command list, in order (core/ws/wslog.h)
  uint8_t parametric;           // the log can rebuild the design
  uint8_t logoptimised;         // the log was optimised; saves leave it as it is
  uint8_t logvalid;             // the log starts from a rebuild snapshot
  uint8_t resizing;             // a resize by replay is open
  uint8_t redopending;          // a resize left the unreplayed log as redo
  // Extension lines drawn, chain values and shared ends of the drawing pass
  // under way (core/style/dimdraw.h); freed by freedimlines.
  zdimpass* dimpass;
  // Clearances between rule types of shapes nested above one another (freed
  // with the document); none until something fills it.
  zrulespacing* rulespacing;
  uint8_t retracemode;          // following removes retraces by the optimised rule
  // DSIZE: the dimension size as scaled to the design (dimsize is the size
  // as given), and the extension gap, the extension length and the stroke
  // width, each as given and as scaled (millimetres).
  float dimsizescaled;
  float extgap;
  float extgapscaled;
  float extlen;
  float extlenscaled;
  float swidth;
  float swidthscaled;
  zlistvarws* listvarws;        // null until a list variable uses a workspace
  // The document's own working environment while a base section stands in
  // for it (iSetBaseSection); hasbaseenv is 0 otherwise.
  uint8_t hasbaseenv;
  zenviron savedbaseenv;
  // Lock flag of each layer by its layer index: a design's overlay number;
  // a layout's one-up layer 0, its fixed layers 1 to 21 and "L1O<n>" n + 21.
  // A locked layer is never emptied.
  uint8_t overlaylocks[122];
  int32_t rubberhltelmt;        // rubber element highlighted by the front end
  // The rubber cut list (one entry per element, 0 until the caller marks
  // it); freed with the document or when the pieces are renumbered.
  int16_t* rubbercutlist;
  int32_t rubbercutcount;
  // A design (a section of another document) or an item handed over in
  // memory by a caller, standing in for the fixed include files while
  // handovermode is 2; the caller owns all three.
  uint8_t handovermode;
  zdoc_tag* handoverdoc;
  zitemtree* handoversection;
  zitem* handoveritem;
  // Entries that checking commands tag with a 16-bit code, newest first;
  // freed with the document.
  ztagentry* tagentries;
  // A design edited from a one-up of its layout: that one-up's station item
  // number (0 = none), and the margin in percent round its cut lines within
  // which the neighbouring one-ups are shown.
  int16_t editstation;
  float adjacentmargin;
  // The output index table of manufacturing output: the entry that a line's
  // output index (1 to the count) selects. Owned by the document (each
  // entry's list and the array, malloc'd); none until output builds one.
  int32_t outindexcount;
  zoutindexentry* outindextable;
  // An output sub-document (kind 5): the design it shows and the one-up
  // number whose print items it was made for.
  zdoc_tag* sourcedoc;
  int16_t subdoconeup;
};

// Adds an entry of the code to the document's tagged entries.
void addtagentry(zdoc_tag* doc, int16_t code);
// The number of the document's tagged entries of the code.
int counttagentries(const zdoc_tag* doc, int16_t code);
void freetagentries(zdoc_tag* doc);

// Fills a document with its start values (unloaded, no tree, no variables).
void initdoc(zdoc_tag* doc);
void iinitdoc_impl(zdoc_tag* doc);   // initdoc (the export takes the core lock)
// Releases everything the document owns (and, for a top document, its chain
// of embedded documents); the record itself stays.
void freedoc(zdoc_tag* doc);
// Releases what the document itself owns, leaving its chain alone (a record
// about to be set up again with other content).
void freedocownparts(zdoc_tag* doc);
void destroydoc(zdoc_tag* doc);      // freedoc, then the loaded font list
// destroydoc with the document current meanwhile (the export takes the core
// lock); 0 for no document.
int idestroydoc_impl(zdoc_tag* doc);
// Unlinks an embedded document from its top's chain, frees it and its record.
void deletedoc(zdoc_tag* doc);

// The document of the family of doc (its top and the top's chain) whose file
// name equals the folder-stripped name, without regard to case; null if none.
zdoc_tag* igetdocdata1_impl(zdoc_tag* doc, const char* filename);
// The family member of that name, appended to the chain when missing. A null
// doc gives a new document with no top.
zdoc_tag* addembeddoc(zdoc_tag* doc, const char* filename);

// Unit scale of the current document, 25.4 when there is none.
float getdocunitscale();

void clearworkspace(zdoc_tag* doc, zview_tag* view);
// Copies the file name (that of the one-up document when the one-up switch is
// on and the count is 2 or more); false for no document or an unloaded one.
bool getdocfilename(const zdoc_tag* doc, char* out, int outsize);

// Releases the temporary design that a command's section environment refers
// to (its auxflag marks a document of its own) unless it is current.
void releasedocref(zenviron* holder);

bool igetcurrstate_impl(zdoc_tag* doc, zview_tag* view, bool design);
// The top-level sections the view shows, as "STATE.OVSON$" keeps them for
// igetcurrstate_impl: the ranges of its layer block in hundredths, parted
// by blanks ("0.." when the view shows every layer).
std::string shownlayerstext(const zseldata* filter);
int getgraindir(zdoc_tag* doc);

zdoc_tag* inewtemporarydesign_impl();
void iclosetemporarydesign_impl(zdoc_tag* doc);

// A field-for-field copy for a layout; the copy's own parts are then reset.
void copydocrecord(const zdoc_tag* source, zdoc_tag* dest);

// Makes a document and view pair current, remembering the previous pair;
// every push is popped by the same caller.
void pushdocview(zdoc_tag* doc, zview_tag* view);
void popdocview();
// Pairs on the stack (tests and sanity checks).
int docviewdepth();
