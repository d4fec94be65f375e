/*
 * Joins and splits numbered rule paths, and adds, deletes, reverses and drags the lead holes at
 * their ends. Path edits follow one pattern: copy the item list, change the copy, then hand it to
 * replacepathitems with the start marker, if there is one. Joins and splits then bridge the
 * results again when bridging settings are passed, and a path without a marker gets an automatic
 * start. Edits need an undo step opened first, the affected number range saved before the change
 * and recorded after it. Nodes can move when sections are added, so code that adds one looks its
 * nodes up again by number or by reference.
 */
#include "core/mfg/rulepathjoinsplit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/rulepathbridging.h"
#include "core/mfg/rulepathlayer.h"
#include "core/mfg/rulepathbits.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

using rulepathbits::kSame;
using rulepathbits::coincide;
using rulepathbits::lastof;
using rulepathbits::ends;
using rulepathbits::lengthof;

// Returns null when the section can't be found. The message left by the lookup is cleared, so a
// caller can treat a missing layer as an ordinary case.
zitemtree* layerof(zdoc_tag* doc) {
  zenviron env{};
  const bool found = igetsecenv_impl(doc, ":RULEPATH", &env) != 0 && env.node != nullptr;
  clearmsg();
  return found ? env.node : nullptr;
}

// The whole rule section as one undo record: joins and splits renumber it.
class zrulerecord {
 public:
  // Construction opens the undo step and saves the old state, and destruction records the new one.
  // An instance must therefore be created before the first edit and outlive the last one,
  // renumbering included. Without a layer the step is still opened but no range is saved or
  // recorded.
  zrulerecord(zdoc_tag* doc, zitemtree* rule) : doc_(doc), layer_(layerof(doc)), number_(rule->firstnum) {
    openundostep(doc_);
    if (layer_ != nullptr) undosaverangein(nullptr, doc_, layer_, number_, number_);
  }
  ~zrulerecord() {
    if (layer_ != nullptr) undorecordrangein(nullptr, doc_, layer_, number_, number_);
  }
  zrulerecord(const zrulerecord&) = delete;
  zrulerecord& operator=(const zrulerecord&) = delete;

 private:
  zdoc_tag* doc_;
  zitemtree* layer_;
  int number_;
};

// Gives the lines of the list the type code and pointage of one source item and strips their
// bridges. It walks to the end of the list, so a join calls it before the two lists are linked;
// otherwise the first path's items would lose their bridges here too.
void plainrule(zitem* list, const zitem* from) {
  zbridgedata none{};
  const int16_t code = from != nullptr ? static_cast<const zitemhdr*>(from)->typecode : 0;
  const int16_t pointage = from != nullptr && from->type == ITEM_LINE ? asline(from)->pointage : 0;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    ashdr(i)->typecode = code;
    asline(i)->pointage = pointage;
    asline(i)->bridgeset = 0;
    setitembridges(&none, i);
  }
}

void straighten(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    // A full circle is left alone: at radius 10 its length is about 62.83, which reaches 2 pi r
    // within kSame, while a half circle of 31.4 goes on to be straightened.
    if (g.radius > 0.0f && g.length + kSame > 6.2831853f * g.radius) continue;
    zitem* next = i->next;
    // The item is cut from the list for the call, so that straightenflatarcs sees a list of one,
    // and is linked back afterwards. The next pointer has to be kept first, or the rest of the
    // list would be lost.
    i->next = nullptr;
    straightenflatarcs(i);
    i->next = next;
  }
}

void bridgepath(zdoc_tag* doc, zitemtree* rule, zitemtree* path, const zpathbritune* st, float stretch,
                bool autostart) {
  // No settings means no bridging: the path keeps the items it was just given.
  if (st == nullptr) return;
  zitemtree* nodes[1] = {path};
  bridgerulepathlist(doc, rule, nodes, 1, st, autostart, false, stretch, false);
}

// Numbers run from 100 in steps of 10, so 100 gives PATH1 and 130 gives PATH4. Exactly 10 bytes
// are copied, padded with spaces and without a terminator; the caller has to add one.
void pathname(int number, char* out) {
  char name[24];
  std::snprintf(name, sizeof name, "PATH%-6d", (number - 100) / 10 + 1);
  std::memcpy(out, name, 10);
}

}  // namespace

