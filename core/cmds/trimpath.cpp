// Trims against a path: each item is split at its crossings with a chain
// and the pieces on the requested side of it are kept.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/itemedit.h"
#include "core/cmds/trims.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/curves.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/geom/projections.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kTol = 0.005f;
constexpr float kIn = 1e-6f;

struct zcrossing {
  float t;       // position on the item
  float tpath;   // position on the path item
  int cls;       // 0 tangential, 1/2 within the item, 3/4 beyond its ends, 5 sentinel
};

struct ztarget {
  zitem* item;   // copy in design coordinates
  zenviron env;
  int number;
  bool flag;     // first crossing against the majority
};

bool curveitem(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

float crossproduct(const zitem* item, float t, const zitem* path, float tp) {
  zcurveseg a{}, b{};
  itemgeom(item, &a);
  itemgeom(path, &b);
  zcurvepoint pa{}, pb{};
  curvepointtan(&a, t, &pa);
  curvepointtan(&b, tp, &pb);
  float d = pa.tx * pb.ty - pa.ty * pb.tx;
  if (std::fabs(d) < kTol) {
    curvepointtan(&a, t > 0.995f ? t - 0.05f : t + 0.05f, &pa);
    d = pa.tx * pb.ty - pa.ty * pb.tx;
  }
  return d;
}

int classof(float d, float t) {
  if (std::fabs(d) < 1e-6f) return 0;
  const bool beyond = t < -kIn || t > 1.0f + kIn;
  if (d > 0.0f) return beyond ? 3 : 1;
  return beyond ? 4 : 2;
}

void crossings(const zitem* item, const zitem* path, std::vector<intentry>* out) {
  int16_t count = 0;
  intentry entries[kMaxIntEntries];
  if (item->type == ITEM_LINE) intitemsextended(item, path, &count, entries);
  else intitems(item, path, kTol, &count, entries);
  for (int i = 0; i < count; ++i) out->push_back(entries[i]);
}

bool majoritypositive(const std::vector<ztarget>& items, const zitem* path) {
  int sum = 0;
  for (const ztarget& it : items) {
    for (const zitem* p = path; p != nullptr; p = p->next) {
      std::vector<intentry> xs;
      crossings(it.item, p, &xs);
      if (xs.empty()) continue;
      const intentry* chosen = nullptr;
      for (const intentry& x : xs)
        if (x.t1 >= 0.0f && x.t1 <= 1.0f && (chosen == nullptr || x.t2 < chosen->t2)) chosen = &x;
      if (chosen == nullptr && it.item->type == ITEM_LINE)
        for (const intentry& x : xs)
          if (chosen == nullptr || std::fabs(x.t1 - 0.5f) < std::fabs(chosen->t1 - 0.5f)) chosen = &x;
      if (chosen == nullptr) continue;
      const float d = crossproduct(it.item, chosen->t1, p, chosen->t2);
      if (d > kTol) ++sum;
      else if (d < -kTol) --sum;
    }
  }
  return sum > 0;
}

void setflags(std::vector<ztarget>* items, const zitem* path, bool positive) {
  for (ztarget& it : *items) it.flag = false;
  if (items->empty() || (*items)[0].item->type != ITEM_LINE) return;
  for (ztarget& it : *items) {
    for (const zitem* p = path; p != nullptr; p = p->next) {
      std::vector<intentry> xs;
      crossings(it.item, p, &xs);
      if (xs.empty()) continue;
      const intentry* chosen = &xs[0];
      for (const intentry& x : xs)
        if (x.t2 < chosen->t2) chosen = &x;
      const float d = crossproduct(it.item, chosen->t1, p, chosen->t2);
      it.flag = positive ? d < 0.0f : d > 0.0f;
      break;
    }
  }
}

float itemlen(const zitem* item) {
  if (item->type == ITEM_LINE) return asline(item)->geom.length;
  // A Bezier's length from a fine polyline.
  zcurveseg seg{};
  itemgeom(item, &seg);
  float len = 0.0f;
  zcoord_tag prev{};
  curvepoint(&seg, 0.0f, &prev);
  for (int i = 1; i <= 64; ++i) {
    zcoord_tag p{};
    curvepoint(&seg, i / 64.0f, &p);
    len += std::hypot(p.x - prev.x, p.y - prev.y);
    prev = p;
  }
  return len;
}

struct zpiece {
  float t0, t1;
  int side;
  bool middle;
};

int opposite(int c) { return c == 1 ? 2 : c == 2 ? 1 : 0; }

// The pieces of one item for its crossings with the path (steps of the side
// split); false when the item has no crossing at all.
bool splitpieces(const ztarget& it, const zitem* path, std::vector<zpiece>* pieces) {
  std::vector<zcrossing> xs;
  for (const zitem* p = path; p != nullptr; p = p->next) {
    std::vector<intentry> raw;
    crossings(it.item, p, &raw);
    for (const intentry& x : raw) {
      float d = crossproduct(it.item, x.t1, p, x.t2);
      if (it.flag) d = -d;
      xs.push_back({x.t1, x.t2, classof(d, x.t1)});
    }
  }
  if (xs.empty()) return false;
  std::stable_sort(xs.begin(), xs.end(), [](const zcrossing& a, const zcrossing& b) { return a.t < b.t; });
  const float length = itemlen(it.item);
  for (size_t k = 1; k < xs.size(); ++k) {
    if ((xs[k].t - xs[k - 1].t) * length < 0.1f) {
      if (xs[k].cls != xs[k - 1].cls) xs[k - 1].cls = 0;
      xs.erase(xs.begin() + static_cast<long>(k));
    }
  }
  std::vector<zcrossing> kept;
  int lastbefore = -1, firstafter = -1;
  for (size_t i = 0; i < xs.size(); ++i) {
    if (xs[i].t < kIn) lastbefore = static_cast<int>(i);
    else if (xs[i].t > 1.0f - kIn && firstafter < 0) firstafter = static_cast<int>(i);
  }
  if (lastbefore >= 0) kept.push_back(xs[lastbefore]);
  bool inside = false;
  for (const zcrossing& x : xs)
    if (x.t >= kIn && x.t <= 1.0f - kIn) {
      kept.push_back(x);
      inside = true;
    }
  if (firstafter >= 0) kept.push_back(xs[firstafter]);
  std::vector<zcrossing> b;
  if (!inside) {
    if (kept.size() >= 2) {
      b = kept;
    } else {
      const zcrossing& x = kept[0];
      if (x.t < -kIn) {
        b = {x, {1.0f, 0.0f, 5}};
      } else if (x.t > 1.0f + kIn) {
        b = {{0.0f, 0.0f, 5}, x};
      } else {
        const bool atstart = x.t < 0.5f;
        const bool swap = atstart ? (x.cls == 2 || x.cls == 4) : !(x.cls == 2 || x.cls == 4);
        b = {{0.0f, 0.0f, swap ? 2 : 1}, {1.0f, 0.0f, swap ? 1 : 2}};
      }
    }
  } else {
    if (kept.front().t > kIn) b.push_back({0.0f, 0.0f, 5});
    for (const zcrossing& x : kept) b.push_back(x);
    if (kept.back().t < 1.0f - kIn) b.push_back({1.0f, 0.0f, 5});
    const size_t n = b.size();
    if (n > 2) {
      if (b[n - 1].cls == 0) b[n - 1].cls = opposite(b[n - 2].cls);
      if (b[0].cls == 5 && b[1].cls == 0) b[1].cls = opposite(b[2].cls);
    }
    if (n > 3 && b[n - 1].cls == 5 && b[n - 2].cls == 0) b[n - 2].cls = opposite(b[n - 3].cls);
  }
  const size_t n = b.size();
  if (n >= 2) {
    if (b[0].t < 0.0f && b[1].t > 0.0f && b[1].t < 1.0f) b[0].cls = b[0].cls == 4 ? 2 : 1;
    if (b[n - 1].t > 1.0f && b[n - 2].t > 0.0f && b[n - 2].t < 1.0f && b[n - 1].cls == 4) b[n - 1].cls = 2;
  }
  // The first piece.
  size_t e1 = 1;
  int s1 = 0;
  if (b[0].cls == 5) {
    size_t i = 1;
    while (i < n && (b[i].cls < 1 || b[i].cls > 4)) ++i;
    if (i < n) {
      e1 = i;
      s1 = b[i].cls == 1 || b[i].cls == 3 ? 1 : 0;
    }
  } else {
    const bool from2 = b[0].cls == 2 || b[0].cls == 4;
    s1 = from2 ? 1 : 0;
    const int want = from2 ? 1 : 2, stopper = from2 ? 2 : 1;
    for (size_t i = 1; i + 1 < n; ++i) {
      if (b[i].cls == stopper) break;
      if (b[i].cls == want) {
        e1 = i;
        break;
      }
    }
  }
  pieces->push_back({b[0].t, b[e1].t, s1, false});
  if (!inside || e1 == n - 1) return true;
  size_t e2 = e1;
  int s2 = 0;
  if (b[n - 1].cls == 5) {
    for (size_t i = n - 2; i >= 1; --i) {
      if (b[i].cls == 1 || b[i].cls == 3) {
        e2 = i;
        s2 = 0;
        break;
      }
      if (b[i].cls == 2 || b[i].cls == 4) {
        e2 = i;
        s2 = 1;
        break;
      }
    }
  } else {
    const bool to2 = b[n - 1].cls == 2 || b[n - 1].cls == 4;
    s2 = to2 ? 0 : 1;
    const int want = to2 ? 1 : 2, stopper = to2 ? 2 : 1;
    for (size_t i = n - 2; i >= 2; --i) {
      if (b[i].cls == want) {
        e2 = i;
        break;
      }
      if (b[i].cls == stopper) break;
    }
  }
  if (e1 < e2 && (b[e1].cls == 1 || b[e1].cls == 2)) {
    size_t j = e1;
    int q = b[e1].cls;
    long split = -1;
    for (size_t i = e1 + 1; i <= e2; ++i) {
      const int c = b[i].cls;
      if (c == 2 || c == 1) {
        const int other = c == 2 ? 1 : 2;
        const int before = c == 2 ? 0 : 1, after = c == 2 ? 1 : 0;
        bool made = false;
        if (q == other) {
          pieces->push_back({b[j].t, b[i].t, before, true});
          made = true;
        } else if (q == c && split >= 0) {
          pieces->push_back({b[j].t, b[split].t, after, true});
          pieces->push_back({b[split].t, b[i].t, before, true});
          made = true;
        }
        if (made) {
          j = i;
          q = c;
          split = -1;
        }
      } else {
        split = static_cast<long>(i);
      }
    }
  }
  pieces->push_back({b[e2].t, b[n - 1].t, s2, false});
  return true;
}

// Splits one item; kept and removed pieces are appended; the extension
// state gathers 1 (cut) and 2 (extended).
void splititem(const ztarget& it, const zitem* path, int side, bool positive, zitem** kept, zitem** removed,
               int* state) {
  std::vector<zpiece> pieces;
  if (!splitpieces(it, path, &pieces)) {
    appenditem(kept, icopyitem_impl(it.item));
    return;
  }
  zcurveseg seg{};
  itemgeom(it.item, &seg);
  const bool bezier = it.item->type == ITEM_BEZIER;
  for (const zpiece& p : pieces) {
    const int keep = p.side ^ (it.flag ? 1 : 0) ^ side ^ (positive ? 1 : 0);
    float t0 = p.t0, t1 = p.t1;
    if (keep && !p.middle && bezier) {
      t0 = std::clamp(t0, 0.0f, 1.0f);
      t1 = std::clamp(t1, 0.0f, 1.0f);
    }
    if (!keep) {
      t0 = std::clamp(t0, 0.0f, 1.0f);
      t1 = std::clamp(t1, 0.0f, 1.0f);
    }
    if (p.middle) *state |= 1;
    else if (keep) {
      if (t0 > kIn || t1 < 1.0f - kIn) *state |= 1;
      if (t0 < -kIn || t1 > 1.0f + kIn) *state |= 2;
    }
    if (std::fabs(t1 - t0) < 1e-7f) continue;
    zitem* piece = icopyitem_impl(it.item);
    curvetoitem(&seg, piece, t0, t1);
    appenditem(keep ? kept : removed, piece);
  }
}

// The references of keyword k as copies with their sections and numbers.
void readtargets(int k, std::vector<ztarget>* out) {
  zselitemref* refs = getkeyitemrefs(k, 0, nullptr);
  for (const zselitemref* e = refs; e != nullptr && msgok(); e = e->next) {
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next) {
      const int last = r->to > r->from ? r->to : r->from;
      for (int n = nextitemnum(e->env.node, r->from, nullptr); n <= last && n <= 30000;
           n = nextitemnumafter(e->env.node, n, nullptr)) {
        zitem* copy = nullptr;
        copysectionitem(&e->env, n, &copy);
        if (!msgok()) {
          clearmsg();
          continue;
        }
        if (copy != nullptr) out->push_back({copy, e->env, n, false});
      }
    }
  }
  idelselitemlst_impl(&refs);
}

