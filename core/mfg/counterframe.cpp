#include "core/mfg/counterframe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/cmds/geomtools.h"
#include "core/cmds/ruledesigns.h"
#include "core/geom/itemends.h"
#include "core/graphics/printitems.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countermake.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/layout.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/steelcounter.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/search.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/undoexec.h"
#include "core/model/undorecords.h"
#include "core/style/rulekinds.h"
#include "core/style/typetables.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"

namespace {

bool inset(int code, const std::set<int>& codes) { return codes.count(code) != 0; }

// The extent of the line and arc items of a top-level section whose rule
// types are in the set; false when there are none.
bool ruleextent(zdoc_tag* doc, const char* name, const std::set<int>& types, zsize_tag* out) {
  zitemtree* s = findsubsection(doc->rootsection, name);
  clearmsg();
  if (s == nullptr) return false;
  bool any = false;
  std::vector<zitemtree*> stack{s};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      const zitem* i = n->item;
      if (i == nullptr || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) continue;
      if (!inset(static_cast<const zitemhdr*>(i)->typecode, types)) continue;
      zsize_tag e{};
      itemextent(doc, i, 0, &e);
      if (!any) *out = e;
      else *out = {std::min(out->xmin, e.xmin), std::max(out->xmax, e.xmax), std::min(out->ymin, e.ymin),
                   std::max(out->ymax, e.ymax)};
      any = true;
      continue;
    }
    if (n->kind == TREE_INCLUDE) continue;
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  return any;
}

bool sectionextent(zdoc_tag* doc, const char* name, zsize_tag* out) {
  zitemtree* s = findsubsection(doc->rootsection, name);
  clearmsg();
  if (s == nullptr || treenodeempty(s)) return false;
  *out = s->extent;
  return true;
}

zitemtree* childsection(zitemtree* parent, const char* name) {
  zitemtree* s = findsubsection(parent, name);
  clearmsg();
  if (s != nullptr) return s;
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, lastitemnum(parent) + 100, parent);
  s = findsubsection(parent, name);
  clearmsg();
  return s;
}

float readreal(zdoc_tag* doc, const char* name) {
  float v = 0.0f;
  if (varexists(doc, name)) getrealvarbyname(doc, name, &v);
  clearmsg();
  return v;
}

void movelist(zitem* list, float dx, float dy) {
  const ztransform_tag t{dx, dy, 1, 0, 0, 1};
  for (zitem* i = list; i != nullptr; i = i->next) itranspitem_impl(&t, i);
}

// Rule kinds that block a placement: the counter's own rule types count
// as cutting (100, 101, 108, 110..112) or marking (102..107, 109, 113).
int blockingkind(int code) {
  if (code == 100 || code == 101 || code == 108 || (code >= 110 && code <= 112)) return 3;
  if (code == 103) return 4;
  if ((code >= 102 && code <= 107) || code == 109 || code == 113) return 2;
  if (code < 0 || code > 272) return 0;
  return getrulekind(code);
}

}  // namespace

