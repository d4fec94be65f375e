/*
 * Keeps the rule path settings in variables and gives access to the path sections under
 * ":RULEPATH:RULE". Paths are looked up by item number, and rulepathitems threads a path's leaf
 * items into one list on which the geometry helpers measure distances from its start.
 * pairrulepaths turns the joint of two paths into such a distance, by which matchpathcopies finds
 * the same joint on congruent copies; pathcrossings reports corners and crossings as distances
 * too. The lists are the tree's own items, so they are borrowed and last only while the tree stays
 * unchanged.
 */
#include "core/mfg/rulepathlayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/congruentsections.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/style/rulekinds.h"

namespace {

// In the order the variables are read and defined.
const char* const kParamNames[12] = {"OPTLV",  "REBRGE", "OUTSPL", "LD2TRL", "L2R",    "XPATH",
                                     "CIRDIA", "MXHOR",  "MXVER",  "ROTWID", "FLTHGT", "MKLEN"};

// Lengths are kept in millimetres, the variables in drawing units.
float lengthscale(const zdoc_tag* doc) { return doc->unitscale - 1.0f > 0.005f ? 25.4f : 1.0f; }

// A missing variable is a normal answer, so any message is cleared on both outcomes. The value may
// be used only when the result is true.
bool readreal(zdoc_tag* doc, const char* name, float* v) {
  const bool ok = varexists(doc, name) && getrealvarbyname(doc, name, v) != 0;
  clearmsg();
  return ok;
}

// The entries of a section in number order.
std::vector<zitemtree*> entriesof(zitemtree* section) {
  // Entries are collected before the caller acts on them, so a loop over the result may relink
  // items without disturbing the walk.
  std::vector<zitemtree*> out;
  foreachsectionentry(section, [&](zitemtree* n) { out.push_back(n); });
  return out;
}

}  // namespace

int readrulepathparams(zdoc_tag* doc, zrulepathparams* params) {
  if (params == nullptr) return 0;
  *params = zrulepathparams{};
  // These follow the order of kParamNames, not the order of the fields, so the assignments below
  // pick by index. The six default lengths are already millimetres and are not scaled.
  float values[12] = {2, 1, 1, 0, 0, 0, 127.0f, 12.7f, 9.525f, 19.05f, 12.7f, 9.525f};
  bool marklength = false;
  if (doc != nullptr) {
    const float scale = lengthscale(doc);
    char name[32];
    for (int i = 0; i < 12; ++i) {
      std::snprintf(name, sizeof name, "RLMAP.PARAM.%s", kParamNames[i]);
      float v = 0.0f;
      if (!readreal(doc, name, &v)) continue;
      // Flags are plain numbers; the lengths from index 6 on are converted. In an inch drawing a
      // stored 5 becomes 5 * 25.4 = 127, the same as the default.
      values[i] = i < 6 ? v : v * scale;
      if (i == 11) marklength = true;
    }
  }
  // The variables are reals, so a flag is rounded: 1.9996 + 0.5 = 2.4996 truncates to 2, where a
  // bare cast would give 1.
  for (int i = 0; i < 6; ++i) params->flags[i] = static_cast<int16_t>(std::trunc(values[i] + 0.5f));
  params->circlediameter = values[6];
  params->rotaryhorizontal = values[7];
  params->flatvertical = values[8];
  params->rotarywidth = values[9];
  params->flatheight = values[10];
  params->marklength = values[11];
  return marklength ? 1 : 0;
}