void freetargets(std::vector<ztarget>* items) {
  for (ztarget& it : *items)
    if (it.item != nullptr) ideleteitem_impl(&it.item);
  items->clear();
}

// The path as one oriented chain; UINPTH when it is not one chain and
// several items are to be trimmed.
zitem* buildpath(std::vector<ztarget>* parts, const zsize_tag& box, size_t itemcount) {
  zitem* list = nullptr;
  for (ztarget& p : *parts) {
    zitem* item = p.item;
    p.item = nullptr;
    if (item->type == ITEM_CONLINE) {
      const zconline con = conlineofitem(ascon(item));
      zgeomline g{};
      icongeomline_impl(&con, &g);
      if (con.kind == 0) extendlinetobox(&box, &g);
      ideleteitem_impl(&item);
      allocitem(&item, ITEM_LINE);
      asline(item)->geom = g;
      asline(item)->itemnum = 100;
      asline(item)->typecode = 1;
    }
    if (!curveitem(item)) {
      ideleteitem_impl(&item);
      continue;
    }
    appenditem(&list, item);
  }
  if (list == nullptr) return nullptr;
  zitemgroup* chains = makeitemchains(nullptr, 2, list);
  if (countitemgroups(chains) != 1 && itemcount >= 2) {
    freeitemgroups(chains);
    setmsg("UINPTH");
    return nullptr;
  }
  // The chains one after another, each in its own order.
  zitem* path = nullptr;
  zitem* tail = nullptr;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    appenditemtail(g->items, &path, &tail);
    lastitem(tail, &tail);
    g->items = nullptr;
  }
  freeitemgroups(chains);
  if (calcchainarea(path) < -kTol) reverseitemlist(&path);
  return path;
}