bool placeinfreespace(zdoc_tag* doc, zitemtree* counterlayer, zitem* geometry, int mode) {
  if (doc == nullptr || geometry == nullptr) return false;
  constexpr float kCell = 1.5f;
  constexpr int kReach = 50;  // cells: 75 either way
  zsize_tag g{};
  itemlistextent(geometry, &g);
  const zsize_tag window{g.xmin - 86, g.xmax + 86, g.ymin - 86, g.ymax + 86};
  const int nx = static_cast<int>(std::ceil((window.xmax - window.xmin) / kCell)) + 1;
  const int ny = static_cast<int>(std::ceil((window.ymax - window.ymin) / kCell)) + 1;
  std::vector<uint8_t> taken(static_cast<size_t>(nx) * static_cast<size_t>(ny), 0);
  auto mark = [&](float x, float y) {
    const int cx = static_cast<int>(std::floor((x - window.xmin) / kCell));
    const int cy = static_cast<int>(std::floor((y - window.ymin) / kCell));
    if (cx >= 0 && cy >= 0 && cx < nx && cy < ny) taken[static_cast<size_t>(cy) * nx + cx] = 1;
  };
  // Obstacles: rules of the layout, the strip, the die and the counter layer.
  std::vector<zitemtree*> sources;
  for (const char* name : {"L1", "STRIP", "DIE"}) {
    if (mode != 0 && std::strcmp(name, "DIE") == 0) continue;
    zitemtree* s = findsubsection(doc->rootsection, name);
    clearmsg();
    if (s != nullptr) sources.push_back(s);
  }
  if (counterlayer != nullptr) sources.push_back(counterlayer);
  // Milled channels (rule type 110) block their whole inside: all their
  // items are kept to close into outlines, since an outline that reaches
  // into the window may have sides that do not.
  zitem* channelitems = nullptr;
  for (zitemtree* source : sources) {
    zenviron env;
    initenviron(doc, source, &env);
    zseldata filter;
    iinitseldata_impl(&filter);
    parsetypeset(&filter, "0..2,9,100..", nullptr);
    zsearch* state = nullptr;
    startnearsearch(&env, nullptr, 0.0f, &filter, 0, &identitytrans, 1, &state);
    idelseldata_impl(&filter);
    zitem* item = nullptr;
    while (state != nullptr) {
      nextnearitem(&state, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_LINE && asline(item)->typecode == 110) appenditem(&channelitems, icopyitem_impl(item));
      if (item->type == ITEM_LINE) {
        const int kind = blockingkind(static_cast<zitemhdr*>(item)->typecode);
        const zgeomline& l = asline(item)->geom;
        if (kind >= 1 && kind <= 5) {
          const int steps = std::max(1, static_cast<int>(std::ceil(l.length / (kCell / 1.01f))));
          for (int k = 0; k <= steps; ++k) {
            zcoord_tag p{};
            ipointonline_impl(&l, l.length * static_cast<float>(k) / static_cast<float>(steps), &p);
            mark(p.x, p.y);
          }
        }
      }
      ideleteitem_impl(&item);
    }
    clearmsg();
  }
  if (channelitems != nullptr) {
    zitemtree* tree = nullptr;
    treeadditems(nullptr, channelitems, 0, &tree);
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    if (tree != nullptr) formloops(7, 0.005f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
    clearmsg();
    if (tree != nullptr) ideletetree_impl(&tree);
    idelitemlist_impl(&gaps);
    // Only closed outlines come back; open runs of channel rules block no
    // more than the cells they pass through.
    for (zitem* loop : chainsofloops(loops)) {
      zsize_tag e{};
      itemlistextent(loop, &e);
      zitemtree* lt = nullptr;
      treeadditems(nullptr, loop, 0, &lt);
      if (lt == nullptr) idelitemlist_impl(&loop);
      const int x0 = std::max(0, static_cast<int>(std::floor((e.xmin - window.xmin) / kCell)));
      const int x1 = std::min(nx - 1, static_cast<int>(std::floor((e.xmax - window.xmin) / kCell)));
      const int y0 = std::max(0, static_cast<int>(std::floor((e.ymin - window.ymin) / kCell)));
      const int y1 = std::min(ny - 1, static_cast<int>(std::floor((e.ymax - window.ymin) / kCell)));
      for (int cy = y0; lt != nullptr && cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
          const zcoord_tag centre{window.xmin + (cx + 0.5f) * kCell, window.ymin + (cy + 0.5f) * kCell};
          if (pointinlooptest(centre, lt, 0.005f) == 1) taken[static_cast<size_t>(cy) * nx + cx] = 1;
        }
      clearmsg();
      if (lt != nullptr) ideletetree_impl(&lt);
    }
  }
  // Footprints: the items' boxes grown by 3, touching ones united.
  std::vector<zsize_tag> prints;
  for (const zitem* i = geometry; i != nullptr; i = i->next) {
    zsize_tag e{};
    itemextent(doc, i, 0, &e);
    prints.push_back({e.xmin - 3, e.xmax + 3, e.ymin - 3, e.ymax + 3});
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t a = 0; a < prints.size() && !merged; ++a)
      for (size_t b = a + 1; b < prints.size() && !merged; ++b) {
        const zsize_tag& p = prints[a];
        const zsize_tag& q = prints[b];
        if (p.xmin > q.xmax + 0.005f || q.xmin > p.xmax + 0.005f || p.ymin > q.ymax + 0.005f ||
            q.ymin > p.ymax + 0.005f)
          continue;
        prints[a] = {std::min(p.xmin, q.xmin), std::max(p.xmax, q.xmax), std::min(p.ymin, q.ymin),
                     std::max(p.ymax, q.ymax)};
        prints.erase(prints.begin() + static_cast<long>(b));
        merged = true;
      }
  }
  // Sums of taken cells, so a box is tested at once.
  std::vector<int> sum(static_cast<size_t>(nx + 1) * static_cast<size_t>(ny + 1), 0);
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x)
      sum[static_cast<size_t>(y + 1) * (nx + 1) + x + 1] = taken[static_cast<size_t>(y) * nx + x] +
                                                          sum[static_cast<size_t>(y) * (nx + 1) + x + 1] +
                                                          sum[static_cast<size_t>(y + 1) * (nx + 1) + x] -
                                                          sum[static_cast<size_t>(y) * (nx + 1) + x];
  auto boxfree = [&](const zsize_tag& b, int ox, int oy) {
    int x0 = static_cast<int>(std::floor((b.xmin - window.xmin) / kCell)) + ox;
    int x1 = static_cast<int>(std::floor((b.xmax - window.xmin) / kCell)) + ox;
    int y0 = static_cast<int>(std::floor((b.ymin - window.ymin) / kCell)) + oy;
    int y1 = static_cast<int>(std::floor((b.ymax - window.ymin) / kCell)) + oy;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, nx - 1);
    y1 = std::min(y1, ny - 1);
    if (x0 > x1 || y0 > y1) return true;
    const int n = sum[static_cast<size_t>(y1 + 1) * (nx + 1) + x1 + 1] - sum[static_cast<size_t>(y0) * (nx + 1) + x1 + 1] -
                  sum[static_cast<size_t>(y1 + 1) * (nx + 1) + x0] + sum[static_cast<size_t>(y0) * (nx + 1) + x0];
    return n == 0;
  };
  const int span = 2 * kReach + 1;
  std::vector<uint8_t> valid(static_cast<size_t>(span) * span, 0);
  for (int oy = -kReach; oy <= kReach; ++oy)
    for (int ox = -kReach; ox <= kReach; ++ox) {
      bool ok = true;
      for (const zsize_tag& b : prints) ok = ok && boxfree(b, ox, oy);
      valid[static_cast<size_t>(oy + kReach) * span + (ox + kReach)] = ok ? 1 : 0;
    }
  // The largest square of valid offsets (10 cells down to 1), nearest the
  // present place; the geometry moves by the block's offset nearest zero.
  for (int size = 10; size >= 1; --size) {
    bool found = false;
    float best = 0.0f;
    int bx = 0, by = 0;
    for (int y = 0; y + size <= span; ++y)
      for (int x = 0; x + size <= span; ++x) {
        bool all = true;
        for (int j = 0; j < size && all; ++j)
          for (int i = 0; i < size && all; ++i) all = valid[static_cast<size_t>(y + j) * span + x + i] != 0;
        if (!all) continue;
        const float cx = static_cast<float>(x - kReach) + (size - 1) / 2.0f;
        const float cy = static_cast<float>(y - kReach) + (size - 1) / 2.0f;
        const float d = cx * cx + cy * cy;
        if (!found || d < best) {
          found = true;
          best = d;
          // Within the block, the offset nearest the present place: a
          // geometry already clear stays where it was put.
          bx = std::clamp(0, x - kReach, x - kReach + size - 1);
          by = std::clamp(0, y - kReach, y - kReach + size - 1);
        }
      }
    if (found) {
      movelist(geometry, static_cast<float>(bx) * kCell, static_cast<float>(by) * kCell);
      return true;
    }
  }
  return false;
}