int writerulepathparams(zdoc_tag* doc, const zrulepathparams* params) {
  if (doc == nullptr || params == nullptr) return 0;
  const float scale = lengthscale(doc);
  // The reverse of reading, in the same index order: 127 goes back as 5 in an inch drawing. A
  // change to kParamNames has to be carried into this array and the one in readrulepathparams.
  const float values[12] = {float(params->flags[0]), float(params->flags[1]), float(params->flags[2]),
                            float(params->flags[3]), float(params->flags[4]), float(params->flags[5]),
                            params->circlediameter / scale, params->rotaryhorizontal / scale,
                            params->flatvertical / scale,   params->rotarywidth / scale,
                            params->flatheight / scale,     params->marklength / scale};
  definevarbyname(doc, "RLMAP.");
  clearmsg();
  definevarbyname(doc, "RLMAP.PARAM.");
  clearmsg();
  char name[32];
  int stored = 0;
  for (int i = 0; i < 12; ++i) {
    std::snprintf(name, sizeof name, "RLMAP.PARAM.%s", kParamNames[i]);
    if (!varexists(doc, name)) definevarbyname(doc, name);
    clearmsg();
    stored = setrealvarbyname(doc, name, values[i]);
    clearmsg();
  }
  return stored != 0 ? 1 : 0;
}

float rotarystretchfactor(zdoc_tag* doc) {
  if (doc == nullptr) return 1.0f;
  float rdb = 0.0f, d = 0.0f, c = 0.0f;
  if (!readreal(doc, "DPRS.RDB", &rdb) || static_cast<int>(rdb) == 0) return 1.0f;
  if (!readreal(doc, "DPRS.DESLEV", &d) || !readreal(doc, "DPRS.CLNLEV", &c)) return 1.0f;
  // The second test keeps the division finite. With d = 470 and c = 480 the factor is about 0.979.
  if (std::fabs(d - 1.0f) < 0.005f || std::fabs(c) < 0.005f) return 1.0f;
  return d / c;
}

zitemtree* rulepathsection(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zenviron env{};
  const bool found = igetsecenv_impl(doc, ":RULEPATH:RULE", &env) != 0 && env.node != nullptr;
  clearmsg();
  return found ? env.node : nullptr;
}

bool isrulepathnode(const zitemtree* n) {
  return n != nullptr && n->header != nullptr && n->kind != TREE_INCLUDE && n->header->classcode == kRulePathClass;
}

zitemtree* findrulepathnode(zdoc_tag* doc, int itemnum) {
  zitemtree* rule = rulepathsection(doc);
  if (rule == nullptr) return nullptr;
  zitemtree* node = nullptr;
  finditembynum(rule, itemnum, &node);
  return node != nullptr && node->header != nullptr ? node : nullptr;
}

// The nodes come in the order of the congruence class, so the path asked for need not be nodes[0].
// The array needs room for kMaxRulePathNodes entries. A path found in no class is returned alone,
// so an existing path gives at least 1.
int rulepathcopies(zdoc_tag* doc, bool copies, bool swap, int itemnum, zitemtree** nodes) {
  zitemtree* path = findrulepathnode(doc, itemnum);
  if (path == nullptr) return 0;
  if (!copies) {
    nodes[0] = path;
    return 1;
  }
  zenviron env;
  initenviron(doc, rulepathsection(doc), &env);
  zcongsettings st{};
  st.rotate = st.mirror = st.plainmirror = swap ? 1 : 0;
  st.depth = 1;
  st.tolerance = 0.0254f;
  zrepeatgroup* classes = nullptr;
  findcongsections(&env, &st, &classes);
  int count = 0;
  for (const zrepeatgroup* c = classes; c != nullptr && count == 0; c = c->next) {
    bool mine = false;
    for (const zrepeatmember* m = c->members; m != nullptr; m = m->next) mine = mine || m->section == path;
    if (!mine) continue;
    for (const zrepeatmember* m = c->members; m != nullptr && count < kMaxRulePathNodes; m = m->next)
      nodes[count++] = m->section;
  }
  freerepeatlist(&classes);
  if (count == 0) nodes[count++] = path;
  return count;
}

// Nothing is copied, so a caller must not free the list and has to copy it before moving or
// reversing items. Calling this again on an unchanged path writes the same links, which is why
// pairrulepaths can do so freely.
zitem* rulepathitems(zitemtree* path) {
  if (path == nullptr) return nullptr;
  zitem* head = nullptr;
  zitem** link = &head;
  for (zitemtree* n : entriesof(path)) {
    if (n->kind != TREE_LEAF || n->header != nullptr || n->item == nullptr) continue;
    *link = n->item;
    link = &n->item->next;
  }
  *link = nullptr;
  // The marker stays in the tree; the returned head just moves past it, so distances along the
  // list start at the first real item.
  if (head != nullptr && head->type != ITEM_SECEND && static_cast<zitemhdr*>(head)->typecode == 0) head = head->next;
  return head;
}

