#include "core/mfg/layout.h"

#include <cctype>
#include <cstring>

#include "core/func/exprstate.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/estimate.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/style/typetables.h"
#include "core/model/itemlist.h"
#include "korvid/context.h"

void freedoclayout(zdoc_tag* doc) {
  if (doc == nullptr) return;
  doc->layout = nullptr;
  releaseestimcontext(doc);
  // Lists kept for the document must not be taken for another one that
  // comes to lie at its address.
  forgetexprdoc(doc);
}

// No layout list records exist until the layout code builds them.
void freedoclayoutlist(zdoc_tag* doc) {
  if (doc != nullptr) doc->layoutlist = nullptr;
}

void resetdoclayoutstate(zdoc_tag*) {}


bool islayoutdoc(const zdoc_tag* doc) {
  return doc != nullptr && (doc->docmode == 3 || doc->docmode == 6);
}

// Items copied out of an embedded design carry that design's rule type,
// colour and font codes: they take the current document's codes for the
// same entries (added when missing), so that the copies keep their look. A
// table that cannot take another rule type leaves the codes as they were.
void cleancollecteditems(const zenviron* env, zitem** list) {
  if (env == nullptr || list == nullptr || *list == nullptr || env->depth <= 0) return;
  zdoc_tag* cur = getcurdoc();
  const int verb = gwork->parsedcmd.cmdcode;
  if (!(verb == VERB_COPYC || (verb == VERB_DUPLICATE && islayoutdoc(cur)))) return;
  if (cur == nullptr || env->document == nullptr || env->document == cur || !msgok()) return;
  mergepastedtypes(env->document, cur, 0, list);
  if (msgis("UITFUL")) clearmsg();
}

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

zsize_tag emptyextent() { return zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT}; }

// The section of a path below the document's root; none (and no code) when
// it is missing.
zitemtree* layersection(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  return findsection(doc, doc->rootsection, path);
}

// Visits the direct entries of a section node in item order: items, and
// sub-sections and includes as whole entries.
bool walkentries(zitemtree* node, const std::function<bool(zitemtree*)>& fn) {
  if (node == nullptr) return true;
  if (node->header != nullptr || node->kind == TREE_LEAF) return fn(node);
  return walkentries(node->left, fn) && walkentries(node->right, fn);
}


// The file name without its folder.
const char* basename(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return base;
}

bool samefilename(const char* a, const char* b) {
  a = basename(a);
  b = basename(b);
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  }
  return *a == *b;
}

}  // namespace

void forsectionentries(zitemtree* section, const std::function<bool(zitemtree*)>& fn) {
  if (section == nullptr) return;
  if (walkentries(section->left, fn)) walkentries(section->right, fn);
}

void ruleextent(zdoc_tag* doc, zitemtree* node, zsize_tag* extent) {
  *extent = emptyextent();
  if (node == nullptr) return;
  zseldata filter;
  iinitseldata_impl(&filter);
  const zdoc_tag* owner = doc != nullptr && doc->docchaintop != nullptr ? doc->docchaintop : doc;
  if ((doc != nullptr && doc->docmode == 6) || (owner != nullptr && owner->docmode == 6))
    makeseltyperange(&filter, 0);
  else
    makerulefilter(&filter, 16, false);
  zenviron env;
  initenviron(doc, node, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &s);
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      zsize_tag e;
      itemextent(doc, item, 0, &e);
      if (e.xmin < UNSETEXTENT) unionextent(&e, extent);
    }
    ideleteitem_impl(&item);
  }
  idelseldata_impl(&filter);
}

int igetl1size_impl(zdoc_tag* doc, zsize_tag* extent) {
  *extent = emptyextent();
  zitemtree* l1 = layersection(doc, ":L1");
  if (l1 == nullptr) return 0;
  ruleextent(doc, l1, extent);
  return extent->xmin < UNSETEXTENT ? 1 : 0;
}

namespace {

// Rules of bleed (11, 212 on a class-16 layer) and varnish (85, 213).
constexpr int kArtworkRules[] = {11, 85, 212, 213};

// Copies of the design's line and Bezier items in design coordinates,
// without the bleed and varnish rules that artwork commands added: bleed
// lies outside the cuts and varnish along them, so either would take the
// outline's place or break its walk.
zitem* designruleitems(zdoc_tag* doc) {
  zseldata rules;
  iinitseldata_impl(&rules);
  hideartworkrules(&rules);
  zitem* head = filtereditems(doc, doc->rootsection, &rules, &kIdentity);
  idelseldata_impl(&rules);
  return head;
}

}  // namespace

// Copies of the line and Bezier items of the node that pass the filter,
// mapped by the transform.
zitem* filtereditems(zdoc_tag* doc, zitemtree* node, const zseldata* filter, const ztransform_tag* t,
                     int rangesmode) {
  zenviron env;
  initenviron(doc, node, &env);
  zsearch* s = nullptr;
  startnearsearch(&env, nullptr, 0.005f, filter, rangesmode, t, 1, &s);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) {
      ideleteitem_impl(&item);
      continue;
    }
    item->next = nullptr;
    appenditemtail(item, &head, &tail);
    item = nullptr;
  }
  return head;
}

void hideartworkrules(zseldata* filter) {
  for (int artwork : kArtworkRules) ihidelinetype_impl(filter, artwork);
}