bool sameends(const zitem* a, const zitem* b, bool start) {
  zcoord_tag p{}, q{};
  if (start) {
    itemstartpt(a, &p);
    itemstartpt(b, &q);
  } else {
    itemendpt(a, &p);
    itemendpt(b, &q);
  }
  return std::fabs(p.x - q.x) <= kTol && std::fabs(p.y - q.y) <= kTol;
}

void applypieces(zdoc_tag* doc, ztarget* it, zitem* kept, zitem* removed) {
  const int nkept = kept != nullptr ? (kept->next != nullptr ? 2 : 1) : 0;
  const int nremoved = removed != nullptr ? (removed->next != nullptr ? 2 : 1) : 0;
  idelitemlist_impl(&removed);
  if (nkept == 0) {
    if (nremoved == 1) {
      undosaveitem(doc, &it->env, it->number);
      deleteitembynum(it->env.node, it->number);
    }
    return;
  }
  const bool line = it->item->type == ITEM_LINE;
  if (nkept == 1 && nremoved == 0 && line) {
    const float before = asline(it->item)->geom.length;
    if (asline(kept)->geom.length > before + kTol) placebridges(1, kept, before);
    replaceitem(doc, &it->env, it->number, kept);
    return;
  }
  for (zitem* p = kept; p != nullptr; p = p->next) {
    if (p->type != ITEM_LINE) continue;
    const bool s = sameends(p, it->item, true), e = sameends(p, it->item, false);
    const float before = asline(it->item)->geom.length;
    if (s && e) continue;
    if (s) placebridges(2, p, before);
    else if (e) placebridges(3, p, before);
    else resetitembridges(doc, p);
  }
  if (nkept == 1) {
    replaceitem(doc, &it->env, it->number, kept);
    return;
  }
  undosaveitem(doc, &it->env, it->number);
  deleteitembynum(it->env.node, it->number);
  if (it->env.hastransform) invtransitemlist(&it->env.transform, kept);
  zitemtree* tree = nullptr;
  treeadditems(doc, kept, 0, &tree);
  if (!msgok() || tree == nullptr) return;
  char name[32];
  std::snprintf(name, sizeof name, "TA%d", it->number);
  name[10] = '\0';
  addsectionnode(tree, name, it->number, nullptr);
  ijointree_impl(tree, it->env.node);
  undorecordenvitem(doc, &it->env, it->number);
}

}  // namespace

