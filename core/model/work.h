// The core's one global work record and its two companions.
//
// Every core routine reads and writes the work record directly through
// `gwork`; it is created zero-filled by `initcore` and freed by the core's end.
// The areas follow one another in a fixed order; each area's fields belong to
// the subsystem named in its heading and only that subsystem's code adds
// fields to it. Sizes of the original 32-bit record matter only where a file
// format stores them, so plain C++ types are used.
#pragma once

#include <cstdint>

#include "core/func/exprstate.h"
#include "core/geom/geomtypes.h"
#include "core/lang/blockstore.h"
#include "core/lang/parsedcmd.h"
#include "core/model/varname.h"

struct zdevice;          // device record of a channel (command layer runtime)
struct zplotstyle;       // plot style (rule types and styles)
struct zmacro;           // defined macro (command language engine)
struct zitem;            // design item (core/model/item.h)

// One of the eight numbered text-file channels.
struct zchannel {
  zdevice* device;       // null when closed
  int16_t mode;          // 0 closed, 1 input, 2 output
};

// One interpreter execution level (command files and macros run one level up).
struct zexeclevel {
  char filename[261];    // procedure or command file name, empty for the user level
  int16_t mode;          // 1 for level 0 at start-up
  int16_t kind;          // 2 for level 0
  int16_t limit1;        // 64 for level 0
  int16_t limit2;        // 64 for level 0
  int16_t trapcode;      // trapped-error pair used by the runtime: (0, 1) for level 0
  int16_t trapflag;
  int16_t transform;     // index into the command transforms, 0 = none
  int32_t inputdevice;
  int32_t defaultinputdevice;
  int16_t pickdevice;    // pointer device of picks: 0 none, 1 and 2 pointer devices
  // Where the interpreter reads the level's statements: file code 0 runs code
  // compiled into memory; otherwise the file code's type decides (text or
  // compiled file). codepos is the line number of a text file.
  uint8_t filecode;
  int16_t leveltype;     // 1 command file, 4 menu or action, 5 procedure, 6 list run
  int32_t tocpos;
  int32_t codepos;
};

constexpr int kExecLevels = 41;   // levels 0..40 (40 only under a REAd chain)

// Variables of one control level (variable store of the command language).
struct zvarrecord;
constexpr int kCurrentRecords = 8;
constexpr int kIcodeVarBlocks = 8;
constexpr int kIcodeVarBlockSize = 128;
struct zcurrecord {      // one entry of the current-record list (RECORD verb)
  zvarpath name;
  uint16_t index;        // slot index of the record
};
struct zvarlevel {
  zvarrecord* chain;     // "&" variables defined at this level
  int16_t savedlevelcount;  // the level counter when the level was entered
  zcurrecord currecs[kCurrentRecords];
  int16_t currecount;
  // Slot indices of the variables of the level's compiled code, n-th at n - 1.
  uint16_t icodevars[kIcodeVarBlocks * kIcodeVarBlockSize];
};
struct zexprnode;        // expression parse tree node (core/lang/exprparse.h)
constexpr int kLocalNames = 10;
constexpr int kExprRefEntries = 30;
// A reference noted by expression checking in analysis mode.
struct zexprrefentry {
  int16_t handle;        // the number after "O" (0 for "S:")
  int16_t start;         // section text start (after a leading ":")
  int16_t end;
  int16_t value;         // item value times 100, fraction dropped
};
constexpr int kCaptureEntries = 100;
// One numeric part of a command line noted by the value capture (valuepos.h).
struct zcaptureentry {
  int16_t start;         // first position in the command text
  int16_t end;           // last position
  int32_t keyword;       // keyword index the text belongs to
  int16_t component;     // 1 whole or X, 2 Y, 3 and 4 further numbers
  int16_t kind;          // 1 length, 0 unitless, -1 noted only for replacement
};
constexpr int kCmdTextSize = 4098;     // command text buffer, positions 1..4098
constexpr int kPendingTextSize = 4096;
constexpr int kInputLineSize = 4095;
constexpr int kRefreshLists = 4;       // pending refresh lists of the current view
constexpr int32_t kImagePixelLimit = 15000000;  // the image pixel limit's usual value

// Where dragged placements are picked up (PICKUP): the from-point and the
// target (or the pivot and the move), a turn and a stretch.
struct zpickup {
  float from[2];
  float to[2];
  float angle;           // radians
  float stretch[2];
};

