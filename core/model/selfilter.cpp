/*
 * Builds, edits, copies and queries item filters: a flag per item kind, a list of blocks that each
 * limit one property, a window list, a level and a graphics mode. Blocks of different properties
 * hang together through nextblock, the alternative ranges of one property through nextrange, and a
 * property without a block allows every value. Blocks come from a shared pool and are owned by the
 * filter that links them, so copies are deep. Range texts and presets fill a filter given by the
 * caller, while the keyword functions fill the global commandfilter from the parsed command.
 */
#include "core/model/selfilter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/model/doc.h"
#include "core/model/recordslabs.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// The process-wide free list, chained through nextblock. No lock: the core
// runs on one thread at a time.
zselblock* selblockpool = nullptr;
int selblockpooled = 0;

void pushpool(zselblock* node) {
  // Under the address sanitizer a released block is freed at once: a use
  // after release is caught, and a block that is lost is reported where it
  // was made rather than where a pooled block was first allocated. The
  // count still says how many were given back and not taken again.
  if (kAddressSanitizer) {
    delete node;
    ++selblockpooled;
    return;
  }
  // Last in, first out: the block given back last is the next one allocselblock hands out.
  node->nextblock = selblockpool;
  selblockpool = node;
  ++selblockpooled;
}

// Bounds are narrowed to 16 bits without a check, so a caller whose sum may leave that range
// clamps first, as excludeselvalue does with its upper bound.
zselblock* newrange(int kind, int from, int to) {
  zselblock* b = allocselblock();
  b->kind = kind;
  b->u.i.rangefrom = static_cast<int16_t>(from);
  b->u.i.rangeto = static_cast<int16_t>(to);
  return b;
}

// Both ends are included. This reads the integer pair, so it suits only kinds whose ranges were
// stored in u.i, not lengths or angles kept in u.r.
bool rangeholds(const zselblock* r, int v) { return r->u.i.rangefrom <= v && v <= r->u.i.rangeto; }

zselblock* lastrange(zselblock* block) {
  while (block->nextrange != nullptr) block = block->nextrange;
  return block;
}

// Overlaps are not looked for. A value held twice does no harm to chainholds, but removeselvalue
// and excludeselvalue edit just the first range that holds it.
void appendrange(zselblock* block, int from, int to) {
  lastrange(block)->nextrange = newrange(block->kind, from, to);
}

// The block slot (head link or a block's nextblock) that holds the first
// block of the kind, or null.
zselblock** findblockslot(zseldata* filter, int kind) {
  // Handing back the link instead of the block lets callers unlink or replace the head like any
  // other block.
  for (zselblock** slot = &filter->blocks; *slot != nullptr; slot = &(*slot)->nextblock) {
    if ((*slot)->kind == kind) return slot;
  }
  return nullptr;
}

// A kind can occur in several blocks. Since most builders push to the front, the last one is
// usually the one added earliest, while findselblock returns the first.
const zselblock* findlastblock(const zseldata* filter, int kind) {
  const zselblock* found = nullptr;
  if (filter == nullptr) return nullptr;
  for (const zselblock* b = filter->blocks; b != nullptr; b = b->nextblock) {
    if (b->kind == kind) found = b;
  }
  return found;
}

// A copy of one block and its ranges, without the next block.
zselblock* copychain(const zselblock* block) {
  // dupselblock leaves both links null, so the copy can go into any list at once.
  zselblock* head = dupselblock(block);
  zselblock* tail = head;
  for (const zselblock* r = block->nextrange; r != nullptr; r = r->nextrange) {
    tail->nextrange = dupselblock(r);
    tail = tail->nextrange;
  }
  return head;
}

// Takes a single block: its nextblock is overwritten. Null is accepted because parserangetext
// returns null for a text without numbers. A block pushed here hides an older one of the same kind
// from findselblock.
void pushfront(zseldata* filter, zselblock* block) {
  if (block == nullptr) return;
  block->nextblock = filter->blocks;
  filter->blocks = block;
}

void pushback(zseldata* filter, zselblock* block) {
  if (block == nullptr) return;
  zselblock** slot = &filter->blocks;
  while (*slot != nullptr) slot = &(*slot)->nextblock;
  *slot = block;
}

bool chainholds(const zselblock* block, int v) {
  for (const zselblock* r = block; r != nullptr; r = r->nextrange) {
    if (rangeholds(r, v)) return true;
  }
  return false;
}

int16_t clamp16(long v) {
  if (v > 32767) return 32767;
  if (v < -32768) return -32768;
  return static_cast<int16_t>(v);
}

// Flags 0, 1 and 2 only, no window, level 0, no graphics; blocks empty.
void rulefilter(zseldata* out) {
  // The lists are overwritten, not released. A filter that already owns blocks has to give them
  // back first, as dieruleselfilter does.
  std::memset(out->kindflags, 0, sizeof out->kindflags);
  out->kindflags[SELF_STRAIGHT] = 1;
  out->kindflags[SELF_ARC] = 1;
  out->kindflags[SELF_BEZIER] = 1;
  out->blocks = nullptr;
  out->windows = nullptr;
  out->level = 0;
  out->graphicsmode = 2;
}

// The cast keeps bytes above 127 from turning negative and counting as separators. The null
// character does count as one, so loops test for the end of the text themselves.
bool isseparator(char c) { return c == ',' || static_cast<unsigned char>(c) <= 32; }

constexpr int kMaxNumberChars = 131;

// Reads the number at p (a run of characters that are neither separators nor
// '.'; sign and digits, anything after the digits ignored). Returns the
// position after the run.
const char* readnumber(const char* p, int16_t* value) {
  const char* start = p;
  while (*p != '\0' && !isseparator(*p) && *p != '.') ++p;
  const char* q = start;
  // Only the first 131 characters of a run are read, sign included, though the whole run is
  // skipped.
  const char* limit = start + kMaxNumberChars < p ? start + kMaxNumberChars : p;
  bool negative = false;
  if (q < limit && (*q == '+' || *q == '-')) negative = *q++ == '-';
  long v = 0;
  while (q < limit && *q >= '0' && *q <= '9') {
    // Growth stops once the value reaches a million, so a long run of digits cannot overflow:
    // 1234567890 stops at 1234567 and is then clamped to 32767. A run without leading digits gives
    // 0.
    if (v < 1000000) v = v * 10 + (*q - '0');
    ++q;
  }
  *value = clamp16(negative ? -v : v);
  return p;
}

}  // namespace

