// TACKADD, TACKDEL and STRAPADD: a tack gap cut into the rules around a
// point and closed again, and a strap outline built between two rule
// chains with the cutting rules inside it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/followpath.h"
#include "core/mfg/handlers.h"
#include "core/mfg/loops.h"
#include "core/mfg/reseq.h"
#include "core/mfg/tackcmds.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/namedsection.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/model/worksubsections.h"
#include "korvid/context.h"

namespace {

// Distance in document units below which two points count as one: nearby crossings merge, leftover
// slivers at a rule's ends are dropped, and TACKDEL sees a gap only from this size up.
constexpr float kTol = 0.005f;

float unitscale() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr ? doc->unitscale : 25.4f;
}

// Arcs are ITEM_LINE items too, so these two types cover lines, arcs and Beziers.
bool isrule(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }
int16_t ruleof(const zitem* it) { return ashdr(const_cast<zitem*>(it))->typecode; }

// A rule found in the tree. The section is its direct parent, which deleting by number needs; the
// item still belongs to the tree, so the pointer is dead once that number is deleted.
struct zfound {
  zitemtree* section;
  int number;
  zitem* item;
};

// The rules of the type below the section whose extent meets the box.
void findrules(zitemtree* section, int16_t rule, const zsize_tag* box, std::vector<zfound>* out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    // Includes are not entered, so rules inside a placed design are neither cut nor copied.
    if (n->kind == TREE_INCLUDE) return;
    if (n->header != nullptr) {
      findrules(n, rule, box, out);
      return;
    }
    if (n->kind != TREE_LEAF || !isrule(n->item) || ruleof(n->item) != rule) return;
    // Only extents are compared, and touching edges count as meeting. A rule listed here may still
    // miss the circle or the strap, so callers test the geometry themselves. A null box takes
    // every rule of the type.
    if (box != nullptr) {
      const zsize_tag& e = n->extent;
      if (e.xmin > box->xmax || e.xmax < box->xmin || e.ymin > box->ymax || e.ymax < box->ymin) return;
    }
    out->push_back({section, n->firstnum, n->item});
  });
}

zsize_tag squareabout(zcoord_tag p, float half) { return {p.x - half, p.x + half, p.y - half, p.y + half}; }

// An absent key succeeds and leaves the caller's default in place; false means that reading the
// value raised a message.
bool readlength(int key, float* out) {
  if (!haskey(key)) return true;
  getkeylength(key, unitscale(), out);
  return msgok();
}

// Like readlength, but a key given without a value also keeps the default.
bool readcode(int key, int16_t* out) {
  if (!haskey(key)) return true;
  const zkeyslot& slot = keyslot(key);
  if (slot.valuecount <= 0) return true;
  getkeycount(slot.firstvalue, out);
  return msgok();
}

// A new rule where new items go, recorded for undo.
void addnewrule(zdoc_tag* doc, zitem* item) {
  zview_tag* view = getcurview();
  if (view == nullptr) {
    ideleteitem_impl(&item);
    return;
  }
  // New pieces go where the design's new items go: a block of the current
  // overlay (":S:U" for the base design); a design without that layer
  // keeps them in the working section.
  char path[16];
  if (doc != nullptr && doc->curoneup > 0) std::snprintf(path, sizeof path, ":O%d", doc->curoneup);
  else std::snprintf(path, sizeof path, ":S:U");
  // A design without the layer can make the lookup raise a message. It is cleared only when there
  // was none before, so an earlier error is not lost.
  const bool wasok = msgok();
  zenviron layer{};
  const bool found = doc != nullptr && igetsecenv_impl(doc, path, &layer) != 0 && layer.node != nullptr;
  if (wasok) clearmsg();
  if (found) {
    int number = 100;
    zitemtree* block = newitemblock(doc, layer.node, 0, &number);
    if (block == nullptr || !msgok()) {
      ideleteitem_impl(&item);
      return;
    }
    // The number is passed to newitemblock by address, so the item takes the value held after the
    // call, and the undo record below uses the same one.
    ashdr(item)->itemnum = static_cast<uint16_t>(number);
    item->next = nullptr;
    additemnode(doc, item, block, nullptr);
    zenviron env{};
    initenviron(doc, block, &env);
    undorecordenvitem(doc, &env, number);
    return;
  }
  // Read before the add, so the undo record names the number that was current when the item went
  // in, even if adding moves it on.
  const int number = view->curitem;
  addworkitem(item);
  if (msgok()) undorecordenvitem(doc, &view->workenv, number);
}

