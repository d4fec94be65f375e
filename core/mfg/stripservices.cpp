#include "core/mfg/stripservices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/followpath.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/offsets.h"
#include "core/geom/itemends.h"
#include "core/model/itemtrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripboards.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/geom/transform.h"

namespace {

std::vector<int> parsecodes(const char* types) {
  std::vector<int> codes;
  const char* p = types;
  while (p != nullptr && *p != '\0') {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) {
      ++p;
      continue;
    }
    codes.push_back(static_cast<int>(v));
    p = end;
  }
  return codes;
}

// Copies of the items below a section, through placements.
template <typename F>
void forsectioncopies(zdoc_tag* doc, zitemtree* section, F&& keep) {
  zenviron env;
  initenviron(doc, section, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    keep(item);
  }
  if (state != nullptr) endsearch(&state);
  clearmsg();
}

}  // namespace

zitem* collectdieitems(zdoc_tag* doc, const char* types, const zsize_tag* extent) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  const std::vector<int> codes = parsecodes(types);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const char* name : {"L1", "DIE", "STRIP"}) {
    zitemtree* section = findsubsection(doc->rootsection, name);
    clearmsg();
    if (section == nullptr) continue;
    forsectioncopies(doc, section, [&](zitem* item) {
      bool take = item->type == ITEM_LINE || item->type == ITEM_BEZIER;
      if (take) {
        zitemhdr* h = static_cast<zitemhdr*>(item);
        if (h->typecode == 13 || (h->typecode >= 41 && h->typecode <= 79)) h->typecode = 1;
        bool listed = false;
        for (int c : codes) listed = listed || c == h->typecode;
        take = listed && (extent == nullptr || itemoverlapsbox(item, 0.0f, extent));
      }
      if (take) appenditemtail(item, &out, &tail);
      else ideleteitem_impl(&item);
    });
  }
  return out;
}

float modifieroffset(zdoc_tag* doc, int kind) {
  const char* name = kind == 1 ? "MSTRP.AUTO.AMODB" : kind == 2 ? "MSTRP.AUTO.AMODP" : "MSTRP.AUTO.AMODR";
  float v = 0.0f;
  if (doc == nullptr || !varexists(doc, name) || getrealvarbyname(doc, name, &v) == 0) v = 0.0f;
  clearmsg();
  return v * (doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f);
}

bool ismodifiershape(const zitem* items) {
  bool modifier = false;
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
    const int code = static_cast<const zitemhdr*>(it)->typecode;
    if (code != 180 && code != 181 && code != 203) return false;
    modifier = modifier || code != 203;
  }
  return modifier;
}

zitem* getelementoutline(zitemtree* element) {
  if (element == nullptr || element->header == nullptr) return nullptr;
  zitemtree* source = element->header->classcode == 950 ? element : nullptr;
  if (source == nullptr)
    foreachsectionentry(element, [&](zitemtree* n) {
      if (source == nullptr && n->header != nullptr && n->header->classcode == 950) source = n;
    });
  if (source == nullptr) return nullptr;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  foreachsectionentry(source, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_LINE) {
      zitem* c = icopyitem_impl(n->item);
      c->next = nullptr;
      appenditemtail(c, &out, &tail);
    }
  });
  return out;
}

zitemtree* findlowerholeat(zdoc_tag* doc, zcoord_tag point) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* holes = findsection(doc, doc->rootsection, ":FSTRIP:STRIPIN");
  clearmsg();
  if (holes == nullptr) return nullptr;
  zitemtree* found = nullptr;
  foreachsectionentry(holes, [&](zitemtree* n) {
    if (found != nullptr || n->header == nullptr) return;
    if (point.x < n->extent.xmin - 0.005f || point.x > n->extent.xmax + 0.005f || point.y < n->extent.ymin - 0.005f ||
        point.y > n->extent.ymax + 0.005f)
      return;
    if (pointinloop(&point, n, 0.005f) < 2) found = n;
    clearmsg();
  });
  return found;
}

zitem* wasteregionat(zdoc_tag* doc, const zitem* items, zcoord_tag point) {
  (void)doc;
  zitem* copy = icopyitemlist_impl(items, nullptr);
  if (copy == nullptr) return nullptr;
  zitem* loop = followclosedpath(&copy, point);
  clearmsg();
  idelitemlist_impl(&copy);
  return loop;
}

namespace {
zitem* leafcopies(zitemtree* section);
}  // namespace