// ---- Record life -------------------------------------------------------

void iinitseldata_impl(zseldata* filter) {
  // For a record that owns nothing yet, since the pointers are overwritten. A used record goes
  // through idelseldata_impl, which releases its lists and ends in the same state.
  std::memset(filter->kindflags, 1, sizeof filter->kindflags);
  filter->blocks = nullptr;
  filter->windows = nullptr;
  filter->level = 0;
  filter->graphicsmode = 0;
}

void isetallselect_impl(zseldata* filter) {
  std::memset(filter->kindflags, 1, sizeof filter->kindflags);
}

void clearselflags(zseldata* filter) { std::memset(filter->kindflags, 0, sizeof filter->kindflags); }

void setfillstrokeflags(zseldata* filter) {
  clearselflags(filter);
  filter->kindflags[SELF_FILL] = 1;
  filter->kindflags[SELF_STROKE] = 1;
}

void setgeometryflags(zseldata* filter) {
  clearselflags(filter);
  filter->kindflags[SELF_STRAIGHT] = 1;
  filter->kindflags[SELF_ARC] = 1;
  filter->kindflags[SELF_BEZIER] = 1;
  filter->kindflags[SELF_FILL] = 1;
  filter->kindflags[SELF_STROKE] = 1;
}

int idelseldata_impl(zseldata* filter) {
  if (filter == nullptr) return 0;
  std::memset(filter->kindflags, 1, sizeof filter->kindflags);
  iremselblks_impl(&filter->blocks);
  iremselblks_impl(&filter->windows);
  filter->level = 0;
  filter->graphicsmode = 0;
  return 0;
}

int resetselifmode5(zseldata* filter, int mode) {
  if (mode == 5 && filter != nullptr) idelseldata_impl(filter);
  return 0;
}

bool seldataallkinds(const zseldata* filter) {
  // No filter means no restriction.
  if (filter == nullptr) return true;
  // Asked for every item a search hands out: one compare of all the flags.
  static_assert(SELF_MASK == 10, "one flag a kind");
  static constexpr uint8_t kAll[SELF_MASK + 1] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  return std::memcmp(filter->kindflags, kAll, sizeof kAll) == 0;
}

void copyselflags(const zseldata* source, zseldata* dest) {
  std::memcpy(dest->kindflags, source->kindflags, sizeof dest->kindflags);
}

zseldata* icopyseldata_impl(const zseldata* source, zseldata* dest) {
  // Copying a filter onto itself would replace its lists by duplicates and lose the only pointers
  // to the originals.
  if (source == dest) return dest;
  copyselflags(source, dest);
  // Deep copies, so that either filter can be edited or released without touching the other. Lists
  // that dest held before are not released here.
  dest->blocks = copyselblocks(source->blocks);
  dest->windows = copyselblocks(source->windows);
  dest->level = source->level;
  dest->graphicsmode = source->graphicsmode;
  return dest;
}

// ---- Block pool and lists ----------------------------------------------

zselblock* allocselblock() {
  zselblock* b;
  if (kAddressSanitizer) {
    if (selblockpooled > 0) --selblockpooled;
    b = new zselblock{};
  } else if (selblockpool != nullptr) {
    b = selblockpool;
    selblockpool = b->nextblock;
    --selblockpooled;
  } else {
    b = new zselblock{};
  }
  // A block from the pool still carries its old kind and payload; only the links are reset.
  // Callers must set the kind and every part of the payload that will be read.
  b->nextblock = nullptr;
  b->nextrange = nullptr;
  return b;
}

zselblock* dupselblock(const zselblock* block) {
  zselblock* b = allocselblock();
  b->kind = block->kind;
  // Copies the whole union, so integers, reals, text and boxes all survive whatever the kind.
  std::memcpy(&b->u, &block->u, sizeof b->u);
  return b;
}

// Gives back one block alone. Ranges or blocks still hanging from it must be linked elsewhere
// first.
void freeselblock(zselblock** block) {
  if (*block == nullptr) return;
  pushpool(*block);
  *block = nullptr;
}

void freeselranges(zselblock** chain) {
  if (*chain == nullptr) return;
  std::vector<zselblock*> nodes;
  // Gathered before any is given back, because under the address sanitizer pushpool deletes the
  // block and its nextrange could no longer be read.
  for (zselblock* r = *chain; r != nullptr; r = r->nextrange) nodes.push_back(r);
  // Given back from the end, so the pool later hands the blocks out in chain order.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) pushpool(*it);
  *chain = nullptr;
}

void iremselblks_impl(zselblock** list) {
  if (*list == nullptr) return;
  std::vector<zselblock*> blocks;
  // Gathered first because pushpool reuses nextblock for the pool's own chain.
  for (zselblock* b = *list; b != nullptr; b = b->nextblock) blocks.push_back(b);
  // The ranges go before their heads, through which alone they can be reached.
  for (zselblock* b : blocks) freeselranges(&b->nextrange);
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) pushpool(*it);
  *list = nullptr;
}

zselblock* copyselblocks(const zselblock* list) {
  zselblock* head = nullptr;
  zselblock** slot = &head;
  for (const zselblock* b = list; b != nullptr; b = b->nextblock) {
    *slot = copychain(b);
    // The slot moves to the end of the copy, which keeps the blocks in their source order.
    slot = &(*slot)->nextblock;
  }
  return head;
}

// Deletes only blocks lying in the pool; those linked into filters are unaffected and can still be
// given back later.
void freeselblockpool() {
  while (selblockpool != nullptr) {
    zselblock* next = selblockpool->nextblock;
    delete selblockpool;
    selblockpool = next;
  }
  selblockpooled = 0;
}