// Joins the second path to the first, and likewise the pairs that pairrulepaths finds. The first
// path of a pair keeps its node and takes over the items; the second is deleted. Returns 1 when at
// least one pair was joined, and 0 when the paths are missing, identical or don't touch.
int joinrulepaths_impl(zdoc_tag* doc, int first, int second, const zpathbritune* st, float stretch, bool congruent) {
  zitemtree* rule = rulepathsection(doc);
  zitemtree* a = findrulepathnode(doc, first);
  zitemtree* b = findrulepathnode(doc, second);
  if (rule == nullptr || a == nullptr || b == nullptr || a == b) return 0;
  zcoord_tag as{}, ae{}, bs{}, be{};
  ends(rulepathitems(a), &as, &ae);
  ends(rulepathitems(b), &bs, &be);
  // The kind tells which ends meet: 1 is first end to second start, 2 end to end, 3 first start to
  // second end, 4 start to start. The tests run in that order, so when several ends meet, as with
  // two halves of a closed outline, the first path's end wins.
  int kind = 0;
  if (coincide(ae, bs)) {
    kind = 1;
  } else if (coincide(ae, be)) {
    kind = 2;
  } else if (coincide(as, be)) {
    kind = 3;
  } else if (coincide(as, bs)) {
    kind = 4;
  }
  if (kind == 0) return 0;
  std::vector<zitemtree*> na(kMaxRulePathNodes), nb(kMaxRulePathNodes);
  const int pairs = pairrulepaths(doc, congruent, first, second, na.data(), nb.data());
  clearmsg();
  if (pairs <= 0) return 0;
  // Opened after the checks, so a refused join leaves no undo step behind.
  zrulerecord rec(doc, rule);
  std::vector<int> gone;
  for (int k = 0; k < pairs; ++k) {
    zitemtree* p = na[static_cast<size_t>(k)];
    zitemtree* q = nb[static_cast<size_t>(k)];
    if (p == nullptr || q == nullptr || p == q) continue;
    zcoord_tag ps{}, pe{}, qs{}, qe{};
    ends(rulepathitems(p), &ps, &pe);
    ends(rulepathitems(q), &qs, &qe);
    // A pair has to touch in the same way as the two paths asked for; one that meets at other ends
    // is left as it is.
    const bool same = (kind == 1 && coincide(pe, qs)) || (kind == 2 && coincide(pe, qe)) ||
                      (kind == 3 && coincide(ps, qe)) || (kind == 4 && coincide(ps, qs));
    if (!same) continue;
    zcoord_tag marker{};
    const bool hasmarker = getstartmarker(p, &marker);
    zitem* pi = icopyitemlist_impl(rulepathitems(p), nullptr);
    zitem* qi = icopyitemlist_impl(rulepathitems(q), nullptr);
    if (pi == nullptr || qi == nullptr) {
      idelitemlist_impl(&pi);
      idelitemlist_impl(&qi);
      continue;
    }
    plainrule(qi, pi);
    zitem* joined = nullptr;
    // In kinds 2 and 4 like ends meet, so the second path must be turned round for the joined list
    // to run in one direction. The first path keeps its direction in every kind.
    if (kind == 2 || kind == 4) reverseitemlist(&qi);
    if (kind <= 2) {
      joined = pi;
      lastof(joined)->next = qi;
    } else {
      joined = qi;
      lastof(joined)->next = pi;
    }
    // With kinds 3 and 4 the second path is put in front, so the first path's old start becomes an
    // inner joint. A marker that sat on that start moves to the start of the joined path; a marker
    // elsewhere stays where it is.
    if (hasmarker && kind >= 3 && coincide(marker, ps)) {
      zcoord_tag s{}, e{};
      ends(joined, &s, &e);
      marker = s;
    }
    straighten(joined);
    replacepathitems(doc, p, joined, hasmarker ? &marker : nullptr);
    bridgepath(doc, rule, p, st, stretch, !hasmarker);
    gone.push_back(q->firstnum);
  }
  // Deletion waits until the loop is over because the pair arrays hold node pointers. It also has
  // to come before the renumbering, since the collected numbers are the old ones.
  for (int number : gone) deleteitembynum(rule, number);
  renumberrulepaths(rule);
  updateancestors(rule);
  return gone.empty() ? 0 : 1;
}