namespace {

// The counter's name: its design read as a rule design, its values taken
// from the document through a view of its own bound to the document, built
// with no length and carrying the document's rule types; a design that
// cannot be opened so is read as it stands. None (code clear) without one.
zitem* loadnamedesign(zdoc_tag* doc, const char* file) {
  zruledesign design;
  if (openruledesign(file, &design) == 0) {
    clearmsg();
    zitem* plain = loadtempdesign(file, kTempAllItems);
    clearmsg();
    return plain;
  }
  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  zview_tag view{};
  iinitview_impl(&view);
  bindviewtodoc(doc, &view);
  ztoolparams params;
  evalruledesign(doc, &view, &design, &params);
  zitem* name = buildruledesign(&design, 0);
  // The name's items arrive from the design's own tables: they take the
  // document's codes while the design is still open.
  mergepastedtypes(ruledesigndoc(&design), doc, 0, &name);
  clearmsg();
  closeruledesign(&design);
  setcurdoc(doc);
  setcurview(&view);
  freeview(&view);
  setcurdoc(keepdoc);
  setcurview(keepview);
  clearmsg();
  return name;
}

// Storage or name geometry placed in the frame and kept clear of the rules,
// written into its section; false when no place was free, the geometry
// left the caller's where the frame put it (its extent there in *placed).
bool placeinframe(zdoc_tag* doc, zitemtree* counter, const zsize_tag& frame, zitem* geometry, int position,
                  float offset, int mode, const char* section, int16_t kind, zsize_tag* placed = nullptr) {
  zsize_tag g{};
  itemlistextent(geometry, &g);
  const zcoord_tag move = placebyposition(frame, g, position, offset);
  movelist(geometry, move.x, move.y);
  if (placed != nullptr) *placed = {g.xmin + move.x, g.xmax + move.x, g.ymin + move.y, g.ymax + move.y};
  if (!placeinfreespace(doc, counter, geometry, mode)) return false;
  zitemtree* s = childsection(counter, section);
  if (s == nullptr) return false;
  if (kind != 0 && s->header != nullptr) s->header->classcode = kind;
  freetreenode(s);
  updateancestors(s);
  insertitems(doc, geometry, s, 29900);
  clearmsg();
  return true;
}

}  // namespace

zcoord_tag placebyposition(const zsize_tag& f, const zsize_tag& g, int position, float h) {
  const float c = static_cast<float>((position % 3)) / 2.0f;
  const float r = static_cast<float>((position / 3)) / 2.0f;
  const float x = (1 - c) * (f.xmin + h) + c * (f.xmax - h) - ((1 - c) * g.xmin + c * g.xmax);
  const float y = (1 - r) * (f.ymax - h) + r * (f.ymin + h) - ((1 - r) * g.ymax + r * g.ymin);
  return {x, y};
}