int selblockpoolcount() { return selblockpooled; }

// ---- Block edits -------------------------------------------------------

zselblock* findselblock(const zseldata* filter, int kind) {
  if (filter == nullptr) return nullptr;
  for (zselblock* b = filter->blocks; b != nullptr; b = b->nextblock) {
    if (b->kind == kind) return b;
  }
  return nullptr;
}

// Narrows the kind to one value. An existing block is changed in place and keeps its position in
// the list.
void setseltypevalue(zseldata* filter, int kind, int value) {
  zselblock* b = findselblock(filter, kind);
  if (b == nullptr) {
    pushfront(filter, newrange(kind, value, value));
    return;
  }
  freeselranges(&b->nextrange);
  b->u.i.rangefrom = static_cast<int16_t>(value);
  b->u.i.rangeto = static_cast<int16_t>(value);
}

zselblock* addselrange(zseldata* filter, int kind, int value) {
  zselblock* b = findselblock(filter, kind);
  // Without a block the kind already allows every value; creating one here would narrow the filter
  // instead of widening it.
  if (b == nullptr) return nullptr;
  zselblock* last = b;
  for (zselblock* r = b; r != nullptr; r = r->nextrange) {
    if (rangeholds(r, value)) return r;
    last = r;
  }
  // Neighbours are not merged: adding 5 to 1..4 leaves 1..4 and 5..5.
  last->nextrange = newrange(kind, value, value);
  return last->nextrange;
}

void appendselrange(zseldata* filter, int kind, int from, int to) {
  zselblock* b = findselblock(filter, kind);
  // Unlike addselrange this creates a missing block, which limits a kind that was open until then.
  if (b == nullptr) pushback(filter, newrange(kind, from, to));
  else appendrange(b, from, to);
}

// Adds 100..value to an existing block; a kind without one stays unrestricted.
void appendselrangefrom100(zseldata* filter, int kind, int value) {
  zselblock* b = findselblock(filter, kind);
  if (b != nullptr) appendrange(b, 100, value);
}

int removeselvalue(zseldata* filter, int kind, int value) {
  zselblock** slot = findblockslot(filter, kind);
  if (slot == nullptr) {
    // A missing block stands for every value, so that is written out as one open range from which
    // the value can be cut.
    pushfront(filter, newrange(kind, 0, kSelOpenEnd));
    slot = &filter->blocks;
  }
  zselblock* block = *slot;
  zselblock* prev = nullptr;
  zselblock* r = block;
  while (r != nullptr && !rangeholds(r, value)) {
    prev = r;
    r = r->nextrange;
  }
  // The result is 0 when no range holds the value, the new start or end when a range was trimmed
  // at that side, and 1 when a range was dropped or split.
  if (r == nullptr) return 0;
  if (r->u.i.rangefrom == value) {
    if (r->u.i.rangeto > value) {
      r->u.i.rangefrom = static_cast<int16_t>(value + 1);
      return value + 1;
    }
    // Exactly value..value.
    if (prev != nullptr) {
      prev->nextrange = r->nextrange;
      freeselblock(&r);
    } else if (block->nextrange != nullptr) {
      // The head block is linked into the block list, so it stays and takes over the bounds of the
      // next range, whose node is freed instead.
      zselblock* next = block->nextrange;
      block->u.i.rangefrom = next->u.i.rangefrom;
      block->u.i.rangeto = next->u.i.rangeto;
      block->nextrange = next->nextrange;
      freeselblock(&next);
    } else {
      *slot = block->nextblock;
      // With its last range gone the block has left the list, and selkindhasvalue then allows
      // every value of the kind.
      freeselblock(&block);
    }
    return 1;
  }
  if (r->u.i.rangeto == value) {
    r->u.i.rangeto = static_cast<int16_t>(value - 1);
    return value - 1;
  }
  // The upper part is made first, while r still has its old end: removing 5 from 1..9 gives 1..4
  // and 6..9.
  zselblock* tail = newrange(kind, value + 1, r->u.i.rangeto);
  r->u.i.rangeto = static_cast<int16_t>(value - 1);
  tail->nextrange = r->nextrange;
  r->nextrange = tail;
  return 1;
}

// Cuts a gap round the value: the part below ends at value - step and the part above starts at
// value + step. With step 1 and no block yet, excluding 104 gives 0..103 and 105 to the open end.
// The result is false when there is no filter or no range holds the value.
bool excludeselvalue(zseldata* filter, int kind, int value, int step) {
  if (filter == nullptr) return false;
  const int lo = value - step;
  const int16_t hi = clamp16(static_cast<long>(value) + step);
  zselblock** slot = findblockslot(filter, kind);
  if (slot == nullptr) {
    zselblock* upper = newrange(kind, hi, kSelOpenEnd);
    // Below step there is nothing left under the gap: value 0 with step 1 gives one range from 1
    // upwards.
    if (value >= step) {
      zselblock* lower = newrange(kind, 0, lo);
      lower->nextrange = upper;
      pushfront(filter, lower);
    } else {
      pushfront(filter, upper);
    }
    return true;
  }
  zselblock* block = *slot;
  zselblock* prev = nullptr;
  zselblock* r = block;
  while (r != nullptr && !rangeholds(r, value)) {
    prev = r;
    r = r->nextrange;
  }
  if (r == nullptr) return false;
  if (r->u.i.rangefrom == value && r->u.i.rangeto == value) {
    if (prev != nullptr) {
      prev->nextrange = r->nextrange;
    } else if (r->nextrange != nullptr) {
      // The next range takes the block's place in the block list.
      r->nextrange->nextblock = r->nextblock;
      *slot = r->nextrange;
    } else {
      *slot = r->nextblock;
    }
    freeselblock(&r);
  } else if (r->u.i.rangefrom == value) {
    r->u.i.rangefrom = hi;
  } else {
    const int16_t oldend = r->u.i.rangeto;
    r->u.i.rangeto = static_cast<int16_t>(lo);
    // No upper part when the value was the end of its range: excluding 9 from 1..9 leaves 1..8.
    if (value != oldend) {
      zselblock* tail = newrange(kind, hi, oldend);
      tail->nextrange = r->nextrange;
      r->nextrange = tail;
    }
  }
  return true;
}