int rulepathsoftype(zdoc_tag* doc, int ruletype, zitemtree** nodes) {
  zitemtree* rule = rulepathsection(doc);
  if (rule == nullptr) return 0;
  int count = 0;
  for (zitemtree* n : entriesof(rule)) {
    if (!isrulepathnode(n) || n->firstnum > 30000) continue;
    bool has = false;
    for (zitemtree* leaf : entriesof(n))
      if (leaf->kind == TREE_LEAF && leaf->item != nullptr && leaf->item->type != ITEM_SECEND &&
          static_cast<zitemhdr*>(leaf->item)->typecode == ruletype)
        has = true;
    if (has && count < kMaxRulePathNodes) nodes[count++] = n;
  }
  return count;
}

int selectedrulepaths(const zselitemref* selection, zitemtree** nodes) {
  int count = 0;
  for (const zselitemref* r = selection; r != nullptr; r = r->next) {
    for (const zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
      // An upper bound below the lower one stands for a single number: from 120 to 0 selects just
      // 120. A section covered by two ranges is written twice.
      const int to = range->to < range->from ? range->from : range->to;
      for (zitemtree* n : entriesof(r->env.node))
        if (n->firstnum >= range->from && n->firstnum <= to && count < kMaxRulePathNodes) nodes[count++] = n;
    }
  }
  return count;
}

void renumberrulepaths(zitemtree* rule) {
  if (rule == nullptr) return;
  // Joining a node may move its neighbours into other nodes: the paths are
  // found again by number each time.
  std::vector<int> numbers;
  for (zitemtree* n : entriesof(rule))
    if (n->firstnum >= 91 && n->firstnum <= 29999) numbers.push_back(n->firstnum);
  // Numbers only fall, so the sections taken in order never meet one
  // another's new number.
  int k = 0;
  for (int number : numbers) {
    ++k;
    // k counts lead hole groups as well as paths, so a group in second place leaves the paths
    // around it as PATH1 and PATH3. Sections 100, 130 and 150 become 100, 110 and 120.
    const int target = 90 + 10 * k;
    if (number == target) continue;
    zitemtree* detached = nullptr;
    unlinkitembynum(rule, number, &detached);
    if (detached == nullptr) continue;
    detached->firstnum = detached->lastnum = static_cast<int16_t>(target);
    if (isrulepathnode(detached)) {
      char name[16];
      std::snprintf(name, sizeof name, "PATH%-6d", k);
      // The format pads the name with blanks to the ten characters that are copied; no terminating
      // zero goes into the header.
      std::memcpy(detached->header->name, name, 10);
    }
    ijointree_impl(detached, rule);
  }
}

int rulepathlinetype(zitemtree* path, int16_t* subtype) {
  if (subtype != nullptr) *subtype = -1;
  zitem* items = rulepathitems(path);
  if (items != nullptr && items->type != ITEM_SECEND && static_cast<zitemhdr*>(items)->typecode == 0)
    items = items->next;
  if (items == nullptr || (items->type != ITEM_LINE && items->type != ITEM_BEZIER)) return 0;
  if (subtype != nullptr)
    *subtype = items->type == ITEM_LINE ? static_cast<zlineitem*>(items)->bridgeset
                                        : static_cast<zbezieritem*>(items)->flag;
  return static_cast<zitemhdr*>(items)->typecode;
}

// ---- Pairing paths and crossings

namespace {

constexpr float kSame = 0.005f;

// Each axis is tested by itself, so points almost 0.007 apart on a diagonal still coincide.
bool coincide(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

zcoord_tag startpoint(const zitem* i) {
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.startx, g.starty};
}
zcoord_tag endpoint(const zitem* i) {
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.endx, g.endy};
}

