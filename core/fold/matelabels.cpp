// Mate labels from the flat design.
#include "core/fold/matelabels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/longitems.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

// The name field has a fixed width and need not end in a terminator, so it is read at its full
// size and the padding of blanks and zero bytes is cut off.
std::string trimmed(const zsechead* h) {
  std::string n(h->name, sizeof h->name);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  return n;
}

// The number after the prefix of a section name (base 10 or 16), or -1.
long suffixnumber(const std::string& name, const char* prefix, int base) {
  const size_t n = std::strlen(prefix);
  if (name.compare(0, n, prefix) != 0) return -1;
  // A bare prefix counts as number 0. For the prefix MATE, "MATE12" gives 12 and "MATE1x" gives
  // -1, because text is left over after the digits.
  if (name.size() == n) return 0;
  char* end = nullptr;
  const long v = std::strtol(name.c_str() + n, &end, base);
  return end != nullptr && *end == '\0' ? v : -1;
}

bool matesectionheader(const zsechead* h) {
  if (h == nullptr || h->classcode != 907) return false;
  return suffixnumber(trimmed(h), "MATE", 10) >= 0;
}

// Gathers copies of the lines and beziers at any depth below the node, in section order. The
// copies belong to the caller, who can transform them without touching the flat design.
void leafitems(zitemtree* node, zitem** head, zitem** tail) {
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && (n->item->type == ITEM_LINE || n->item->type == ITEM_BEZIER))
        appenditemtail(icopyitem_impl(n->item), head, tail);
    } else if (n->kind == TREE_SECTION) {
      leafitems(n, head, tail);
    }
  });
}

float signedarea(const zitem* chain) { return calcchainarea(chain); }

float gap(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Where the wrap may stand on a chain: its item start farthest from a point
// inside it, and the item start farthest from that one.
struct zwrapchain {
  zitem* items = nullptr;
  zcoord_tag a{}, b{};
};

zcoord_tag farthestitemstart(const zitem* chain, zcoord_tag from) {
  zcoord_tag best = from;
  // Starting below zero lets the first item win even at distance 0. An empty chain gives back the
  // point it was asked about.
  float bd = -1.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    const zcoord_tag q = itemstartpoint(i);
    const float d = gap(q, from);
    if (d > bd) {
      bd = d;
      best = q;
    }
  }
  return best;
}

// The chain's own items from one of its wrap points to the other: restarted
// at the first and cut at the second.
zitem* chainpart(const zitem* chain, zcoord_tag from, zcoord_tag to) {
  // Works on a copy and follows the chain's own direction, so the part returned may be the longer
  // way round. Swapping the two points gives the other side.
  zitem* t = nullptr;
  zitem* copy = icopyitemlist_impl(chain, &t);
  splitchainatpoint(from, &copy);
  zitem* before = nullptr;
  zitem* after = nullptr;
  splitchainnear(copy, to, &before, &after);
  idelitemlist_impl(&copy);
  idelitemlist_impl(&after);
  return before;
}