namespace {

// Copies of the line and arc items of a section and its sub-sections.
zitem* sectioncopies(zitemtree* section) {
  zitem* out = nullptr;
  std::vector<zitemtree*> stack{section};
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_LINE) appenditem(&out, icopyitem_impl(n->item));
      continue;
    }
    if (n->kind == TREE_INCLUDE) continue;
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  return out;
}

// The channel outlines of a design's steel counter one-ups (kind 9), copies.
std::vector<zitem*> designchannels(zdoc_tag* design) {
  std::vector<zitem*> out;
  if (design == nullptr || design->rootsection == nullptr) return out;
  foreachsectionentry(design->rootsection, [&](zitemtree* o) {
    if (o->header == nullptr || o->header->classcode != 9) return;
    zitemtree* u1 = findsubsection(o, "U1");
    clearmsg();
    zitemtree* channels = u1 != nullptr ? findsubsection(u1, "CHANNELS") : nullptr;
    clearmsg();
    if (channels == nullptr) return;
    foreachsectionentry(channels, [&](zitemtree* c) {
      zitem* items = sectioncopies(c);
      if (items != nullptr) out.push_back(items);
    });
  });
  return out;
}

}  // namespace

void checkframechannels(zdoc_tag* doc, zitemtree* frame, zlaserprocesserrors* errors) {
  if (doc == nullptr || frame == nullptr || doc->rootsection == nullptr) return;
  zitemtree* l1 = findsubsection(doc->rootsection, "L1");
  clearmsg();
  if (l1 == nullptr) return;
  // The frame's outline only: what else its design held moves with it but
  // bounds nothing.
  zitem* loop = nullptr;
  for (zitem* all = sectioncopies(frame); all != nullptr;) {
    zitem* i = all;
    all = i->next;
    i->next = nullptr;
    const int code = asline(i)->typecode;
    if (code >= 100 && code <= 113) appenditem(&loop, i);
    else ideleteitem_impl(&i);
  }
  if (loop == nullptr) return;
  foreachsectionentry(l1, [&](zitemtree* n) {
    const zplacement* pl = n->header != nullptr ? n->header->placement : nullptr;
    if (pl == nullptr || pl->document == nullptr) return;
    // Each channel by itself: one that loses length to the frame.
    for (zitem* one : designchannels(pl->document)) {
      for (zitem* i = one; i != nullptr; i = i->next) itranspitem_impl(&pl->transform, i);
      const float length = listlength(one);
      zitem* inside = icopyitemlist_impl(one, nullptr);
      clipitemsbyloops(loop, nullptr, true, false, 0, false, &inside);
      clearmsg();
      const float kept = inside != nullptr ? listlength(inside) : 0.0f;
      idelitemlist_impl(&inside);
      if (kept < length - 0.005f) {
        if (addlaserprocesserror(36, one, errors) == 0 && errors == nullptr) idelitemlist_impl(&one);
      } else {
        idelitemlist_impl(&one);
      }
    }
  });
  idelitemlist_impl(&loop);
}