void trimagainstpath() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || getcurview() == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_ITEMREF) || keyitemcount(kFreeValuesKey) == 0) {
    setmsg("UIDMIS");
    return;
  }
  std::vector<ztarget> parts, items;
  readtargets(kFreeValuesKey, &parts);
  if (msgok()) readtargets(KEY_ITEMREF, &items);
  if (!msgok()) {
    freetargets(&parts);
    freetargets(&items);
    return;
  }
  // Members of the path and degenerate lines are not trimmed.
  std::vector<ztarget> work;
  for (ztarget& it : items) {
    bool member = false;
    for (const ztarget& p : parts) member = member || (p.number == it.number && sameenviron(&p.env, &it.env));
    if (member || !curveitem(it.item) || (it.item->type == ITEM_LINE && asline(it.item)->geom.length < kTol)) {
      ideleteitem_impl(&it.item);
      continue;
    }
    work.push_back(it);
  }
  items.clear();
  zsize_tag box{1e30f, -1e30f, 1e30f, -1e30f};
  for (const ztarget& it : work) {
    zsize_tag e{};
    itemextent(doc, it.item, 0, &e);
    box = {std::min(box.xmin, e.xmin), std::max(box.xmax, e.xmax), std::min(box.ymin, e.ymin),
           std::max(box.ymax, e.ymax)};
  }
  box = {box.xmin - 10.0f, box.xmax + 10.0f, box.ymin - 10.0f, box.ymax + 10.0f};
  zitem* path = buildpath(&parts, box, work.size());
  freetargets(&parts);
  if (!msgok() || path == nullptr) {
    idelitemlist_impl(&path);
    freetargets(&work);
    return;
  }
  bool positive = majoritypositive(work, path);
  setflags(&work, path, positive);
  if (haskey(KEY_OFFSET)) {
    float d = 0.0f;
    const zkeyslot& slot = keyslot(KEY_OFFSET);
    readvaluelength(KEY_OFFSET, slot.valuecount > 0 ? slot.firstvalue : 0, &d);
    if (msgok() && !(std::fabs(d) <= 1000000.0f)) setmsg("UILSIZ");
    if (msgok()) offsetanychain(d > kTol ? std::fabs(d) : -std::fabs(d), 0, &path);
    if (!msgok()) {
      idelitemlist_impl(&path);
      freetargets(&work);
      return;
    }
    positive = majoritypositive(work, path);
    setflags(&work, path, positive);
  }
  const int side = haskey(KEY_RIGHT) ? 1 : 0;
  int state = 0;
  for (ztarget& it : work) {
    if (!msgok()) break;
    zitem* kept = nullptr;
    zitem* removed = nullptr;
    splititem(it, path, side, positive, &kept, &removed, &state);
    applypieces(doc, &it, kept, removed);
  }
  idelitemlist_impl(&path);
  freetargets(&work);
}

