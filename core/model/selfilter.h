// The item filter of commands, searches and views, its pooled value blocks
// and the type-set texts that fixed filters are built from.
//
// A filter is owned by whoever embeds it. Its two block lists hold nodes of
// one process-wide pool; resetting the filter (idelseldata_impl) returns them.
// A record simply dropped without a reset leaves its nodes unreturned.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;

constexpr int kSelKinds = 13;

// Kind flag indexes.
enum : int {
  SELF_STRAIGHT = 0,
  SELF_ARC = 1,
  SELF_BEZIER = 2,
  SELF_CONSTRUCT = 3,
  SELF_TEXT = 4,
  SELF_DIMENSION = 5,
  SELF_ARROW = 6,
  SELF_FILL = 7,
  SELF_STROKE = 8,
  SELF_IMAGE = 9,
  SELF_MASK = 10,
  SELF_GRAPHICS = 11,
  SELF_FILEWIN = 12,
};

// Filter kinds of the value blocks.
enum : int32_t {
  SELK_ITEMS = 8,
  SELK_SUBTYPES = 9,
  SELK_TYPES = 10,
  SELK_GENTYPES = 11,
  SELK_FLAT = 12,
  SELK_ROTARY = 13,
  SELK_SIZES = 14,
  SELK_ORIENTS = 15,
  SELK_SLANTS = 16,
  SELK_LENGTHS = 17,
  SELK_RADIUSS = 18,
  SELK_POINTAGES = 19,
  SELK_SLOTWIDTH = 20,
  SELK_BRIDGES = 21,
  SELK_CORNERS = 22,
  SELK_WIDTHS = 23,
  SELK_VALUES = 24,
  SELK_CLASSES = 25,
  SELK_SNAMES = 26,
  SELK_INCLUDE = 27,
  SELK_WINDOW = 28,
  SELK_SWIDTHS = 33,
  SELK_GCLASSES = 34,
  SELK_FONTTYPE = 35,
  SELK_LINTYPE = 36,
  SELK_LINPOI = 37,
  SELK_BRINUM = 38,
  SELK_BRIWIDTH = 39,
  SELK_LINLEN = 40,
  SELK_LINROT = 41,
  SELK_TEXSIZE = 42,
  SELK_TEXROT = 43,
  SELK_NICKWIDTH = 44,
};

// An integer upper bound of 32767 is an open end.
constexpr int16_t kSelOpenEnd = 32767;
constexpr int kSelPayload = 260;

// A pooled node: the first node of a chain is the block (linked to the next
// block through nextblock), the chain's nodes are its ranges (nextrange).
struct zselblock {
  int32_t kind;
  zselblock* nextblock;
  zselblock* nextrange;
  union {
    struct {
      int16_t rangefrom;
      int16_t rangeto;
    } i;                        // integer kinds
    struct {
      float rangefrom;
      float rangeto;
    } r;                        // real kinds
    zsize_tag box;              // window box: x from, x to, y from, y to
    char text[kSelPayload];     // kinds 26 and 27, NUL-terminated
  } u;
};

struct zseldata {
  // 0 straight lines, 1 arcs, 2 Beziers, 3 construction lines, 4 texts,
  // 5 dimensions, 6 arrows, 7 graphics fills, 8 graphics strokes, 9 images,
  // 10 masks, 11 graphics as a whole, 12 file windows.
  uint8_t kindflags[kSelKinds];
  zselblock* blocks;
  zselblock* windows;     // window boxes, read by the searches only
  int16_t level;          // search depth, 0 = all levels
  int16_t graphicsmode;   // 0 not mentioned, 1 wanted, 2 none
};

// The filter of the command being executed.
extern zseldata commandfilter;

// ---- Record life -------------------------------------------------------
// Flags 0..12 on, both lists empty (not returned: use on fresh records),
// level and graphics mode 0.
void iinitseldata_impl(zseldata* filter);
// Flags 0..12 on; lists and the two words untouched.
void isetallselect_impl(zseldata* filter);
void clearselflags(zseldata* filter);
// Flags 7 and 8 on, the others off.
void setfillstrokeflags(zseldata* filter);
// Flags 0, 1, 2, 7, 8 on, the others off.
void setgeometryflags(zseldata* filter);
// Reset: flags 0..12 on, both lists back to the pool, words 0. Null: nothing.
int idelseldata_impl(zseldata* filter);
int resetselifmode5(zseldata* filter, int mode);
// Flags 0..10 all on, or no record.
bool seldataallkinds(const zseldata* filter);
void copyselflags(const zseldata* source, zseldata* dest);
// Flags, deep copies of both lists, level and graphics mode. The
// destination's old lists are not returned (reset it first). Returns dest.
zseldata* icopyseldata_impl(const zseldata* source, zseldata* dest);