void removeselblock(zseldata* filter, int kind) {
  zselblock** slot = findblockslot(filter, kind);
  if (slot == nullptr) return;
  zselblock* block = *slot;
  *slot = block->nextblock;
  // Cut off first, as iremselblks_impl releases everything that follows through nextblock.
  block->nextblock = nullptr;
  iremselblks_impl(&block);
}

void copyselblockkind(const zseldata* source, zseldata* dest, int kind) {
  const zselblock* b = findselblock(source, kind);
  // The copy goes to the front, so it takes precedence over a block of the kind that dest already
  // has.
  if (b != nullptr) pushfront(dest, copychain(b));
}

bool copyclassblock(const zseldata* source, zseldata* dest) {
  if (findselblock(source, SELK_CLASSES) == nullptr) return false;
  copyselblockkind(source, dest, SELK_CLASSES);
  return true;
}

void mergeselkind(const zseldata* source, zseldata* dest, int kind) {
  // A block in dest wins as it stands; the source only fills gaps.
  if (findselblock(dest, kind) != nullptr) return;
  const zselblock* b = findlastblock(source, kind);
  if (b != nullptr) pushfront(dest, copychain(b));
}

// Only the kind flags are truly intersected, and the graphics flag stays as dest has it. Of the
// listed kinds dest takes over blocks it lacks, but ranges are not cut against each other: 0..5 in
// dest and 3..9 in source leave 0..5.
void intersectseldata(const zseldata* source, zseldata* dest) {
  for (int i = 0; i < kSelKinds; ++i) {
    if (i == SELF_GRAPHICS) continue;
    dest->kindflags[i] = (dest->kindflags[i] != 0 && source->kindflags[i] != 0) ? 1 : 0;
  }
  for (int kind : {SELK_LINTYPE, SELK_POINTAGES, SELK_BRINUM, SELK_ITEMS, SELK_CLASSES}) {
    mergeselkind(source, dest, kind);
  }
}

bool selkindhasvalue(const zseldata* filter, int kind, int value) {
  const zselblock* b = findselblock(filter, kind);
  // No block allows every value. With several blocks of the kind only the first is asked.
  return b == nullptr || chainholds(b, value);
}

bool selitemsallow(const zseldata* filter, int value) {
  return selkindhasvalue(filter, SELK_ITEMS, value);
}

// Differs from selitemsallow when there are several item blocks. In a command filter with both
// item numbers and layers, the layer block stands in front, so this asks the item numbers and
// selitemsallow the layers.
bool lastitemsallow(const zseldata* filter, int value) {
  const zselblock* b = findlastblock(filter, SELK_ITEMS);
  return b == nullptr || chainholds(b, value);
}

void ihidelinetype_impl(zseldata* filter, int code) {
  excludeselvalue(filter, SELK_LINTYPE, code, 1);
}

void hidelinetype104(zseldata* filter) {
  // 104 is cut out only while 103 is allowed, so a filter set to 104 alone keeps it.
  if (selkindhasvalue(filter, SELK_LINTYPE, 103)) excludeselvalue(filter, SELK_LINTYPE, 104, 1);
}

// ---- Type sets and fixed filters ---------------------------------------

zselblock* parserangetext(const char* text, int kind) {
  // Each number or range becomes one node in text order: "0..2,100.." gives 0..2 and 100 to the
  // open end, "1,99" gives 1..1 and 99..99.
  if (text == nullptr) return nullptr;
  zselblock* head = nullptr;
  zselblock* tail = nullptr;
  const char* p = text;
  while (*p != '\0') {
    if (isseparator(*p)) {
      ++p;
      continue;
    }
    // A range that starts with '.' has no lower bound: not a type set; the
    // points are passed over.
    if (*p == '.') {
      ++p;
      continue;
    }
    int16_t from = 0;
    int16_t to = 0;
    p = readnumber(p, &from);
    to = from;
    if (p[0] == '.' && p[1] == '.') {
      p += 2;
      // Nothing after the two points leaves the range open at the top.
      if (*p == '\0' || isseparator(*p) || *p == '.') {
        to = kSelOpenEnd;
      } else {
        p = readnumber(p, &to);
      }
    } else if (*p == '.') {
      // "12.5" therefore reads as the two values 12 and 5.
      ++p;  // a lone point ends the number
    }
    // Bounds are kept as written. A reversed pair such as 9..3 makes a range that holds no value.
    zselblock* r = newrange(kind, from, to);
    if (tail == nullptr) {
      head = r;
    } else {
      tail->nextrange = r;
    }
    tail = r;
  }
  return head;
}

void parsetypeset(zseldata* out, const char* classtext, const char* typetext) {
  rulefilter(out);
  zselblock* classes = parserangetext(classtext != nullptr ? classtext : "0..2,100..", SELK_CLASSES);
  // A null type text yields no block, which leaves the types unrestricted; a null class text gets
  // the default above instead.
  zselblock* types = parserangetext(typetext, SELK_GENTYPES);
  pushback(out, classes);
  pushback(out, types);
}

void parsetypesetinview(zseldata* out, const char* classtext, const char* typetext) {
  parsetypeset(out, classtext, typetext);
  // The view's item block is copied, so the filter can be released without affecting the view.
  if (const zview_tag* view = getcurview()) copyselblockkind(&view->viewfilter, out, SELK_ITEMS);
}

// Writes the active codes as runs that parserangetext can read back: codes 3, 4, 5 and 9 become
// "3..5 9..9". Kind 1 is active in any case, kinds 2 to 5 only with the flag.
int formattypeset(int flag, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  int len = 0;
  int code = 0;
  bool first = true;
  auto active = [flag](int c) {
    const int k = getrulekind(c);
    return k == 1 || (flag != 0 && k >= 2 && k <= 5);
  };
  while (code < kRuleCodes) {
    if (!active(code)) {
      ++code;
      continue;
    }
    const int b = code;
    while (code + 1 < kRuleCodes && active(code + 1)) ++code;
    char run[32];
    const int n = std::snprintf(run, sizeof run, "%s %d..%d", first ? "" : " ", b, code);
    // A run that does not fit is left out whole: a cut number would read
    // as another code.
    if (n < 0 || len + n >= size) break;
    // Copies the null as well, so the buffer is a complete text after every run.
    std::memcpy(buffer + len, run, static_cast<size_t>(n) + 1);
    len += n;
    first = false;
    ++code;
  }
  return len;
}