namespace {

// The items a text of references "(path,n) (path,n) ..." names, relative to
// the view's working section; unreadable references are left out.
void readreftext(zdoc_tag* doc, zview_tag* view, const char* text, std::vector<ztarget>* out) {
  if (text == nullptr) return;
  const char* p = text;
  while (*p != '\0') {
    const char* open = std::strchr(p, '(');
    if (open == nullptr) break;
    int depth = 0;
    const char* close = open;
    for (; *close != '\0'; ++close) {
      if (*close == '(') ++depth;
      else if (*close == ')' && --depth == 0) break;
    }
    if (*close == '\0') break;
    std::string one(open, static_cast<size_t>(close - open + 1));
    zenviron env{};
    zitem* item = nullptr;
    if (itemfromreftext(doc, view, one.c_str(), &env, &item) && item != nullptr)
      out->push_back({item, env, ashdr(item)->itemnum, false});
    p = close + 1;
  }
}

struct zqueryscope {
  zdoc_tag* doc;
  zview_tag* view;
  char code[6];
  zqueryscope(zdoc_tag* d, zview_tag* v) : doc(getcurdoc()), view(getcurview()) {
    std::memcpy(code, gwork->messagecode, 6);
    setcurdoc(d);
    if (v != nullptr) setcurview(v);
  }
  ~zqueryscope() {
    setcurdoc(doc);
    setcurview(view);
  }
};

const zsize_tag kWholePlane{-1000000.0f, 1000000.0f, -1000000.0f, 1000000.0f};

// Whether any of the items can be part of a path.
bool haspathitem(const std::vector<ztarget>& parts) {
  for (const ztarget& p : parts)
    if (curveitem(p.item) || (p.item != nullptr && p.item->type == ITEM_CONLINE)) return true;
  return false;
}

}  // namespace