// Finds a position one clearance away from a joint near the wanted position. It looks for the last
// counted joint before it and the first at or after it, with the path's ends standing in where
// there is none. With items of 30, 40 and 30 meeting at corners and a clearance of 5, wanting 45
// gives 35, and wanting 60 gives 65.
float findsplitpos(const zitem* items, float clearance, float wanted) {
  const float total = lengthof(items);
  float g = 0.0f, h = total;
  bool haveh = false;
  float at = 0.0f;
  for (const zitem* i = items; i != nullptr && i->next != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || i->next->type != ITEM_LINE) continue;
    const float li = asline(i)->geom.length, ln = asline(i->next)->geom.length;
    at += li;
    zcoord_tag t0{}, t1{};
    itemtangentat(i, 1, &t0);
    itemtangentat(i->next, 0, &t1);
    // The item on the wanted position's side of the joint.
    const float side = at > wanted ? li : ln;
    // A joint is ignored when it is nearly smooth (for unit tangents, a turn below about 11
    // degrees) and the item on the wanted side is too short to hold a clearance at both ends. With
    // a clearance of 5, an item of 8 after a smooth joint doesn't count, but one of 12 does.
    const bool counts = !(dotprod(t0, t1) > 0.98f && side < 2.0f * clearance - kSame);
    if (!counts) continue;
    if (at < wanted) g = at;
    if (at >= wanted && !haveh) {
      h = at;
      haveh = true;
    }
  }
  // The nearer joint decides, and a tie goes to the later one. The limits keep the result within
  // the path when the clearance exceeds what is left of it.
  if (wanted - g < h - wanted) return std::fmin(g + clearance, total);
  return std::fmax(h - clearance, 0.0f);
}

// Cuts a path, and its congruent copies when asked, at the same distance along each. The front
// part stays in the old node and the rest goes into a new one. Kind 1 keeps clear of joints, kind
// 2 takes the middle of the item hit, and other values cut at the point's projection. Returns the
// number of paths cut.
int splitrulepath_impl(zdoc_tag* doc, int path, zcoord_tag point, int kind, float clearance, const zpathbritune* st,
                       float stretch, bool congruent, char* newpath) {
  if (newpath != nullptr) newpath[0] = '\0';
  zitemtree* rule = rulepathsection(doc);
  zitemtree* p = findrulepathnode(doc, path);
  if (rule == nullptr || p == nullptr) return 0;
  int next = 0;
  // New paths are numbered after the highest one in use, in steps of 10: with 120 as the highest,
  // the first new path is 130.
  foreachsectionentry(rule, [&](zitemtree* n) { next = std::max(next, static_cast<int>(n->firstnum)); });
  next += 10;
  if (next > 30000) return 0;
  zitem* items = rulepathitems(p);
  const float total = lengthof(items);
  zcoord_tag foot{};
  const float q = projectalong(items, point, &foot);
  if (q < 0.0f) return 0;
  float pos = q;
  if (kind == 1) {
    pos = findsplitpos(items, clearance, q);
  } else if (kind == 2) {
    float start = 0.0f;
    for (zitem* i = items; i != nullptr; i = i->next) {
      const float l = itemlength(i);
      // With items of 10 and 20, a projection at 15 falls in the second and gives 20. The last
      // item also takes a position that rounding has pushed just past the summed lengths.
      if (q <= start + l || i->next == nullptr) {
        pos = start + l / 2.0f;
        break;
      }
      start += l;
    }
  }
  // A cut at either end would leave an empty part, so it is refused before the undo step opens.
  if (pos < kSame || pos > total - kSame) return 0;
  std::vector<zitemtree*> nodes(kMaxRulePathNodes);
  int n = rulepathcopies(doc, congruent, true, path, nodes.data());
  clearmsg();
  if (n <= 0) return 0;
  zrulerecord rec(doc, rule);
  // Section nodes move as sections are added: the paths are found anew by
  // their numbers.
  std::vector<int> numbers;
  for (int k = 0; k < n; ++k) numbers.push_back(nodes[static_cast<size_t>(k)]->firstnum);
  int made = 0;
  for (int number : numbers) {
    rule = rulepathsection(doc);
    zitemtree* t = findrulepathnode(doc, number);
    if (t == nullptr) continue;
    zitem* copy = icopyitemlist_impl(rulepathitems(t), nullptr);
    zitem* after = splitpathat(&copy, pos);
    // The number is checked again here because it grows with each cut made, so the limit can be
    // reached partway through the copies.
    if (copy == nullptr || after == nullptr || next > 30000) {
      idelitemlist_impl(&copy);
      idelitemlist_impl(&after);
      continue;
    }
    zcoord_tag marker{};
    const bool hasmarker = getstartmarker(t, &marker);
    zcoord_tag bs{}, be{}, as{}, ae{};
    ends(copy, &bs, &be);
    ends(after, &as, &ae);
    const zcoord_tag* mbefore = nullptr;
    const zcoord_tag* mafter = nullptr;
    zcoord_tag other{};
    bool otherfixed = false;
    if (hasmarker) {
      // Measured on the uncut path, so it has to be done before the node's items are replaced.
      const float mp = projectalong(rulepathitems(t), marker, nullptr);
      // The marker goes to the part that holds it. If it lies at that part's start, the other part
      // gets its own start as a marker too; otherwise the other part has none and is bridged with
      // an automatic start. For a cut at 40, a marker at 0 or 40 fixes both parts, while one at 60
      // fixes the rear part and leaves the front automatic.
      if (mp >= pos - kSame) {
        mafter = &marker;
        if (coincide(marker, as)) {
          other = bs;
          mbefore = &other;
          otherfixed = true;
        }
      } else {
        mbefore = &marker;
        if (coincide(marker, bs)) {
          other = as;
          mafter = &other;
          otherfixed = true;
        }
      }
    }
    (void)otherfixed;
    replacepathitems(doc, t, copy, mbefore);
    char name[24];
    pathname(next, name);
    name[10] = '\0';
    zitemtree* sec = newnamedtreenode(name);
    sec->firstnum = sec->lastnum = static_cast<int16_t>(next);
    sec->header->classcode = kRulePathClass;
    ijointree_impl(sec, rule);
    zitemtree* placed = nullptr;
    // Joining the section into the tree may leave another node holding it, so the node is fetched
    // by number before items are put into it.
    finditembynum(rule, next, &placed);
    if (placed != nullptr && placed->header != nullptr) sec = placed;
    replacepathitems(doc, sec, after, mafter);
    // Looked up again, because adding the new section may have moved this path's node.
    t = findrulepathnode(doc, number);
    bridgepath(doc, rule, t, st, stretch, mbefore == nullptr);
    bridgepath(doc, rule, sec, st, stretch, mafter == nullptr);
    // The name reported is that of the part cut from the path asked for, not from a copy. Padding
    // is trimmed, so number 130 gives :RULEPATH:RULE:PATH4. Up to 40 bytes are written, which the
    // caller's buffer must hold.
    if (number == path && newpath != nullptr) {
      std::string n10(name, 10);
      n10.erase(n10.find_last_not_of(' ') + 1);
      std::snprintf(newpath, 40, ":RULEPATH:RULE:%s", n10.c_str());
    }
    next += 10;
    ++made;
  }
  updateancestors(rulepathsection(doc));
  return made;
}