void categorytypefilter(zseldata* out, int flag) {
  char text[256];
  formattypeset(flag, text, sizeof text);
  parsetypeset(out, "0..2,1000..", text);
}

zselblock* makerulefilter(zseldata* out, int n, bool with99) {
  rulefilter(out);
  zselblock* types = newrange(SELK_GENTYPES, 1, n);
  if (with99) appendrange(types, 99, 99);
  if (n == 2) appendrange(types, 223, 224);
  zselblock* classes = newrange(SELK_CLASSES, 0, 2);
  appendrange(classes, 100, kSelOpenEnd);
  out->blocks = types;
  types->nextblock = classes;
  // The class block is the last in the list, so the caller can chain further class ranges to it.
  return classes;
}

void makeseltyperange(zseldata* out, int flag) {
  rulefilter(out);
  out->blocks = flag != 0 ? newrange(SELK_TYPES, 103, 104) : newrange(SELK_TYPES, 100, 111);
}

void typeone99filter(zseldata* out) {
  rulefilter(out);
  // Must follow rulefilter, which sets the mode to 2.
  out->graphicsmode = 0;
  pushback(out, parserangetext("0..2,1000..", SELK_CLASSES));
  pushback(out, parserangetext("1,99", SELK_TYPES));
}

void specialruletypefilter(zseldata* out, zdoc_tag* doc) {
  // This also creates the type block; without one, addselrange below would add nothing.
  typeone99filter(out);
  if (doc == nullptr) return;
  // The rule types are loaded on first need.
  if (doc->ruletypes == nullptr) loadruletypes(doc);
  for (const zruletype* r = doc->ruletypes; r != nullptr; r = r->next) {
    bool take = false;
    switch (r->kind) {
      case RKIND_ZIGZAG:
      case RKIND_SRULE:
      case RKIND_SPERF:
      case RKIND_EPERF:
      case RKIND_SCALOP:
      case RKIND_SIDBEV:
      case RKIND_EDGEBD:
        take = true;
        break;
      case RKIND_WAVE:
        take = !rulepartialcut(r);
        break;
      case RKIND_OTHER:
      case RKIND_NOTCH:
        take = r->gentype == 1;
        break;
      default:
        break;
    }
    // A code already covered, such as 1 or 99, is not added twice.
    if (take) addselrange(out, SELK_TYPES, r->code);
  }
}

void dieruleselfilter(zseldata* filter) {
  const zselblock* items = findselblock(filter, SELK_ITEMS);
  // Copied before the release, since the original goes with the other blocks. The release in turn
  // must come before parsetypeset, which overwrites both lists.
  zselblock* keep = items != nullptr ? copychain(items) : nullptr;
  iremselblks_impl(&filter->blocks);
  iremselblks_impl(&filter->windows);
  parsetypeset(filter, "0..2,1000..", "1..9,13,15,16,223..224,251..256");
  pushfront(filter, keep);
}

void addbaseclasses(zseldata* filter) {
  std::memset(filter->kindflags, 0, sizeof filter->kindflags);
  filter->kindflags[SELF_STRAIGHT] = 1;
  filter->kindflags[SELF_ARC] = 1;
  filter->kindflags[SELF_BEZIER] = 1;
  // Existing class ranges stay; class 0 and everything from 1000 up are added to them.
  zselblock* classes = findselblock(filter, SELK_CLASSES);
  if (classes == nullptr) {
    classes = newrange(SELK_CLASSES, 0, 0);
    pushback(filter, classes);
  } else {
    appendrange(classes, 0, 0);
  }
  appendrange(classes, 1000, kSelOpenEnd);
  zselblock* types = findselblock(filter, SELK_TYPES);
  // Type 99 goes along with type 1, but only where a type block allows 1; without a block both are
  // allowed already.
  if (types != nullptr && chainholds(types, 1)) appendrange(types, 99, 99);
  filter->graphicsmode = 2;
}

void initclassfilter(zseldata* out) {
  std::memset(out->kindflags, 1, sizeof out->kindflags);
  out->kindflags[SELF_CONSTRUCT] = 0;
  out->kindflags[SELF_MASK] = 0;
  // Allows every class from 0 up except 11, 13 and 99.
  out->blocks = parserangetext("0..10,12,14..98,100..", SELK_CLASSES);
  out->windows = nullptr;
  out->level = 0;
  out->graphicsmode = 0;
}

void addnondieclasses(zseldata* filter) {
  // Leaves out classes 3, 4, 11 and 99. An older class block stays in the list behind this one.
  pushfront(filter, parserangetext("0..2,5..10,12..98,100..", SELK_CLASSES));
}

void addstandardclasses(zseldata* filter) {
  pushfront(filter, parserangetext("0..2,100..", SELK_CLASSES));
}

void copywithnongroupclasses(const zseldata* source, zseldata* dest) {
  // Without a source, or with dest as its own source, only the class block is added. It leaves out
  // 99 and 900..999.
  if (source != nullptr && source != dest) icopyseldata_impl(source, dest);
  pushfront(dest, parserangetext("0..98,100..899,1000..", SELK_CLASSES));
}

// Takes out a fixed set of codes, then puts back those of the variant. A filter without a type
// block gets one from the first removal; variant 1 then ends with 1..83, 85..182, 195 to the open
// end, and 184..184.
void ruletypepreset(zseldata* filter, int variant) {
  removeselvalue(filter, SELK_TYPES, 0);
  removeselvalue(filter, SELK_TYPES, 84);
  for (int code = 183; code <= 194; ++code) removeselvalue(filter, SELK_TYPES, code);
  std::vector<int> back;
  switch (variant) {
    case 1: back = {184}; break;
    case 2: back = {180, 181}; break;
    case 3: back = {184, 185, 180, 181}; break;
    default: back = {184, 180, 181}; break;
  }
  for (int code : back) addselrange(filter, SELK_TYPES, code);
}

