// A document's undo and redo history: undo steps, their command records and
// section snapshots, the limits, the log channel that receives the texts of
// dropped commands, and the verbs that manage the history.
//
// The undo information block is embedded in every document. Steps, command
// records and snapshots come from three process-wide free lists that take no
// lock and are released only at core shutdown (`freeundopools`).
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/varname.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;
struct zlongstring;
struct zundostep;
struct zundocmd;
struct zundosnap;
struct zvarrecord;

constexpr int32_t kDefaultUndoSizeLimit = 4000000;
constexpr int32_t kDefaultMaxUndoSteps = 10000;
constexpr int32_t kUndoEmptyCode = 376;   // the empty command
constexpr int32_t kUndoLogCode = 163;     // "LOG": a log text record
constexpr int16_t kUndoNoItem = 30001;    // curitem of a record made without a view
constexpr int kLogLineWidth = 79;         // characters of a log line before its "&"
constexpr int kRedoSlotSize = 4096;       // text slots of the redo command lists
constexpr int kUndoSelTextMax = 3800;     // selection texts are shorter than this

struct zundoinfo {
  int32_t undosizelimit;   // second value of SETUNDO; stored only
  int32_t maxundosteps;    // most steps kept; 0 keeps no redo list
  int32_t undocount;       // steps in undolist
  int32_t redocount;       // steps in redolist
  int16_t logchannel;      // receives the texts of dropped commands; 0 = none
  int32_t startcode;       // verb of the command being executed (set by the interpreter)
  uint8_t stepopen;        // between BEGINUNDO and ENDUNDO
  uint8_t recording;       // snapshots go into the newest record of the open step
  uint8_t undoon;          // default 1
  uint8_t lastkind;        // kind of the last snapshot: 1 before, 0 after
  zitemtree* lastsection;  // section of the last snapshot
  int16_t nextitem;        // first item number above the last recorded range
  zundosnap* lastbefore;
  zundosnap* lastafter;
  zundostep* undolist;     // newest first
  zundostep* redolist;     // next to redo first
  uint8_t redorunning;     // a REDO is feeding commands
  zundocmd* redoqueue;     // records still to be fed by the running REDO
  zundocmd* pendingcmds;   // texts of commands run while no step was open
  int32_t redoposition;    // interpreter input position noted by REDO
  uint8_t replaceredos;    // replace-redos mode of the front end
  zundostep* resizemark;   // resume step: the newest step the last log optimisation reached
  // The running command opened the open step: only then does its failure
  // take the step away (a step opened earlier holds others' finished work).
  uint8_t cmdopened;
  // While the interpreter runs a command: the empty record that command
  // pushed. Another command's record, once it holds snapshots, is never
  // shared, or an undo would mix the two changes' before-images.
  uint8_t incommand;
  zundocmd* cmdrecord;
};

// A selection text kept with a step.
struct zundosel {
  zlongstring* text;       // item-reference text
  zundosel* next;
};

struct zundostep {
  zundocmd* commands;      // newest first on the undo list, oldest first on the redo list
  zundocmd* pending;       // text records carried with the step, in order
  zundosel* selections;
  int32_t selectlast;      // select the last item of the section after a redo
  int16_t steplevel;       // interpreter nesting level that opened the step
  uint8_t layoutchanged;   // undo or redo marks the hints' layout changed
  zundostep* next;         // next older (undo list) or next later (redo list)
};

// Saved value of a variable record.
union zundovalue {
  float real;              // value kind 0
  zlongstring* text;       // value kind 1
  zvarrecord* members;     // value kind 2: copy of a record's member list
};

