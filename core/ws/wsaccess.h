// Opening, positioning, writing and closing a workspace file.
//
// One workspace file is read at a time (through gwscursor) and one is
// written at a time (through the compiled-code writer of the block store,
// allocicode, whose position lives in the work record). Each open file has a
// zwsstate; one spare state is kept after a close and reused by the next
// open, and freed at core shutdown (freewsspare).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/model/work.h"
#include "core/ws/wslayout.h"

struct zdoc_tag;
struct zfileiofns_tag;
struct zsearchentry;
struct zwsrecext;        // what the record readers and writers keep per file

// One save that writes a document and its embedded one-ups into one file.
struct zwsembeddesign {
  zdoc_tag* doc;
  int32_t tocpos;          // position of its TOC once reserved
  int32_t placeblock;      // where the directory placeholder of its position lies
  int16_t placeoffset;
};
struct zwsstate;
struct zwsembedsave {
  zwsstate* state;         // the open file state, null before the first design
  char targetname[260];
  int16_t current;         // design being written: 0 the main one, n the n-th embedded
  uint8_t closeflag;       // set before the last design: the file closes after it
  int16_t count;           // embedded designs
  zwsembeddesign designs[kWsMaxEmbedded];
  // A named save's temporary file, from the first design to the rename
  // after the last (owned by the save; null before the first design).
  struct zsavetemp* savetemp;
};

// A start and end position of one TOC area (start == end: empty).
struct zwsarea {
  int32_t start;
  int32_t end;
};

// What a save of a 3D document's fold subset writes: every design, or the
// bases only with the copies whose diagrams their bases take.
constexpr int kWsMaxCopyPairs = 20;
struct zfoldsave {
  uint8_t alldesigns = 1;
  int16_t designcount = 0;
  int16_t copycount = 0;
  int16_t copies[kWsMaxCopyPairs] = {};
  int16_t bases[kWsMaxCopyPairs] = {};
  uint8_t pendingredirect = 0;
  int16_t pendingpair = 0;
};

struct zwsstate {
  uint8_t filecode;
  uint8_t writer;          // belongs to a file being written
  uint8_t ownsfile;        // opened the file and closes it
  uint8_t foldedonly;      // restore of the folded part only
  int16_t targetrev;       // saves; 0 = current format
  int16_t formatlevel;     // header bytes 12-13
  int16_t fileversion;     // header bytes 10-11
  uint8_t origin;          // written by the old workstation version
  int16_t level3d;         // 0..4 from the first of keys 26, 25, 24, 23
  uint8_t namelist;        // the include names are the key-18 list
  uint8_t includeslong;    // reader: the include area found is the key-18 list
  uint8_t bridgekeys;      // writer: keys 21 and 32 are written
  uint8_t embedsfiles;     // writer: key 22 is written
  zwsarea records;         // 11
  zwsarea sections;        // 12
  zwsarea includes;        // 13 or 18
  zwsarea images;          // 16
  zwsarea log;             // 17
  zwsarea stdlist;         // 20
  zwsarea bridges1;        // 21
  zwsarea bridges2;        // 32
  zwsarea embedded;        // 22
  zwsarea data3d;          // 26, 25, 24 or 23
  zwsarea anim;            // 27
  zwsarea tagged;          // 30, or 28 when 30 is empty
  int16_t animkey;         // writer: 27 or 29, 0 none
  int16_t taggedkey;       // writer: 28 or 30, 0 none
  uint8_t meshvectors;     // writer: key 31 is written
  int32_t firstsection;    // start of the first section's records (section table entry 1)
  int32_t tocpos;          // position of the design's TOC
  // Section window when a section path was given (seekwssection).
  uint8_t inwindow;
  int32_t windowstart;
  int32_t windowend;
  int32_t nextentrypos;    // position of the next section-table entry
  int32_t nextentrystart;  // start position that entry gives
  zwsrecord rec;           // the current record
  float carry251[2];       // operands 7 and 8 of the last code-251 record
  float ext3dimage[4];     // the reals of the last "Extern 3D image" record (212)
  uint8_t hasext3dimage;
  // Writer: the temporary section-table and include files.
  uint8_t sectfile;
  uint8_t incfile;
  char sectpath[260];
  char incpath[260];
  zwsembedsave* embedsave; // the embedded save this state writes, if any
  // Per-file state of the record readers and writers (attribute state,
  // numbered items, bridge tables, item copies); allocated by them.
  zwsrecext* ext;
  int16_t savetype;        // writer: the save type of the design being written
  zfoldsave fold;          // writer: the fold subset of a 3D document
};