void excludecuttingaids(zseldata* filter) {
  // On a filter without a type block this leaves 0..176, 180..183 and 186 to the open end.
  for (int code : {184, 185, 177, 178, 179}) removeselvalue(filter, SELK_TYPES, code);
}

// ---- The command filter ------------------------------------------------

namespace {

// The conversion also decides the storage: whole numbers and hundredths fill u.i, the others u.r.
// Whoever tests a kind must read the same pair.
enum zconversion { CONV_RAW, CONV_INTEGER, CONV_HUNDREDTHS, CONV_LENGTH, CONV_ANGLE, CONV_TEXTSIZE };

constexpr float kDegToRad = 0.01745329f;

int16_t wholebound(double v, bool upper) {
  // An upper bound of 1e10 or more stands for no limit. Smaller positive numbers are rounded, 2.4
  // to 2 and 2.5 to 3, and then held within 16 bits.
  if (upper && v >= 1e10) return kSelOpenEnd;
  return clamp16(static_cast<long>(std::trunc(v + 0.5)));
}

// One block chain of the kind from the keyword's number pairs (an odd last
// number is ignored), put at the head of the block list.
void addrangeblocks(int keyword, int kind, float unit, zconversion conv, zseldata* filter) {
  const zkeyslot& slot = keyslot(keyword);
  if (!haskey(keyword) || slot.valuecount < 2) return;
  zselblock* head = nullptr;
  zselblock* tail = nullptr;
  for (int k = 0; k + 1 < slot.valuecount; k += 2) {
    const float a = cmdvalue(slot.firstvalue + k);
    const float b = cmdvalue(slot.firstvalue + k + 1);
    // Not made by newrange, which could store integer bounds only.
    zselblock* r = allocselblock();
    r->kind = kind;
    switch (conv) {
      case CONV_INTEGER:
        r->u.i.rangefrom = wholebound(a, false);
        r->u.i.rangeto = wholebound(b, true);
        break;
      case CONV_HUNDREDTHS:
        // Numbers typed with decimals are stored as whole hundredths: 1.02 becomes 102, and the
        // rounding absorbs the float error.
        r->u.i.rangefrom = wholebound(static_cast<double>(a) * 100.0, false);
        r->u.i.rangeto = b >= 1e10f ? kSelOpenEnd : wholebound(static_cast<double>(b) * 100.0, true);
        break;
      case CONV_RAW:
        r->u.r.rangefrom = a;
        r->u.r.rangeto = b;
        break;
      case CONV_LENGTH:
        r->u.r.rangefrom = a * unit;
        r->u.r.rangeto = b * unit;
        break;
      case CONV_ANGLE:
        r->u.r.rangefrom = a * kDegToRad;
        r->u.r.rangeto = b * kDegToRad;
        break;
      case CONV_TEXTSIZE:
        r->u.r.rangefrom = a * 0.254f;
        r->u.r.rangeto = b * 0.254f;
        break;
    }
    if (tail == nullptr) {
      head = r;
    } else {
      tail->nextrange = r;
    }
    tail = r;
  }
  pushfront(filter, head);
}

// One block per text slot of the keyword, the slot's characters in a zeroed
// area; a text longer than the area is refused ("UITBUF"), never cut.
void addtextblocks(int keyword, int kind, zseldata* filter) {
  if (!haskey(keyword)) return;
  const zkeyslot& slot = keyslot(keyword);
  for (int s = 0; s < slot.textcount; ++s) {
    int len = 0;
    const char* text = cmdtextslot(slot.firsttext + s, &len);
    // A text of exactly this length fills the area and leaves no closing null, so readers must go
    // by the size too.
    if (len > kSelPayload) {
      setmsg("UITBUF");
      return;
    }
    zselblock* b = allocselblock();
    b->kind = kind;
    // A block from the pool still has its old payload, which would otherwise show behind a shorter
    // text.
    std::memset(b->u.text, 0, sizeof b->u.text);
    if (text != nullptr && len > 0) std::memcpy(b->u.text, text, static_cast<size_t>(len));
    pushfront(filter, b);
  }
}

void addwindowblock(float unit, zseldata* filter) {
  if (!haskey(KEY_WINDOW)) return;
  const zkeyslot& win = keyslot(KEY_WINDOW);
  if (win.valuecount < 4) return;
  if (gwork->parsedcmd.cmdcode == VERB_CHANGE) {
    for (int to : {KEY_TO, KEY_TO_2}) {
      // In a change command a window typed after the values of a "to" keyword is not taken as a
      // filter.
      if (haskey(to) && keyslot(to).valuecount > 0 && win.firstvalue > keyslot(to).firstvalue) return;
    }
  }
  const float x1 = cmdvalue(win.firstvalue) * unit;
  const float y1 = cmdvalue(win.firstvalue + 1) * unit;
  const float x2 = cmdvalue(win.firstvalue + 2) * unit;
  const float y2 = cmdvalue(win.firstvalue + 3) * unit;
  zselblock* b = allocselblock();
  b->kind = SELK_WINDOW;
  // Any two opposite corners will do: with unit 1, the points 5,1 and 2,8 give x 2..5 and y 1..8.
  b->u.box = {std::fmin(x1, x2), std::fmax(x1, x2), std::fmin(y1, y2), std::fmax(y1, y2)};
  b->nextblock = filter->windows;
  filter->windows = b;
}

// Each section that a "LAYERs" text names (from the document's working
// section) adds its own number as a range of item numbers; a name that does
// not resolve is passed over.
void addlayerblocks(zdoc_tag* doc, zseldata* filter) {
  if (doc == nullptr || !haskey(KEY_LAYERS)) return;
  const zkeyslot& slot = keyslot(KEY_LAYERS);
  zselblock* head = nullptr;
  zselblock* tail = nullptr;
  for (int s = 0; s < slot.textcount; ++s) {
    int len = 0;
    const char* text = cmdtextslot(slot.firsttext + s, &len);
    zenviron env;
    char code[6];
    lookupsection(len, text, &doc->workenv, &env, code);
    // A blank first character marks a name that was found, the same test getlayersections makes.
    if (code[0] != ' ' || env.node == nullptr) continue;
    zselblock* r = allocselblock();
    r->kind = SELK_ITEMS;
    r->u.i.rangefrom = env.node->firstnum;
    r->u.i.rangeto = env.node->firstnum;
    if (tail == nullptr) head = r;
    else tail->nextrange = r;
    tail = r;
  }
  // When no name was found, head is null and no item block is added.
  pushfront(filter, head);
}

void addkindflags(zseldata* f) {
  setfillstrokeflags(f);
  if (haskey(KEY_LINES)) f->kindflags[SELF_STRAIGHT] = f->kindflags[SELF_ARC] = 1;
  if (haskey(KEY_ARC)) f->kindflags[SELF_ARC] = 1;
  if (haskey(KEY_STRAIGHT)) f->kindflags[SELF_STRAIGHT] = 1;
  if (haskey(KEY_BEZIERS)) f->kindflags[SELF_BEZIER] = 1;
  if (haskey(KEY_CONSTRUCT)) f->kindflags[SELF_CONSTRUCT] = 1;
  if (haskey(KEY_TEXTS)) f->kindflags[SELF_TEXT] = 1;
  if (haskey(KEY_DIMENSION)) f->kindflags[SELF_DIMENSION] = 1;
  if (haskey(KEY_ARROW)) f->kindflags[SELF_ARROW] = 1;
  if (haskey(KEY_IMAGES)) f->kindflags[SELF_IMAGE] = 1;
  if (haskey(KEY_MASK)) f->kindflags[SELF_MASK] = 1;
  // Fill and stroke are left out of this test because they are set at the start and would always
  // count as named.
  bool named = false;
  for (int i : {SELF_STRAIGHT, SELF_ARC, SELF_BEZIER, SELF_CONSTRUCT, SELF_TEXT, SELF_DIMENSION,
                SELF_ARROW, SELF_IMAGE, SELF_MASK}) {
    named = named || f->kindflags[i] != 0;
  }
  if (!named) {
    // No kind named means every kind.
    std::memset(f->kindflags, 1, sizeof f->kindflags);
  } else {
    f->kindflags[SELF_FILEWIN] = haskey(KEY_MASK) ? 1 : 0;
  }
}

void addgraphicsflags(zseldata* f) {
  if (haskey(KEY_GRAPHICS)) {
    f->kindflags[SELF_FILL] = f->kindflags[SELF_STROKE] = f->kindflags[SELF_GRAPHICS] = 1;
    f->graphicsmode = 1;
  } else if (haskey(KEY_NOGRAPHICS)) {
    f->kindflags[SELF_FILL] = f->kindflags[SELF_STROKE] = f->kindflags[SELF_GRAPHICS] = 0;
    f->graphicsmode = 2;
  } else {
    const bool fill = haskey(KEY_FILL);
    // Stroke counts as a kind only without numbers after it.
    const bool stroke = haskey(KEY_STROKE) && keyslot(KEY_STROKE).valuecount == 0;
    f->kindflags[SELF_FILL] = fill ? 1 : 0;
    f->kindflags[SELF_STROKE] = stroke ? 1 : 0;
    // Neither keyword given: graphics are all allowed and mode 0 records that nothing was said
    // about them. Mode 1 stands for graphics asked for, mode 2 for graphics excluded.
    if (!fill && !stroke) {
      f->kindflags[SELF_FILL] = f->kindflags[SELF_STROKE] = f->kindflags[SELF_GRAPHICS] = 1;
      f->graphicsmode = 0;
    } else {
      f->kindflags[SELF_GRAPHICS] = 0;
      f->graphicsmode = 1;
    }
  }
}

struct zrangekey {
  int keyword;
  int kind;
  zconversion conv;
};

// Each entry pushes its block to the front, so later keywords end up earlier in the filter's list.
// The kind and conversion must agree with the way the block is tested.
constexpr zrangekey kRangeKeys[] = {
    {KEY_ITEMS, SELK_ITEMS, CONV_HUNDREDTHS},       {KEY_TYPES, SELK_TYPES, CONV_INTEGER},
    {KEY_SUBTYPES, SELK_SUBTYPES, CONV_INTEGER},    {KEY_GENTYPES, SELK_GENTYPES, CONV_INTEGER},
    {KEY_FONTTYPE, SELK_FONTTYPE, CONV_INTEGER},    {KEY_LINTYPE, SELK_LINTYPE, CONV_INTEGER},
    {KEY_LINPOI, SELK_LINPOI, CONV_RAW},            {KEY_SWIDTHS, SELK_SWIDTHS, CONV_LENGTH},
    {KEY_BRINUM, SELK_BRINUM, CONV_INTEGER},        {KEY_BRIWIDTH, SELK_BRIWIDTH, CONV_LENGTH},
    {KEY_NICKWIDTH, SELK_NICKWIDTH, CONV_LENGTH},   {KEY_LINLEN, SELK_LINLEN, CONV_LENGTH},
    {KEY_LINROT, SELK_LINROT, CONV_ANGLE},          {KEY_TEXSIZE, SELK_TEXSIZE, CONV_TEXTSIZE},
    {KEY_TEXROT, SELK_TEXROT, CONV_ANGLE},          {KEY_SIZES, SELK_SIZES, CONV_LENGTH},
    {KEY_ORIENTS, SELK_ORIENTS, CONV_ANGLE},        {KEY_SLANTS, SELK_SLANTS, CONV_ANGLE},
    {KEY_LENGTHS, SELK_LENGTHS, CONV_LENGTH},       {KEY_RADIUSS, SELK_RADIUSS, CONV_LENGTH},
    {KEY_POINTAGES, SELK_POINTAGES, CONV_RAW},      {KEY_SLOTWIDTH, SELK_SLOTWIDTH, CONV_LENGTH},
    {KEY_BRIDGES, SELK_BRIDGES, CONV_INTEGER},      {KEY_CORNERS, SELK_CORNERS, CONV_INTEGER},
    {KEY_WIDTHS, SELK_WIDTHS, CONV_LENGTH},         {KEY_VALUES, SELK_VALUES, CONV_RAW},
    {KEY_CLASSES, SELK_CLASSES, CONV_INTEGER},
};

}  // namespace