// A command record (kind 0) or a variable record (kind 1). Zero-filled when
// taken from the pool.
struct zundocmd {
  zundocmd* next;
  zlongstring* text;       // command line; null for snapshot-only records
  int32_t code;            // verb; 376 empty command, 163 log text
  uint8_t kind;            // 0 command record, 1 variable record
  zundosnap* after;        // ranges created or changed into, in recording order
  zundosnap* before;       // before-images, newest first
  zsize_tag extent;        // what was touched outside the snapshots; starts empty
  zlongstring* sectionpath;  // view section relative to the working section
  // View state at recording time, copied and restored as one unit.
  int16_t curitem;         // 30001 when there was no view
  int16_t curitem2;
  int32_t ref1;
  int32_t ref2;
  float real1;
  float real2;
  // Variable records only.
  zvarname varname;        // the name record (its kind is the value kind)
  zundovalue value;
  zdoc_tag* valuedoc;      // a saved record's members hold slots of this document
  uint8_t absent;          // the value held is "no such variable" (it was deleted)
  // The last range of `after` while its first is still `afterhead`, so that
  // a step recording thousands of ranges appends each without walking the
  // list; code that rearranges `after` clears both (forgetafterend).
  zundosnap* aftertail;
  zundosnap* afterhead;
};
inline void forgetafterend(zundocmd* rec) {
  rec->aftertail = nullptr;
  rec->afterhead = nullptr;
}

struct zundosnap {
  zlongstring* path;       // absolute ":"-separated path of the section
  int16_t first;           // 0: from the start of the section
  uint16_t last;
  int16_t counter;         // the section header's item counter at recording time
  zitem* items;            // copies (before-snapshots only)
  zundosnap* next;
  zdoc_tag* family;        // top document of the section's family: the copies hold
                           // uses of its placed designs
};

// ---- undo information
// The start values that a new document and a document copy get.
inline void resetundoinfo(zundoinfo* info) {
  *info = zundoinfo{};
  info->undosizelimit = kDefaultUndoSizeLimit;
  info->maxundosteps = kDefaultMaxUndoSteps;
  info->undoon = 1;
}
// The same on a document's block (exported to the front end).
void iinitundoinfo_impl(zdoc_tag* doc);

// ---- trace (the TRACe switches of the console)
bool undotracing();
// Shows the text, then the variable's name when one is given.
void undotrace(const char* text, const zvarname* name = nullptr);

// ---- pools
zundostep* allocundostep();
zundocmd* allocundocmd();       // zero-filled, extent empty
zundosnap* allocundosnap();     // zero-filled
// Frees a record with everything it owns and returns it to its pool.
void freeundocmd(zundocmd* rec);
void freeundosnap(zundosnap* snap);
void freeundostep(zundostep* step);
// Frees a next-linked list of records (snapshots) and clears the head.
void freeundocmdlist(zundocmd** list);
void freeundosnaplist(zundosnap** list);
// Releases the three pools to the system (core shutdown); a pool that still
// has records in use keeps its memory.
void freeundopools();
// Free records the pools have room for (tests and diagnostics).
int undopoolsize(int which);   // 0 steps, 1 command records, 2 snapshots
// Records taken from the pools and not given back.
int undorecordsinuse(int which);

// ---- life of a step
void beginundostep(zdoc_tag* doc);          // BEGINUNDO
zundostep* newundostep(zdoc_tag* doc);
void openundostep(zdoc_tag* doc);
// Pushes a command record of the first `length` characters of the command
// buffer at the head of the newest step.
void addundocmd(zdoc_tag* doc, int length);
void endundostep(zdoc_tag* doc);            // ENDUNDO (reads "CONTinue")
// After a command that ran outside an undo bracket: closes the step it
// opened for itself, never joining it to the older one.
void endcommandstep(zdoc_tag* doc);
bool undocurrentrecord(zdoc_tag* doc);
void splitundocmd(zdoc_tag* doc);
// After a failed command: frees the records of the open step when it was
// opened at the current nesting level or deeper and closes it.
void abandonundostep(zdoc_tag* doc);
// The same with the nesting level the failed command ran at.
void discardundostep(zdoc_tag* doc, int entrylevel);
// After a command that ended with a blank message code (startcode set).
void recordcmdtext(zdoc_tag* doc);
// Fills a fresh command record from the current view (view state, path).
void setundosection(zdoc_tag* doc, zundocmd* rec);

// ---- limits and the log channel
void dropoldeststep(zdoc_tag* doc);
// Writes a text to the log channel as lines of 79 characters and "&".
void writelogtext(zdoc_tag* doc, const char* text, int length);
// Writes (kind 0, non-empty text) and frees a list of records in list order.
void writefreecmdlist(zdoc_tag* doc, zundocmd** list);
void replacenextredo(zdoc_tag* doc);