// An empty section starts at 100. Otherwise the first gap of at least 20 is used, 10 above its
// lower number: 100, 110 and 130 give 120. The 30001 stands in as the upper bound after the last
// number. Returns 0 when no gap is wide enough.
int nextfreenumber(zitemtree* section) {
  std::vector<int> used;
  foreachsectionentry(section, [&](zitemtree* n) { used.push_back(n->firstnum); });
  if (used.empty()) return 100;
  std::sort(used.begin(), used.end());
  for (size_t k = 0; k < used.size(); ++k) {
    const int upto = k + 1 < used.size() ? used[k + 1] : 30001;
    if (upto - used[k] >= 20) return used[k] + 10;
  }
  return 0;
}

namespace {

// The core's item reference "(path,number / 100)", taken relative to the
// current view's working section: the section and the item number, or, when
// the item is a section (a path), that section and -1.
bool parseitemref(zdoc_tag* doc, const char* text, zenviron* env, int* number) {
  char path[kRefTextSize];
  int n = 0;
  // The two decimals may have lost a little of the number the float held.
  const char* comma = std::strrchr(text, ',');
  if (!parseitemreftext(text, path, &n) || comma == nullptr) {
    clearmsg();
    return false;
  }
  // The cast cuts off decimals, so the small addition matters: 0.29 times 100 comes out just under
  // 29 in floating point and would otherwise give 28.
  n = static_cast<int>(std::strtod(comma + 1, nullptr) * 100.0 + 0.1);
  const zview_tag* view = getcurview();
  // The view's working section is used only when the view shows this document; otherwise the name
  // is resolved from the document's own working section.
  const zenviron* from = view != nullptr && view->workenv.document == doc ? &view->workenv : &doc->workenv;
  findsectionbyname(path, static_cast<int>(std::strlen(path)), from, env);
  if (!msgok() || env->node == nullptr) {
    clearmsg();
    return false;
  }
  zitemtree* node = nullptr;
  finditembynum(env->node, n, &node);
  if (node != nullptr && node->header != nullptr && node->kind != TREE_INCLUDE) {
    env->node = node;
    *number = -1;
  } else {
    *number = n;
  }
  return true;
}

// "path(number)" or the core's item reference: the section and the item
// number; -1 without a number.
bool parseref(zdoc_tag* doc, const char* text, zenviron* env, int* number) {
  *number = -1;
  if (doc == nullptr || text == nullptr || text[0] == '\0') return false;
  if (text[0] == '(') return parseitemref(doc, text, env, number);
  std::string t(text);
  const size_t open = t.rfind('(');
  // Searching from the back takes the last bracket as the number, so earlier brackets stay part of
  // the path. The number must end right at the closing bracket and fit a signed 16-bit value.
  if (open != std::string::npos && t.back() == ')') {
    char* end = nullptr;
    const long v = std::strtol(t.c_str() + open + 1, &end, 10);
    if (end == nullptr || *end != ')' || v < 0 || v > 32767) return false;
    *number = static_cast<int>(v);
    t.resize(open);
  }
  const bool ok = igetsecenv_impl(doc, t.c_str(), env) != 0 && env->node != nullptr;
  clearmsg();
  return ok;
}

// Adds the item's extent to the area to redraw. It does nothing without hints or an item, so
// callers needn't check.
void hint(zplothints* hints, zdoc_tag* doc, const zitem* item) {
  if (hints == nullptr || item == nullptr) return;
  zsize_tag e{};
  itemextent(doc, item, 0, &e);
  iaddplothintsextent_impl(hints, &e);
}

// Start and end are the same point, to the right of the centre by the radius. For that reason the
// arc geometry is set separately: the end points alone can't tell a full circle from nothing.
zitem* fullcircle(zcoord_tag c, float diameter, int16_t code) {
  zlineitem* l = newlinexy(c.x + diameter / 2.0f, c.y, c.x + diameter / 2.0f, c.y);
  circlegeomline(&l->geom, c.x, c.y, diameter / 2.0f);
  l->typecode = code;
  return l;
}

// The section below the parent holding a line of the rule type (classes
// 0..2 and from 100), none without one. Below the rule path section a path
// is never the group, though its class is in range and its rule may have
// the hole's code: a circle among its items would break the path.
zitemtree* findholegroup(zitemtree* parent, int16_t code, bool rulesection) {
  zitemtree* found = nullptr;
  // Subsections wait on a stack instead of being visited by recursion. A matching line in a
  // section whose class is out of range doesn't end the search.
  std::vector<zitemtree*> stack{parent};
  while (!stack.empty() && found == nullptr) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (found != nullptr) return;
      if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_LINE && ashdr(n->item)->typecode == code) {
        const int cls = s->header != nullptr ? s->header->classcode : 0;
        if (cls <= 2 || cls >= 100) found = s;
        return;
      }
      if (n->header != nullptr && n->kind != TREE_INCLUDE && !(rulesection && isrulepathnode(n)))
        stack.push_back(n);
    });
  }
  return found;
}

