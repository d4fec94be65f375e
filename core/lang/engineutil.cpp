/*
 * Builds stroke glyphs from packed font bytes, cuts HPGL text into instructions, and keeps a
 * growable text buffer and a recycled queue of records. Glyphs are built on first request, cached
 * and handed out as copies. The HPGL scanner keeps no position of its own: the caller passes the
 * same position back until the end code is returned. The glyph cache, the mnemonic index, the free
 * record list and the callback table pointer are shared by all callers.
 */
#include "core/lang/engineutil.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdlib>
#include <cstring>

#include "core/func/procvars.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/strokefontdata.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/cmdwindows.h"

// --- stroke font

namespace {

constexpr float kByteScale = 0.054978356f;

// An extent of 1e10 marks a glyph that is not built yet. A null list can't serve as that mark,
// because a built glyph may have no strokes.
struct zglyphcache {
  zitem* items = nullptr;
  float extent[2] = {1e10f, 1e10f};
};
std::array<zglyphcache, kStrokeFontChars> glyphcache;

// Maps a byte pair to glyph units. For example, y byte 68 gives 68 * 0.054978 - 3.57 = 0.17, the
// base line.
zcoord_tag decode(uint8_t bx, uint8_t by) { return {bx * kByteScale - 1.8f, by * kByteScale - 3.57f}; }

// Nearly vertical or horizontal strokes return the longer side without a square root; 3 across and
// 4 up gives 5.
float strokelength(zcoord_tag a, zcoord_tag b) {
  const float dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
  if (dx <= (dy + 0.005f) * 1e-6f) return dy;
  if (dy > (dx + 0.005f) * 1e-6f) return realsqrt(dx * dx + dy * dy);
  return dx;
}

// The character's bytes run from its own index entry up to the next one, so the index needs an
// entry past the last character. Codes 243 (move) and 244 (line) take one point; any other byte
// starts a Bezier curve with three. An instruction cut off by the end of the range ends the glyph.
void buildglyph(int c, zglyphcache* g) {
  const int first = kStrokeFontIndex[c - 33], last = kStrokeFontIndex[c - 32];
  zcoord_tag cur{0, 0};
  for (int i = first; i < last;) {
    const uint8_t op = kStrokeFontBytes[i];
    if (op == 243 || op == 244) {
      if (i + 2 >= last) break;
      const zcoord_tag p = decode(kStrokeFontBytes[i + 1], kStrokeFontBytes[i + 2]);
      if (op == 244) {
        zlineitem* l = newlineitem(&cur, &p);
        l->geom.radius = -1.0f;
        l->geom.length = strokelength(cur, p);
        appenditem(&g->items, l);
      }
      cur = p;
      i += 3;
    } else {
      if (i + 6 >= last) break;
      zitem* b = nullptr;
      allocitem(&b, ITEM_BEZIER);
      zbezieritem* z = asbezier(b);
      // The curve starts where the pen stands; only its other three points are stored.
      z->p[0] = cur;
      for (int k = 0; k < 3; ++k) z->p[k + 1] = decode(kStrokeFontBytes[i + 1 + 2 * k], kStrokeFontBytes[i + 2 + 2 * k]);
      cur = z->p[3];
      appenditem(&g->items, b);
      i += 7;
    }
  }
  if (g->items != nullptr) {
    zsize_tag e;
    itemlistextent(g->items, &e);
    g->extent[0] = e.xmin;
    g->extent[1] = e.xmax;
  } else {
    // Zero extents also mark the strokeless glyph as built, so it isn't decoded again.
    g->extent[0] = g->extent[1] = 0;
  }
}

}  // namespace

void strokeglyph(int character, float extent[2], zitem** items) {
  *items = nullptr;
  extent[0] = extent[1] = 0;
  if (character < 33 || character > 126) return;
  zglyphcache& g = glyphcache[character - 33];
  if (g.extent[0] > 9e9f) buildglyph(character, &g);
  extent[0] = g.extent[0];
  extent[1] = g.extent[1];
  // The cached glyph stays the cache's: callers place and keep copies.
  zitem* tail = nullptr;
  *items = g.items != nullptr ? icopyitemlist_impl(g.items, &tail) : nullptr;
}

void freestrokeglyphs() {
  for (zglyphcache& g : glyphcache) {
    idelitemlist_impl(&g.items);
    // Back to the unbuilt mark, so that a later request builds the glyph again.
    g.extent[0] = g.extent[1] = 1e10f;
  }
}