// ---- verbs (the parsed command of the current statement)
void cmdsetundo(zdoc_tag* doc);             // SETUNDO
void cmdflushundo(zdoc_tag* doc);           // FLUSHUNDO
void cmdlog(zdoc_tag* doc);                 // LOG, LOGP
// OLDVAR: saves the value of the variable of the name record (the first of
// the statement's name list) in the newest step.
void saveundovar(zdoc_tag* doc, const zvarname* name);
void saveundovarbytext(zdoc_tag* doc, const char* text, int length);
// The same for the front end, into the newest step whether or not it is
// still open: the step a service just closed takes the variables its caller
// writes for it. A variable not yet made is saved as absent, so that the
// undo takes it away and the redo makes it again.
void savestepvar(zdoc_tag* doc, const char* text);

// ---- lists (command log and design resize)
void freeundolist(zdoc_tag* doc, zundostep** list);
// A document block that moved to another address (a restore hands its
// scratch block over) keeps records naming the old one: their snapshots'
// families and saved records' slot owners are pointed at the new block, on
// doc's undo and redo lists.
void rehomeundolists(zdoc_tag* doc, const zdoc_tag* from, zdoc_tag* to);
void clearredolist(zdoc_tag* doc);
void clearundoredo(zdoc_tag* doc);
void unlinkundostep(zdoc_tag* doc, zundostep* step);
zundostep* insertundostep(zdoc_tag* doc, zundostep* step, const char* text, int length);
zundostep* copyundostep(zdoc_tag* doc, const zundostep* step);
void truncateundolist(zdoc_tag* doc, zundostep* step, zundostep** holder);

// ---- front-end operations (the document made current by the caller)
void iaddundocmd_impl(zdoc_tag* doc, zview_tag* view, int type, const char* text);
void imoveundotoredo_impl(zdoc_tag* doc);
void idelnextredo_impl(zdoc_tag* doc);
int igetnextredocmdcnt_impl(zdoc_tag* doc);
// Copies the texts into consecutive 4,096-byte slots; returns the slot count.
int igetnextredocmdlist_impl(zdoc_tag* doc, char* buffer);
void isetnextredocmdlist_impl(zdoc_tag* doc, zview_tag* view, const char* texts, int count);
void isetundoredocmdlist_impl(zdoc_tag* doc, zview_tag* view, int index, const char* texts, int count);
void isetUndoSelection1_impl(zdoc_tag* doc, const char* text);
void isetRedoSelection1_impl(zdoc_tag* doc, const char* text);
zundosel* igetUndoSelection_impl(zdoc_tag* doc);
zundosel* igetRedoSelection_impl(zdoc_tag* doc);
void idelundoseltext_impl(zdoc_tag* doc);
void idelredoseltext_impl(zdoc_tag* doc);
void isetundolastitem_impl(zdoc_tag* doc);
bool irepeatedundocmd_impl(zdoc_tag* doc, const char* text);
void isetreplaceredos_impl(zdoc_tag* doc, int flag);
int igetreplaceredos_impl(zdoc_tag* doc);
void iclearredo_impl(zdoc_tag* doc, zview_tag* view, int all);

struct zenviron;
// Records of changed items in the open step (come with the undo records):
// the item range first..last of the environment's section (before: the
// items are copied; nested: with the contents of sub-sections), a section
// saved whole, and one item of an environment.
void undorecorditems(zdoc_tag* doc, const zenviron* env, int first, int last, bool before, bool nested);
void undosavesection(zdoc_tag* doc, zitemtree* node);
void undorecordenvitem(zdoc_tag* doc, const zenviron* env, int itemnum);
// Sections renamed in place by code that records no undo step (element
// numbering): every snapshot on the undo and redo lists whose path named
// one of them by its old name names it by its new one, so that undo and
// redo reach the sections they reached before the renaming. nodes[k] bears
// its new name; oldnames holds ten characters per node, the name it had.
void undosectionsrenamed(zdoc_tag* doc, zitemtree* const* nodes, const char* oldnames, int count);