// A new group at the number, named by it ("G<number>").
zitemtree* newholegroup(zitemtree* parent, int number) {
  char name[24];
  std::snprintf(name, sizeof name, "G%d", number);
  zitemtree* sec = newnamedtreenode(name);
  sec->firstnum = sec->lastnum = static_cast<int16_t>(number);
  ijointree_impl(sec, parent);
  // The node joined may not be the one that holds the section now.
  zitemtree* placed = nullptr;
  finditembynum(parent, number, &placed);
  return placed != nullptr ? placed : sec;
}

// Takes over the item: it is either added at a free number or, when the section is full, deleted
// with a message set. The caller must have opened the undo step.
void additemat(zdoc_tag* doc, zitemtree* section, zitem* item, zplothints* hints) {
  const int number = nextfreenumber(section);
  if (number <= 0) {
    ideleteitem_impl(&item);
    setmsg("UILSPA");
    return;
  }
  undosaverangein(nullptr, doc, section, number, number);
  ashdr(item)->itemnum = static_cast<uint16_t>(number);
  hint(hints, doc, item);
  additemnode(doc, item, section, nullptr);
  undorecordrangein(nullptr, doc, section, number, number);
}

zitemtree* parentof(zitemtree* path) {
  return path != nullptr && path->header != nullptr ? path->header->parentnode : nullptr;
}