// A copy of the rule, with its type and other settings, running from one point to the other. End 2
// is the start and end 1 the finish; the length is worked out again because the copy still carries
// the whole rule's.
zitem* piece(const zitem* rule, zcoord_tag from, zcoord_tag to) {
  zitem* p = icopyitem_impl(rule);
  p->next = nullptr;
  zgeomline& g = asline(p)->geom;
  setgeomlineend(2, &from, &g);
  setgeomlineend(1, &to, &g);
  calcitemlength(p);
  return p;
}

// The crossings of a line or arc with the circle, in order along it.
std::vector<zcoord_tag> crossings(const zitem* rule, zcoord_tag q, float r) {
  zgeomline circle{};
  circlegeomline(&circle, q.x, q.y, r);
  int16_t count = 0;
  zcoord_tag a{}, b{};
  intwithin(&asline(const_cast<zitem*>(rule))->geom, &circle, kTol, &count, &a, &b);
  std::vector<std::pair<float, zcoord_tag>> at;
  // The intersection gives its points in no promised order, so each is projected onto the rule and
  // sorted by its position there. The callers rely on the first being the one nearer the rule's
  // start.
  for (int k = 0; k < count && k < 2; ++k) {
    const zcoord_tag c = k == 0 ? a : b;
    zcoord_tag f{};
    float pos = 0, d = 0;
    projpointitem(c, rule, &f, &pos, &d);
    at.push_back({pos, c});
  }
  std::sort(at.begin(), at.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<zcoord_tag> out;
  for (const auto& p : at)
    if (out.empty() || std::hypot(out.back().x - p.second.x, out.back().y - p.second.y) > kTol) out.push_back(p.second);
  return out;
}

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

zcoord_tag bezierat(const zcoord_tag p[4], float t) {
  const float u = 1.0f - t;
  const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// The stretch of the curve between two parameters as a cubic of its own.
void beziersub(const zcoord_tag p[4], float t0, float t1, zcoord_tag out[4]) {
  const auto split = [](const zcoord_tag in[4], float t, zcoord_tag left[4], zcoord_tag right[4]) {
    const auto mix = [t](zcoord_tag a, zcoord_tag b) { return zcoord_tag{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; };
    const zcoord_tag ab = mix(in[0], in[1]), bc = mix(in[1], in[2]), cd = mix(in[2], in[3]);
    const zcoord_tag abc = mix(ab, bc), bcd = mix(bc, cd), m = mix(abc, bcd);
    left[0] = in[0], left[1] = ab, left[2] = abc, left[3] = m;
    right[0] = m, right[1] = bcd, right[2] = cd, right[3] = in[3];
  };
  zcoord_tag l[4], r[4];
  split(p, t1, l, r);
  // A stretch from the curve's start needs no second split, and a t1 of 0 must not reach the
  // division below.
  if (t0 <= 0.0f || t1 <= 0.0f) {
    for (int k = 0; k < 4; ++k) out[k] = l[k];
    return;
  }
  zcoord_tag l2[4];
  split(l, t0 / t1, l2, out);
}

// The parameters where the curve crosses the circle, in order along it:
// sign changes of the distance less the radius over fine steps, refined by
// halving.
std::vector<float> beziercrossings(const zcoord_tag p[4], zcoord_tag q, float r) {
  constexpr int kSteps = 128;
  const auto f = [&](float t) { return dist(bezierat(p, t), q) - r; };
  std::vector<float> out;
  float t0 = 0.0f, f0 = f(0.0f);
  for (int k = 1; k <= kSteps; ++k) {
    const float t1 = static_cast<float>(k) / kSteps, f1 = f(t1);
    // A distance equal to the radius counts as outside, so a curve that touches the circle without
    // entering it gives no crossing.
    if ((f0 < 0.0f) != (f1 < 0.0f)) {
      float a = t0, b = t1, fa = f0;
      // The end a keeps the sign the step began with, so the change of sign stays between a and b
      // while the interval halves.
      for (int i = 0; i < 40; ++i) {
        const float m = (a + b) / 2.0f, fm = f(m);
        if ((fa < 0.0f) == (fm < 0.0f)) a = m, fa = fm;
        else b = m;
      }
      out.push_back((a + b) / 2.0f);
    }
    t0 = t1, f0 = f1;
  }
  return out;
}

// Checks 33 evenly spaced points, with kTol of slack. It tells a curve wholly inside the circle
// from one wholly outside, as neither has crossings.
bool bezierinside(const zcoord_tag p[4], zcoord_tag q, float r) {
  for (int k = 0; k <= 32; ++k)
    if (dist(bezierat(p, static_cast<float>(k) / 32), q) > r + kTol) return false;
  return true;
}

zitem* bezierpiece(const zitem* rule, float t0, float t1) {
  zitem* c = icopyitem_impl(rule);
  c->next = nullptr;
  zcoord_tag out[4];
  beziersub(asbezier(rule)->p, t0, t1, out);
  for (int k = 0; k < 4; ++k) asbezier(c)->p[k] = out[k];
  return c;
}

// The tack cut into a Bezier: the parts of its curve outside the circle,
// each a Bezier of its own. False when the circle leaves it alone.
bool cutbezier(const zitem* rule, zcoord_tag q, float r, zitem** kept) {
  const zcoord_tag* p = asbezier(rule)->p;
  const std::vector<float> c = beziercrossings(p, q, r);
  // Returning true with nothing kept makes the caller delete the whole rule.
  if (c.empty()) return bezierinside(p, q, r);
  const zcoord_tag s = p[0], e = p[3];
  // With one crossing, one end lies inside the circle and the part towards the other end is kept.
  if (c.size() == 1) {
    if (dist(e, q) < r) appenditem(kept, bezierpiece(rule, 0.0f, c[0]));
    else appenditem(kept, bezierpiece(rule, c[0], 1.0f));
    return true;
  }
  if (dist(s, bezierat(p, c.front())) > kTol) appenditem(kept, bezierpiece(rule, 0.0f, c.front()));
  for (size_t k = 1; k + 1 < c.size(); ++k) appenditem(kept, bezierpiece(rule, c[k], c[k + 1]));
  if (dist(e, bezierat(p, c.back())) > kTol) appenditem(kept, bezierpiece(rule, c.back(), 1.0f));
  return true;
}

}  // namespace

void cmdtackadd() {
  // Stays at -1 on every early return, including those that raise no message; it becomes 0 once at
  // least one rule's extent meets the box.
  gwork->cmdresult = -1.0f;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  float w = 0.79375f;
  int16_t t = 103;
  if (!readlength(KEY_WIDTH, &w) || !readcode(KEY_TYPE, &t)) return;
  // Without an item number or a position the command ends quietly.
  if (!haskey(kFreeValuesKey) || keyslot(kFreeValuesKey).valuecount <= 0 || !haskey(KEY_POSITION)) return;
  zcoord_tag p{};
  getkeypoint(KEY_POSITION, unitscale(), &p);
  if (!msgok()) return;
  // The free values name a rule as a section, 0 when no text is given, and an item number in it.
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  zenviron env{};
  getkeysection(slot.textcount > 0 ? slot.firsttext : 0, &env);
  if (!msgok() || env.node == nullptr) return;
  int16_t number = 0;
  getkeyhundredths(slot.firstvalue, &number);
  if (!msgok()) return;
  zitemtree* node = nullptr;
  finditembynum(env.node, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF || !isrule(node->item)) {
    setmsg("UILNEX");
    return;
  }
  zcoord_tag q{};
  float pos = 0, d = 0;
  // The named rule only places the centre: the point is moved onto it, or used as given when it
  // does not project. What is cut are the rules of type t near that centre, so the named rule
  // itself is cut only if it has that type.
  if (!projpointitem(p, node->item, &q, &pos, &d)) q = p;
  const float r = w / 2.0f;
  const zsize_tag box = squareabout(q, r);
  std::vector<zfound> rules;
  // Collected in full before the first edit, so the pieces added below are not cut again and the
  // walk does not meet a changing tree.
  findrules(view->workenv.node, t, &box, &rules);
  if (rules.empty()) return;
  gwork->cmdresult = 0.0f;
  // One step for all the rules, so a single undo brings back the whole tack.
  openundostep(doc);
  for (const zfound& f : rules) {
    zitem* parts = nullptr;
    zitem* kept = nullptr;
    bool changed = false;
    // Shortened at one crossing the rule changes in place; cut at more it
    // is replaced by its pieces.
    bool replaced = false;
    // A Bezier keeps the parts of its own curve outside the circle.
    if (f.item->type == ITEM_BEZIER) {
      changed = cutbezier(f.item, q, r, &kept);
      // Same test as for lines below: more than one crossing means the rule is replaced by new
      // items, even if one piece is left.
      replaced = beziercrossings(asbezier(f.item)->p, q, r).size() > 1;
    }
    else parts = icopyitem_impl(f.item);
    if (parts != nullptr) parts->next = nullptr;
    for (zitem* it = parts; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      const std::vector<zcoord_tag> c = crossings(it, q, r);
      zcoord_tag s{}, e{};
      itemstartpt(it, &s);
      itemendpt(it, &e);
      if (c.empty()) {
        // The midpoint is tested along with the ends, since an arc can have both ends near the
        // centre and still bulge away from it.
        zcoord_tag m{};
        igetmidpt_impl(it, &m);
        // Inside the circle it goes; one that only meets the square's
        // corner is none of the tack's business.
        if (dist(s, q) <= r + kTol && dist(e, q) <= r + kTol && dist(m, q) <= r + kTol) changed = true;
        else appenditem(&kept, piece(it, s, e));
        continue;
      }
      changed = true;
      // With one crossing the end inside the circle is cut off: a line from x = 0 to 10 with a
      // circle of radius 0.5 about 10 keeps 0 to 9.5.
      if (c.size() == 1) {
        if (dist(e, q) < r) appenditem(&kept, piece(it, s, c[0]));
        else appenditem(&kept, piece(it, c[0], e));
        continue;
      }
      replaced = true;
      // For a line from x = 0 to 10 and a circle of radius 0.5 about 5, the crossings are 4.5 and
      // 5.5, and the pieces kept are 0 to 4.5 and 5.5 to 10.
      if (dist(s, c.front()) > kTol) appenditem(&kept, piece(it, s, c.front()));
      for (size_t k = 1; k + 1 < c.size(); ++k) appenditem(&kept, piece(it, c[k], c[k + 1]));
      if (dist(e, c.back()) > kTol) appenditem(&kept, piece(it, c.back(), e));
    }
    idelitemlist_impl(&parts);
    // Pieces were built even for a rule the circle misses; they are freed, and the rule stays as
    // it was with no undo record.
    if (!changed) {
      idelitemlist_impl(&kept);
      continue;
    }
    zenviron fenv{};
    initenviron(doc, f.section, &fenv);
    // The old item must be saved while it is still in the tree, before either deletion below.
    undosaveitem(doc, &fenv, f.number);
    // A rule kept in one piece is changed in place, under its number.
    if (!replaced && kept != nullptr && kept->next == nullptr) {
      // The number is set before the item is added, and the old item is deleted first so that the
      // number is free in its section.
      ashdr(kept)->itemnum = static_cast<uint16_t>(f.number);
      deleteitembynum(f.section, f.number);
      additemnode(doc, kept, f.section, nullptr);
      undorecordenvitem(doc, &fenv, f.number);
      continue;
    }
    deleteitembynum(f.section, f.number);
    // With nothing kept the loop does not run and the rule is simply gone. Each piece is unlinked
    // before it is handed over, because addnewrule may free it.
    while (kept != nullptr) {
      zitem* it = kept;
      kept = it->next;
      it->next = nullptr;
      addnewrule(doc, it);
    }
  }
}

void cmdtackdel() {
  gwork->cmdresult = -1.0f;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // Here w is the side of the square searched for rules, while g is how far the middle of a gap
  // may lie from the given point.
  float w = 12.7f, g = 0.58f;
  int16_t t = 103, pointage = 4;
  if (!readlength(KEY_WIDTH, &w) || !readcode(KEY_TYPE, &t) || !readcode(KEY_POINTAGE, &pointage) ||
      !readlength(KEY_GAP, &g))
    return;
  if (!haskey(kFreeValuesKey) || keyslot(kFreeValuesKey).valuecount < 2) return;
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  zcoord_tag p{};
  getvaluelength(slot.firstvalue, &p.x, unitscale());
  getvaluelength(slot.firstvalue + 1, &p.y, unitscale());
  if (!msgok()) return;
  const zsize_tag box = squareabout(p, w / 2.0f);
  std::vector<zfound> rules;
  findrules(view->workenv.node, t, &box, &rules);
  zitem* list = nullptr;
  // Resequencing reorders its list, so it works on copies and the tree keeps its order.
  for (const zfound& f : rules) {
    zitem* c = icopyitem_impl(f.item);
    c->next = nullptr;
    appenditem(&list, c);
  }
  if (list == nullptr) return;
  reseqlines(0, unitscale(), &list);
  clearmsg();
  std::vector<zcoord_tag> ends;
  // In the sequenced list a gap shows as one rule's end lying apart from the next rule's start;
  // both points are noted.
  for (zitem* it = list; it != nullptr && it->next != nullptr; it = it->next) {
    if (!isrule(it) || !isrule(it->next)) continue;
    zcoord_tag e{}, s{};
    itemendpt(it, &e);
    itemstartpt(it->next, &s);
    if (std::fabs(e.x - s.x) >= kTol || std::fabs(e.y - s.y) >= kTol) {
      ends.push_back(e);
      ends.push_back(s);
    }
  }
  idelitemlist_impl(&list);
  // All pairs of noted ends are tried, not just neighbours, and the first whose middle is within g
  // of the point is closed. Ends at (4.5, 0) and (5.5, 0) with the point (5, 0.1) have their
  // middle 0.1 away, so a 0.58 reach joins them. One command closes one gap.
  for (size_t i = 0; i < ends.size(); ++i)
    for (size_t j = i + 1; j < ends.size(); ++j) {
      const zcoord_tag m{(ends[i].x + ends[j].x) / 2.0f, (ends[i].y + ends[j].y) / 2.0f};
      if (dist(m, p) > g) continue;
      zlineitem* l = newlinexy(ends[i].x, ends[i].y, ends[j].x, ends[j].y);
      l->typecode = t;
      l->pointage = pointage;
      // Opened only when there is a rule to add, so a search that finds no gap leaves no empty
      // undo step.
      openundostep(doc);
      addnewrule(doc, l);
      if (msgok()) gwork->cmdresult = 0.0f;
      return;
    }
}

void cmdstrapadd() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // Eight numbers are needed, x and y for each of four points; point k is read from values 2k and
  // 2k + 1.
  if (!haskey(kFreeValuesKey) || keyslot(kFreeValuesKey).valuecount < 8) {
    setmsg("UIDMIS");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  zcoord_tag pt[4];
  for (int k = 0; k < 4; ++k) {
    getvaluelength(slot.firstvalue + 2 * k, &pt[k].x, unitscale());
    getvaluelength(slot.firstvalue + 2 * k + 1, &pt[k].y, unitscale());
  }
  if (!msgok()) return;
  zitem* straps = strapoutline(doc, view->workenv.node, pt[0], pt[1], pt[2], pt[3]);
  if (straps == nullptr) return;
  addnamedsection(1, "STRAP", straps, 0, 1);
}

zitem* strapoutline(zdoc_tag* doc, zitemtree* section, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3, zcoord_tag p4) {
  std::vector<zfound> rules;
  findrules(section, 103, nullptr, &rules);
  if (rules.empty()) {
    setmsg("WILNON");
    return nullptr;
  }
  // Makes P3 to P4 run the same way as P1 to P2, so the sides of the strap do not cross. With P1
  // (0, 0), P2 (10, 0), P3 (10, 5) and P4 (0, 5) the product is -100, and the swap puts P3 above
  // P1.
  if ((p2.x - p1.x) * (p4.x - p3.x) + (p2.y - p1.y) * (p4.y - p3.y) < 0.0f) std::swap(p3, p4);
  zitem* copies = nullptr;
  for (const zfound& f : rules) {
    zitem* c = icopyitem_impl(f.item);
    c->next = nullptr;
    appenditem(&copies, c);
  }
  // The chains are followed in a temporary tree of copies, so the section's own rules are not
  // disturbed.
  zitemtree* tree = nullptr;
  treeadditems(doc, copies, 0, &tree);
  if (tree == nullptr) {
    setmsg("UINPTH");
    return nullptr;
  }
  // Starting directions, in radians: from P3 towards P1 and from P2 towards P4. They choose which
  // way each chain is followed from its first point.
  const float a1 = std::atan2(p1.y - p3.y, p1.x - p3.x);
  const float a2 = std::atan2(p4.y - p2.y, p4.x - p2.x);
  zitem* first = followpathdir(tree, p3, a1, p1);
  clearmsg();
  zitem* second = first != nullptr ? followpathdir(tree, p2, a2, p4) : nullptr;
  clearmsg();
  ideletetree_impl(&tree);
  // One chain may have been found without the other, so both are freed before giving up.
  if (first == nullptr || second == nullptr) {
    idelitemlist_impl(&first);
    idelitemlist_impl(&second);
    setmsg("UINPTH");
    return nullptr;
  }
  // The order matters: P3 to P1, P1 to P2, P2 to P4 and P4 to P3 join end to start into one closed
  // loop, which the clipping below uses as its boundary.
  zitem* outline = first;
  zlineitem* across = newlinexy(p1.x, p1.y, p2.x, p2.y);
  across->typecode = 103;
  across->pointage = 4;
  appenditem(&outline, across);
  iappitemlist_impl(second, &outline);
  zlineitem* back = newlinexy(p4.x, p4.y, p3.x, p3.y);
  back->typecode = 103;
  back->pointage = 4;
  appenditem(&outline, back);
  // The copies share the rules' bridge records: each use is handed back.
  for (zitem* it = outline; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) {
      setitembridges(nullptr, it);
      asline(it)->bridgeset = 0;
    }
  // The cutting rules inside the strap.
  zsize_tag e{};
  itemlistextent(outline, &e);
  std::vector<zfound> cuts;
  // The outline's extent only narrows the search; rules in its corners can still lie outside the
  // strap, which is why the copies are clipped to the loop.
  findrules(section, 1, &e, &cuts);
  zitem* inside = nullptr;
  for (const zfound& f : cuts) {
    zitem* c = icopyitem_impl(f.item);
    c->next = nullptr;
    appenditem(&inside, c);
  }
  if (inside != nullptr) {
    clipitemsbyloops(outline, 1, &inside);
    clearmsg();
    // Runs after the clipping, so that every piece it leaves gets the new type and pointage, and
    // lines give up their bridges as the outline's do.
    for (zitem* it = inside; it != nullptr; it = it->next) {
      ashdr(it)->typecode = 109;
      if (it->type == ITEM_LINE) {
        asline(it)->pointage = 10;
        setitembridges(nullptr, it);
        asline(it)->bridgeset = 0;
      } else if (it->type == ITEM_BEZIER) {
        asbezier(it)->pointage = 10;
      }
    }
  }
  iappitemlist_impl(inside, &outline);
  return outline;
}
