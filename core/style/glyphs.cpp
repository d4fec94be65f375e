// Glyph geometry: stroke glyphs read from their font file, TrueType
// outlines grouped into outline sections, the glyph cache of a font record
// and the slant metrics worked out from a few glyphs.
#include "core/style/glyphs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/intersect.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/ws/wsrestore.h"

namespace {

constexpr int16_t kOutlineClass = 1000;
constexpr int16_t kStrokeGlyphClass = 1001;

// TrueType outlines arrive as loose items and are grouped into sections here; a stroke glyph is
// already wrapped by its reader. The list returned belongs to nobody yet: getglyph either caches
// it or hands it to the caller.
zitem* fetchglyph(int character, zfont* font) {
  zitem* list = nullptr;
  if (font->truetype != 0) {
    ttfglyphoutline(font->face, font->ttstyle, character, &list);
    buildoutlinesections(&list);
  } else {
    readstrokeglyph(character, font, &list);
  }
  return list;
}

// The item must not be null and may head a chain, since the tail runs on to its end. Code that
// appends a single copy therefore clears its next link first.
void appendto(zitem** head, zitem** tail, zitem* item) {
  if (*tail != nullptr) (*tail)->next = item;
  else *head = item;
  *tail = item;
  while ((*tail)->next != nullptr) *tail = (*tail)->next;
}

// Copies of the line and Bezier items of a list.
zitem* copystrokes(const zitem* items) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    // Section heads and end markers drop out, leaving bare geometry that callers can transform or
    // expand without touching the cached glyph.
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
    zitem* copy = icopyitem_impl(it);
    if (copy == nullptr) continue;
    copy->next = nullptr;
    appendto(&head, &tail, copy);
  }
  return head;
}

// Slot of a character in the font's per-character arrays, which start at the blank: 32 gives 0,
// '/' (47) gives 15, 255 gives 223.
int glyphindex(int character) { return character - 32; }

// The extent of the characters' lines and Beziers after the transform that
// takes out the font's slant and the character's offsets, widening ext.
void addglyphextent(zfont* font, int character, float s, zsize_tag* ext, bool* empty) {
  bool owned = false;
  zitem* glyph = getglyph(character, font, &owned);
  const int i = glyphindex(character);
  const float t2 = font->xoffsets[i], t3 = font->yoffsets[i];
  // The offsets come off before the slant does: (x - t2) - s * (y - t3) equals x - s * y + (s * t3
  // - t2), hence the mixed first term.
  const ztransform_tag t{s * t3 - t2, -t3, 1.0f, -s, 0.0f, 1.0f};
  zitem* copies = copystrokes(glyph);
  for (zitem* it = copies; it != nullptr; it = it->next) {
    itranspitem_impl(&t, it);
    // A line item with a positive radius is an arc. Its centre is set again after the transform
    // and before the extent is taken.
    if (it->type == ITEM_LINE && asline(it)->geom.radius > 0.0f) fixarccentre(&asline(it)->geom);
    zsize_tag e;
    iitemextent_impl(it, &e);
    // The first extent replaces ext instead of widening it, so the caller's starting values never
    // count as part of the glyph.
    if (*empty) {
      *ext = e;
      *empty = false;
    } else {
      ext->xmin = std::fmin(ext->xmin, e.xmin);
      ext->xmax = std::fmax(ext->xmax, e.xmax);
      ext->ymin = std::fmin(ext->ymin, e.ymin);
      ext->ymax = std::fmax(ext->ymax, e.ymax);
    }
  }
  idelitemlist_impl(&copies);
  if (owned) idelitemlist_impl(&glyph);
}

}  // namespace

// Three outcomes: double-byte TrueType characters and control characters are fetched anew and
// owned by the caller, everything else comes from the font's cache. Callers must free only when
// *owned is true and must copy a cached list before changing it.
zitem* getglyph(int character, zfont* font, bool* owned) {
  *owned = false;
  if (font == nullptr || character < 0) return nullptr;
  if (font->truetype != 0 && character > 0xFF) {
    *owned = true;
    return fetchglyph(character, font);
  }
  int index = character;
  // Stroke fonts have no double-byte glyphs here, so such a character shows as '*', cached in slot
  // 10 like a plain one.
  if (character > 0xFF) index = '*';
  if (index < 32 || index > 255) {
    // Control characters are not cached: the caller frees what it gets.
    *owned = true;
    return fetchglyph(index, font);
  }
  const int slot = glyphindex(index);
  if (font->glyphs[slot] != nullptr) return font->glyphs[slot];
  font->glyphs[slot] = fetchglyph(index, font);
  font->glyphloaded[slot] = 1;
  return font->glyphs[slot];
}