void setcode(zitem* list, int16_t code) {
  for (zitem* i = list; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->typecode = code;
}

// A label no single path closes (an open stroke, loose pieces): every open
// chain widened into a band of half-width a, and the chains wrapped together
// by straight lines between their outermost points, turning as little as
// possible from the rightmost one; a wrap line that joins the two points of
// one chain follows that chain instead.
zitem* wrapoutline(const zitem* items, float a) {
  // The rule type is read from the first item and put back on the result at the end, since the
  // outline is rebuilt from new lines and merged trees.
  const int16_t code = static_cast<const zitemhdr*>(items)->typecode;
  zitem* t = nullptr;
  zitem* copy = icopyitemlist_impl(items, &t);
  zitemgroup* groups = groupitemchains(nullptr, &copy, 0, 0.0f, 0.005f);
  idelitemlist_impl(&copy);
  clearmsg();
  std::vector<zwrapchain> chains;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zcoord_tag s{}, e{};
    chainends(g->items, &s, &e);
    // Chains whose ends meet within 0.005 already enclose an area and are used as they are; the
    // rest need a width before an inside point can be found.
    if (gap(s, e) >= 0.005f) outlinechain(&g->items, a);
    clearmsg();
    if (g->items == nullptr) continue;
    zwrapchain c;
    c.items = g->items;
    // The items move to the wrap chain, so freeing the groups further down does not free them.
    g->items = nullptr;
    zcoord_tag inside{};
    findinsidepointchain(c.items, &inside);
    clearmsg();
    // Two farthest-point steps give an approximate long axis of the chain, and these two points
    // stand for it in the wrap.
    c.a = farthestitemstart(c.items, inside);
    c.b = farthestitemstart(c.items, c.a);
    chains.push_back(c);
  }
  freeitemgroups(groups);
  auto release = [&] {
    for (zwrapchain& c : chains) idelitemlist_impl(&c.items);
  };
  if (chains.empty()) return nullptr;

  std::vector<zcoord_tag> points;
  for (const zwrapchain& c : chains) {
    points.push_back(c.a);
    points.push_back(c.b);
  }
  // The rightmost point lies on the outside of the whole set, so a walk that starts there heading
  // upwards goes round it anticlockwise.
  size_t first = 0;
  for (size_t k = 1; k < points.size(); ++k)
    if (points[k].x > points[first].x) first = k;
  const zcoord_tag start = points[first];
  constexpr float kPi = 3.14159265f, kTwoPi = 6.28318531f;
  std::vector<std::pair<zcoord_tag, zcoord_tag>> lines;
  zcoord_tag at = start;
  float heading = kPi / 2;
  bool closed = false;
  // The step count is bounded by the number of points, so a walk that does not close still ends.
  for (size_t step = 0; step <= points.size() && !closed; ++step) {
    float bound = 10.0f;
    const zcoord_tag* chosen = nullptr;
    for (const zcoord_tag& q : points) {
      if (gap(q, at) <= 0.005f) continue;
      float turn = std::atan2(q.y - at.y, q.x - at.x) - heading;
      while (turn > kPi) turn -= kTwoPi;
      while (turn <= -kPi) turn += kTwoPi;
      // A turn straight back may come out just above minus pi through rounding. Counting it as
      // plus pi keeps it as a last choice, where the test below would refuse it. With a single
      // chain this is the step that leads from its second point back to the first.
      if (turn < -3.1415827f) turn = kPi;
      // Takes the smallest turn to the left, but allows up to 0.5 radians (about 29 degrees) to
      // the right, so points slightly inside the last direction are still reached.
      if (turn > -0.5f && turn < bound) {
        bound = turn;
        chosen = &q;
      }
    }
    if (chosen == nullptr) break;
    const zcoord_tag to = *chosen;
    lines.emplace_back(at, to);
    const float len = gap(at, to);
    heading = len < 1e-6f ? kPi / 2 : std::atan2(to.y - at.y, to.x - at.x);
    if (heading < 0) heading += kTwoPi;
    if (gap(to, start) <= 0.005f) {
      closed = true;
    } else {
      // If the lines lead from the start to P1, P2, P3 and then to P1 again, the first is dropped
      // and P1 to P2 to P3 to P1 remains as the loop.
      for (size_t k = 0; k + 1 < lines.size(); ++k) {
        if (gap(lines[k].second, to) <= 0.005f) {
          // The wrap came back to a point it passed: the loop is what follows it.
          lines.erase(lines.begin(), lines.begin() + static_cast<long>(k) + 1);
          closed = true;
          break;
        }
      }
    }
    at = to;
  }
  if (!closed || lines.empty()) {
    release();
    return nullptr;
  }

  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const auto& [p, q] : lines) {
    zitem* part = nullptr;
    for (const zwrapchain& c : chains) {
      // Both orders are compared because the wrap may pass a chain either way. For a lone chain
      // the two lines out and back are both replaced, and the result follows its own outline.
      if ((gap(p, c.a) < 0.005f && gap(q, c.b) < 0.005f) || (gap(p, c.b) < 0.005f && gap(q, c.a) < 0.005f)) {
        part = chainpart(c.items, p, q);
        break;
      }
    }
    if (part == nullptr) {
      zlineitem* l = newlinexy(p.x, p.y, q.x, q.y);
      part = l;
    }
    for (zitem* i = part; i != nullptr;) {
      zitem* n = i->next;
      i->next = nullptr;
      appenditemtail(i, &head, &tail);
      i = n;
    }
  }
  zitemtree* tree = nullptr;
  treeadditems(nullptr, head, 1, &tree);
  // The wrap passes through two points of a chain, so parts of it can stick out beyond the
  // straight lines. Merging the chain outlines into the wrap takes those parts in.
  for (zwrapchain& c : chains) {
    zitemtree* own = nullptr;
    treeadditems(nullptr, c.items, 1, &own);
    c.items = nullptr;
    if (tree == nullptr) {
      tree = own;
    } else {
      mergeitemtrees(0.005f, own, tree);
    }
    clearmsg();
  }
  // These items still belong to the tree, so they are copied before the tree is deleted.
  zitem* merged = tree != nullptr ? gettreeitems(tree, nullptr) : nullptr;
  zitem* t2 = nullptr;
  zitem* result = merged != nullptr ? icopyitemlist_impl(merged, &t2) : nullptr;
  ideletetree_impl(&tree);
  clearmsg();
  if (result == nullptr) return nullptr;
  setcode(result, code);
  mergechain(result, 0, 0.005f);
  return result;
}

}  // namespace