void buildselfilter(zdoc_tag* doc) {
  zseldata* f = &commandfilter;
  const float unit = doc != nullptr ? doc->unitscale : 1.0f;
  f->blocks = nullptr;
  f->windows = nullptr;
  f->level = 0;
  f->graphicsmode = 0;
  addkindflags(f);
  for (const zrangekey& k : kRangeKeys) {
    // With a "to" keyword in the command the nick width is not used as a filter.
    if (k.keyword == KEY_NICKWIDTH && (haskey(KEY_TO) || haskey(KEY_TO_2))) continue;
    addrangeblocks(k.keyword, k.kind, unit, k.conv, f);
  }
  if (haskey(KEY_FLAT)) {
    // Says something by its kind alone; the payload is not set and must not be read.
    zselblock* b = allocselblock();
    b->kind = SELK_FLAT;
    pushfront(f, b);
  }
  if (haskey(KEY_ROTARY)) {
    zselblock* b = allocselblock();
    b->kind = SELK_ROTARY;
    pushfront(f, b);
  }
  addwindowblock(unit, f);
  // Runs after the range keywords, which puts a layer block in front of one from item numbers.
  addlayerblocks(doc, f);
  // Must come after addkindflags, whose fill, stroke and graphics flags it replaces.
  addgraphicsflags(f);
}