int iTwoSidedAgainstPath_impl(zdoc_tag* doc, zview_tag* view, const char* pathrefs) {
  zqueryscope scope(doc, view);
  std::vector<ztarget> parts;
  readreftext(doc, view, pathrefs, &parts);
  int result = -1;
  if (haspathitem(parts)) {
    zitem* path = buildpath(&parts, kWholePlane, 2);
    result = msgok() && path != nullptr ? 1 : 0;
    idelitemlist_impl(&path);
  }
  freetargets(&parts);
  std::memcpy(gwork->messagecode, scope.code, 6);
  return result;
}

int itrimdirection_impl(zdoc_tag* doc, zview_tag* view, const zitem* item, const char* cutrefs, zcoord_tag pick,
                        zcoord_tag* out) {
  if (item == nullptr || !curveitem(item)) return 0;
  zqueryscope scope(doc, view);
  std::vector<ztarget> cutters;
  readreftext(doc, view, cutrefs, &cutters);
  zcoord_tag nearest{};
  float p = 0.0f, dist = 0.0f;
  projpointitem(pick, item, &nearest, &p, &dist);
  bool any = false, self = false;
  bool below = false, above = false;
  float pb = 0.0f, pa = 0.0f;
  zcoord_tag xb{}, xa{};
  for (ztarget& c : cutters) {
    if (c.item->type != ITEM_LINE && c.item->type != ITEM_BEZIER) continue;
    const bool same =
        c.item->type == item->type &&
        (c.item->type == ITEM_LINE
             ? std::memcmp(&asline(c.item)->geom, &asline(item)->geom, sizeof(zgeomline)) == 0
             : std::memcmp(asbezier(c.item)->p, asbezier(item)->p, sizeof asbezier(item)->p) == 0);
    if (same) {
      self = true;
      break;
    }
    int16_t count = 0;
    intentry entries[kMaxIntEntries];
    intitems(item, c.item, kTol, &count, entries);
    for (int i = 0; i < count; ++i) {
      any = true;
      zcoord_tag at{};
      float d = 0.0f, sd = 0.0f;
      projpointitem({entries[i].x, entries[i].y}, item, &at, &d, &sd);
      if (d < p && (!below || d > pb)) {
        below = true;
        pb = d;
        xb = {entries[i].x, entries[i].y};
      } else if (d > p && (!above || d < pa)) {
        above = true;
        pa = d;
        xa = {entries[i].x, entries[i].y};
      }
    }
  }
  freetargets(&cutters);
  std::memcpy(gwork->messagecode, scope.code, 6);
  if (self) return 0;
  if (below && (!above || p - pb < pa - p)) {
    if (out != nullptr) *out = xb;
    return 2;
  }
  if (above) {
    if (out != nullptr) *out = xa;
    return 1;
  }
  return any ? 0 : 3;
}