void makecounterframe(zdoc_tag* doc, const zcounterparams* p, zlaserprocesserrors* errors, zsize_tag* frameextent) {
  if (doc == nullptr || p == nullptr || doc->rootsection == nullptr) return;
  openundostep(doc);
  if (addmfgcounterlayer(doc) == nullptr) return;
  zitemtree* counter = findsubsection(doc->rootsection, "COUNTER");
  clearmsg();
  // Everything after "GEOM" is the counter's own: recorded before and after.
  zitemtree* geom = findsubsection(counter, "GEOM");
  clearmsg();
  const int from = geom != nullptr ? geom->firstnum + 1 : 1;
  if (doc->undo.recording != 0) undosaverangein(nullptr, doc, counter, from, 30000);
  zitemtree* frame = childsection(counter, "FRAME");
  if (frame == nullptr) return;
  // Frame type 1 reads the frame design: its counter rules (types 100..113)
  // are the frame, anything else moves with it. Without the design, or
  // with no frame in it, the rectangle stands in.
  zitem* items = nullptr;
  zitem* extra = nullptr;
  if (p->ftype == 1 && p->ffrws[0] != '\0') {
    zitem* all = loadtempdesign(p->ffrws, kTempAllItems);
    clearmsg();
    while (all != nullptr) {
      zitem* i = all;
      all = i->next;
      i->next = nullptr;
      const int code = i->type == ITEM_LINE ? asline(i)->typecode : -1;
      appenditem(code >= 100 && code <= 113 ? &items : &extra, i);
    }
  }
  if (items == nullptr) {
    items = makerectchain(0, 0, p->fwid, p->fhei);
    for (zitem* i = items; i != nullptr; i = i->next) {
      zlineitem* l = asline(i);
      l->typecode = 103;
      l->pointage = 0;
    }
  }
  zsize_tag own{};
  itemlistextent(items, &own);
  // The reference: the strip widened by the one-ups, or the die's rules.
  zsize_tag l1{}, strip{}, die{};
  const bool hasl1 = sectionextent(doc, "L1", &l1);
  const bool hasstrip = ruleextent(
      doc, "STRIP", {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 15, 16, 93, 94, 96, 203, 204}, &strip);
  if (hasstrip && hasl1) strip = {std::min(strip.xmin, l1.xmin), std::max(strip.xmax, l1.xmax), l1.ymin, l1.ymax};
  else if (!hasstrip) strip = hasl1 ? l1 : zsize_tag{0, 0, 0, 0};
  zsize_tag ref = strip;
  if (p->fpos == 2) {
    const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
    zsize_tag sheet{};
    const bool hassheet = sectionextent(doc, "SHEET", &sheet);
    const zsize_tag& base = hassheet ? sheet : l1;
    const float x = readreal(doc, "REF.XOFF") * unit + (readreal(doc, "REF.XTYP") == 1 ? (base.xmin + base.xmax) / 2
                                                                                         : (l1.xmin + l1.xmax) / 2);
    const float y = readreal(doc, "REF.YOFF") * unit + (readreal(doc, "REF.YTYP") == 1 ? base.ymin : l1.ymin);
    ref = {x, x, y, y};
  } else if (p->fpos != 0) {
    if (ruleextent(doc, "DIE", {12, 170}, &die)) {
      ref = die;
    } else {
      zitem* outline = makerectchain(strip.xmin, strip.ymin, strip.xmax, strip.ymax);
      if (addlaserprocesserror(35, outline, errors) == 0 && errors == nullptr) idelitemlist_impl(&outline);
    }
  }
  const float dx = (ref.xmin + ref.xmax) / 2 + p->foffx - (own.xmin + own.xmax) / 2;
  const float dy = ref.ymin + p->foffy - own.ymin;
  movelist(items, dx, dy);
  movelist(extra, dx, dy);
  freetreenode(frame);
  updateancestors(frame);
  iappitemlist_impl(extra, &items);
  insertitems(doc, items, frame, 29900);
  clearmsg();
  if (frameextent != nullptr) *frameextent = {own.xmin + dx, own.xmax + dx, own.ymin + dy, own.ymax + dy};
  checkframechannels(doc, frame, errors);
}

int findcounteroneup(zdoc_tag* design) {
  if (design == nullptr || design->rootsection == nullptr) return 0;
  const int count = static_cast<int>(readreal(design, "ZNOL"));
  int firstkind9 = 0;
  for (int k = 1; k <= count; ++k) {
    char path[32];
    std::snprintf(path, sizeof path, ":O%d", k);
    zitemtree* o = findsection(design, design->rootsection, path);
    clearmsg();
    if (o == nullptr || o->header == nullptr || o->header->classcode != 9) continue;
    if (firstkind9 == 0) firstkind9 = k;
    zitemtree* u1 = findsubsection(o, "U1");
    clearmsg();
    if (u1 != nullptr && findsubsection(u1, "CHANNELS") != nullptr) return k;
    clearmsg();
  }
  if (firstkind9 > 0) return firstkind9;
  const int k = count + 1;
  char name[16];
  std::snprintf(name, sizeof name, "O%d", k);
  int number = 0;
  foreachsectionentry(design->rootsection, [&](zitemtree* n) {
    if (n->header != nullptr && n->firstnum > number) number = n->firstnum;
  });
  // The new one-up belongs to the call's step in the design: a call that
  // fails takes it back with the channels, its count and its name.
  openundostep(design);
  const bool recording = design->undo.recording != 0;
  // No number left above the design's sections: a one-up on a taken
  // number would stand in for the section that has it.
  if (number + 100 > 30000) return 0;
  const int slot = number + 100;
  if (recording) undosaverangein(nullptr, design, design->rootsection, slot, slot);
  zitemtree* o = newnamedtreenode(name);
  addsectionnode(o, name, slot, design->rootsection);
  o = findsubsection(design->rootsection, name);
  clearmsg();
  if (o == nullptr) return 0;
  o->header->classcode = 9;
  zitemtree* u1 = newnamedtreenode("U1");
  addsectionnode(u1, "U1", 15000, o);
  if (recording) {
    undorecordnode(design, o);
    splitundocmd(design);
  }
  char var[24];
  std::snprintf(var, sizeof var, "O%dN$", k);
  for (const char* v : {"ZNOL", static_cast<const char*>(var), "TYPES."})
    if (recording) savestepvar(design, v);
  definevarbyname(design, "ZNOL");
  clearmsg();
  setrealvarbyname(design, "ZNOL", static_cast<float>(k));
  definevarbyname(design, var);
  clearmsg();
  settextvarbyname(design, var, "STEEL COUNTER");
  clearmsg();
  // The print items list the new one-up, so that none of them hides it:
  // overlays name a layer by its own section number, which follows the
  // design's other layers rather than its one-up count.
  addoverlaytoprintitems(design, o->firstnum);
  clearmsg();
  return k;
}