// One leading colon is dropped and the number is shown in hundredths: path ":A:MATE1" with 150
// gives "(A:MATE1,1.50)". The buffer grows with the path, so long paths are not cut.
std::string matelabeltext(const std::string& path, int number) {
  std::string p = path;
  if (!p.empty() && p[0] == ':') p.erase(0, 1);
  std::vector<char> b(p.size() + 64);
  std::snprintf(b.data(), b.size(), "(%s,%4.2f)", p.c_str(), number / 100.0);
  return b.data();
}

// The geometry pointer refers into the document's own tree and is not a copy. It can be null
// although the function returns true, so a caller has to check both.
bool readmatesection(zitemtree* section, zmatesection* out) {
  *out = zmatesection{};
  out->style = 1;
  if (section == nullptr || section->kind == TREE_LEAF) return false;
  // The parts are read as the kernel reads any part's attribute sections:
  // by their numbers, the L, NAME and SIDE sections required.
  zpartattrs attrs{};
  attrs.level = 0;
  out->hastexta = readpartattrs(section, &attrs);
  out->name = attrs.name;
  out->style = attrs.namenumber;
  out->side = attrs.sidenumber;
  out->line = attrs.level;
  out->colour = attrs.colour;
  out->width = attrs.width;
  out->nameshown = attrs.nameflag;
  out->sideshown = attrs.sideflag;
  out->textcode = attrs.textruletype;
  out->textheight = attrs.textsize;
  zitemtree* l = nullptr;
  finditembynum(section, 100, &l);
  if (l != nullptr && l->kind != TREE_LEAF && l->header != nullptr) out->geometry = l;
  return out->hastexta;
}