// ---- Block pool and lists ----------------------------------------------
zselblock* allocselblock();
zselblock* dupselblock(const zselblock* block);
void freeselblock(zselblock** block);
void freeselranges(zselblock** chain);
void iremselblks_impl(zselblock** list);
zselblock* copyselblocks(const zselblock* list);
void freeselblockpool();
// Nodes currently in the pool (for tests and shutdown checks).
int selblockpoolcount();

// ---- Block edits -------------------------------------------------------
zselblock* findselblock(const zseldata* filter, int kind);
void setseltypevalue(zseldata* filter, int kind, int value);
zselblock* addselrange(zseldata* filter, int kind, int value);
// The range from..to after the kind's ranges (a new block when it has none).
void appendselrange(zseldata* filter, int kind, int from, int to);
void appendselrangefrom100(zseldata* filter, int kind, int value);
int removeselvalue(zseldata* filter, int kind, int value);
bool excludeselvalue(zseldata* filter, int kind, int value, int step);
void removeselblock(zseldata* filter, int kind);
void copyselblockkind(const zseldata* source, zseldata* dest, int kind);
bool copyclassblock(const zseldata* source, zseldata* dest);
void mergeselkind(const zseldata* source, zseldata* dest, int kind);
void intersectseldata(const zseldata* source, zseldata* dest);
// True when a range of the first block of the kind holds value, or there is
// no such block.
bool selkindhasvalue(const zseldata* filter, int kind, int value);
bool selitemsallow(const zseldata* filter, int value);
bool lastitemsallow(const zseldata* filter, int value);
void ihidelinetype_impl(zseldata* filter, int code);
void hidelinetype104(zseldata* filter);

// ---- Type sets and fixed filters ---------------------------------------
// The builders below overwrite their output record as a fresh one: lists it
// held are not returned, so reset a used record first.
//
// A chain of ranges of the kind from a type-set text ("0..2,100.."); null for
// a null or empty text.
zselblock* parserangetext(const char* text, int kind);
void parsetypeset(zseldata* out, const char* classtext, const char* typetext);
void parsetypesetinview(zseldata* out, const char* classtext, const char* typetext);
// The type-set text of the active type categories into buffer (size bytes,
// NUL-terminated, cut short at a run boundary when it does not fit);
// returns the text length.
int formattypeset(int flag, char* buffer, int size);
void categorytypefilter(zseldata* out, int flag);
// Returns the CLASSES block.
zselblock* makerulefilter(zseldata* out, int n, bool with99);
void makeseltyperange(zseldata* out, int flag);
void typeone99filter(zseldata* out);
void specialruletypefilter(zseldata* out, zdoc_tag* doc);
// These edit a filter in place; lists they drop go back to the pool.
void dieruleselfilter(zseldata* filter);
void addbaseclasses(zseldata* filter);
void initclassfilter(zseldata* out);
void addnondieclasses(zseldata* filter);
void addstandardclasses(zseldata* filter);
void copywithnongroupclasses(const zseldata* source, zseldata* dest);
void ruletypepreset(zseldata* filter, int variant);
void excludecuttingaids(zseldata* filter);

// ---- The command filter ------------------------------------------------
// Fill commandfilter from the filter keywords of the parsed command. The
// block lists it starts are not returned to the pool first.
void buildselfilter(zdoc_tag* doc);
void initselfilter(zdoc_tag* doc, int level);
void cmdfilterkeys(zdoc_tag* doc);
// When the keyword is present, a block of the kind at the head of the
// filter's block list with the keyword's value pairs as ranges (an odd last
// value is ignored): value kind 2 takes the values times 100 as item
// numbers, any other the values times the unit factor.
void addkeyfilterblock(int keyword, int kind, float unit, int valuekind, zseldata* filter);
// commandfilter for rule lines only: straight lines, arcs and Beziers with
// the "LAYERs", "LINTYPE", "LINPOI", "LINLEN" and "LINROT" restrictions.
void buildlinefilter(zdoc_tag* doc);
// The sections the "LAYERs" texts name, resolved from the document's working
// section (names that do not resolve are passed over), at most capacity of
// them into list; without "LAYERs" the working section alone. The count.
struct zenviron;
int getlayersections(zdoc_tag* doc, zenviron* list, int capacity);
// Whether commandfilter restricts more than item numbers (a window, a kind
// left out, a block of another kind), and how many item-number ranges it
// gives: its item-number blocks, plus one for a given reference
// (filterrestricts) or plus the values given without a keyword
// (filterrestricts2).
void filterrestricts(const void* reference, bool* restricted, int* count);
void filterrestricts2(bool* restricted, int* count);