namespace {

bool iscountercode(const zitem* i) {
  const int c = static_cast<const zitemhdr*>(i)->typecode;
  return c >= 100 && c <= 113;
}

zsize_tag unitebox(const zsize_tag& a, const zsize_tag& b) {
  return {std::min(a.xmin, b.xmin), std::max(a.xmax, b.xmax), std::min(a.ymin, b.ymin), std::max(a.ymax, b.ymax)};
}

struct zholegroup {
  zitem* items = nullptr;
  zsize_tag box{};
};

// The items in groups whose extents touch or overlap (within 0.005),
// united until none do; the list is taken over.
std::vector<zholegroup> mergeoverlappinggroups(zdoc_tag* doc, zitem* list) {
  std::vector<zholegroup> groups;
  while (list != nullptr) {
    zitem* i = list;
    list = i->next;
    i->next = nullptr;
    zholegroup g;
    g.items = i;
    itemextent(doc, i, 0, &g.box);
    groups.push_back(g);
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t a = 0; a < groups.size() && !merged; ++a)
      for (size_t b = a + 1; b < groups.size() && !merged; ++b) {
        const zsize_tag& u = groups[a].box;
        const zsize_tag& v = groups[b].box;
        if (u.xmin > v.xmax + 0.005f || v.xmin > u.xmax + 0.005f || u.ymin > v.ymax + 0.005f ||
            v.ymin > u.ymax + 0.005f)
          continue;
        appenditem(&groups[a].items, groups[b].items);
        groups[a].box = unitebox(u, v);
        groups.erase(groups.begin() + static_cast<long>(b));
        merged = true;
      }
  }
  return groups;
}

// The holes of one side regrouped, each group a section "CPH%d" (1, 2, ...)
// numbered from 100 by the view's item-number step.
void putholesections(zdoc_tag* doc, zitemtree* parent, zitem* list) {
  if (list == nullptr) return;
  if (parent == nullptr) {
    idelitemlist_impl(&list);
    return;
  }
  std::vector<zholegroup> groups = mergeoverlappinggroups(doc, list);
  int step = 0;
  itemnumberstep(100, 29900, static_cast<int>(groups.size()), curviewitemstep(), &step);
  clearmsg();
  if (step <= 0) step = 1;
  int n = 0;
  for (zholegroup& g : groups) {
    ++n;
    const std::string name = "CPH" + std::to_string(n);
    const int number = static_cast<int>(std::min(100L + static_cast<long>(n - 1) * step, 29900L));
    putcountersection(doc, parent, name.c_str(), number, g.items, 1000);
  }
}

// Which hole groups the frame holds whole: the frame's items and the die's
// rules of type 170 (12 counts as 170) close the loops, a size-only rule
// (215) counting as the frame's own type 103.
std::vector<bool> checkpickupholes(zitemtree* framesec, zitemtree* die, const std::vector<zitem*>& groups) {
  std::vector<bool> valid(groups.size(), true);
  zitem* loop = framesec != nullptr ? sectioncopies(framesec) : nullptr;
  if (loop == nullptr) return valid;
  for (zitem* i = loop; i != nullptr; i = i->next)
    if (asline(i)->typecode == 215) asline(i)->typecode = 103;
  if (die != nullptr) {
    zitem* rules = sectioncopies(die);
    while (rules != nullptr) {
      zitem* i = rules;
      rules = i->next;
      i->next = nullptr;
      const int code = asline(i)->typecode;
      if (code == 170 || code == 12) {
        asline(i)->typecode = 170;
        appenditem(&loop, i);
      } else {
        ideleteitem_impl(&i);
      }
    }
  }
  for (size_t k = 0; k < groups.size(); ++k) {
    zitem* inside = icopyitemlist_impl(groups[k], nullptr);
    clipitemsbyloops(loop, nullptr, true, false, 0, false, &inside);
    clearmsg();
    const float kept = inside != nullptr ? listlength(inside) : 0.0f;
    idelitemlist_impl(&inside);
    valid[k] = kept >= listlength(groups[k]) - 0.005f;
  }
  idelitemlist_impl(&loop);
  return valid;
}