// --- HPGL

namespace {

// In the order of the instruction numbers; the last two entries and the
// repeated "OH" break the ascending order, so lookups go through a sorted
// index instead of searching this table directly.
constexpr char kMnemonics[89][3] = {
    "\x1b.", "%0", "&L", "AA", "AF", "AH", "AP", "AR", "AS", "BL", "CA", "CC", "CI", "CM", "CP",
    "CS",   "CT", "DC", "DF", "DI", "DL", "DP", "DR", "DS", "DT", "EA", "EC", "EP", "ER", "ES",
    "EW",   "FP", "FR", "FS", "FT", "GP", "IM", "IN", "IP", "IV", "IW", "LB", "LO", "LT", "NR",
    "OA",   "OC", "OD", "OE", "OF", "OH", "OH", "OI", "OL", "OO", "OP", "OS", "OT", "OW", "PA",
    "PB",   "PD", "PG", "PM", "PR", "PS", "PT", "PU", "RA", "RO", "RR", "SA", "SC", "SG", "SI",
    "SL",   "SM", "SP", "SR", "SS", "TL", "UC", "UF", "VS", "WG", "XT", "YT", "WU", "PW"};

constexpr int kLabel = kHpglLabel;

// Instruction numbers sorted by mnemonic. The stable sort keeps equal mnemonics in ascending
// number order, which the lookup relies on.
struct zmnemonicindex {
  std::array<int16_t, 89> order{};
  int count = 0;
  zmnemonicindex() {
    for (int i = 0; i < 89; ++i) order[count++] = static_cast<int16_t>(i);
    std::stable_sort(order.begin(), order.begin() + count, [](int16_t a, int16_t b) {
      return std::memcmp(kMnemonics[a], kMnemonics[b], 2) < 0;
    });
  }
};
const zmnemonicindex& mnemonicindex() {
  static const zmnemonicindex index;
  return index;
}

bool islinebreak(char c) { return c == '\r' || c == '\n'; }

// The instruction number of the two characters at text[p] (after line
// breaks inside them), or -1; *next receives the position after them.
int mnemonicat(const char* text, int length, int p, int* next) {
  // Line breaks may split a mnemonic: "P\nU" reads as PU, and the next position is 3.
  char two[3] = {0, 0, 0};
  int k = 0;
  while (p < length && k < 2) {
    if (!islinebreak(text[p])) two[k++] = text[p];
    ++p;
  }
  *next = p;
  if (k < 2) return -1;
  return findhpglmnemonic(two);
}

bool mnemonicstarts(const char* text, int length, int p) {
  int next;
  return mnemonicat(text, length, p, &next) >= 0;
}

}  // namespace

// Compares exactly two bytes, so text needs no terminator. "OH" stands at 50 and 51; stepping back
// from the match gives 50.
int findhpglmnemonic(const char* text) {
  const zmnemonicindex& ix = mnemonicindex();
  int lo = 0, hi = ix.count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int e = ix.order[mid];
    const int c = std::memcmp(text, kMnemonics[e], 2);
    if (c == 0) {
      // The first of equal entries keeps its number.
      int m = mid;
      while (m > 0 && std::memcmp(text, kMnemonics[ix.order[m - 1]], 2) == 0) --m;
      return ix.order[m];
    }
    if (c < 0) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return -1;
}