// The first and last items must be lines or arcs, because startpoint and endpoint cast without
// checking. A path that begins or ends with a curve item fails here and cannot be matched by its
// ends.
bool pathends(zitem* list, zcoord_tag* s, zcoord_tag* e) {
  if (list == nullptr || list->type != ITEM_LINE) return false;
  zitem* last = list;
  while (last->next != nullptr) last = last->next;
  if (last->type != ITEM_LINE) return false;
  *s = startpoint(list);
  *e = endpoint(last);
  return true;
}

// The point at the distance along a path's items (past the end: its end).
zcoord_tag pointalong(zitem* items, float d) {
  zcoord_tag p{};
  float rest = d;
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<zlineitem*>(i)->geom;
    // With items of 30 and 20, a distance of 40 leaves 10 after the first and lands 10 into the
    // second. Exactly 30 is still the end of the first.
    if (rest <= g.length || i->next == nullptr) {
      ipointonline_impl(&g, std::fmin(rest, g.length), &p);
      return p;
    }
    rest -= g.length;
  }
  return p;
}

// Distance along the items of the point's foot on the nearest item.
float positionalong(zitem* items, zcoord_tag p) {
  float best = -1.0f, bestdist = 0.0f, before = 0.0f;
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<zlineitem*>(i)->geom;
    float pos = 0.0f;
    if (g.radius > 0.0f) {
      const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
      const double a = std::atan2(p.y - g.centrey, p.x - g.centrex);
      // The turn from the arc's start to the point, counted in the arc's own direction and brought
      // into the range from 0 to one full turn. Times the radius it is a distance: a quarter turn
      // at radius 10 gives about 15.7.
      double turn = (g.sweep >= 0.0f ? 1.0 : -1.0) * (a - a0);
      turn -= 2.0 * 3.14159265358979 * std::floor(turn / (2.0 * 3.14159265358979));
      pos = static_cast<float>(turn * g.radius);
    } else if (g.length > 0.0f) {
      // The dot product with the line's direction. For a line from (0,0) to (10,0) and the point
      // (4,3) it is 40 / 10 = 4, with the foot 3 away from the point.
      pos = ((p.x - g.startx) * (g.endx - g.startx) + (p.y - g.starty) * (g.endy - g.starty)) / g.length;
    }
    pos = std::fmax(0.0f, std::fmin(pos, g.length));
    zcoord_tag foot{};
    ipointonline_impl(&g, pos, &foot);
    const float d = std::hypot(foot.x - p.x, foot.y - p.y);
    // At equal distance the earlier item keeps the match. The lengths of the items passed so far
    // are added, so the result counts from the start of the list.
    if (best < 0.0f || d < bestdist) {
      best = before + pos;
      bestdist = d;
    }
    before += g.length;
  }
  return std::fmax(best, 0.0f);
}

// On an arc the radius vector is turned by a quarter, its sign following the sweep: at (r,0) from
// the centre a positive sweep gives (0,1). An item without length gives (1,0), so the result is
// still a unit vector.
zcoord_tag unittangent(const zgeomline& g, bool atend) {
  if (g.radius > 0.0f) {
    const float px = atend ? g.endx : g.startx, py = atend ? g.endy : g.starty;
    const float rx = px - g.centrex, ry = py - g.centrey, l = std::hypot(rx, ry);
    const float s = g.sweep >= 0.0f ? 1.0f : -1.0f;
    return l > 0 ? zcoord_tag{-ry / l * s, rx / l * s} : zcoord_tag{1, 0};
  }
  const float dx = g.endx - g.startx, dy = g.endy - g.starty, l = std::hypot(dx, dy);
  return l > 0 ? zcoord_tag{dx / l, dy / l} : zcoord_tag{1, 0};
}

}  // namespace