namespace {

// Weight of how much the kept pieces cross the window's rectangle.
float windowweight(const zitem* kept, const zitem* rect) {
  float w = 0.0f;
  auto inside = [](float t) { return t > kIn && t < 1.0f - kIn; };
  auto atend = [](float t) { return std::fabs(t) <= kIn || std::fabs(t - 1.0f) <= kIn; };
  for (const zitem* k = kept; k != nullptr; k = k->next)
    for (const zitem* r = rect; r != nullptr; r = r->next) {
      int16_t count = 0;
      intentry entries[kMaxIntEntries];
      intitems(k, r, kTol, &count, entries);
      for (int i = 0; i < count; ++i) {
        const float a = entries[i].t1, b = entries[i].t2;
        if (inside(a) && inside(b)) w += 1.0f;
        else if ((inside(a) && atend(b)) || (atend(a) && inside(b))) w += 0.5f;
        else if (atend(a) && atend(b)) w += 0.25f;
      }
    }
  return w;
}

// Distance from the point to the nearest item of the list.
float listdistance(const zitem* list, zcoord_tag p) {
  zcoord_tag at{};
  float position = 0.0f;
  if (nearestlinepos(list, p, &at, &position) == nullptr) return 1e30f;
  return std::hypot(at.x - p.x, at.y - p.y);
}

// Of the path's offsets by d to either side (Beziers as lines and arcs
// first), the one nearer the point; a side whose offset comes out empty
// keeps the path itself, and with both empty the path is the answer.
// *negative tells that the negative side was taken.
zitem* nearercornerpath(zdoc_tag* doc, zitem* path, float d, float x, float y, bool* negative) {
  *negative = false;
  zitem* sides[2] = {nullptr, nullptr};
  for (int s = 0; s < 2; ++s) {
    sides[s] = icopyitemlist_impl(path, nullptr);
    expandbeziers(doc, &sides[s]);
    offsetanychain(s == 0 ? d : -d, 0, &sides[s]);
    clearmsg();
  }
  if (sides[0] == nullptr && sides[1] == nullptr) return path;
  const zcoord_tag corner{x, y};
  const float plus = sides[0] != nullptr ? listdistance(sides[0], corner) : listdistance(path, corner);
  const float minus = sides[1] != nullptr ? listdistance(sides[1], corner) : listdistance(path, corner);
  const int take = minus < plus ? 1 : 0;
  idelitemlist_impl(&sides[1 - take]);
  *negative = take == 1;
  return sides[take] != nullptr ? sides[take] : path;
}

void singletrim(const ztarget& it, const zitem* path, int side, zitem** kept, zitem** removed, int* state) {
  bool found = false;
  float best = 0.0f;
  for (const zitem* p = path; p != nullptr; p = p->next) {
    std::vector<intentry> xs;
    crossings(it.item, p, &xs);
    for (const intentry& x : xs) {
      if (side == 1 && x.t1 > 0.0f && (!found || x.t1 < best)) {
        best = x.t1;
        found = true;
      } else if (side == 0 && x.t1 < 1.0f && (!found || x.t1 > best)) {
        best = x.t1;
        found = true;
      }
    }
  }
  if (!found) return;
  zcurveseg seg{};
  itemgeom(it.item, &seg);
  zitem* keep = icopyitem_impl(it.item);
  zitem* drop = icopyitem_impl(it.item);
  if (side == 1) {
    curvetoitem(&seg, keep, 0.0f, best);
    if (best < 1.0f) curvetoitem(&seg, drop, best, 1.0f);
    else ideleteitem_impl(&drop);
  } else {
    curvetoitem(&seg, keep, best, 1.0f);
    if (best > 0.0f) curvetoitem(&seg, drop, 0.0f, best);
    else ideleteitem_impl(&drop);
  }
  appenditem(kept, keep);
  if (drop != nullptr) appenditem(removed, drop);
  *state = best > 1.0f + kIn || best < -kIn ? 2 : 1;
}

}  // namespace