// Only the low byte counts: 0x141 is looked up as 0x41.
zitem* getglyphbyte(int character, zfont* font, bool* owned) { return getglyph(character & 0xFF, font, owned); }

void readstrokeglyph(int character, const zfont* font, zitem** out) {
  *out = nullptr;
  if (font == nullptr || font->name[0] == '\0') return;
  char saved[6];
  // The caller's message is set aside, because reading the file writes to the same code.
  std::memcpy(saved, gwork->messagecode, sizeof saved);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Only the glyph's own section of the font file is read, into a scratch
  // document whose top it becomes.
  auto scratch = std::make_unique<zdoc_tag>();
  initdoc(scratch.get());
  char secpath[16];
  // Character 65 is read from section ":C65".
  std::snprintf(secpath, sizeof secpath, ":C%d", character);
  char text[kRestoreTextSize + 1] = {};
  int oldformat = 0, status = 0;
  restorefile(scratch.get(), font->name, 0, kRestoreInto, secpath, nullptr, &oldformat, nullptr, 0, 0, 0, text,
              &status, nullptr);
  zitemtree* tree = nullptr;
  // Only a file reported with old format 0 gives a glyph; otherwise the tree stays null and the
  // result is empty.
  if (msgok() && oldformat == 0) tree = scratch->rootsection;
  if (msgok() && tree != nullptr) {
    // The glyph section's own item first, then what it holds.
    zitem* sec = sectionitemfromnode(tree);
    if (sec != nullptr) {
      sec->next = nullptr;
      zsectionitem* s = assection(sec);
      // Whatever class the file gave it, the section leaves here with the stroke glyph class and
      // stroke code 10.
      s->typecode = kStrokeGlyphClass;
      s->u.sub.strokecode = 10;
      appendto(&head, &tail, sec);
      // The tree's own items, linked in order: copied, the tree keeps them.
      zitem* items = nullptr;
      gettreeitems(tree, &items);
      for (const zitem* it = items; it != nullptr; it = it->next) {
        zitem* copy = icopyitem_impl(it);
        if (copy == nullptr) continue;
        copy->next = nullptr;
        appendto(&head, &tail, copy);
      }
      // The section item opened above needs its end marker, even when the section held nothing.
      zitem* end = nullptr;
      allocitem(&end, ITEM_SECEND);
      appendto(&head, &tail, end);
    }
  }
  // The tree goes with the scratch document, which is why the items were copied out first.
  freedoc(scratch.get());
  // A damaged or missing glyph is no glyph; what the reader said is not
  // the caller's concern.
  if (!msgok()) idelitemlist_impl(&head);
  // Restored last, since the test above must still see the message the reader left.
  std::memcpy(gwork->messagecode, saved, sizeof saved);
  *out = head;
}

void wrapglyphsection(const char* name, const zitem* items, int16_t stroke, zitem** list) {
  zitem* head = *list;
  // Starts from the end of what the list already holds, so repeated calls put sections one after
  // another.
  zitem* tail = head;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  zitem* sec = newsectionitem();
  zsectionitem* s = assection(sec);
  // The name is padded with blanks, carries no terminator and takes at most ten characters.
  std::memset(s->name, ' ', sizeof s->name);
  for (int k = 0; k < 10 && name[k] != '\0'; ++k) s->name[k] = name[k];
  s->typecode = kOutlineClass;
  s->u.sub.strokecode = stroke;
  appendto(&head, &tail, sec);
  for (const zitem* it = items; it != nullptr; it = it->next) {
    zitem* copy = icopyitem_impl(it);
    if (copy == nullptr) continue;
    copy->next = nullptr;
    appendto(&head, &tail, copy);
  }
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  appendto(&head, &tail, end);
  *list = head;
}