zitem* elementoutline(zdoc_tag* doc, zitemtree* section, float width) {
  if (doc == nullptr || section == nullptr) return nullptr;
  zitem* items = leafcopies(section);
  if (items == nullptr) return nullptr;
  zitem* pushrules = extractitemsbyrule(186, &items);
  zitem* added = extractitemsbyrule(180, &items);
  zitem* taken = extractitemsbyrule(181, &items);
  // Push rules count as bands of their thickness, at least the width.
  zitemgroup* runs = pushrules != nullptr ? makeitemchains(nullptr, 2, pushrules) : nullptr;
  for (zitemgroup* g = runs; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    const int pointage = asline(g->items)->pointage;
    const float thickness = pointage == 255 ? 0.5334f : 0.3556f * static_cast<float>(pointage);
    zitem* band = g->items;
    g->items = nullptr;
    outlinechain(&band, std::max(width, thickness) * 0.5f);
    clearmsg();
    iappitemlist_impl(band, &items);
  }
  freeitemgroups(runs);
  zitem* outline = nullptr;
  if (items != nullptr) {
    zitemtree* tree = nullptr;
    treefromchain(doc, items, &tree);
    clearmsg();
    if (tree != nullptr) {
      zenviron env;
      initenviron(doc, tree, &env);
      outline = followoutline(&env, nullptr, 0.005f);
      clearmsg();
      ideletetree_impl(&tree);
    }
  }
  // Modifications: closed runs of rule 180 join the outline, of rule 181
  // are cut out of it.
  for (int pass = 0; pass < 2; ++pass) {
    zitem* list = pass == 0 ? added : taken;
    if (pass == 0) added = nullptr;
    else taken = nullptr;
    zitemgroup* loops = list != nullptr ? makeitemchains(nullptr, 2, list) : nullptr;
    for (zitemgroup* g = loops; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      zcoord_tag s{}, e{};
      chainends(g->items, &s, &e);
      if (std::hypot(s.x - e.x, s.y - e.y) > 0.005f) continue;
      if (outline == nullptr) {
        if (pass == 0) {
          outline = g->items;
          g->items = nullptr;
        }
        continue;
      }
      zholesec* result = nullptr;
      zitem* b = g->items;
      g->items = nullptr;
      combineloops(outline, nullptr, b, nullptr, pass == 0 ? 3 : 1, &result);
      clearmsg();
      keeplargestloop(&result);
      zitem* joined = result != nullptr ? loopstoitems(result) : nullptr;
      if (joined != nullptr) {
        idelitemlist_impl(&outline);
        outline = joined;
      }
    }
    freeitemgroups(loops);
  }
  idelitemlist_impl(&added);
  idelitemlist_impl(&taken);
  return outline;
}

namespace {

zitem* leafcopies(zitemtree* section) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  struct walk {
    static void node(zitemtree* n, zitem** out, zitem** tail) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE) {
          zitem* c = icopyitem_impl(n->item);
          c->next = nullptr;
          appenditemtail(c, out, tail);
        }
        return;
      }
      node(n->left, out, tail);
      node(n->right, out, tail);
    }
  };
  if (section != nullptr) {
    walk::node(section->left, &out, &tail);
    walk::node(section->right, &out, &tail);
  }
  return out;
}

}  // namespace

zitemgroup* congruentplacements(zdoc_tag* doc, zitemtree* section, int mode, const zsize_tag* extent, int count,
                                const zcoord_tag* point) {
  if (doc == nullptr || section == nullptr || count <= 0) return nullptr;
  const zsize_tag box = extent != nullptr ? *extent : section->extent;
  zholeplacement* places = makeholeplacements(doc, section, false, box, mode, point);
  clearmsg();
  zitemgroup* out = nullptr;
  zitem* own = leafcopies(section);
  int made = 0;
  // The section's own place first, then the others.
  zitemgroup* first = allocitemgroup();
  first->items = icopyitemlist_impl(own, nullptr);
  first->transform = identitytrans;
  itemlistextent(first->items, &first->extent);
  appenditemgroup(first, &out);
  ++made;
  for (zholeplacement* p = places; p != nullptr && made < count; p = p->next) {
    if (transisidentitytol(&p->transform) && std::fabs(p->transform.m12) < 1e-4f) continue;
    zitemgroup* g = allocitemgroup();
    g->items = icopyitemlist_impl(own, nullptr);
    itransitemlist_impl(&p->transform, g->items);
    g->transform = p->transform;
    itemlistextent(g->items, &g->extent);
    appenditemgroup(g, &out);
    ++made;
  }
  idelitemlist_impl(&own);
  freeholeplacements(&places);
  return out;
}