int itrimside_impl(zdoc_tag* doc, zview_tag* view, const char* itemrefs, const char* pathrefs, float* offset, float x1,
                   float y1, float x2, float y2, int side, int* count, zitem** kept, zitem** removed, zitem** pathused,
                   zitem** trimmed, int* state) {
  if (side < -1 || side > 1) return side;
  zqueryscope scope(doc, view);
  std::vector<ztarget> items, parts;
  readreftext(doc, view, itemrefs, &items);
  readreftext(doc, view, pathrefs, &parts);
  *count = static_cast<int>(items.size());
  *kept = *removed = *pathused = *trimmed = nullptr;
  *state = 0;
  int result = side;
  if (items.empty() || pathrefs == nullptr) {
    result = -1;
  } else if (!haspathitem(parts)) {
    result = 3;
  } else {
    zitem* path = buildpath(&parts, kWholePlane, items.size());
    if (!msgok() || path == nullptr) {
      result = 4;
      setmsg("UINPTH");
      std::memcpy(scope.code, gwork->messagecode, 6);
    } else if (items.size() == 1 && std::fabs(offset != nullptr ? *offset : 0.0f) < kTol) {
      int dir = side;
      if (dir < 0) {
        zitem* cut = newlinexy(x1, y1, x2, y2);
        int16_t n = 0;
        intentry entries[kMaxIntEntries];
        intitems(items[0].item, cut, kTol, &n, entries);
        dir = -1;
        if (n > 0) {
          zcoord_tag at{};
          const int d = itrimdirection_impl(doc, view, items[0].item, pathrefs, {entries[0].x, entries[0].y}, &at);
          dir = d == 1 ? 1 : d == 2 ? 0 : -1;
        }
        ideleteitem_impl(&cut);
      }
      result = dir < 0 ? 0 : dir;
      if (dir >= 0) singletrim(items[0], path, dir, kept, removed, state);
      *pathused = path;
      path = nullptr;
    } else if (std::fabs(offset != nullptr ? *offset : 0.0f) > kTol) {
      // The cut runs along the offset of the path on the window's side.
      bool negative = false;
      zitem* chosen = nearercornerpath(doc, path, std::fabs(*offset), x1, y1, &negative);
      const bool positive = majoritypositive(items, chosen);
      setflags(&items, chosen, positive);
      if (side < 0) {
        zcurveseg seg{};
        itemgeom(path, &seg);
        zcurvepoint t{};
        curvepointtan(&seg, 0.0f, &t);
        zcoord_tag a{}, b{};
        itemstartpt(path, &a);
        itemstartpt(chosen, &b);
        const float cross = t.tx * (b.y - a.y) - t.ty * (b.x - a.x);
        side = (cross >= kTol) == positive ? 1 : 0;
      }
      for (const ztarget& it : items) splititem(it, chosen, side, positive, kept, removed, state);
      result = side;
      if (negative) *offset = -*offset;
      if (chosen != path) idelitemlist_impl(&path);
      *pathused = chosen;
      path = nullptr;
    } else {
      const bool positive = majoritypositive(items, path);
      setflags(&items, path, positive);
      if (side < 0) {
        zitem* rect = makerectchain(x1, y1, x2, y2);
        float weight[2] = {0.0f, 0.0f};
        for (int s = 0; s < 2; ++s) {
          zitem* k = nullptr;
          zitem* r = nullptr;
          int st = 0;
          for (const ztarget& it : items) splititem(it, path, s, positive, &k, &r, &st);
          weight[s] = windowweight(k, rect);
          idelitemlist_impl(&k);
          idelitemlist_impl(&r);
        }
        idelitemlist_impl(&rect);
        side = weight[0] > weight[1] ? 0 : 1;
      }
      for (const ztarget& it : items) splititem(it, path, side, positive, kept, removed, state);
      result = side;
      *pathused = path;
      path = nullptr;
    }
    idelitemlist_impl(&path);
  }
  for (ztarget& it : items) {
    appenditem(trimmed, it.item);
    it.item = nullptr;
  }
  freetargets(&parts);
  std::memcpy(gwork->messagecode, scope.code, 6);
  return result;
}