// With "PU10,20;PD" and position 0, this returns 67 (PU), sets params to "10 20" and leaves the
// position at 8, on PD. params must hold kHpglParamSize characters.
int nexthpglinstruction(const char* text, int length, int* pos, char* params) {
  params[0] = '\0';
  int p = std::clamp(*pos, 0, length);
  while (p < length && (text[p] == ' ' || text[p] == ';' || islinebreak(text[p]))) ++p;
  if (p >= length) {
    *pos = p;
    return kHpglEnd;
  }
  int after;
  const int code = mnemonicat(text, length, p, &after);
  if (after - p < 2 && code < 0) {
    // A lone character at the end: nothing more to read.
    *pos = length;
    return kHpglEnd;
  }
  p = after;
  if (code == 0) {
    // ESC ".I" and ".N" run through their colon, since their arguments may contain semicolons; the
    // others stop at a semicolon or the next mnemonic. params stays empty for all of them.
    if (p < length && (text[p] == 'I' || text[p] == 'N')) {
      while (p < length && text[p] != ':') ++p;
      if (p < length) ++p;
      if (p < length && text[p] == ';') ++p;
    } else {
      while (p < length && text[p] != ';' && !mnemonicstarts(text, length, p)) ++p;
    }
    *pos = p;
    return 0;
  }
  int n = 0;
  if (code == kLabel) {
    while (p < length && text[p] != '\x03') {
      // Label text beyond 255 characters is dropped but still scanned, so the next call starts
      // after the end-of-text character.
      if (!islinebreak(text[p]) && n < kHpglParamSize - 1) params[n++] = text[p];
      ++p;
    }
    if (p < length) ++p;
    params[n] = '\0';
    *pos = p;
    return kLabel;
  }
  while (p < length && (text[p] == ' ' || text[p] == ',' || islinebreak(text[p]))) ++p;
  // A mnemonic right here means that this instruction has no parameters.
  if (p < length && !mnemonicstarts(text, length, p)) {
    while (p < length && text[p] != ';' && n < kHpglParamSize - 1) {
      const char c = text[p];
      // Any mnemonic ends them, the device-control sequence (ESC ".") too.
      if (mnemonicstarts(text, length, p)) break;
      if (!islinebreak(c)) params[n++] = c == ',' ? ' ' : c;
      ++p;
    }
    // Trailing blanks of the parameters carry nothing.
    while (n > 0 && params[n - 1] == ' ') --n;
  }
  params[n] = '\0';
  while (p < length && (text[p] == ';' || islinebreak(text[p]))) ++p;
  *pos = p;
  return code;
}

// --- growable text

void appendglobaltext(zglobaltext* buffer, const char* data, int32_t length) {
  // data must not point into the buffer itself, because growing may move the block.
  if (length <= 0) return;
  if (buffer->used + length > buffer->capacity) {
    // Capacity grows in whole steps: 70,000 bytes into an empty buffer allocate 131,072.
    int32_t grown = buffer->capacity;
    while (buffer->used + length > grown) grown += 65536;
    char* moved = static_cast<char*>(std::realloc(buffer->base, static_cast<size_t>(grown)));
    // The old block stays valid when realloc fails, so the buffer keeps its earlier text and size.
    if (moved == nullptr) return;
    buffer->base = moved;
    buffer->capacity = grown;
  }
  std::memcpy(buffer->base + buffer->used, data, static_cast<size_t>(length));
  buffer->used += length;
  buffer->position = buffer->used;
}

void freeglobaltext(zglobaltext* buffer) {
  std::free(buffer->base);
  *buffer = zglobaltext{};
}

// --- record queue

namespace {
// Popped nodes wait here for reuse; a node is either in a queue or in this list.
zrecordnode* freerecords = nullptr;
}

// Copies nine words from record, so the caller may reuse its array at once.
void queueappend(const int32_t* record, zrecordqueue* queue) {
  zrecordnode* n = freerecords;
  if (n != nullptr) {
    freerecords = n->next;
  } else {
    n = new zrecordnode;
  }
  n->next = nullptr;
  std::memcpy(n->words, record, sizeof n->words);
  if (queue->first == nullptr) {
    queue->first = n;
  } else {
    queue->last->next = n;
  }
  queue->last = n;
}

// Read the first node's words before popping: the next append to any queue may overwrite them. An
// empty queue is left as it is.
void queuepop(zrecordqueue* queue) {
  zrecordnode* n = queue->first;
  if (n == nullptr) return;
  queue->first = n->next;
  // Keeps last from pointing at a node that now belongs to the free list.
  if (queue->first == nullptr) queue->last = nullptr;
  n->next = freerecords;
  freerecords = n;
}

// Deletes idle nodes only; records still queued must be popped first to be released here.
void freerecordnodes() {
  while (freerecords != nullptr) {
    zrecordnode* n = freerecords;
    freerecords = n->next;
    delete n;
  }
}

// --- versions and the file callback table

int16_t documentversioncode(const zdoc_tag* doc) { return static_cast<int16_t>(getcreatingversion(doc)); }

namespace {
const zfileiofns_tag* fileiotable = nullptr;
}

// Stores only the pointer, so the table must stay alive while it is set. Until the first call the
// getter returns null.
void setfileiofns(const zfileiofns_tag* table) { fileiotable = table; }
const zfileiofns_tag* getfileiofns() { return fileiotable; }

bool hascmdwindow() { return textwindowid() != qb::kNoWindow; }