// Texts of a file read at one of the earliest format levels are in the old
// font encoding; a state that read no header has no level and is not one.
inline bool wsoldencoding(const zwsstate* st) {
  return st != nullptr && st->formatlevel >= 1000 && st->formatlevel <= kWsLevelOldEncoding;
}

// Hooks of the record readers and writers. Each is optional.
// - reset: at every openwsdesign (record fields, item numbers, attribute
//   defaults back to their starting values);
// - skipto: seekwssection reads and discards records up to that position so
//   that the attribute state in force at a section is the one built before
//   it (holding the numbered items meanwhile);
// - close: at closewsfile, frees what ext holds (the state is kept as spare).
struct zwshooks {
  void (*reset)(zwsstate* state);
  void (*skipto)(zwsstate* state, int32_t position);
  void (*close)(zwsstate* state);
};
extern zwshooks gwshooks;

// The core's current workspace file (the one being read), 0 none.
extern uint8_t gwsfilecode;

// ---- reading
// Opens a workspace for reading, by name (on the library search list when
// search is set and the name is bare) or through the front end's callbacks.
// Null on failure; *found receives the search entry of the folder that gave
// the file (null when not searched).
zwsstate* openwsfile(const char* filename, bool search, const zfileiofns_tag* callbacks,
                     zsearchentry** found, bool foldedonly);
// Checks block 1; stores format level, version and origin flag.
bool readwsheader(zwsstate* state);
// Reads the TOC of the main design, or of the design the directory record
// seeks, and places the cursor on its first record. 0 when the directory
// does not hold the design sought.
int openwsdesign(zwsstate* state, zwsdirectory* dir);
// Reads the design directory (key 15) into the record; the position after it.
int32_t readwsdirectory(uint8_t filecode, int32_t start, int32_t end, zwsdirectory* dir);
// Position of the TOC of the design named in dir->sought; 0 when absent.
int32_t findwsdirentry(const zwsdirectory* dir);
// Places the cursor at the variable records (key 14) of the main design or of
// the design sought. 0 for a writer's state or a design that is absent.
int seekwsrecords(zwsstate* state, zwsdirectory* dir);
// Places the reader on the records of the named section (":" separated);
// "USNNOT" when there is no such section.
bool seekwssection(const char* path, zwsstate* state, zwsdirectory* dir);
// One byte before the start of key 17 / key 20; 0 when the area is empty.
int seekwslog(zwsstate* state);
int seekwstextlist(zwsstate* state);
// Advances the cursor by one byte and returns it.
int readwsbyte();
// One command-log record: its kind (0 = end of list). text holds 4,096 bytes.
int readwslogline(char* text, int* length);
// One record of the standard command list. Always 1.
int readwstextline(char* text, int* length);
// Whether a record of the text list being read is left.
bool wslistmore();
// Writes each embedded file of key 22 into the folder. Names are reduced to
// their last component and created exclusively; a name that is empty, "."
// or "..", or a file that exists, is skipped (its bytes passed over). A file
// that cannot be created or written stops the extraction with "UFAEXF" (its
// name remembered for the message) and is removed. Returns the number of
// files written.
int extractwsfiles(const char* folder, zwsstate* state);
// Closes the file (flushing a writer's blocks unless a code is pending) and
// keeps the state as the spare; *state becomes null.
void closewsfile(zwsstate** state);
// Frees the spare state (core shutdown).
void freewsspare();