void addkeyfilterblock(int keyword, int kind, float unit, int valuekind, zseldata* filter) {
  if (filter == nullptr) return;
  addrangeblocks(keyword, kind, unit, valuekind == 2 ? CONV_HUNDREDTHS : CONV_LENGTH, filter);
}

void initselfilter(zdoc_tag* doc, int level) {
  buildselfilter(doc);
  zseldata* f = &commandfilter;
  // A typed level wins, then the keyword for all, which means 0, and last the caller's level. This
  // has to follow buildselfilter, which resets the level.
  if (haskey(KEY_LEVEL) && keyslot(KEY_LEVEL).valuecount > 0) {
    int16_t n = 0;
    getkeycount(keyslot(KEY_LEVEL).firstvalue, &n);
    f->level = n;
  } else if (haskey(KEY_ALL)) {
    f->level = 0;
  } else {
    f->level = static_cast<int16_t>(level);
  }
  addtextblocks(KEY_SNAMES, SELK_SNAMES, f);
  addtextblocks(KEY_INCLUDE, SELK_INCLUDE, f);
}

// The filter from the keywords alone: level 0 unless "LEVel" says otherwise,
// with the name blocks.
void cmdfilterkeys(zdoc_tag* doc) { initselfilter(doc, 0); }

// Fills the same commandfilter as buildselfilter, so either call replaces the other's result. The
// kinds are fixed to geometry, and of the range keywords only the four line ones below are read.
void buildlinefilter(zdoc_tag* doc) {
  zseldata* f = &commandfilter;
  const float unit = doc != nullptr ? doc->unitscale : 1.0f;
  f->blocks = nullptr;
  f->windows = nullptr;
  f->level = 0;
  f->graphicsmode = 0;
  setgeometryflags(f);
  addlayerblocks(doc, f);
  addrangeblocks(KEY_LINTYPE, SELK_LINTYPE, unit, CONV_INTEGER, f);
  addrangeblocks(KEY_LINPOI, SELK_LINPOI, unit, CONV_RAW, f);
  addrangeblocks(KEY_LINLEN, SELK_LINLEN, unit, CONV_LENGTH, f);
  addrangeblocks(KEY_LINROT, SELK_LINROT, unit, CONV_ANGLE, f);
}

int getlayersections(zdoc_tag* doc, zenviron* list, int capacity) {
  if (doc == nullptr || capacity <= 0) return 0;
  if (!haskey(KEY_LAYERS)) {
    // Without the keyword the working section itself is the one result.
    icopyenviron_impl(&doc->workenv, &list[0]);
    return 1;
  }
  const zkeyslot& slot = keyslot(KEY_LAYERS);
  int count = 0;
  for (int s = 0; s < slot.textcount && count < capacity; ++s) {
    int len = 0;
    const char* text = cmdtextslot(slot.firsttext + s, &len);
    char code[6];
    lookupsection(len, text, &doc->workenv, &list[count], code);
    // The count moves on only for a name that was found, so the next name overwrites a failed
    // slot. Entries at or beyond the returned count hold nothing usable.
    if (code[0] == ' ' && list[count].node != nullptr) ++count;
  }
  return count;
}

namespace {

void countrestrictions(int count, bool* restricted, int* ranges) {
  const zseldata* f = &commandfilter;
  *restricted = f->windows != nullptr || !seldataallkinds(f);
  for (const zselblock* b = f->blocks; b != nullptr; b = b->nextblock) {
    // Item blocks are counted instead of marking the filter as restricted. Blocks count, not their
    // ranges: one block with three item ranges adds 1 to the count passed in.
    if (b->kind == SELK_ITEMS) ++count;
    else *restricted = true;
  }
  *ranges = count;
}

}  // namespace

void filterrestricts(const void* reference, bool* restricted, int* count) {
  // The reference is only tested for null and counts as one.
  countrestrictions(reference != nullptr ? 1 : 0, restricted, count);
}

void filterrestricts2(bool* restricted, int* count) {
  // Here the count starts from the numbers typed without a keyword.
  const int given = haskey(kFreeValuesKey) ? keyslot(kFreeValuesKey).valuecount : 0;
  countrestrictions(given, restricted, count);
}
