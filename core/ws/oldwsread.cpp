// Reading sections, items and variables of old-format workspaces.
#include "core/ws/oldwsread.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgerules.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "core/ws/oldwsfile.h"

// A section being walked: its record, the chain of its records, its name and
// its placement composed with its parents'.
struct zoldsecnode {
  // Record numbers only, no pointers into page buffers, so a node stays valid while other pages
  // are loaded.
  int16_t record;
  int16_t chain;
  // Blank-padded to ten characters with no terminating zero, as getname10 delivers it.
  char name[10];
  ztransform_tag place;
  zoldsecnode* parent;
  zoldsecnode* link;   // free list
};

// One level of the walk.
struct zoldtravnode {
  // Owned by the level; poptrav returns it to the free list together with the level.
  zoldsecnode* section;
  int32_t depth;
  zoldcursor cur;
  // Zero until the chain's first record has been fetched. The root level starts that way;
  // sub-section levels are pushed with their first record already in cur and this flag set.
  uint8_t started;
  int16_t pending;     // a sub-section record to enter next
  // The level of the enclosing section while in use, and the free-list link once given back.
  zoldtravnode* below;
};

namespace {

// Deeper nesting than this is taken for a loop of sections.
constexpr int kMaxSectionDepth = 200;
// The largest length a signed 16-bit length word can hold.
constexpr int kMaxTextChars = 32767;

// Creates the state when there is none, so functions that must not do that (freeoldreadpools,
// closeoldws) test goldws themselves.
zoldwsstate& st() {
  if (goldws == nullptr) resetoldws();
  return *goldws;
}

// Reuses a node from the free list before allocating. The node comes back zeroed, so callers set
// only the fields they need; running out of memory ends the process, so the result is never null.
zoldsecnode* takesec() {
  zoldwsstate& s = st();
  zoldsecnode* n = s.secfree;
  if (n != nullptr) s.secfree = n->link;
  else n = static_cast<zoldsecnode*>(std::malloc(sizeof(zoldsecnode)));
  if (n == nullptr) std::abort();
  std::memset(n, 0, sizeof *n);
  return n;
}

void givesec(zoldsecnode* n) {
  if (n == nullptr) return;
  n->link = st().secfree;
  st().secfree = n;
}

// Works as takesec does, but the free list runs through below. Zeroing also gives depth 0, no
// pending section and a chain not yet started.
zoldtravnode* taketrav() {
  zoldwsstate& s = st();
  zoldtravnode* n = s.travfree;
  if (n != nullptr) s.travfree = n->below;
  else n = static_cast<zoldtravnode*>(std::malloc(sizeof(zoldtravnode)));
  if (n == nullptr) std::abort();
  std::memset(n, 0, sizeof *n);
  return n;
}

// Pops the top level; its section goes with it unless a lower level shares it.
void poptrav() {
  zoldwsstate& s = st();
  zoldtravnode* t = s.travtop;
  if (t == nullptr) return;
  s.travtop = t->below;
  if (s.travtop == nullptr || s.travtop->section != t->section) givesec(t->section);
  t->below = s.travfree;
  s.travfree = t;
}

void endwalk() {
  while (st().travtop != nullptr) poptrav();
}

// Reals of a field, decoded.
bool getreals(const zoldrec& rec, int field, int skip, float* out, int count) {
  uint8_t b[kOldPageSize];
  int len = 0;
  const int want = skip + 4 * count;
  if (!getoldfield(rec, field, OLDFIELD_BLOCK, b, kOldPageSize, &len)) return false;
  if (len != want) {
    oldinternalerror("ADDLEN");
    return false;
  }
  for (int i = 0; i < count; ++i) out[i] = getoldreal(oldget32(b + skip + 4 * i));
  return true;
}

// A block field of 16-bit values followed by reals.
bool getmixed(const zoldrec& rec, int field, int16_t* ints, int nints, float* reals, int nreals) {
  uint8_t b[kOldPageSize];
  int len = 0;
  if (!getoldfield(rec, field, OLDFIELD_BLOCK, b, kOldPageSize, &len)) return false;
  if (len != 2 * nints + 4 * nreals) {
    oldinternalerror("ADDLEN");
    return false;
  }
  for (int i = 0; i < nints; ++i) ints[i] = oldget16(b + 2 * i);
  for (int i = 0; i < nreals; ++i) reals[i] = getoldreal(oldget32(b + 2 * nints + 4 * i));
  return true;
}

// An unreadable placement falls back to identity, so the section's contents are still read, in the
// parent's coordinates.
ztransform_tag getplacement(const zoldrec& rec) {
  float v[6] = {};
  if (!getreals(rec, 8, 0, v, 6)) return identitytrans;
  return ztransform_tag{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// The name is blanked first, so every failure leaves ten blanks instead of undefined characters.
void getname10(const zoldrec& rec, char* name) {
  std::memset(name, ' ', 10);
  uint8_t b[kOldPageSize];
  int len = 0;
  if (!getoldfield(rec, 9, OLDFIELD_BLOCK, b, kOldPageSize, &len)) return;
  if (len != 10) {
    oldinternalerror("ADLLEN");
    return;
  }
  std::memcpy(name, b, 10);
}

// The text of a text field (length and first chunk).
void gettextfield(const zoldrec& rec, int field, std::vector<char>* text) {
  text->clear();
  int16_t v[2] = {};
  if (!getmixed(rec, field, v, 2, nullptr, 0)) return;
  if (v[0] <= 0) return;
  text->resize(static_cast<size_t>(v[0]));
  int got = 0;
  readoldtext(v[0], v[1], text->data(), v[0], &got);
  text->resize(static_cast<size_t>(got));
}

float dist(float ax, float ay, float bx, float by) {
  const double dx = double(bx) - ax, dy = double(by) - ay;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// Lines and arcs share one fixed layout, read as raw bytes: four 16-bit words, the width at byte
// 8, then reals from byte 12. A line has four reals (12 + 16 = 28 bytes) and an arc seven (12 + 28
// = 40).
zitem* readline(const zoldrec& rec, const ztransform_tag& place) {
  const bool arc = rec.type == OLDREC_ARC;
  const int need = arc ? 40 : 28;
  // A longer record is accepted and its extra bytes are ignored; a shorter one would leave part of
  // b unfilled.
  if (rec.length < need) {
    oldinternalerror("ADDLEN");
    return nullptr;
  }
  uint8_t b[40];
  if (!getoldrecorddata(rec, b, need)) return nullptr;
  zitem* item = nullptr;
  allocitem(&item, ITEM_LINE);
  zlineitem* l = asline(item);
  l->itemnum = static_cast<uint16_t>(oldget16(b));
  l->typecode = oldget16(b + 2);
  l->pointage = oldget16(b + 4);
  const int code = oldget16(b + 6);
  float width = getoldreal(oldget32(b + 8));
  float v[7];
  for (int i = 0; i < (arc ? 7 : 4); ++i) v[i] = getoldreal(oldget32(b + 12 + 4 * i));
  zgeomline& g = l->geom;
  g.startx = v[0];
  g.starty = v[1];
  g.endx = v[2];
  g.endy = v[3];
  // The record stores neither radius nor length. Both are derived here in the section's own
  // coordinates, before transgeomline converts the geometry.
  if (arc) {
    g.centrex = v[4];
    g.centrey = v[5];
    g.sweep = v[6];
    g.radius = dist(g.centrex, g.centrey, g.startx, g.starty);
    g.length = static_cast<float>(std::fabs(double(g.sweep) * g.radius));
  } else {
    // A radius of -1 marks a straight line.
    g.radius = -1.0f;
    g.sweep = 0.0f;
    g.length = dist(g.startx, g.starty, g.endx, g.endy);
  }
  transgeomline(&place, &g);
  // The bridge width is a plain distance that transgeomline does not see, so it is scaled
  // separately. This must come before it is stored in the bridge data below.
  width *= iscalefact_impl(&place);
  // The code selects the bridges: 255 sets kind 4 without a bridge record, 1 to 254 is passed on
  // as the bridge count, and 0 or a negative value leaves the line without bridges.
  if (code == 255) {
    l->bridgekind = 4;
  } else if (code >= 1 && code <= 254) {
    zbridgedata bri{};
    bri.kind = 1;
    bri.count = static_cast<int16_t>(code);
    bri.width = width;
    // Bridges at the ends were folded into the line when it was written.
    if (code >= 252) decodeendbridges(l, &bri);
    // A look-up enters the record without a use: the line takes one.
    l->bridge = setitembridges(&bri, nullptr);
    if (l->bridge != nullptr) {
      ++l->bridge->refcount;
      l->bridgekind = static_cast<uint8_t>(bri.kind);
    }
  }
  return item;
}

// Handles both nested sections and includes. A nested section gets no placement of its own here,
// because its items are read with the placements of all its parents already applied; an include
// has no items to carry it, so the composed placement goes into the section item.
zitem* readsection(const zoldrec& rec, const ztransform_tag& place) {
  zitem* item = newsectionitem();
  zsectionitem* s = assection(item);
  s->itemnum = static_cast<uint16_t>(getoldint(rec, 12));
  s->typecode = 0;
  getname10(rec, s->name);
  if (rec.type == OLDREC_INCLUDE) {
    s->include = 1;
    iaddtrans_impl(getplacement(rec), place, &s->placement);
    int16_t kind = 0;
    float bounds[4] = {};
    // Bounds are taken only when one of the two lowest bits of the kind word is set; a kind of 4,
    // for instance, leaves the extent as newsectionitem made it.
    if (getmixed(rec, 6, &kind, 1, bounds, 4) && (kind & 3) != 0)
      s->extent = zsize_tag{bounds[0], bounds[1], bounds[2], bounds[3]};
    uint8_t b[kOldPageSize];
    int len = 0;
    std::memset(s->u.filename, 0, sizeof s->u.filename);
    // Trailing blanks and zeros are dropped before the length limit is applied. The buffer was
    // cleared first, so an unreadable or overlong name stays empty.
    if (getoldfield(rec, 7, OLDFIELD_BLOCK, b, kOldPageSize, &len)) {
      if (len > 260) {
        oldinternalerror("ADDFNM");
      } else {
        while (len > 0 && (b[len - 1] == ' ' || b[len - 1] == 0)) --len;
        // File names of included designs keep 19 characters.
        if (len > 19) len = 19;
        std::memcpy(s->u.filename, b, static_cast<size_t>(len));
      }
    }
  }
  // Counts the section as open even if the walk never enters it, as with an include or an empty
  // section. readolditem compares this count with the walk's depth and supplies the matching end
  // item.
  ++st().opensections;
  return item;
}

// All required fields are read before the item is allocated, so a failure returns null with
// nothing to free. The other item readers keep the same order. An unreadable text string does not
// fail the item; it only leaves the text unset.
zitem* readtext(const zoldrec& rec, const ztransform_tag& place) {
  int16_t head[3] = {};
  float cell[7] = {};
  if (!getmixed(rec, 2, head, 3, nullptr, 0) || !getreals(rec, 3, 0, cell, 7)) return nullptr;
  std::vector<char> text;
  gettextfield(rec, 4, &text);
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* t = astext(item);
  t->itemnum = static_cast<uint16_t>(head[0]);
  t->typecode = head[1];
  // A justification outside 0 to 8 becomes 6.
  int j = head[2] >= 0 && head[2] <= 8 ? head[2] : 6;
  t->cell = ztextcell{cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], cell[6]};
  transtextplace(&place, &t->cell);
  // A negative size after the transformation is made positive, and the justification swaps sides
  // within its group of three: 6 becomes 8, 3 becomes 5, and 4 stays 4.
  if (t->cell.size < 0.0f) {
    t->cell.size = -t->cell.size;
    j = (j / 3) * 3 + (2 - j % 3);
  }
  t->justify = static_cast<int16_t>(j);
  t->expand = 0.0f;
  t->widthscale = 1.0f;
  t->filenum = 0;
  if (!text.empty()) makelongstr(text.data(), static_cast<int>(text.size()), &t->text);
  return item;
}

zitem* readarrow(const zoldrec& rec, const ztransform_tag& place) {
  int16_t head[2] = {};
  float v[5] = {};
  if (!getmixed(rec, 15, head, 2, v, 5)) return nullptr;
  zitem* item = nullptr;
  allocitem(&item, ITEM_ARROW);
  zarrowitem* a = asarrow(item);
  a->itemnum = static_cast<uint16_t>(head[0]);
  a->typecode = head[1];
  a->start = zcoord_tag{v[0], v[1]};
  a->end = zcoord_tag{v[2], v[3]};
  a->headsize = v[4];
  a->sweep = 0.0f;
  transarrow(&place, a);
  return item;
}

// Field 16 packs ten bytes: number, type, a four-byte real and the format word. The real sits
// between the 16-bit words, so getmixed, which expects all integers first, cannot read it.
zitem* readdimension(const zoldrec& rec, const ztransform_tag& place) {
  uint8_t b[kOldPageSize];
  int len = 0;
  if (!getoldfield(rec, 16, OLDFIELD_BLOCK, b, kOldPageSize, &len)) return nullptr;
  if (len != 10) {
    oldinternalerror("ADDLEN");
    return nullptr;
  }
  float cell[7] = {};
  float pts[10] = {};
  if (!getreals(rec, 3, 0, cell, 7) || !getreals(rec, 17, 0, pts, 10)) return nullptr;
  std::vector<char> text;
  gettextfield(rec, 4, &text);
  zitem* item = nullptr;
  // Record types 10 to 13 become item types 5 to 8, the same mapping as in itemtypeof; the two
  // must be changed together.
  const int kind = rec.type - 5;
  allocitem(&item, kind);
  zdimitem* d = asdim(item);
  d->itemnum = static_cast<uint16_t>(oldget16(b));
  d->typecode = oldget16(b + 2);
  d->value = getoldreal(oldget32(b + 4));
  d->format = oldget16(b + 8);
  d->cell = ztextcell{cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], cell[6]};
  transtextplace(&place, &d->cell);
  // Unlike readtext, only the sign is removed; no justification is set here that would have to be
  // mirrored.
  if (d->cell.size < 0.0f) d->cell.size = -d->cell.size;
  d->pts.kind = static_cast<int16_t>(kind);
  d->pts.a = zcoord_tag{pts[0], pts[1]};
  d->pts.b = zcoord_tag{pts[2], pts[3]};
  d->pts.g = zcoord_tag{pts[4], pts[5]};
  d->pts.h = zcoord_tag{pts[6], pts[7]};
  d->pts.e1 = pts[8];
  d->pts.e2 = pts[9];
  transdimpoints(&place, &d->pts);
  // Text beyond kDimTextSize is cut off. The stored length, not a terminator, marks its end.
  const size_t n = text.size() < static_cast<size_t>(kDimTextSize) ? text.size() : kDimTextSize;
  std::memcpy(d->text, text.data(), n);
  d->textlen = static_cast<int16_t>(n);
  return item;
}

zitem* readconline(const zoldrec& rec, const ztransform_tag& place) {
  int16_t head[3] = {};
  float v[4] = {};
  if (!getmixed(rec, 19, head, 3, v, 4)) return nullptr;
  zitem* item = nullptr;
  allocitem(&item, ITEM_CONLINE);
  zconitem* c = ascon(item);
  c->itemnum = static_cast<uint16_t>(head[0]);
  c->typecode = head[1];
  c->kind = head[2];
  c->point = zcoord_tag{v[0], v[1]};
  c->vector = zcoord_tag{v[2], v[3]};
  transconline(&place, c);
  return item;
}

zitem* readmask(const zoldrec& rec, const ztransform_tag& place) {
  int16_t head[2] = {};
  float v[6] = {};
  if (!getmixed(rec, 18, head, 2, v, 6)) return nullptr;
  zitem* item = nullptr;
  allocitem(&item, ITEM_MASK);
  zmaskitem* m = asmask(item);
  m->itemnum = static_cast<uint16_t>(head[0]);
  m->typecode = head[1];
  m->pos = zcoord_tag{v[0], v[1]};
  m->dir = zcoord_tag{v[2], v[3]};
  m->length = v[4];
  m->width = v[5];
  transmask(&place, m);
  return item;
}

// Item type of a record type (0: no item).
int itemtypeof(int rectype) {
  // Indexed by record type minus 1. Lines and arcs both give 1, sections and includes both give 2;
  // chain heads, definitions, variables and text chunks give 0 and are passed over by readolditem.
  static const int table[19] = {0, 3, 1, 1, 2, 2, 0, 0, 4, 5, 6, 7, 8, 0, 0, 10, 9, 0, 0};
  return rectype >= 1 && rectype <= 19 ? table[rectype - 1] : 0;
}

// The current variable record, located again.
bool currentvariable(zoldrec* rec) {
  zoldwsstate& s = st();
  if (s.varcursor.rec.number == 0) return false;
  return locateoldrecord(s.varcursor.rec.number, rec);
}

}  // namespace

// Ending the walk first moves the nodes still in use to the free lists, so the two loops release
// them all.
void freeoldreadpools() {
  if (goldws == nullptr) return;
  zoldwsstate& s = *goldws;
  endwalk();
  while (s.secfree != nullptr) {
    zoldsecnode* n = s.secfree;
    s.secfree = n->link;
    std::free(n);
  }
  while (s.travfree != nullptr) {
    zoldtravnode* n = s.travfree;
    s.travfree = n->below;
    std::free(n);
  }
}

// Returns the number of pages, or 0 with a message set. A missing root section or workspace
// definition is only reported as an internal error: the walk or the variable chain is then empty
// and opening still goes on.
int openoldws(const char* name, const zfileiofns_tag* callbacks) {
  if (goldws != nullptr) endwalk();
  openoldwsfile(name, callbacks);
  if (!msgok()) return 0;
  zoldwsstate& s = st();
  zoldcursor c;
  firstinoldchain(s.roots[2], &c);
  if (c.rec.number == 0 || c.rec.type != OLDREC_SECTION) {
    oldinternalerror("ADSDEF");
  } else {
    // The root level is left unstarted, so the first nextoldrecord fetches the first record of its
    // chain.
    zoldsecnode* root = takesec();
    root->record = c.rec.number;
    root->chain = static_cast<int16_t>(getoldint(c.rec, 10));
    std::memset(root->name, ' ', sizeof root->name);
    root->place = getplacement(c.rec);
    zoldtravnode* t = taketrav();
    t->section = root;
    s.travtop = t;
  }
  // The workspace definition names the variable chain; a text-value
  // definition after it names the text chain.
  s.varchain = 0;
  s.spare21 = 0;
  s.textchain = 0;
  bool sawdef = false;
  // Goes on along the same root chain from the section record. A text-value definition counts only
  // after the workspace definition; if none follows, textchain stays 0 and oldvariabletext uses
  // the older form. The guard ends a chain that loops.
  for (int guard = 0; c.rec.number != 0 && msgok() && guard < 1 << 20; ++guard) {
    if (!sawdef && c.rec.type == OLDREC_WSDEF) {
      s.varchain = static_cast<int16_t>(getoldint(c.rec, 20));
      s.spare21 = static_cast<int16_t>(getoldint(c.rec, 21));
      sawdef = true;
    } else if (sawdef && c.rec.type == OLDREC_TEXTDEF) {
      s.textchain = static_cast<int16_t>(getoldint(c.rec, 20));
      break;
    }
    nextinoldchain(&c);
  }
  if (!sawdef) oldinternalerror("ADVDEF");
  s.varcursor = zoldcursor{};
  if (!msgok()) {
    closeoldws();
    return 0;
  }
  return s.pages;
}

void closeoldws() {
  if (goldws == nullptr) return;
  endwalk();
  goldws->varcursor = zoldcursor{};
  closeoldfile();
}

// Moves the walk one record on, in depth-first order. When a section record is current it is only
// marked as pending and entered by the next call, so that readolditem can make the section item
// before its contents arrive.
void nextoldrecord() {
  zoldwsstate& s = st();
  zoldtravnode* t = s.travtop;
  if (t == nullptr) return;
  // With 100 pages the limit is 40 * 101 = 4040 steps. The count is reset in readoldworkspace.
  if (++s.recordsread > 40 * (s.pages + 1)) {
    // More records than the pages can hold: the sections run in a circle.
    oldinternalerror("ADRCHN");
    endwalk();
    return;
  }
  if (t->pending != 0) {
    const int16_t record = t->pending;
    // Cleared before the descent, so that coming back to this level continues with the record
    // after the section.
    t->pending = 0;
    zoldrec sub;
    if (locateoldrecord(record, &sub) && t->depth < kMaxSectionDepth) {
      zoldsecnode* n = takesec();
      n->record = record;
      getname10(sub, n->name);
      n->chain = static_cast<int16_t>(getoldint(sub, 10));
      // Composed with the parent's placement, which already includes those above it, so items need
      // a single transformation to reach root coordinates.
      iaddtrans_impl(getplacement(sub), t->section->place, &n->place);
      n->parent = t->section;
      zoldcursor c;
      firstinoldchain(n->chain, &c);
      // An empty section gets no level: its node is given back and the loop below goes on with the
      // next record of the present level.
      if (c.rec.number != 0) {
        zoldtravnode* d = taketrav();
        d->section = n;
        d->depth = t->depth + 1;
        d->cur = c;
        d->started = 1;
        d->below = t;
        s.travtop = d;
        // The new level's first record may itself be a section, and the check at the end of the
        // function is not reached on this path.
        if (c.rec.type == OLDREC_SECTION) d->pending = c.rec.number;
        return;
      }
      givesec(n);
    } else if (t->depth >= kMaxSectionDepth) {
      oldinternalerror("ADRCHN");
    }
  }
  // Fetches the next record, popping each level whose chain has ended. The parent's cursor still
  // stands on the section record, so stepping it gives the record that follows.
  for (;;) {
    if (!t->started) {
      firstinoldchain(t->section->chain, &t->cur);
      t->started = 1;
    } else {
      nextinoldchain(&t->cur);
    }
    if (t->cur.rec.number != 0) break;
    poptrav();
    t = s.travtop;
    if (t == nullptr || !msgok()) return;
  }
  if (t->cur.rec.type == OLDREC_SECTION) t->pending = t->cur.rec.number;
}

// Delivers the items as a flat sequence in which each section item is later closed by an end item.
// Null comes back when a message stops the reading.
void readolditem(zitem** result) {
  zoldwsstate& s = st();
  *result = nullptr;
  for (;;) {
    zoldtravnode* t = s.travtop;
    // An end item is due when the walk is over or stands higher than the open sections. At depth 0
    // with two sections open, 0 + 1 < 2 closes one; the next call finds 1 < 1 false and reads the
    // record. After the walk's end, each call closes one more section.
    if (t == nullptr || t->cur.rec.number == 0 || t->cur.rec.type == 0 || t->depth + 1 < s.opensections) {
      --s.opensections;
      zitem* end = nullptr;
      allocitem(&end, ITEM_SECEND);
      *result = end;
      return;
    }
    const int kind = itemtypeof(t->cur.rec.type);
    const zoldrec rec = t->cur.rec;
    const ztransform_tag place = t->section->place;
    zitem* item = nullptr;
    switch (kind) {
      case ITEM_LINE: item = readline(rec, place); break;
      case ITEM_SECTION: item = readsection(rec, place); break;
      case ITEM_TEXT: item = readtext(rec, place); break;
      case ITEM_ARROW: item = readarrow(rec, place); break;
      case ITEM_DIM1: case ITEM_DIM2: case ITEM_DIM3: case ITEM_DIM4: item = readdimension(rec, place); break;
      case ITEM_CONLINE: item = readconline(rec, place); break;
      case ITEM_MASK: item = readmask(rec, place); break;
      default: break;
    }
    // Records that make no item (or could not be read) are passed over.
    nextoldrecord();
    if (item != nullptr || !msgok()) {
      *result = item;
      return;
    }
  }
}

// Builds the new tree apart from the document and replaces the old one only after reading
// succeeds, so a failure here leaves the document's tree as it was. openoldws must have set up the
// walk.
void readoldworkspace(zdoc_tag* doc) {
  zoldwsstate& s = st();
  zitem* rootitem = newsectionitem();
  zitemtree* root = makeitemnode(doc, &rootitem);
  // The stack of nodes under construction. It starts with the root just as opensections starts at
  // 1, and an end item pops it where readolditem lowers the count.
  std::vector<zitemtree*> open;
  open.push_back(root);
  s.opensections = 1;
  s.recordsread = 0;
  nextoldrecord();
  while (msgok() && s.opensections > 0 && !open.empty()) {
    zitem* item = nullptr;
    readolditem(&item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECEND) {
      ideleteitem_impl(&item);
      open.pop_back();
      continue;
    }
    const bool section = item->type == ITEM_SECTION;
    zitemtree* node = nullptr;
    additemnode(doc, item, open.back(), &node);
    if (section && node != nullptr) open.push_back(node);
  }
  endwalk();
  if (!msgok()) {
    ideletetree_impl(&root);
    return;
  }
  ideletetree_impl(&doc->rootsection);
  doc->rootsection = root;
}

// Steps to the next variable, or to the first on restart, and leaves its packed name in the state
// for oldvariablename. At the end the cursor is cleared, after which the value functions report
// UIVUND.
bool nextoldvariable(bool restart) {
  zoldwsstate& s = st();
  zoldcursor& c = s.varcursor;
  if (restart) {
    if (s.varchain == 0) {
      c = zoldcursor{};
      return false;
    }
    firstinoldchain(s.varchain, &c);
  } else {
    nextinoldchain(&c);
  }
  while (c.rec.number != 0 && msgok()) {
    const zoldrec rec = c.rec;
    // Records of other types or without a positive field 28 are skipped silently; a second name
    // word out of range is reported and then skipped too.
    if (rec.type == OLDREC_VARIABLE && getoldint(rec, 28) > 0) {
      const int w1 = getoldint(rec, 24);
      const int w2 = getoldint(rec, 25);
      if (w2 >= -80 && w2 <= -1) {
        s.varname[0] = static_cast<int16_t>(w1);
        // Both halves of the range map to 0 to 39: -5 + 40 and -45 + 80 both give 35. Which half
        // it was is not kept; readoldvariables takes the kind from the parsed name.
        s.varname[1] = static_cast<int16_t>(w2 >= -40 ? w2 + 40 : w2 + 80);
        return true;
      }
      oldinternalerror("ADVTYP");
    }
    nextinoldchain(&c);
  }
  c = zoldcursor{};
  return false;
}

void oldvariablename(char* text, int* length) {
  const zoldwsstate& s = st();
  unpackoldname(s.varname[0], s.varname[1], text, length);
}

float oldvariablereal() {
  zoldrec rec;
  if (!currentvariable(&rec)) {
    setmsg("UIVUND");
    return 0.0f;
  }
  return getoldrealfield(rec, 27);
}

// Copies at most capacity characters and adds no terminator; the caller must use *length.
void oldvariabletext(char* text, int* length, int capacity) {
  *length = 0;
  zoldrec rec;
  if (!currentvariable(&rec)) {
    setmsg("UIVUND");
    return;
  }
  zoldwsstate& s = st();
  if (s.textchain != 0) {
    const int n = getoldint(rec, 29);
    const int first = getoldint(rec, 30);
    readoldtext(n, static_cast<int16_t>(first), text, capacity, length);
    return;
  }
  // The older form: the length and two characters in the record itself,
  // eight more in each record that the one before names.
  uint8_t b[kOldPageSize];
  int len = 0;
  if (!getoldfield(rec, 23, OLDFIELD_BLOCK, b, kOldPageSize, &len) || len < 2) return;
  // A text of 15 characters takes two from this record, eight from the next and five from the one
  // after. A broken or looping chain ends the copy early with what was collected.
  int want = oldget16(b);
  if (want > capacity) want = capacity;
  int got = 0;
  for (int i = 2; i < len && got < want; ++i) text[got++] = static_cast<char>(b[i]);
  int next = getoldint(rec, 28);
  for (int steps = 0; got < want && next != 0 && msgok(); ++steps) {
    zoldrec chunk;
    if (steps > 40 * (s.pages + 1) || !locateoldrecord(static_cast<int16_t>(next), &chunk)) break;
    if (chunk.type != OLDREC_VARIABLE) {
      oldinternalerror("ADRURT");
      break;
    }
    if (!getoldfield(chunk, 22, OLDFIELD_BLOCK, b, kOldPageSize, &len)) break;
    for (int i = 0; i < len && got < want; ++i) text[got++] = static_cast<char>(b[i]);
    next = getoldint(chunk, 28);
  }
  *length = got;
}

// The name is parsed as if it were a command line, so the current line is saved before and
// restored after, also when parsing fails. False means either the end of the variables or a
// message.
bool nextoldvariableparsed(bool restart, zvarpath* result) {
  if (!nextoldvariable(restart)) return false;
  char name[4];
  int length = 0;
  oldvariablename(name, &length);
  savecmdline(name, length);
  parsevarpath(1, length, result);
  restorecmdline();
  return msgok();
}

// Follows the chunk records from first until length characters are copied, so filler at the end of
// the last chunk is left out. *got may be less than length when the limits apply or the chain
// breaks; no terminator is added.
void readoldtext(int length, int16_t first, char* out, int capacity, int* got) {
  *got = 0;
  if (length <= 0) return;
  if (length > capacity) length = capacity;
  if (length > kMaxTextChars) length = kMaxTextChars;
  const zoldwsstate& s = st();
  int16_t next = first;
  for (int steps = 0; *got < length && next != 0 && msgok(); ++steps) {
    zoldrec chunk;
    // More steps than the pages allow means that the chunks run in a circle.
    if (steps > 40 * (s.pages + 1)) {
      oldinternalerror("ADRCHN");
      break;
    }
    if (!locateoldrecord(next, &chunk)) break;
    if (chunk.type != OLDREC_CHUNK) {
      oldinternalerror("ADRURT");
      break;
    }
    uint8_t b[kOldPageSize];
    int len = 0;
    if (!getoldfield(chunk, 41, OLDFIELD_BLOCK, b, kOldPageSize, &len)) break;
    const int16_t after = static_cast<int16_t>(getoldint(chunk, 40));
    for (int i = 0; i < len && *got < length; ++i) out[(*got)++] = static_cast<char>(b[i]);
    next = after;
  }
}

void readoldvariables(zdoc_tag* doc) {
  zvarpath name{};
  // Static because of its 32 KB size, so the function is not reentrant. Each text variable
  // overwrites the one before, after settextvar has been called with it.
  static char text[kMaxTextChars + 1];
  for (bool more = nextoldvariableparsed(true, &name); more && msgok();
       more = nextoldvariableparsed(false, &name)) {
    if (name.kind == VARKIND_TEXT) {
      int length = 0;
      oldvariabletext(text, &length, kMaxTextChars);
      if (msgok()) settextvar(doc, &name, 1, text, length);
    } else {
      const float value = oldvariablereal();
      if (msgok()) setrealvar(doc, &name, 1, value);
    }
  }
}

// Returns 1 on success and 0 with a message set otherwise. The tree is read before the variables,
// and the workspace is closed on every path.
int restoreoldformatfile(zdoc_tag* doc, const char* name, const zfileiofns_tag* callbacks) {
  const int pages = openoldws(name, callbacks);
  if (pages == 0 || !msgok()) {
    closeoldws();
    return 0;
  }
  readoldworkspace(doc);
  // Variables are defined only in a loaded document.
  if (msgok()) doc->loaded = 1;
  if (msgok()) readoldvariables(doc);
  closeoldws();
  if (!msgok()) return 0;
  doc->fileformat = 2;
  doc->oldformatsize = pages;
  // The environment and the extents of empty sections are worked out from the finished tree, so
  // this comes after all reading has succeeded.
  if (doc->rootsection != nullptr) {
    initenviron(doc, doc->rootsection, &doc->workenv);
    fixemptysectionextents(doc->rootsection, doc);
  }
  return 1;
}