// A hole found on a path. A null section means there is none; position is the distance along the
// path at which the centre lies.
struct zhole {
  zitemtree* section = nullptr;
  int number = -1;
  float position = 0.0f;
  float diameter = 0.0f;
  int16_t code = 0;
  zcoord_tag centre{};
};

// Full circles centred on the path: the one nearest its start and, when
// another, the one nearest its end.
void findendholes(zitemtree* path, zitemtree* parent, zhole* start, zhole* end) {
  zitem* items = rulepathitems(path);
  std::vector<zhole> found;
  std::vector<zitemtree*> stack{parent};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header != nullptr && n->kind != TREE_INCLUDE) {
        // The path itself isn't entered, so a circle among its own items isn't mistaken for a
        // hole.
        if (n != path) stack.push_back(n);
        return;
      }
      if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_LINE) return;
      const zgeomline& g = asline(n->item)->geom;
      // The limit lies just below 2 pi, so that rounding in the sweep doesn't rule out a full
      // circle.
      if (!(g.radius > 0.0f) || std::fabs(g.sweep) <= 6.2831755f) return;
      zcoord_tag c{g.centrex, g.centrey}, foot{};
      const float at = projectalong(items, c, &foot);
      if (at < 0.0f || pointdistance(foot, c) > kSame) return;
      found.push_back({s, n->firstnum, at, 2.0f * g.radius, ashdr(n->item)->typecode, c});
    });
  }
  *start = zhole{};
  *end = zhole{};
  for (const zhole& h : found) {
    if (start->section == nullptr || h.position < start->position) *start = h;
    if (end->section == nullptr || h.position > end->position) *end = h;
  }
  // A single hole is both the first and the last found. It is reported as the start hole wherever
  // it lies, so callers have to look at its position.
  if (start->section != nullptr && start->section == end->section && start->number == end->number) *end = zhole{};
}

}  // namespace

// Adds a circle to the group that already has its type code, or to a new group, and then connects
// the path when the centre projects onto one of its ends. The reference must name a section
// without an item number, and the diameter must be positive.
int addleadhole_impl(zdoc_tag* doc, const char* pathref, zcoord_tag centre, float diameter, int16_t code,
                     zplothints* hints) {
  if (hints != nullptr) {
    iclearplothints_impl(hints);
    iinitplothints_impl(hints);
  }
  zenviron env{};
  int number = 0;
  if (!parseref(doc, pathref, &env, &number) || number >= 0 || diameter <= 0.0f) return 0;
  zitemtree* path = env.node;
  zitemtree* parent = parentof(path);
  if (parent == nullptr || rulepathitems(path) == nullptr) return 0;
  zitemtree* group = findholegroup(parent, code, parent == rulepathsection(doc));
  // A parent with no room for a new group is refused before the undo step
  // opens, so that nothing is left half done.
  const int gnumber = group == nullptr ? nextfreenumber(parent) : 0;
  if (group == nullptr && gnumber <= 0) return 0;
  openundostep(doc);
  if (group != nullptr) {
    additemat(doc, group, fullcircle(centre, diameter, code), hints);
  } else {
    // A new group is one record of the parent.
    undosaverangein(nullptr, doc, parent, gnumber, gnumber);
    group = newholegroup(parent, gnumber);
    zitem* circle = fullcircle(centre, diameter, code);
    // The group is new and empty, so its first item takes 100, the number nextfreenumber would
    // give.
    ashdr(circle)->itemnum = 100;
    hint(hints, doc, circle);
    additemnode(doc, circle, group, nullptr);
    undorecordrangein(nullptr, doc, parent, gnumber, gnumber);
  }
  clearmsg();
  // A new group may have moved the path's node.
  if (!parseref(doc, pathref, &env, &number)) return 1;
  path = env.node;
  zitem* items = rulepathitems(path);
  zcoord_tag foot{};
  const float u = projectalong(items, centre, &foot);
  const float t = pointdistance(foot, centre);
  const float total = lengthof(items);
  const bool atend = std::fabs(u - total) < kSame;
  const bool atstart = std::fabs(u) < kSame;
  // The path is changed when the centre projects onto its end, or onto its start from more than
  // 0.1 away. In other cases it stays as it is, and the result is 1 for a centre more than 0.1 off
  // the path and 0 for a closer one.
  if (!(atend || (t > 0.1f && atstart))) return t > 0.1f ? 1 : 0;
  zitem* copy = icopyitemlist_impl(items, nullptr);
  // The path has to start at the hole, so one reached at its end is turned round. This comes
  // before the lead-in is built, which runs to the first item's start.
  if (atend) reverseitemlist(&copy);
  if (t > 0.1f) {
    // The lead-in starts as a copy of the first item, then gets a straight line from the centre to
    // the path's start, no bridges and the lead-in code. Deleting or reversing the hole later
    // recognises it by that code.
    zitem* lead = icopyitem_impl(copy);
    lead->next = nullptr;
    zcoord_tag s{}, e{};
    itemendpts(copy, &s, &e);
    zlineitem* l = asline(lead);
    makegeomline(&centre, &s, &l->geom);
    zbridgedata none{};
    setitembridges(&none, lead);
    l->typecode = kLeadInCode;
    hint(hints, doc, lead);
    lead->next = copy;
    copy = lead;
  }
  zitemtree* rule = parentof(path);
  undosaverangein(nullptr, doc, rule, path->firstnum, path->firstnum);
  zcoord_tag marker{};
  const bool hasmarker = getstartmarker(path, &marker);
  replacepathitems(doc, path, copy, hasmarker ? &marker : nullptr);
  undorecordrangein(nullptr, doc, rule, path->firstnum, path->firstnum);
  return 1;
}