// A design that a manufacturing command changed, held by the document's
// serial and the item numbers of its section below the root, never by
// pointer: the design may close while it is listed. The path is where the
// design is saved to: a one-up's document keeps only its bare file name.
constexpr int kChangedDesigns = 128;
constexpr int kChangedDesignLevels = 8;
struct zchangeddesignref {
  int32_t serial;
  int32_t flag;
  int16_t levels;                             // 0: the design's root section
  int16_t numbers[kChangedDesignLevels];      // outermost first
  uint8_t hastransform;
  ztransform_tag transform;
  char path[260];                             // the design's file, folder included; empty: unknown
};

struct zwork_tag {
  // --- 1. interrupt request and command state (command language engine)
  uint8_t stopflag;      // first byte: set by the interrupt handler only
  zmacro* macros;        // defined macros
  zparsedcmd parsedcmd;  // current command code, keyword set and values
  // Switches of the OPTion verb kept for the whole work.
  uint8_t beep;
  uint8_t debug;
  uint8_t bezier;
  uint8_t skipmain;
  zpickup pickup;

  // --- 2. command input (command language engine; file channels fill inputline)
  char inputline[kInputLineSize];
  int16_t inputlinelen;
  int16_t inputlineend;  // control character that ended a character read, -1 at end

  // --- 3. console and plot state (command layer runtime, plotting)
  uint8_t echo;
  int32_t tracelevel;
  int32_t traceflags;
  int32_t consolecount;
  void* savedoutputfile;
  uint8_t savedoutputopen;
  // Screen driver: the output device kind (0 screen; below 4 screen-like
  // devices of 0.29 mm pixels, 4 and above one unit per pixel), the plot
  // scale (used when positive), the highlight-drawing flag and the flag that
  // holds pen changes.
  int16_t devicekind;
  float plotscale;
  int32_t deviceheight;  // pixel height of a scaled device (kind 2)
  uint8_t highlightdrawing;
  uint8_t penchangesheld;
  uint8_t quitrequest;   // set by the quit verb, reported by the terminal step
  // Plot output: the drawing mode (1 or more: texts are sized for device and
  // screen fonts; not 0: special rules' type records are looked up before
  // their bridges are cut) and the device-text flags of devices of kinds 1
  // and 2.
  int16_t drawmode;
  uint8_t devtextflag;
  uint8_t devtextflag2;
  char versiontext[10];  // program version and build texts (9 characters kept)
  char buildtext[10];
  // Plots into bitmaps: pens widen by this factor on large bitmaps (0: not
  // widened), and the JPEG quality of the plot being written.
  float penwidthfactor;
  int16_t bitmapquality;
  // The pen speed a plot asks of a plotter (SPEed; 0: the device's own).
  float plotspeed;
  // A new plot starts from the view's current pen map instead of the
  // default one.
  uint8_t keepplotstyle;

  // --- 4. file codes and the block cache (command language engine)
  zblockstore store;     // file codes, I/O slots, page cache and code pages
  int32_t curopcode;     // last I-code opcode run (0 none, 5 a text run as a statement)

  // --- 5. compilation position, workspace-file state, console output file
  int32_t icodeblock;    // block 0 at start
  int32_t icodeoffset;   // 52 at start
  int32_t icodeblocksize;  // 1024 at start
  // Where the compiler writes I-code (allocicode): file code 0 = memory pages.
  uint8_t compilefilecode;
  int32_t compileblock;  // block being filled (file mode)
  int16_t compilepage;   // page holding it (52..64 in memory mode)
  int16_t compileoffset; // bytes used in the page (0..1024)
  int32_t compilepos;    // code position of the next byte
  int16_t prevoffset;    // where the bytes of the last allocicode begin
  int32_t prevpos;
  uint8_t wsfileopen;
  uint8_t wsreadingflag; // 1 while a workspace file is read: texts are not measured again
  int16_t consolecolumn;
  void* outputfile;
  uint8_t outputopen;
  uint8_t consoleoutput;
  char pendingcode[6];   // blank at start

  // --- 6. expression evaluation stack (expression functions)
  // Word scanner of the command text (nextcmdword): 1-based scan position
  // and start of the current word (0 = none).
  int16_t cmdwordscan;
  int16_t cmdwordstart;
  zexprstate expr;       // estimate, overrides and lists of the expression functions