// First tries to trace one closed path round the items and falls back to wrapping them. The items
// passed in are left alone, and the result is a new list for the caller to free.
zitem* matelabeloutline(float width, const zitem* items) {
  if (items == nullptr) return nullptr;
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(items, &tail);
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copy, 1, &tree);
  // The start is the rightmost point of the items, a short item's only when
  // it lies clearly further right.
  zcoord_tag start{-1e10f, 0.0f};
  zgeomline at{};
  if (tree != nullptr) rightmostpointofsection(tree, &start, &at);
  clearmsg();
  zitem* result = nullptr;
  if (tree != nullptr && start.x > -1e9f) {
    // Growing tolerances let the path bridge small gaps in the drawing, while a clean drawing is
    // traced with the tightest one. The first usable path wins.
    for (float tol : {0.01f, 0.1f, 0.25f}) {
      zitem* path = followpathdefault(tree, start, 1.5707963f, start, 0, tol);
      clearmsg();
      // The path must have positive signed area beyond a sliver: at length 200 it has to enclose
      // more than 1.0. A path that runs out and back along an open stroke fails here and leaves
      // the label to the wrap.
      if (path != nullptr && signedarea(path) > 0.005f * listlength(path)) {
        mergechain(path, 0, 0.005f);
        result = path;
        break;
      }
      idelitemlist_impl(&path);
    }
  }
  clearmsg();
  ideletetree_impl(&tree);
  if (result != nullptr) return result;
  // The half-width has a floor of 0.5, so a label of width 0.4 is wrapped with 0.5 and one of
  // width 3 with 1.5.
  return wrapoutline(items, std::max(width * 0.5f, 0.5f));
}

// Finds a point inside the outline in a frame turned to the label's long axis, then carries it
// back. Without an outline the point stays at (0, 0).
void matelabelpoint(const zitem* geometry, const zitem* outline, zcoord_tag* point) {
  *point = {0, 0};
  if (outline == nullptr) return;
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = geometry != nullptr ? geometry : outline; i != nullptr; i = i->next) {
    zsize_tag b{};
    iitemextent_impl(i, &b);
    box.xmin = std::min(box.xmin, b.xmin);
    box.xmax = std::max(box.xmax, b.xmax);
    box.ymin = std::min(box.ymin, b.ymin);
    box.ymax = std::max(box.ymax, b.ymax);
  }
  const zcoord_tag m{0.5f * (box.xmin + box.xmax), 0.5f * (box.ymin + box.ymax)};
  auto farthest = [&](zcoord_tag from) {
    zcoord_tag best = from;
    float bd = -1.0f;
    for (const zitem* i = outline; i != nullptr; i = i->next) {
      zcoord_tag q{};
      igetmidpt_impl(i, &q);
      const float d = std::hypot(q.x - from.x, q.y - from.y);
      if (d > bd) {
        bd = d;
        best = q;
      }
    }
    return best;
  };
  // From the middle of the box to the farthest item midpoint, and from there to the farthest
  // again, gives the long axis. Its middle c is the origin of the turned frame.
  const zcoord_tag a = farthest(m), b = farthest(a);
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  // Below 0.005 the direction is undefined and dividing by the length would blow it up, so the x
  // axis is used.
  const zcoord_tag u = len < 0.005f ? zcoord_tag{1, 0} : zcoord_tag{(b.x - a.x) / len, (b.y - a.y) / len};
  const zcoord_tag c{0.5f * (a.x + b.x), 0.5f * (a.y + b.y)};
  // Turned so that the label's long direction runs along x.
  const ztransform_tag turn{-(u.x * c.x + u.y * c.y), -(-u.y * c.x + u.x * c.y), u.x, u.y, -u.y, u.x};
  zitem* t = nullptr;
  zitem* copy = icopyitemlist_impl(outline, &t);
  for (zitem* i = copy; i != nullptr; i = i->next) itranspitem_impl(&turn, i);
  zcoord_tag p{};
  findinsidepointchain(copy, &p);
  clearmsg();
  idelitemlist_impl(&copy);
  // Undoes the turn and the shift: with u = (0, 1), c = (5, 5) and p = (2, 0) the point becomes
  // (5, 7).
  point->x = c.x + u.x * p.x - u.y * p.y;
  point->y = c.y + u.y * p.x + u.x * p.y;
}