int deleteleadhole_impl(zdoc_tag* doc, const char* holeref, zplothints* hints) {
  if (hints != nullptr) {
    iclearplothints_impl(hints);
    iinitplothints_impl(hints);
  }
  zenviron env{};
  int number = -1;
  if (!parseref(doc, holeref, &env, &number) || number < 0) return 0;
  zitemtree* node = nullptr;
  finditembynum(env.node, number, &node);
  if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_LINE) return 0;
  // A copy, not a reference: the centre is needed after the item has been deleted.
  const zgeomline g = asline(node->item)->geom;
  if (!(g.radius > 0.0f)) return 0;
  openundostep(doc);
  hint(hints, doc, node->item);
  undosaverangein(nullptr, doc, env.node, number, number);
  deleteitembynum(env.node, number);
  undorecordrangein(nullptr, doc, env.node, number, number);
  // The lead-in from the hole's centre, wherever its path keeps it.
  const zcoord_tag c{g.centrex, g.centrey};
  zitemtree* root = doc->rootsection;
  std::vector<zitemtree*> stack{root};
  while (!stack.empty()) {
    zitemtree* s = stack.back();
    stack.pop_back();
    int found = -1;
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header != nullptr && n->kind != TREE_INCLUDE) {
        stack.push_back(n);
        return;
      }
      if (found < 0 && n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_LINE &&
          ashdr(n->item)->typecode == kLeadInCode &&
          coincide({asline(n->item)->geom.startx, asline(n->item)->geom.starty}, c))
        found = n->firstnum;
    });
    // The deletion is done outside the traversal, which merely notes the number. The search ends
    // after one lead-in, so the nodes still on the stack aren't used once the tree has changed.
    if (found >= 0) {
      zitemtree* leaf = nullptr;
      finditembynum(s, found, &leaf);
      if (leaf != nullptr) hint(hints, doc, leaf->item);
      undosaverangein(nullptr, doc, s, found, found);
      deleteitembynum(s, found);
      undorecordrangein(nullptr, doc, s, found, found);
      break;
    }
  }
  return 1;
}

