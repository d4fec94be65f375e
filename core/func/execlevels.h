// Execution levels of command files: entering a level (EXEcute, REAd, GOSUB,
// library calls and parameter queries, menu command files, ACTION blocks,
// the list-variable procedure), binding the values passed to it, leaving it
// with the end-of-file checks, and unwinding several levels after a failure
// or a stop.
//
// The work record keeps the file, file code and positions of each level
// (zexeclevel); what only the level stack itself needs (how a level was
// entered, the variable counter at entry, the caller's resume line, the
// placement it runs under, labels) is kept here beside it, indexed by the
// same level number.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/varname.h"

// How a level was entered.
enum : int {
  kLevelExecute = 0,   // EXEcute (with a placement or the identity)
  kLevelLibrary = 1,   // a library function, the parameter query, a console file
  kLevelRead = 2,      // REAd: its variables survive it
  kLevelMenuFile = 3,  // a menu's command file entered at a label
  kLevelAction = 4,    // ACTION of a menu or form in the same file
  kLevelGosub = 5,     // GOSUB to a label of the same file
  kLevelListRun = 6,   // the list-variable procedure (stored as 4)
  kLevelTyped = 7,     // a command typed at a menu's prompt: its statements come
                       // from the pending command text, which the caller gets back
};

constexpr int kMaxExecLevel = 39;       // 40 while a REAd chain runs from the top
constexpr int kMaxPlacements = 3;
constexpr int kLevelNameSize = 260;

// A label of a compiled command file.
struct zlevellabel {
  char name[kLevelNameSize + 1];
  int32_t position;
  zlevellabel* next;
};

// A level records the slot and kind of its first 64 arguments. Only leading
// values go past them, stored in order in the slots that follow.
constexpr int kMaxSlottedArgs = 64;

// What the level stack keeps per level beyond the work record's zexeclevel.
struct zlevelinfo {
  int16_t kind;            // kLevel..., 6 stored as 4
  uint8_t listrun;         // entered as the list-variable procedure
  uint8_t keepvars;        // entered through KMVAREXE: variables survive
  int16_t savedcontrol;    // control-level count at entry
  int16_t savedlabels;     // label count at entry
  int16_t varcounter;      // the document's level-variable counter at entry
  int16_t varafterparams;  // the same after the passed values were stored
  int16_t passedcount;     // values the caller passed
  uint64_t passedtexts;    // bit n: the n-th value passed (0-based) is a text
  uint64_t passedrefs;     // bit n: the n-th argument names a caller's variable
  uint64_t passedrecords;  // bit n: ... and that variable is a record
  uint16_t passedslots[kMaxSlottedArgs];  // the slot each argument is bound to
  int16_t placement;       // index into the placement stack (0 identity)
  int16_t formcount;       // open forms when the command level was entered
  int16_t resumeline;      // text files: where the caller resumes
  int16_t resumecolumn;
  int32_t entry;           // kinds 4 and 5: the entry position
  zlevellabel* labels;     // compiled files
};

struct zlevelstack {
  zlevelinfo levels[kMaxExecLevel + 2];
  int16_t readchain;       // highest level of an unbroken REAd chain from the top
  int16_t commandlevel;    // most recent level entered as a command file
  int16_t formcount;       // open forms and menus
  int16_t placementdepth;
  ztransform_tag placements[kMaxPlacements + 1];   // 0 is the identity
  ztransform_tag inverses[kMaxPlacements + 1];
};
extern zlevelstack glevels;

// The slot of the n-th (0-based) argument passed to a level.
inline uint16_t passedslot(const zlevelinfo& info, int n) {
  if (n >= 0 && n < kMaxSlottedArgs) return info.passedslots[n];
  return static_cast<uint16_t>(info.varcounter + 1 + n);
}
// True when the n-th argument is a value the level owns (not a reference).
inline bool passedvalue(const zlevelinfo& info, int n) {
  return n >= kMaxSlottedArgs || ((info.passedrefs >> n) & 1u) == 0;
}
// The value kind of the n-th argument (VARKIND_REAL, _TEXT or _RECORD).
inline int passedkind(const zlevelinfo& info, int n) {
  if (n < 0 || n >= kMaxSlottedArgs) return VARKIND_REAL;
  if ((info.passedrecords >> n) & 1u) return VARKIND_RECORD;
  return ((info.passedtexts >> n) & 1u) ? VARKIND_TEXT : VARKIND_REAL;
}

// Start-up reset of the level stack (level 0 only, no chain, no placement).
void resetexeclevels();

// Enters a new level. placement null: the identity. label: empty or null for
// none. *position is the entry for kinds 4 and 5 (a text file's line * 256 +
// column; negative for an ACTION ending with its line) and receives the
// file's start for kinds 0 to 3. On failure the level number is unchanged:
// "AEXLEV" at the level or placement limit, "UISNEX" for an unknown label,
// "UFANEX" when the file is not found, the binding codes of cmdfiles.h.
void execlevel(int kind, const ztransform_tag* placement, const char* filename, const char* label,
               int32_t* position);
// Enters a level of kind kLevelTyped over a command text (at most 4,096
// characters, "UITBUF" beyond): its statements are taken from the text as
// the top level takes typed ones, the level ends when the text is used up,
// and the pending command text the caller had is put back then.
void starttypedlevel(const char* text, int length);
// The current level runs a typed text (kLevelTyped).
bool typedlevel();
// Leaves the current level: restores the caller's counters, releases the
// file, keeps or frees the level's variables, repositions the caller and,
// with echo and trace on, writes "RETURN to " and the caller's file.
void leavelevel(int continueflag);
// Leaves the current level (all: every level above the top, while no code
// is set), running the end checks of a text file first when checkendings is
// set; the first failure's code is kept.
void unwindlevels(int all, int checkendings, int menufile);
// End-of-file checks of a text command file: "AMENDI" inside IF / ELSe,
// "AMENDT" inside TRY / RECover, "AENDME" inside another block, "ULBMIS"
// while a forward GOTo still looks for its label.
void checklevelend();
// Makes the next statement of the text file of filecode come from column
// (0-based) of line; line 0 is the file's start.
void positiontextfile(uint8_t filecode, int line, int column);
// Searches the labels of a level (names compared exactly); false when absent.
bool findlabel(int level, const char* name, int32_t* position);
// The packed name of code variable n (1-based) of the compiled file a level
// runs: its reference table lists the parameters' variables (section 7 into
// section 4) and then the external variables (section 5); false when the
// level runs no compiled file or the tables end before n. A read failure
// stays in the message code.
bool codevariablekey(int level, int n, int32_t* key);
// Frees the recycled label nodes (core shutdown).
void freelabelpool();