// Forms loops from loose outline items and rebuilds the list as one section, or as nested ones
// when several outline nodes result. The input list is consumed in every case; on failure the
// caller is left with an empty list.
void buildoutlinesections(zitem** list) {
  if (*list == nullptr) return;
  zitemtree* tree = nullptr;
  // The tree owns the items from here on; the result is made of copies.
  treeadditems(nullptr, *list, 0, &tree);
  *list = nullptr;
  if (tree == nullptr || !msgok()) {
    ideletetree_impl(&tree);
    return;
  }
  zitem* gapitems = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, strokeflag = 0;
  formloops(0, 0.254f, &tree, &gapitems, &gross, &net, &open, &loops, &count, &strokeflag);
  idelitemlist_impl(&gapitems);
  if (msgok()) putloopclasses(tree, strokeflag, 0, 0, 0, &loops, count);
  if (!msgok()) {
    ideletetree_impl(&tree);
    return;
  }
  std::vector<zitemtree*> nodes;
  int outlines = 0;
  // Collects the top nodes in item number order, which the grouping below relies on. A number
  // below n means that no further item was found.
  for (int n = 1; n <= 30000;) {
    int num = 0;
    nextitemnum(tree, n, &num);
    if (num < n || num > 30000) break;
    zitemtree* node = nullptr;
    finditemnode(tree, tree, num, &node);
    if (node != nullptr) {
      nodes.push_back(node);
      if (node->header != nullptr && node->header->classcode == kOutlineClass) ++outlines;
    }
    n = num + 1;
  }
  zitem* result = nullptr;
  // With one outline or none there is nothing to separate, so all items go into a single section
  // "P1".
  if (outlines < 2) {
    zitem* items = nullptr;
    gettreeitems(tree, &items);
    wrapglyphsection("P1", items, 10, &result);
  } else {
    // The outer section is opened by hand, because its end marker may only follow after all the
    // sub-sections. It has stroke 10, the sub-sections 20.
    zitem* sec = newsectionitem();
    zsectionitem* s = assection(sec);
    std::memset(s->name, ' ', sizeof s->name);
    s->name[0] = 'P';
    s->name[1] = '1';
    s->typecode = kOutlineClass;
    s->u.sub.strokecode = 10;
    result = sec;
    int group = 0;
    std::vector<const zitem*> members;
    auto finish = [&]() {
      if (members.empty()) return;
      // Linked copies of the group's items, wrapped as the next sub-section.
      zitem* head = nullptr;
      zitem* tail = nullptr;
      for (const zitem* m : members) {
        zitem* copy = icopyitem_impl(m);
        if (copy == nullptr) continue;
        copy->next = nullptr;
        appendto(&head, &tail, copy);
      }
      char name[16];
      std::snprintf(name, sizeof name, "P%d", ++group);
      wrapglyphsection(name, head, 20, &result);
      idelitemlist_impl(&head);
      members.clear();
    };
    for (zitemtree* node : nodes) {
      // An outline node closes the group before it, and other nodes join the current group. Nodes
      // in the order outline, other, outline give "P1" with the first two and "P2" with the third.
      if (node->header != nullptr && node->header->classcode == kOutlineClass) finish();
      if (node->kind == TREE_LEAF) {
        members.push_back(node->item);
      } else {
        zitem* ht[2] = {nullptr, nullptr};
        // Flattening links the node's items and returns head and tail; the walk stops at that
        // tail. The members still belong to the tree, so the tree must outlive the last finish().
        flattentree(node, ht);
        for (zitem* it = ht[0]; it != nullptr; it = it->next) {
          members.push_back(it);
          if (it == ht[1]) break;
        }
      }
    }
    finish();
    zitem* end = nullptr;
    allocitem(&end, ITEM_SECEND);
    zitem* tail = result;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = end;
  }
  ideletetree_impl(&tree);
  *list = result;
}

// Picks the line or arc with the greatest weighted length and returns its angle from the vertical.
// Running a stroke the other way changes nothing, as dx and dy both change sign.
float glyphslantangle(const zitem* items) {
  zitem* copy = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    zitem* c = icopyitem_impl(it);
    if (c == nullptr) continue;
    c->next = nullptr;
    appendto(&copy, &tail, c);
  }
  // Beziers become line items here, so curved strokes can compete too; the work is done on copies.
  expandbeziers(nullptr, &copy);
  float best = 0.0f;
  float angle = 0.0f;
  for (const zitem* it = copy; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const zgeomline& g = asline(it)->geom;
    float weight = g.length;
    // Straight and nearly straight strokes count 2.5 times: a line of length 4 weighs 10 and beats
    // a well-curved arc of length 9.
    if (g.radius <= 0.0f || std::fabs(g.sweep) < 0.2f) weight *= 2.5f;
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    // Strokes with dx three times dy or more are passed over. This also keeps dy from being 0 in
    // the division: dx 1 and dy 5 give atan(0.2), about 0.197.
    if (weight > best && 3.0f * std::fabs(dy) > std::fabs(dx)) {
      best = weight;
      angle = std::atan(dx / dy);
    }
  }
  idelitemlist_impl(&copy);
  return angle;
}