namespace {

// The sections a label may be drawn in: design and overlay sections, not
// the print's graphics groups or the manufacturing layers.
bool labelclass(int cls) {
  return (cls >= 0 && cls <= 2) || (cls >= 6 && cls <= 17) || cls == 22 || cls == 23 || cls == 907 || cls == 1000;
}

// Walks the sections depth first and extends the path by a colon and the name. A mate section is
// read and not searched further. The tail pointer is shared through the recursion, so the labels
// stand in the order their sections are met.
void collectlabels(zitemtree* section, const std::string& path, const ztransform_tag& place, zfoldmate** head,
                   zfoldmate*** tail) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_SECTION || n->header == nullptr) return;
    const std::string name = trimmed(n->header);
    const std::string here = path.empty() ? name : path + ":" + name;
    if (!matesectionheader(n->header)) {
      if (labelclass(n->header->classcode)) collectlabels(n, here, place, head, tail);
      return;
    }
    zmatesection ms;
    readmatesection(n, &ms);
    if (!ms.hastexta || ms.geometry == nullptr) return;
    zitem* geometry = nullptr;
    zitem* gtail = nullptr;
    leafitems(ms.geometry, &geometry, &gtail);
    // The geometry is moved into face coordinates before the outline is made, so outline, point
    // and shape all come out in one frame. The width is used as read.
    for (zitem* i = geometry; i != nullptr; i = i->next) itranspitem_impl(&place, i);
    zitem* outline = matelabeloutline(ms.width, geometry);
    if (outline == nullptr) {
      idelitemlist_impl(&geometry);
      return;
    }
    zfoldmate* m = newfoldmate();
    // The point is taken before the arcs are segmented, because it is derived from the item
    // midpoints and segmenting would shift those.
    matelabelpoint(geometry, outline, reinterpret_cast<zcoord_tag*>(m->point));
    segmentarcs(&outline, 0.0f, 0.5f);
    segmentarcs(&geometry, 0.0f, 0.5f);
    // Values are clamped before the narrowing so that 40000 becomes 32767 and does not wrap to a
    // negative number.
    m->kind = static_cast<int16_t>(std::clamp(ms.style, -32768, 32767));
    m->side = static_cast<int16_t>(std::clamp(ms.side, -32768, 32767));
    // The name field keeps 39 characters and its terminator.
    const size_t len = std::min(ms.name.size(), sizeof m->name - 1);
    std::memcpy(m->name, ms.name.data(), len);
    m->name[len] = '\0';
    // The label takes over both lists here, so they are not freed in this function once it exists.
    m->shape = geometry;
    m->markers = outline;
    m->width = ms.width;
    m->line = static_cast<int16_t>(std::clamp(ms.line, -32768, 32767));
    m->colour = ms.colour;
    appendtextitem(matelabeltext(here, n->firstnum), &m->items3);
    **tail = m;
    *tail = &m->next;
  });
}

}  // namespace

zfoldmate* makematelabels(zdoc_tag* flat, const ztransform_tag& placement) {
  if (flat == nullptr || flat->rootsection == nullptr) return nullptr;
  zfoldmate* head = nullptr;
  zfoldmate** tail = &head;
  collectlabels(flat->rootsection, "", placement, &head, &tail);
  clearmsg();
  return head;
}

// Labels hang in two lists: facenext links those of one face, and next links those of the design.
// Setting facenext to null ends the list even if the label was linked elsewhere before.
void addfacematelabel(zfoldmate* label, zfoldface* face) {
  if (label == nullptr || face == nullptr) return;
  zfoldmate** slot = &face->labels;
  while (*slot != nullptr) slot = &(*slot)->facenext;
  *slot = label;
  label->facenext = nullptr;
}