// Moves the lead hole to the other end of the path, dropping an old lead-in and turning the path
// round where needed so that it starts at the new hole. Without a hole on the path, it merely
// removes the lead-in. With holes at both ends, one is left at the new start, besides an old start
// hole that another path still needs.
int reverseleadhole_impl(zdoc_tag* doc, const char* pathref, zplothints* hints) {
  if (hints != nullptr) {
    iclearplothints_impl(hints);
    iinitplothints_impl(hints);
  }
  zenviron env{};
  int number = 0;
  if (!parseref(doc, pathref, &env, &number) || number >= 0) return 0;
  zitemtree* path = env.node;
  zitemtree* rule = parentof(path);
  zitemtree* parent = rule;
  if (rule == nullptr || rulepathitems(path) == nullptr) return 0;
  zhole start, end;
  // Done before the path changes, since the positions found are distances along its present items.
  findendholes(path, parent, &start, &end);
  openundostep(doc);
  undosaverangein(nullptr, doc, rule, path->firstnum, path->firstnum);
  zitem* copy = icopyitemlist_impl(rulepathitems(path), nullptr);
  if (copy != nullptr && ashdr(copy)->typecode == kLeadInCode) {
    if (hints != nullptr) iaddplothintsextent_impl(hints, &path->extent);
    delfirstitem(&copy);
  }
  const float total = lengthof(copy);
  // The new hole is placed at the path's start, so a hole in the first half calls for a turn. On a
  // length of 100, a hole at 0 turns the path and one at 100 doesn't; either way the new start is
  // the end away from the hole.
  if (start.section != nullptr && start.position < total / 2.0f) reverseitemlist(&copy);
  // The bridge start the user fixed is a point on the path: turning the
  // path round keeps it.
  zcoord_tag marker{};
  const bool hasmarker = getstartmarker(path, &marker);
  replacepathitems(doc, path, copy, hasmarker ? &marker : nullptr);
  undorecordrangein(nullptr, doc, rule, path->firstnum, path->firstnum);
  if (start.section == nullptr) return 1;
  // The old start hole stays when another path begins there without an end
  // hole of its own.
  bool shared = false;
  int examined = 0;
  // In the rule path section only the paths are path sections: the hole
  // groups beside them are not.
  const bool inrule = rule == rulepathsection(doc);
  foreachsectionentry(rule, [&](zitemtree* n) {
    if (shared || n == path || n->header == nullptr || (inrule && !isrulepathnode(n)) || examined >= 100) return;
    zcoord_tag s{}, e{};
    zitem* other = rulepathitems(n);
    if (other == nullptr) return;
    ends(other, &s, &e);
    // Paths that don't begin at the hole's centre are passed over and don't count towards the
    // limit of 100, which bounds the costly hole searches below.
    if (pointdistance(s, start.centre) > kSame) return;
    ++examined;
    zhole os, oe;
    findendholes(n, parent, &os, &oe);
    if (oe.section == nullptr) shared = true;
  });
  float diameter = start.diameter;
  int16_t code = start.code;
  auto remove = [&](const zhole& h) {
    zitemtree* leaf = nullptr;
    finditembynum(h.section, h.number, &leaf);
    if (leaf != nullptr) hint(hints, doc, leaf->item);
    undosaverangein(nullptr, doc, h.section, h.number, h.number);
    deleteitembynum(h.section, h.number);
    undorecordrangein(nullptr, doc, h.section, h.number, h.number);
  };
  if (!shared) remove(start);
  if (end.section != nullptr) {
    remove(end);
    // The larger of the two holes sets the new one's size and type code: 6 at the start and 8 at
    // the end give 8 with the end hole's code. Equal sizes keep the start hole's code.
    if (end.diameter > diameter) {
      diameter = end.diameter;
      code = end.code;
    }
  }
  zcoord_tag s{}, e{};
  // Read from the path after its items were replaced, so this is the start after any turn.
  ends(rulepathitems(path), &s, &e);
  additemat(doc, start.section, fullcircle(s, diameter, code), hints);
  clearmsg();
  return 1;
}

// Finds the path's item nearest to a point, and the foot on it, without changing the document. The
// item returned is a detached copy that the caller must delete; when the caller passes no pointer
// for it, it is deleted here. Returns 0 with a null item when the reference fails or the path is
// empty.
int dragleadhole_impl(zdoc_tag* doc, const char* pathref, zcoord_tag point, zitem** nearest, zcoord_tag* foot) {
  if (nearest != nullptr) *nearest = nullptr;
  zenviron env{};
  int number = 0;
  if (!parseref(doc, pathref, &env, &number) || number >= 0) return 0;
  zitem* best = nullptr;
  float bestd = 0.0f;
  zcoord_tag bestfoot{};
  for (zitem* i = rulepathitems(env.node); i != nullptr; i = i->next) {
    zitem* one = icopyitem_impl(i);
    one->next = nullptr;
    zcoord_tag f{};
    projectalong(one, point, &f);
    const float d = pointdistance(f, point);
    // Strictly nearer is required, so at a joint equally far from the point the earlier item is
    // kept. The copy that loses is deleted at once, leaving one alive.
    if (best == nullptr || d < bestd) {
      if (best != nullptr) ideleteitem_impl(&best);
      best = one;
      bestd = d;
      bestfoot = f;
    } else {
      ideleteitem_impl(&one);
    }
  }
  if (best == nullptr) return 0;
  if (foot != nullptr) *foot = bestfoot;
  if (nearest != nullptr) {
    *nearest = best;
  } else {
    ideleteitem_impl(&best);
  }
  return 1;
}