void glyphcrossing(const zitem* items, float fraction, float* xmin, float* xmax) {
  *xmin = 1e10f;
  *xmax = -1e10f;
  zitem* strokes = copystrokes(items);
  if (strokes == nullptr) return;
  zsize_tag ext;
  itemlistextent(strokes, &ext);
  expandbeziers(nullptr, &strokes);
  // Fraction 0 is the bottom of the glyph, 1 the top and 0.5 half way up.
  const float y = (1.0f - fraction) * ext.ymin + fraction * ext.ymax;
  zgeomline h{};
  // The line reaches 1 past both sides, so strokes at the very edge are crossed as well.
  h.startx = ext.xmin - 1.0f;
  h.endx = ext.xmax + 1.0f;
  h.starty = h.endy = y;
  h.radius = -1.0f;
  h.length = h.endx - h.startx;
  for (const zitem* it = strokes; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    intwithin(&h, &asline(it)->geom, 0.005f, &count, &p1, &p2);
    if (count >= 1) {
      *xmin = std::fmin(*xmin, p1.x);
      *xmax = std::fmax(*xmax, p1.x);
    }
    if (count >= 2) {
      *xmin = std::fmin(*xmin, p2.x);
      *xmax = std::fmax(*xmax, p2.x);
    }
  }
  idelitemlist_impl(&strokes);
}

void fontslantmetrics(zfont* font) {
  if (font == nullptr || font->slantdone != 0) return;
  bool owned = false;
  zitem* glyph = getglyph('[', font, &owned);
  font->naturalslant = glyphslantangle(glyph);
  // Set even when '[' has no glyph; the slant is then 0 and the density stays as it was.
  font->slantdone = 1;
  if (glyph != nullptr) {
    zitem* strokes = copystrokes(glyph);
    const float area = calcchainarea(strokes);
    idelitemlist_impl(&strokes);
    const float unit = font->kernunit;
    if (unit > 0.0f) {
      // With a kern unit of 100 and an area of 2000 this is 15 - 30 * 2000 / 10000 = 9, so the
      // density is 81.
      const float d = 15.0f - 30.0f * area / (unit * unit);
      font->density = d * d;
    }
  }
  if (owned) idelitemlist_impl(&glyph);
}

void computefontmetrics(zfont* font) {
  if (font == nullptr || font->metricsdone != 0) return;
  // Must run first: the natural slant feeds every value below.
  fontslantmetrics(font);
  const float s = font->naturalslant != 0.0f ? std::tan(font->naturalslant) : 0.0f;
  bool owned = false;
  zitem* slash = getglyph('/', font, &owned);
  // The steeper the slash already leans, the smaller the angle. A slash at 0.25 in an upright font
  // gives 0.05; one at 0.5 would give -0.2 and is held at 0.
  float a = 0.3f - glyphslantangle(slash) + font->naturalslant;
  if (!(a > 0.0f)) a = 0.0f;
  font->italicangle = a;
  float xmin = 0.0f, xmax = 0.0f;
  glyphcrossing(slash, 0.5f, &xmin, &xmax);
  if (owned) idelitemlist_impl(&slash);
  const float c = 0.96f * std::tan(a) - 0.5f * s;
  const float unit = font->kernunit != 0.0f ? font->kernunit : 1.0f;
  const float t2 = font->xoffsets[glyphindex('/')];
  // Both offsets are edges of the slash at half height, less its x offset, in kern units. An edge
  // at 20 with offset 0, unit 100 and c 0.05 gives 0.25.
  font->leftslash = (xmin - t2) / unit + c;
  font->rightslash = (xmax - t2) / unit + c;
  zsize_tag ext{};
  bool empty = true;
  addglyphextent(font, '5', s, &ext, &empty);
  addglyphextent(font, '6', s, &ext, &empty);
  const float w6 = font->widths[glyphindex('6')];
  // The share of the cell of '6' that the joint extent of '5' and '6' leaves free: a width of 50
  // and an extent of 40 give 0.2.
  font->digitnarrowness = empty || w6 == 0.0f ? 0.0f : 1.0f - (ext.xmax - ext.xmin) / w6;
  font->metricsdone = 1;
}