// ---- writing
// Creates the file (or continues the embedded save in the file already
// open) and reserves the design's TOC. Null on failure. handle: the open
// descriptor of filename when the caller has just created it exclusively
// (taken over, also on failure); else (-1) whatever stands at filename is
// deleted and the file is made new, never through a link.
zwsstate* createwsfile(zdoc_tag* doc, const char* filename, const char* targetname,
                       zwsembedsave* embed, int16_t targetrev, const zfileiofns_tag* callbacks,
                       bool embedsfiles, bool levelflag, int32_t handle = -1);
// Block 1, the record-type name table and the directory.
void writewsheader(const char* filename, int16_t targetrev, int16_t formatlevel, zwsembedsave* embed);
// Sets the start (which 0: the start of the last allocation) or the end
// (which 1: the current position) of a key of the design being written.
void setwstocentry(zwsembedsave* embed, int16_t key, int which);
// Appends count entries of size bytes from a temporary file (from its
// position 1024) and sets the key's start at the first.
void copywsentries(zwsembedsave* embed, uint8_t source, int16_t key, int size, int count);
// Appends count 0-terminated names from the include file as the key-18 list.
void copywsnamelist(zwsembedsave* embed, int count);
void endwsvariables(zwsembedsave* embed, bool collected);
void beginwslog(zwsstate* state);
void endwslog(zwsstate* state);
void endwstextlist(zwsstate* state, int32_t start);
void writewslogline(zwsstate* state, int kind, const char* text, int length);
void writewstextline(const char* text, int length);
// Writes bytes at the writer position as one allocation (a record never
// crosses a block) / one byte at a time (may cross blocks).
void wswriterecord(const uint8_t* bytes, int n);
// wswriterecord without a call in the common case: the record fits in the
// block being written, whose page is still the most recently used one (so
// the block lookup of the general path would return it and change
// nothing). False, with nothing done, otherwise.
// Records one after another (the last one starting at bytes + last) as
// wswriteinblock writes each of them: false, with nothing done, unless they
// all fit in the block being written.
inline bool wswriterun(const uint8_t* bytes, int n, int last) {
  zwork_tag* w = gwork;
  const int16_t p = w->compilepage;
  zblockstore& bs = w->store;
  if (w->compilefilecode == 0 || p < 1 || p > kCachePages || bs.head != p ||
      bs.heads[p].filecode != w->compilefilecode || bs.heads[p].block != w->compileblock ||
      n <= 0 || w->compileoffset + n > kBlockSize || w->messagecode[0] != ' ')
    return false;
  w->prevoffset = static_cast<int16_t>(w->compileoffset + last);
  w->prevpos = w->compilepos + last;
  uint8_t* to = bs.pages[p] + w->compileoffset;
  if (n >= 8) {
    // A run of a size known only now, in words (the last one overlapping
    // the one before): a copy of unknown size is slow for a few bytes.
    for (int k = 0; k + 8 < n; k += 8) std::memcpy(to + k, bytes + k, 8);
    std::memcpy(to + n - 8, bytes + n - 8, 8);
  } else {
    std::memcpy(to, bytes, static_cast<size_t>(n));
  }
  w->compileoffset = static_cast<int16_t>(w->compileoffset + n);
  w->compilepos += n;
  bs.heads[p].dirty = 1;
  return true;
}
inline bool wswriteinblock(const uint8_t* bytes, int n) { return wswriterun(bytes, n, 0); }
void wswritebytes(const uint8_t* bytes, int n);
// The writer's current position (after the last allocation).
int32_t wswriterpos();
// Writer position back to block 1, offset 0, position 1024, no file.
void resetwswriter();
// The state of the file being written (null when none).
zwsstate* currentwswriter();

// Command-log text of older revisions.
void downgradecmdtext(char* text, int* length);
void stripcmdhoriz(char* text, int* length);

// 3D document checks used by the header writer.
bool texturenumbergap(zdoc_tag* doc);
int countvectormeshes(zdoc_tag* doc);

// Opens a temporary workspace-write file exclusively in the TEMP folder
// (name from the pattern's prefix, a random part, never following a link).
// The path is written to out (260 bytes). 0 on failure with a message code.
// Releasing the file code (resetfilecode) removes the file.
uint8_t openwstempfile(const char* prefix, char* out);