// Uses up the list passed in. A label whose point lies on a face moves to the design, and the
// others are freed, so the caller's pointer must not be used afterwards.
void attachmatelabels(zdoc_tag* doc3d, zfoldmate* labels, zfolddesign* design) {
  while (labels != nullptr) {
    zfoldmate* m = labels;
    labels = m->next;
    m->next = nullptr;
    // The last face holding the point: a face listed later lies over the
    // ones before it.
    zfoldface* on = nullptr;
    for (zfoldface* f = design != nullptr ? design->facelist : nullptr; f != nullptr; f = f->next) {
      // Entries marked as holes are not candidates for carrying a label.
      if (f->hole != 0 || f->outlineitems == nullptr) continue;
      zitem* t = nullptr;
      zitem* copy = icopyitemlist_impl(f->outlineitems, &t);
      zitemtree* tree = nullptr;
      buildlooptree(&copy, &tree);
      if (tree != nullptr && pointinlooptest(zcoord_tag{m->point[0], m->point[1]}, tree, 0.005f) == 1) on = f;
      ideletetree_impl(&tree);
      clearmsg();
    }
    if (on == nullptr) {
      freefoldmate(m);
      continue;
    }
    addfacematelabel(m, on);
    // The face has to be set before the fold is looked up, since matelabelfold compares the ends
    // of the folds with it. The ribbon is built for kind 2 labels.
    m->face = on;
    m->design = design;
    m->fold = matelabelfold(design, m);
    if (m->kind == 2) matelabelribbon(m);
    zfoldmate** slot = &design->mates;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = m;
  }
  if (doc3d != nullptr && doc3d->foldmodel != nullptr) doc3d->foldmodel->labelschanged = 1;
  mechanismglue(doc3d);
}

zfold* matelabelfold(const zfolddesign* design, const zfoldmate* label) {
  if (design == nullptr || label == nullptr || label->face == nullptr) return nullptr;
  zfold* best = nullptr;
  float longest = 0.0f;
  std::vector<float> lengths;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
    if (f->firstface != label->face && f->secondface != label->face) continue;
    const float d = std::hypot(f->end[0] - f->start[0], f->end[1] - f->start[1]);
    lengths.push_back(d);
    if (d > longest) {
      longest = d;
      best = f;
    }
  }
  // Two folds of nearly the same length: the label turns with neither.
  int near = 0;
  // The longest fold counts itself, so near is 1 when it stands alone. Lengths 100 and 70 give the
  // first fold; with 100 and 85 both exceed 80 and the result is null.
  for (float d : lengths)
    if (d > 0.8f * longest) ++near;
  return near > 1 ? nullptr : best;
}

bool iscorner(const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr || a->type != ITEM_LINE || b->type != ITEM_LINE) return true;
  const float ea = ifinishang_impl(&static_cast<const zlineitem*>(a)->geom);
  const float sb = iatang_impl(&static_cast<const zlineitem*>(b)->geom);
  // This is the cosine of the change of direction, and below 0.9 means more than about 26 degrees.
  // A bend of 20 degrees (0.94) continues a run and one of 45 degrees (0.71) ends it. Items that
  // are not lines count as corners.
  return std::cos(ea) * std::cos(sb) + std::sin(ea) * std::sin(sb) < 0.9f;
}

namespace {

bool joins(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }

// Runs of items joined end to start.
std::vector<zitem*> chainsof(const zitem* list) {
  std::vector<zitem*> out;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zcoord_tag last{};
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zcoord_tag s{}, e{};
    itemstartpt(i, &s);
    itemendpt(i, &e);
    // Joins neighbours in list order alone: two items that touch but are not listed one after the
    // other land in different chains. The chains are copies that the caller frees.
    if (head != nullptr && !joins(last, s)) {
      out.push_back(head);
      head = tail = nullptr;
    }
    appenditemtail(icopyitem_impl(i), &head, &tail);
    last = e;
  }
  if (head != nullptr) out.push_back(head);
  return out;
}

// Each item split into int(length / t) + 1 equal pieces (an arc into arcs),
// then arcs into straight segments.
zitem* subdivided(const zitem* list, float t) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) appenditemtail(icopyitem_impl(i), &head, &tail);
  if (head == nullptr) return nullptr;
  // Splitting comes before segmenting, so a long arc first becomes shorter arcs and the section
  // points stay evenly spread along it.
  splitlonglines(t, head);
  segmentarcs(&head, 0.0f, 0.5f);
  clearmsg();
  return head;
}

