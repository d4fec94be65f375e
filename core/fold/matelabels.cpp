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
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/followpath.h"
#include "core/mfg/holebridges.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

std::string trimmed(const zsechead* h) {
  std::string n(h->name, sizeof h->name);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  return n;
}

// The number after the prefix of a section name (base 10 or 16), or -1.
long suffixnumber(const std::string& name, const char* prefix, int base) {
  const size_t n = std::strlen(prefix);
  if (name.compare(0, n, prefix) != 0) return -1;
  if (name.size() == n) return 0;
  char* end = nullptr;
  const long v = std::strtol(name.c_str() + n, &end, base);
  return end != nullptr && *end == '\0' ? v : -1;
}

bool matesectionheader(const zsechead* h) {
  if (h == nullptr || h->classcode != 907) return false;
  return suffixnumber(trimmed(h), "MATE", 10) >= 0;
}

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

std::string textof(zitemtree* node) {
  std::string out;
  foreachsectionentry(node, [&](zitemtree* n) {
    if (!out.empty() || n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_TEXT) return;
    const zlongstring* s = static_cast<const ztextitem*>(n->item)->text;
    const int len = longstrlen(s);
    if (len <= 0) return;
    out.assign(static_cast<size_t>(len), '\0');
    copylongtext(s, out.data(), len);
  });
  return out;
}

float signedarea(const zitem* chain) { return calcchainarea(chain); }

// The box of the items grown by a, as a counter-clockwise loop.
zitem* bandbox(const zitem* items, float a, int16_t code) {
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  for (const zitem* i = items; i != nullptr; i = i->next) {
    zsize_tag b{};
    iitemextent_impl(i, &b);
    box.xmin = std::min(box.xmin, b.xmin);
    box.xmax = std::max(box.xmax, b.xmax);
    box.ymin = std::min(box.ymin, b.ymin);
    box.ymax = std::max(box.ymax, b.ymax);
  }
  if (!(box.xmin <= box.xmax) || !(box.ymin <= box.ymax)) return nullptr;
  const float x0 = box.xmin - a, x1 = box.xmax + a, y0 = box.ymin - a, y1 = box.ymax + a;
  const zcoord_tag p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlinexy(p[k].x, p[k].y, p[(k + 1) % 4].x, p[(k + 1) % 4].y);
    l->typecode = code;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

}  // namespace

std::string matelabeltext(const std::string& path, int number) {
  std::string p = path;
  if (!p.empty() && p[0] == ':') p.erase(0, 1);
  std::vector<char> b(p.size() + 64);
  std::snprintf(b.data(), b.size(), "(%s,%4.2f)", p.c_str(), number / 100.0);
  return b.data();
}

bool readmatesection(zitemtree* section, zmatesection* out) {
  *out = zmatesection{};
  if (section == nullptr || section->kind == TREE_LEAF) return false;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_SECTION || n->header == nullptr) return;
    const std::string name = trimmed(n->header);
    long v = 0;
    if (name == "TEXTA") {
      out->hastexta = true;
    } else if ((v = suffixnumber(name, "NAME", 10)) >= 0) {
      out->style = static_cast<int>(v);
      out->name = textof(n);
    } else if ((v = suffixnumber(name, "SIDE", 10)) >= 0) {
      out->side = static_cast<int>(v);
    } else if (n->firstnum == 100 && (v = suffixnumber(name, "L", 10)) >= 0) {
      out->line = static_cast<int>(v);
      out->geometry = n;
    } else if ((v = suffixnumber(name, "W", 16)) >= 0) {
      out->colour = static_cast<unsigned>(v);
      bool first = true;
      foreachsectionentry(n, [&](zitemtree* w) {
        if (!first || w->kind != TREE_LEAF || w->item == nullptr) return;
        first = false;
        if (w->item->type == ITEM_LINE) out->width = static_cast<const zlineitem*>(w->item)->geom.length;
      });
    }
  });
  return true;
}

zitem* matelabeloutline(float width, const zitem* items) {
  if (items == nullptr) return nullptr;
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(items, &tail);
  const int16_t code = static_cast<const zitemhdr*>(items)->typecode;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copy, 1, &tree);
  zcoord_tag start{};
  zitem* at = nullptr;
  float param = 0.0f;
  zitem* result = nullptr;
  if (tree != nullptr && rightmostpoint(tree, &start, &at, &param)) {
    for (float tol : {0.01f, 0.1f, 0.25f}) {
      zitem* path = followpathdefault(tree, start, 1.5707963f, start, 0, tol);
      clearmsg();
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
  // An open stroke or a shape no path closes: a band round it.
  return bandbox(items, std::max(width * 0.5f, 0.5f), code);
}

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
  const zcoord_tag a = farthest(m), b = farthest(a);
  const float len = std::hypot(b.x - a.x, b.y - a.y);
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
  point->x = c.x + u.x * p.x - u.y * p.y;
  point->y = c.y + u.y * p.x + u.x * p.y;
}

namespace {

void collectlabels(zitemtree* section, const std::string& path, const ztransform_tag& place, zfoldmate** head,
                   zfoldmate*** tail) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_SECTION || n->header == nullptr) return;
    const std::string name = trimmed(n->header);
    const std::string here = path.empty() ? name : path + ":" + name;
    if (!matesectionheader(n->header)) {
      collectlabels(n, here, place, head, tail);
      return;
    }
    zmatesection ms;
    readmatesection(n, &ms);
    if (!ms.hastexta || ms.geometry == nullptr) return;
    zitem* geometry = nullptr;
    zitem* gtail = nullptr;
    leafitems(ms.geometry, &geometry, &gtail);
    for (zitem* i = geometry; i != nullptr; i = i->next) itranspitem_impl(&place, i);
    zitem* outline = matelabeloutline(ms.width, geometry);
    if (outline == nullptr) {
      idelitemlist_impl(&geometry);
      return;
    }
    zfoldmate* m = newfoldmate();
    matelabelpoint(geometry, outline, reinterpret_cast<zcoord_tag*>(m->point));
    segmentarcs(&outline, 0.0f, 0.5f);
    segmentarcs(&geometry, 0.0f, 0.5f);
    m->kind = static_cast<int16_t>(std::clamp(ms.style, -32768, 32767));
    m->side = static_cast<int16_t>(std::clamp(ms.side, -32768, 32767));
    // The name field keeps 39 characters and its terminator.
    const size_t len = std::min(ms.name.size(), sizeof m->name - 1);
    std::memcpy(m->name, ms.name.data(), len);
    m->name[len] = '\0';
    m->shape = geometry;
    m->markers = outline;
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

void attachmatelabels(zfolddesign* design, zfoldmate* labels) {
  while (labels != nullptr) {
    zfoldmate* m = labels;
    labels = m->next;
    m->next = nullptr;
    zfoldface* on = nullptr;
    for (zfoldface* f = design != nullptr ? design->facelist : nullptr; f != nullptr && on == nullptr; f = f->next) {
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
    m->face = on;
    m->design = design;
    zfoldmate** slot = &design->mates;
    while (*slot != nullptr) slot = &(*slot)->next;
    *slot = m;
  }
}