// One position serves all copies because congruent paths have equal lengths up to the joint,
// provided they run the same way. Partners are gathered first, so when one is missing q is still
// in the caller's order.
bool matchpathcopies(zitemtree** p, int np, zitemtree** q, int nq, float position) {
  std::vector<zitemtree*> partners;
  for (int i = 0; i < np; ++i) {
    const zcoord_tag at = pointalong(rulepathitems(p[i]), position);
    zitemtree* found = nullptr;
    for (int j = 0; j < nq; ++j) {
      zcoord_tag s, e;
      if (!pathends(rulepathitems(q[j]), &s, &e)) continue;
      if (coincide(s, at) || coincide(e, at)) found = q[j];
    }
    if (found == nullptr) return false;
    partners.push_back(found);
  }
  for (size_t i = 0; i < partners.size(); ++i) q[i] = partners[i];
  return true;
}

int pairrulepaths(zdoc_tag* doc, bool copies, int a, int b, zitemtree** nodesa, zitemtree** nodesb) {
  if (rulepathsection(doc) == nullptr) return 0;
  int n = rulepathcopies(doc, copies, true, a, nodesa);
  int m = rulepathcopies(doc, copies, true, b, nodesb);
  if (n == 0 || m == 0) return 0;
  if ((n <= 1 && m <= 1) || a == b) return n;
  auto fallback = [&] {
    nodesa[0] = findrulepathnode(doc, a);
    nodesb[0] = findrulepathnode(doc, b);
    return 1;
  };
  // Equal arrays mean that a and b are congruent to each other, so nothing tells the copies of one
  // from those of the other. Leaving out the rotated and mirrored copies may part them; if the
  // class does not shrink or fewer than two remain, just the two given paths are paired.
  if (n == m && std::equal(nodesa, nodesa + n, nodesb)) {
    const int n2 = rulepathcopies(doc, copies, false, a, nodesa);
    const int m2 = rulepathcopies(doc, copies, false, b, nodesb);
    if (n2 != m2 || n2 < 2 || n2 >= n) return fallback();
    n = m = n2;
  }
  zitem* ia = rulepathitems(findrulepathnode(doc, a));
  zcoord_tag sa, ea, sb, eb;
  if (!pathends(ia, &sa, &ea) || !pathends(rulepathitems(findrulepathnode(doc, b)), &sb, &eb)) return fallback();
  zcoord_tag joint{};
  // The start of a is tried first, so two paths that meet at both ends are paired at a's start.
  if (coincide(sa, sb) || coincide(sa, eb)) joint = sa;
  else if (coincide(ea, sb) || coincide(ea, eb)) joint = ea;
  else return fallback();
  const float alonga = positionalong(rulepathitems(findrulepathnode(doc, a)), joint);
  const float alongb = positionalong(rulepathitems(findrulepathnode(doc, b)), joint);
  // The smaller set leads, since each of its paths needs a partner, and the other array is
  // reordered to fit. With 4 copies of a and 2 of b the result is 2 pairs.
  if (m >= n) {
    if (matchpathcopies(nodesa, n, nodesb, m, alonga)) return n;
  } else {
    if (matchpathcopies(nodesb, m, nodesa, n, alongb)) return m;
  }
  return fallback();
}

bool onstripline(zdoc_tag* doc, const zitem* crossing) {
  if (doc == nullptr || crossing == nullptr || crossing->type != ITEM_LINE) return false;
  zenviron strip{};
  const bool found = igetsecenv_impl(doc, ":STRIP", &strip) != 0 && strip.node != nullptr;
  clearmsg();
  if (!found) return false;
  const zgeomline& c = static_cast<const zlineitem*>(crossing)->geom;
  auto onit = [&](zcoord_tag p) {
    // positionalong follows the next links, so the crossing is cut loose for the call and its link
    // put back afterwards. Otherwise the point could be measured against a later item.
    zitem* one = const_cast<zitem*>(crossing);
    zitem* saved = one->next;
    one->next = nullptr;
    const float pos = positionalong(one, p);
    one->next = saved;
    zcoord_tag foot{};
    ipointonline_impl(&c, pos, &foot);
    return std::hypot(foot.x - p.x, foot.y - p.y) <= kSame;
  };
  zsearch* state = nullptr;
  startnearsearch(&strip, crossing, kSame, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  bool covered = false;
  while (state != nullptr && !covered) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE && static_cast<zlineitem*>(item)->geom.length > 0.1f &&
        getrulekind(static_cast<zitemhdr*>(item)->typecode) == 1) {
      zcoord_tag mid{};
      igetmidpt_impl(item, &mid);
      // The stripping piece has to lie along the crossing, not just touch it. The middle is tested
      // too because a line and an arc can share both ends.
      covered = onit(startpoint(item)) && onit(mid) && onit(endpoint(item));
    }
    ideleteitem_impl(&item);
  }
  // The search is still open when a covering rule ended the loop early.
  if (state != nullptr) endsearch(&state);
  clearmsg();
  return covered;
}