// A distance below 0 gives the start of the list and one beyond its length gives the end, so
// rounding in the caller cannot lead past either end.
zcoord_tag pointalong(const zitem* list, float d) {
  zcoord_tag p{};
  const zitem* last = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    last = i;
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    if (d <= g.length) {
      ipointonline_impl(&g, std::max(d, 0.0f), &p);
      return p;
    }
    d -= g.length;
  }
  if (last != nullptr) itemendpt(last, &p);
  return p;
}

// Fills the strip between p and q with triangles, taking a cross section at each item start of p
// and at its end. The two must run in opposite directions, as the sides of one outline do.
void addband(const zitem* p, const zitem* q, zfoldmate* label) {
  const float lp = listlength(p), lq = listlength(q);
  if (!(lp > 0.0f)) return;
  std::vector<zcoord_tag> sections;
  float u = 0.0f;
  for (const zitem* i = p; i != nullptr; i = i->next) {
    zcoord_tag s{};
    itemstartpt(i, &s);
    sections.push_back(s);
    u += itemlength(i);
  }
  zcoord_tag e{};
  zitem* lastp = nullptr;
  lastitem(const_cast<zitem*>(p), &lastp);
  itemendpt(lastp, &e);
  sections.push_back(e);
  // Vertices are stored as x, y pairs, so half the array size is the index of the next one.
  // Several bands can share the arrays this way.
  const int32_t base = static_cast<int32_t>(label->ribbonvertices.size() / 2);
  float along = 0.0f;
  const zitem* item = p;
  for (size_t k = 0; k < sections.size(); ++k) {
    const zcoord_tag a = sections[k];
    // Positions on q are scaled by length and counted from its far end. With p of length 12, q of
    // length 6 and 3 already covered, the partner point lies at 9 * 6 / 12 = 4.5 on q.
    const zcoord_tag b = pointalong(q, (lp - along) * lq / lp);
    const zcoord_tag v[4] = {a,
                             {0.6666666f * a.x + 0.33333334f * b.x, 0.6666666f * a.y + 0.33333334f * b.y},
                             {0.3333333f * a.x + 0.6666667f * b.x, 0.3333333f * a.y + 0.6666667f * b.y},
                             b};
    for (const zcoord_tag& x : v) {
      label->ribbonvertices.push_back(x.x);
      label->ribbonvertices.push_back(x.y);
    }
    // There is one more section than there are items. At the last one along has reached the length
    // of p, which pairs the end of p with the start of q.
    if (item != nullptr) {
      along += itemlength(item);
      item = item->next;
    }
  }
  const int32_t n = static_cast<int32_t>(sections.size()) - 1;
  for (int32_t j = 0; j < n; ++j) {
    // Four vertices per section make three quads between neighbours, two triangles apiece. For
    // base 0 and j = 0 the first triangle is 0, 4, 1.
    const int32_t a = base + 4 * j, b = base + 4 * (j + 1);
    const int32_t tri[6][3] = {{a, b, a + 1}, {a + 1, b, b + 1}, {a + 1, b + 1, a + 2},
                               {a + 2, b + 1, b + 2}, {a + 2, b + 2, a + 3}, {a + 3, b + 2, b + 3}};
    for (const auto& t : tri) label->ribbontriangles.insert(label->ribbontriangles.end(), t, t + 3);
  }
}

}  // namespace