zitem* designoutlineitems(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UINPTH");
    return nullptr;
  }
  zitem* outline = nullptr;
  zitemtree* rules = nullptr;
  zitem* items = designruleitems(doc);
  if (items != nullptr) treeadditems(doc, items, 0, &rules);
  if (rules != nullptr && msgok()) {
    zenviron env;
    initenviron(doc, rules, &env);
    zseldata all;
    iinitseldata_impl(&all);
    outline = selectionoutline(&env, &all, 0.005f);
    idelseldata_impl(&all);
  }
  if (rules != nullptr) ideletetree_impl(&rules);
  if (outline == nullptr && msgok()) setmsg("UINPTH");
  return outline;
}

bool knifeextent(int knife, zsize_tag* box) {
  *box = emptyextent();
  zitemtree* l1 = layersection(getcurdoc(), ":L1");
  if (l1 == nullptr) return false;
  zitemtree* node = nullptr;
  finditembynum(l1, knife, &node);
  if (node == nullptr || node->extent.xmin >= UNSETEXTENT) return false;
  *box = node->extent;
  return true;
}

void layoutsheetsize(zdoc_tag* doc, float* width, float* height) {
  *width = 0.0f;
  *height = 0.0f;
  zsize_tag sheet;
  if (!sheetextent(doc, &sheet) || sheet.xmin >= UNSETEXTENT) return;
  *width = sheet.xmax - sheet.xmin;
  *height = sheet.ymax - sheet.ymin;
}

void forl1oneups(zdoc_tag* doc, const std::function<bool(zitemtree*)>& fn) {
  zitemtree* l1 = layersection(doc, ":L1");
  forsectionentries(l1, [&](zitemtree* n) {
    if (n->header == nullptr || n->header->placement == nullptr) return true;
    return fn(n);
  });
}

int countl1oneups(zdoc_tag* doc) {
  int count = 0;
  forl1oneups(doc, [&](zitemtree*) {
    ++count;
    return true;
  });
  return count;
}

int countl1includes(zdoc_tag* doc, const char* filename, int printitem) {
  int count = 0;
  forl1oneups(doc, [&](zitemtree* n) {
    const zdoc_tag* placed = n->header->placement->document;
    if (placed != nullptr && samefilename(placed->docfilename, filename) &&
        (printitem == 0 || n->header->classcode == printitem))
      ++count;
    return true;
  });
  return count;
}

int listl1designs(zdoc_tag* doc, bool byitem, zdoc_tag** designs, int* printitems, int* counts,
                  int room) {
  int rows = 0;
  forl1oneups(doc, [&](zitemtree* n) {
    zdoc_tag* placed = n->header->placement->document;
    const int item = n->header->classcode;
    const int stored = rows < room ? rows : room;
    for (int r = 0; r < stored; ++r) {
      if (designs[r] == placed && (!byitem || printitems[r] == item)) {
        ++counts[r];
        return true;
      }
    }
    if (rows < room) {
      designs[rows] = placed;
      printitems[rows] = item;
      counts[rows] = 1;
    }
    ++rows;
    return true;
  });
  return rows;
}

bool sectionitemsextent(const char* path, const char* range, zsize_tag* extent) {
  *extent = emptyextent();
  zdoc_tag* doc = getcurdoc();
  zitemtree* section = layersection(doc, path);
  if (section == nullptr) return false;
  // The range is a set of rule types ("1.." leaves out rule type 0), not of
  // item numbers; classes are not restricted. Sub-sections and placed
  // designs are not items of the layer and stay out.
  zseldata filter{};
  parsetypeset(&filter, "0..", range != nullptr ? range : "0..");
  forsectionentries(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->header == nullptr && n->item != nullptr && n->extent.xmin < UNSETEXTENT &&
        itempassesselfilter(doc, filter, n->item))
      unionextent(&n->extent, extent);
    return true;
  });
  idelseldata_impl(&filter);
  return extent->xmin < UNSETEXTENT;
}

float oneupoffset(zdoc_tag*, const zplacement* a, const zplacement* b, bool alongx) {
  if (a == nullptr || b == nullptr) return 0.0f;
  return alongx ? b->transform.tx - a->transform.tx : b->transform.ty - a->transform.ty;
}

// No layout follows a one-up until the layout code makes such layouts.
namespace {

// The layout whose one-ups show the document: a layout itself, or the
// layout that owns an embedded design; none otherwise.
zdoc_tag* followinglayout(const zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  zdoc_tag* layout = doc->docchaintop != nullptr ? doc->docchaintop : const_cast<zdoc_tag*>(doc);
  return islayoutdoc(layout) ? layout : nullptr;
}

// Calls fn for every one-up of the layout that shows the document (every
// one-up when the document is the layout).
void foroneupsof(const zdoc_tag* doc, zdoc_tag* layout, const std::function<void(zitemtree*)>& fn) {
  zitemtree* l1 = layersection(layout, ":L1");
  clearmsg();
  if (l1 == nullptr) return;
  forsectionentries(l1, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE && n->header != nullptr && n->header->placement != nullptr &&
        (doc == layout || n->header->placement->document == doc))
      fn(n);
    return true;
  });
}

}  // namespace

int oneuplayoutcount(const zdoc_tag* doc) {
  zdoc_tag* layout = followinglayout(doc);
  if (layout == nullptr) return 0;
  int count = 0;
  foroneupsof(doc, layout, [&](zitemtree*) { ++count; });
  return count > 0 ? 1 : 0;
}

void updateoneuplayout(zdoc_tag* doc, zview_tag*) {
  zdoc_tag* layout = followinglayout(doc);
  if (layout == nullptr) return;
  // The one-ups take the extent of what their designs hold now.
  foroneupsof(doc, layout, [&](zitemtree* n) {
    zplacement* p = n->header->placement;
    if (p->document->rootsection == nullptr) return;
    includeextent(p->document, n, p);
    updateancestors(n);
  });
}