  // --- 7. keyword values of parsedcmd live in parsedcmd itself

  // --- 8. variable-name buffers (command language engine)
  int32_t undefinedvar;  // packed key of the variable whose lookup set "UIVUND"
  zvarlevel varlevels[kExecLevels];  // indexed by execlevel
  int16_t vardeffloor;   // lowest level a one-part "&" definition searches

  // --- 9. plot switches, next command text, plot styles, channels
  char nextcmdtext[kPendingTextSize];
  int16_t nextcmdlen;
  zplotstyle* plotstylelist;
  zplotstyle* defaultstyle;
  zchannel channeltable[9];  // entries 1..8 are used

  // --- 10. interpreter control and menu levels (command language engine)
  zexeclevel execlevels[kExecLevels];
  // Command transforms that execution levels refer to by index (0 = none);
  // section environments apply the current level's entry.
  ztransform_tag cmdtransforms[kExecLevels + 1];
  // Section paths are written in full rather than relative to the working
  // section while this is set ("SN", and callers that want full paths).
  uint8_t fullpathflag;
  // Execution loop state.
  int16_t menulevel;     // innermost menu level, or the top level
  int16_t previnputlen;  // length of the last line typed at the top level
  int16_t procargcount;  // arguments passed to the procedure of the level
  int16_t listvarcount;  // list variables of the statement being compiled
  char listvarnames[10][10];
  int16_t listrundepth;  // list runs in progress
  int16_t listruncount[kExecLevels];
  char listrunnames[kExecLevels][10][10];

  // --- 11. execution levels, message code and command text
  int16_t execlevel;
  int16_t filelevel;
  char messagecode[6];   // first byte blank = success
  int16_t errorcolumn;   // 4095 when not set
  int16_t zmexitlen;     // text of "ZMEXIT"
  char zmexittext[82];
  char cmdtext[kCmdTextSize + 1];
  int16_t cmdtextlen;
  // First analysis of the statement in cmdtext (lexer); 1-based positions.
  int16_t stmtlen;       // length as the statement was taken
  int16_t wordstart;     // first character of the first word
  int16_t wordend;       // just after the first word
  int16_t wordlen;       // 0 for an empty statement
  int16_t restpos;       // first non-blank after the word, 0 when none
  int16_t nextpos;       // where a handler's argument scan begins
  int16_t stmtstart;     // statement start in the current source line
  int16_t scanpos;       // after the last statement taken; 4095 = line done
  int16_t curlinenum;    // line of the command file the statement came from
  uint8_t failedfilecode;  // file code whose read failed last
  char savedcmdtext[kCmdTextSize + 1];
  int16_t savedcmdlen;

  // --- 11a. expression compiler (command language engine): the parse tree's
  // scan chain, the local "#" names of the line being compiled, the analysis
  // and capture switches the compilers test, and what checking records while
  // they are on (exprtype.h).
  zexprnode* exprscan;   // every node taken since the last releasescan, newest first
  int16_t localnamecount;
  char localnames[kLocalNames][10];  // upper case, blank-padded
  int32_t analysismode;  // command analysis of the keyword getters: 1 on
  int16_t capturestate;  // value capture: 0 off, 1 type check, 2 replacement, 3 analysis
  uint8_t recordliteral; // set: checked number literals go to recordedliteral
  int32_t recordedliteral;
  int32_t handlespan[2]; // text argument of the last HANDLE / HANDLE1 checked
  int32_t exprrefcount;
  zexprrefentry exprrefs[kExprRefEntries];
  int16_t exprcoordcount;  // counts on past the two stored
  int16_t exprcoordstart[2];
  int16_t exprcoordend[2];
  zexprrefentry refbeforecomma;  // value unused
  // Separator marks of the keyword compiler: 1 at a position where a value
  // field ends (just before it or on it); positions 1..line length + 1.
  uint8_t sepmarks[kCmdTextSize + 2];