void matelabelribbon(zfoldmate* label) {
  if (label == nullptr) return;
  label->ribbonvertices.clear();
  label->ribbontriangles.clear();
  const zitem* geometry = label->shape;
  if (geometry == nullptr) return;
  std::vector<zitem*> chains = chainsof(geometry);
  zcoord_tag s{}, e{};
  chainends(geometry, &s, &e);
  // A shape counts as closed when its items form one chain in list order and its ends meet. The
  // ribbon then comes from the outline; otherwise the strokes themselves are widened.
  const bool closed = chains.size() == 1 && joins(s, e);
  if (closed) {
    for (zitem* c : chains) idelitemlist_impl(&c);
    chains.clear();
    // The outline cut into runs at its corners.
    std::vector<zitem*> runs;
    zitem* head = nullptr;
    zitem* tail = nullptr;
    const zitem* prev = nullptr;
    for (const zitem* i = label->markers; i != nullptr; i = i->next) {
      if (prev != nullptr && iscorner(prev, i)) {
        runs.push_back(head);
        head = tail = nullptr;
      }
      appenditemtail(icopyitem_impl(i), &head, &tail);
      prev = i;
    }
    if (head != nullptr) runs.push_back(head);
    // The outline may start in the middle of a side. If there is no corner between its last and
    // first items, the last run is put in front of the first so that the side is whole again.
    if (runs.size() > 1 && prev != nullptr && !iscorner(prev, label->markers)) {
      iappitemlist_impl(runs.front(), &runs.back());
      runs.front() = runs.back();
      runs.pop_back();
    }
    // The band lies between the two longest runs. For a 60 by 5 rectangle these are the sides of
    // 60, with pieces of max(60 / 12, 3) = 5. Both follow the outline, so they run against each
    // other as addband expects. An outline with fewer than two runs, such as a circle, gets no
    // ribbon.
    if (runs.size() >= 2) {
      size_t a = 0;
      for (size_t k = 1; k < runs.size(); ++k)
        if (listlength(runs[k]) > listlength(runs[a])) a = k;
      size_t b = a == 0 ? 1 : 0;
      for (size_t k = 0; k < runs.size(); ++k)
        if (k != a && listlength(runs[k]) > listlength(runs[b])) b = k;
      const float t = std::max(listlength(runs[a]) / 12.0f, 3.0f);
      zitem* p = subdivided(runs[a], t);
      addband(p, runs[b], label);
      idelitemlist_impl(&p);
    }
    for (zitem* r : runs) idelitemlist_impl(&r);
    return;
  }
  // An open stroke is banded chain by chain: its items grouped into the
  // chains they connect into, in whatever order they were drawn.
  {
    // The chains are put back into one list and grouped again by where they connect, because the
    // first grouping depended on the order of the items.
    zitem* all = nullptr;
    zitem* tail = nullptr;
    for (zitem* c : chains) {
      while (c != nullptr) {
        zitem* i = c;
        c = i->next;
        i->next = nullptr;
        appenditemtail(i, &all, &tail);
      }
    }
    chains.clear();
    zitemgroup* groups = all != nullptr ? groupitemchains(nullptr, &all, 0, 0.0f, 0.005f) : nullptr;
    clearmsg();
    if (groups != nullptr) {
      for (zitemgroup* g = groups; g != nullptr; g = g->next) {
        if (g->items != nullptr) chains.push_back(g->items);
        g->items = nullptr;
      }
      freeitemgroups(groups);
    } else {
      chains = chainsof(all);
      idelitemlist_impl(&all);
    }
  }
  float longest = 0.0f;
  for (zitem* c : chains) longest = std::max(longest, listlength(c));
  // The piece length comes from the longest chain and applies to the others too: at 60 it is 5,
  // and a chain side of 8 is cut into int(8 / 5) + 1 = 2 pieces.
  const float t = std::max(longest / 12.0f, 3.0f);
  const float half = 0.5f * label->width;
  for (zitem* c : chains) {
    zitem* side1 = offsetchaincopy(half, 0, 1, c);
    zitem* side2 = offsetchaincopy(-half, 0, 1, c);
    clearmsg();
    if (side1 != nullptr && side2 != nullptr) {
      zitem* p = subdivided(side1, t);
      // Both offsets run the same way as the chain, so one is reversed to meet the opposite
      // direction addband needs. Without this the cross sections would join opposite ends of the
      // stroke.
      reverseitemlist(&side2);
      addband(p, side2, label);
      idelitemlist_impl(&p);
    }
    idelitemlist_impl(&side1);
    idelitemlist_impl(&side2);
    idelitemlist_impl(&c);
  }
}

void mechanismglue(zdoc_tag*) {}