int pathcrossings(const zenviron* env, const zitemtree* pathsection, const zitem* items, float clearance,
                  float* positions, int16_t* kinds) {
  int count = 0;
  auto insert = [&](float at, int16_t kind) {
    if (count >= kMaxPathCrossings) return;
    int k = count;
    while (k > 0 && positions[k - 1] > at) {
      positions[k] = positions[k - 1];
      kinds[k] = kinds[k - 1];
      --k;
    }
    positions[k] = at;
    kinds[k] = kind;
    ++count;
  };
  // Entered before anything else, so positions[count - 1] at the end of the function is valid even
  // for an empty list.
  insert(0.0f, 2);
  float L = 0.0f;
  zdoc_tag* doc = env != nullptr ? env->document : nullptr;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    // The joint to the next item.
    const zitem* next = i->next;
    if (next != nullptr && next->type == ITEM_LINE) {
      const zgeomline& h = static_cast<const zlineitem*>(next)->geom;
      bool entry = true;
      if (clearance > 0.0f) {
        const zcoord_tag u = unittangent(g, true), v = unittangent(h, false);
        const bool smallarc =
            (g.radius > 0.0f && g.radius < clearance) || (h.radius > 0.0f && h.radius < clearance);
        // A joint within 5 degrees of straight is no corner, unless an arc with a radius below the
        // clearance touches it. Without a clearance the joints between line items are all entered.
        if (u.x * v.x + u.y * v.y > std::cos(5.0f * 0.01745329f) && !smallarc) entry = false;
      }
      if (entry) insert(L + g.length, 2);
    }
    // Crossings with the rules near this item.
    if (env != nullptr && env->node != nullptr) {
      zsearch* state = nullptr;
      startnearsearch(env, i, kSame, nullptr, 0, &identitytrans, 1, &state);
      zitem* other = nullptr;
      while (state != nullptr) {
        nextnearitem(&state, &other);
        if (other == nullptr) break;
        // Items of the path's own section would meet it at its joints and are not crossings.
        if (other->type == ITEM_LINE && state->environment.node != pathsection) {
          int16_t n = 0;
          zcoord_tag p1{}, p2{};
          iintersect_impl(&g, &static_cast<zlineitem*>(other)->geom, &n, &p1, &p2);
          for (int k = 0; k < n && k < 2; ++k) {
            zitem* one = icopyitem_impl(i);
            one->next = nullptr;
            const float at = L + positionalong(one, k == 0 ? p1 : p2);
            ideleteitem_impl(&one);
            bool near = false;
            // The joint ahead is already entered, so a rule through a corner finds it within 0.005
            // and the corner keeps kind 2. Two items of 50 at a right angle, crossed at 20, give
            // 0, 20, 50 and 100 with kinds 2, 1, 2 and 2.
            for (int e = 0; e < count && !near; ++e) near = std::fabs(positions[e] - at) < kSame;
            if (!near) insert(at, onstripline(doc, other) ? 0 : 1);
          }
        }
        ideleteitem_impl(&other);
      }
      clearmsg();
    }
    L += g.length;
  }
  if (count < kMaxPathCrossings && L > positions[count - 1] + kSame) insert(L, 2);
  return count;
}