// The pick-up holes of the die reference design, centred on the frame:
// groups of touching items, each moved clear of the rules; the counter
// side (types 100..113) into "COUNTER:CPH", the die side into "DIE:LPH".
// A group the frame does not hold whole, or that finds no free place, is
// error 33.
void placepickupholes(zdoc_tag* doc, const zcounterparams* p, zitemtree* counter, const zsize_tag& frame,
                      zlaserprocesserrors* errors) {
  // Both hole sections start empty, so that the holes of an earlier run
  // never stay beside the new ones (or beside none).
  zitemtree* cph = childsection(counter, "CPH");
  if (cph != nullptr) {
    freetreenode(cph);
    updateancestors(cph);
  }
  zitemtree* die = findsubsection(doc->rootsection, "DIE");
  clearmsg();
  zitemtree* lph = nullptr;
  if (die != nullptr) {
    lph = findsubsection(die, "LPH");
    clearmsg();
    // The die layer's own record, so that undoing the call takes it back.
    const int number = lph != nullptr ? lph->firstnum : lastitemnum(die) + 100;
    if (doc->undo.recording != 0) {
      splitundocmd(doc);
      undosaverangein(nullptr, doc, die, number, number);
    }
    if (lph == nullptr) {
      lph = childsection(die, "LPH");
    } else {
      freetreenode(lph);
      updateancestors(lph);
    }
  }
  struct lphcloser {
    zdoc_tag* doc;
    zitemtree* lph;
    ~lphcloser() {
      if (lph != nullptr && doc->undo.recording != 0) {
        undorecordnode(doc, lph);
        splitundocmd(doc);
      }
      clearmsg();
    }
  } const closelph{doc, lph};
  if (p->fdie == 0 || p->fdiws[0] == '\0' || cph == nullptr) return;
  zitem* all = loadtempdesign(p->fdiws, kTempAllItems);
  clearmsg();
  std::vector<zitem*> items;
  while (all != nullptr) {
    zitem* i = all;
    all = i->next;
    i->next = nullptr;
    if (i->type == ITEM_LINE) items.push_back(i);
    else ideleteitem_impl(&i);
  }
  if (items.empty()) return;
  // Centred by the counter side, or by everything when it has none.
  bool anycounter = false;
  for (zitem* i : items) anycounter = anycounter || iscountercode(i);
  bool first = true;
  zsize_tag ref{};
  for (zitem* i : items) {
    if (anycounter && !iscountercode(i)) continue;
    zsize_tag e{};
    itemextent(doc, i, 0, &e);
    ref = first ? e : unitebox(ref, e);
    first = false;
  }
  const float dx = (frame.xmin + frame.xmax) / 2 - (ref.xmin + ref.xmax) / 2;
  const float dy = (frame.ymin + frame.ymax) / 2 - (ref.ymin + ref.ymax) / 2;
  for (zitem* i : items) movelist(i, dx, dy);
  zitem* loaded = nullptr;
  for (zitem* i : items) appenditem(&loaded, i);
  std::vector<zholegroup> groups = mergeoverlappinggroups(doc, loaded);
  zitemtree* framesec = findsubsection(counter, "FRAME");
  clearmsg();
  std::vector<zitem*> lists;
  for (const zholegroup& g : groups) lists.push_back(g.items);
  const std::vector<bool> valid = checkpickupholes(framesec, die, lists);
  int good = 0;
  for (const bool v : valid) good += v ? 1 : 0;
  // Each side is regrouped by itself: the counter side into "COUNTER:CPH",
  // the die side into "DIE:LPH".
  zitem* sides = nullptr;
  zitem* rests = nullptr;
  for (size_t k = 0; k < groups.size(); ++k) {
    zitem* g = groups[k].items;
    if (!valid[k] && good >= 4) {
      idelitemlist_impl(&g);
      continue;
    }
    if (!valid[k] || !placeinfreespace(doc, counter, g, 0)) {
      if (addlaserprocesserror(33, g, errors) == 0 && errors == nullptr) idelitemlist_impl(&g);
      continue;
    }
    while (g != nullptr) {
      zitem* i = g;
      g = i->next;
      i->next = nullptr;
      appenditem(iscountercode(i) ? &sides : &rests, i);
    }
  }
  putholesections(doc, cph, sides);
  putholesections(doc, lph, rests);
}

}  // namespace