  // --- 11b. keyword value forms (keyforms.h) and value capture (valuepos.h)
  // Set by the analysis service's compilation: MOVe, CP, TO, BY, CENter,
  // ARC, then the references-or-points form.
  int32_t analysisflags[7];
  int32_t analysisitemswitch;  // item numbers, not references, are noted
  // DICtionary OFF / ON while a command is compiled switch the marking of
  // translatable texts when this is set; marking goes on only while a main
  // dictionary with at least one language is loaded (dictlanguages > 0).
  uint8_t dictswitch;
  int16_t dictlanguages;
  int16_t capturecount;
  zcaptureentry capturetable[kCaptureEntries];

  // --- 12. front-end settings (front-end interface)
  uint8_t wssaving;      // 1 while a workspace or exchange file is written
  uint8_t dbenabled;
  uint8_t dbconnected;
  float outscalex;
  float outscaley;
  int16_t grainreversed;
  int32_t version;       // program version times 100
  uint8_t printing;
  int32_t tempoutputcounter;
  float dropoutparams[4];
  uint8_t dropoutflag;
  int32_t checkbitfn;    // check-bit function number of the front end
  float cmdresult;       // result of the last command the front end ran
  // What the current view must redraw after a command (refresh.h): pending
  // lists of temporary items shown until then, and the refresh area, which
  // is also the damage extent of the section nodes undo and redo change.
  int16_t refreshlistcount;
  zitem* refreshlists[kRefreshLists];
  zsize_tag refresharea;
  uint8_t refreshopen;
  uint8_t paintingflag;  // 1 while a view's area is painted
  // Direction at the end of the last path that following found (radians).
  float followendangle;
  // The running temporary output's limit word and second graphics record,
  // kept for the plot and exchange output until the output is deleted.
  int32_t outputlimit;
  void* outputgraphics2;
  // Output state words and the pair of report-window words, reset with the
  // limit when the temporary output is deleted.
  int16_t outputstate[3];
  int16_t reportwindowwords[2];
  // What the report output publishes to the calc functions while its calc
  // texts are evaluated (the window scales are the expression state's).
  struct {
    int16_t window;       // window number, 0 none
    int16_t page;         // set by "PROJBOM" texts
    int16_t pages;        // output pages
    int16_t side;
    int16_t dieside;
    int16_t grainchanged;
    int32_t oneup;        // one-up index (print item ID)
    int32_t bomrow;
    zdoc_tag* layout;     // the layout being reported
  } report;
  // The sample line type words and the over-cut gap of the running
  // sample-table output, which the special-rule expansion reads.
  struct {
    int32_t linetypes[27];
    float overcutgap;
  } samplesettings;
  // Designs changed by the double-knife and bridge-path commands, newest
  // first, for the workspace save; emptied by the workspace clear.
  int16_t changeddesigncount;
  zchangeddesignref changeddesigns[kChangedDesigns];
  // The most pixels an image the bitmap renderer makes may have (0: no limit
  // of its own). Raised or cleared around particular renderings, then set
  // back to kImagePixelLimit.
  int32_t imagepixellimit;
};
// The interrupt handler sets the stop byte at any moment: loops that poll it
// must read it anew each time.
inline bool stoprequested(const zwork_tag* w) {
  return *static_cast<const volatile uint8_t*>(&w->stopflag) != 0;
}


struct zcoresettings {
  float followgap;
  int16_t jpegquality;
  char inchformat;
  int16_t inchdecimals;
  char metricformat;
  int16_t metricdecimals;
  int16_t twentieths;
  int16_t roundovdims;
  uint8_t pdfoption;
  char deffont[10];
  char deffontfile[10];
  float deftextheight;
  uint8_t rulelabels[3];
  float rulelabelsize;
  uint8_t dxfreader;
  float rulelabelspacing;  // between repeated labels along a rule
};

struct zoutputitem;

struct zcoreoutputs {
  void* plotblock;       // last plot output block handed to the front end
  int32_t plotblocksize;
  zoutputitem* tempoutputs;
};

extern zwork_tag* gwork;
extern zcoresettings* coresettings;
extern zcoreoutputs* coreoutputs;
extern int guirunning;
// CMYK-to-RGB calibration values read by the colour conversion.
extern int16_t colourcalibration[18];

void initcore();
void newworkrecord();
void latedefaults();
void interpdefaults();
int getguirunning();
int isetguirunning_impl(int flag);
void savecmdline(const char* text, int length);
void restorecmdline();
// Frees the work record and its companions (the core's end calls it).
void freeworkrecord();