bool imakesteelcountermfg_impl(zdoc_tag* doc, const zcounterparams* p, int applymode, zlaserprocesserrors* errors) {
  if (doc == nullptr || p == nullptr || doc->rootsection == nullptr) return false;
  if (errors != nullptr) initlaserprocesserrors(errors);
  const bool wasopen = doc->undo.stepopen != 0;
  std::vector<zdoc_tag*> opened;
  makesteelcountersmfg(doc, p, applymode, errors, &opened);
  // One step covers the call; a call that filed errors leaves no trace but
  // the error list, in the designs' counters as in the document.
  const bool failed = errors != nullptr && laserreportcount(errors) != 0;
  for (zdoc_tag* design : opened) {
    endundostep(design);
    clearmsg();
    if (failed) {
      undosteps(design, false);
      clearmsg();
    }
  }
  if (!wasopen && doc->undo.stepopen != 0) {
    endundostep(doc);
    clearmsg();
    if (failed) {
      undosteps(doc, false);
      clearmsg();
    }
  }
  // The counter shows in the view: its one-ups (section class 9) and the
  // counter layer join the view's selection where it limits them.
  zview_tag* view = getcurview();
  if (view == nullptr || (errors != nullptr && laserreportcount(errors) != 0)) return false;
  zitemtree* l1 = findsubsection(doc->rootsection, "L1");
  zitemtree* counter = findsubsection(doc->rootsection, "COUNTER");
  clearmsg();
  bool designs = false;
  if (l1 != nullptr)
    foreachsectionentry(l1, [&](zitemtree* n) {
      const zplacement* pl = n->header != nullptr ? n->header->placement : nullptr;
      designs = designs || (pl != nullptr && pl->document != nullptr);
    });
  if (!designs) return false;
  if (!selkindhasvalue(&view->viewfilter, SELK_CLASSES, 9)) appendselrange(&view->viewfilter, SELK_CLASSES, 9, 9);
  if (counter != nullptr && !selkindhasvalue(&view->viewfilter, SELK_ITEMS, counter->firstnum))
    appendselrange(&view->viewfilter, SELK_ITEMS, counter->firstnum, counter->firstnum);
  return true;
}

void makesteelcountersmfg(zdoc_tag* doc, const zcounterparams* p, int applymode, zlaserprocesserrors* errors,
                          std::vector<zdoc_tag*>* opened) {
  zitemtree* l1 = findsubsection(doc->rootsection, "L1");
  clearmsg();
  if (errors != nullptr && l1 != nullptr) *laserreportextent(errors) = l1->extent;
  if (p->makecounters != 0 && l1 != nullptr) {
    // One entry per design, as many as the layout's table holds.
    constexpr int kRoom = 100;
    zdoc_tag* designs[kRoom] = {};
    int numbers[kRoom] = {}, counts[kRoom] = {};
    const int rows = std::min(listl1designs(doc, false, designs, numbers, counts, kRoom), kRoom);
    clearmsg();
    for (int r = 0; r < rows; ++r) {
      zdoc_tag* design = designs[r];
      if (design == nullptr) continue;
      const bool wasopen = design->undo.stepopen != 0;
      const int oneup = findcounteroneup(design);
      // The design keeps the parameters its counter was made with, unless
      // the call fails: the step that takes back its counter takes them too.
      openundostep(design);
      if (design->undo.stepopen != 0 && design->undo.recording != 0) savestepvar(design, "CNTP.");
      isavecounterparams_impl(design, p);
      clearmsg();
      if (oneup > 0) imakesteelcounter_impl(design, p, oneup, applymode, errors, false);
      if (!wasopen && design->undo.stepopen != 0) {
        if (opened != nullptr) opened->push_back(design);
        else endundostep(design);
      }
    }
  }
  if ((errors != nullptr && laserreportcount(errors) != 0) || p->makeframe == 0) return;
  zsize_tag frame{};
  makecounterframe(doc, p, errors, &frame);
  zitemtree* counter = findsubsection(doc->rootsection, "COUNTER");
  clearmsg();
  if (counter == nullptr) return;
  if (p->fstor != 0 && p->fstws[0] != '\0') {
    zitem* storage = loadtempdesign(p->fstws, kTempAllItems);
    clearmsg();
    if (storage != nullptr && !placeinframe(doc, counter, frame, storage, p->fspos, p->fsoff, 1, "STORAGE", 1000)) {
      if (addlaserprocesserror(32, storage, errors) == 0 && errors == nullptr) idelitemlist_impl(&storage);
    }
  }
  placepickupholes(doc, p, counter, frame, errors);
  // The counter's sections after "GEOM" were saved for undo when the frame
  // began; their record closes here, whoever opened the step.
  struct counterclose {
    zdoc_tag* doc;
    zitemtree* counter;
    ~counterclose() {
      if (doc->undo.recording == 0) return;
      zitemtree* geom = findsubsection(counter, "GEOM");
      clearmsg();
      undorecordrangein(nullptr, doc, counter, geom != nullptr ? geom->firstnum + 1 : 1, 30000);
      clearmsg();
    }
  } const closecounter{doc, counter};
  if (p->fname != 0 && p->fnaws[0] != '\0') {
    zitem* name = loadnamedesign(doc, p->fnaws);
    if (name != nullptr) {
      if (p->fnrot % 4 != 0) rotatelistorigin(name, static_cast<float>(p->fnrot % 4) * 1.5707964f);
      // The error shows the name where the frame put it.
      zsize_tag e{};
      if (!placeinframe(doc, counter, frame, name, p->fnpos, p->fnoff, 2, "NAME", 0, &e)) {
        idelitemlist_impl(&name);
        zitem* outline = makerectchain(e.xmin, e.ymin, e.xmax, e.ymax);
        for (zitem* i = outline; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->typecode = 14;
        if (addlaserprocesserror(34, outline, errors) == 0 && errors == nullptr) idelitemlist_impl(&outline);
      }
    }
  }
}
