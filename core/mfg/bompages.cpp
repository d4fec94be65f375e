// Bill-of-material tables laid out over report pages.
#include "core/mfg/bompages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/graphics/filewindows.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

namespace {

constexpr float kInset = 0.2f;
constexpr float kTiny = 0.005f;
const ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};

struct zwindowbox {
  float xmin, xmax, ymin, ymax;
};

// The two corners may be stored in either order, so the box is sorted here and the rest of the
// code can rely on min and max.
zwindowbox windowbox(const zfilewinitem* w) {
  return {std::fmin(w->corner1.x, w->corner2.x), std::fmax(w->corner1.x, w->corner2.x),
          std::fmin(w->corner1.y, w->corner2.y), std::fmax(w->corner1.y, w->corner2.y)};
}

// Header and footer heights as the rectangle allows them.
void bandheights(const zfilewinitem* w, float* header, float* footer) {
  // The heights are stored in hundredths and their sign is dropped here. The header is served
  // first: in a window 1.0 high, values of -75 and 50 give a header of 0.75 and a footer of only
  // 0.25, so the body never gets a negative height.
  const zwindowbox b = windowbox(w);
  const float h = b.ymax - b.ymin;
  *header = std::fmin(std::fabs(static_cast<float>(w->ivals[0])) / 100.0f, h);
  *footer = std::fmin(std::fabs(static_cast<float>(w->ivals[1])) / 100.0f, h - *header);
}

bool inbox(const zsize_tag& r, float x, float y) { return x >= r.xmin && x <= r.xmax && y >= r.ymin && y <= r.ymax; }

// Boxes that merely touch count as overlapping, as points on the edge do in inbox.
bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && a.xmax >= b.xmin && a.ymin <= b.ymax && a.ymax >= b.ymin;
}

// The classes and rule types that a table's rows are made of.
void rowfilter(zseldata* filter, const zsize_tag& box) {
  iinitseldata_impl(filter);
  filter->kindflags[SELF_CONSTRUCT] = 0;
  filter->kindflags[SELF_MASK] = 0;
  // The gaps at 11, 13 and 99 are the classes that rowclass rejects; the copying and the clearing
  // of a row agree only while both are changed together.
  zselblock* classes = parserangetext("0..10,12,14..98,100..", SELK_CLASSES);
  zselblock* types = parserangetext("0..22,25..", SELK_TYPES);
  // Classes and types form one chain; when the class text gives no block, the types become its
  // head. The caller frees the blocks through idelseldata_impl.
  filter->blocks = classes;
  if (classes != nullptr) classes->nextblock = types;
  else filter->blocks = types;
  filter->windows = allocselblock();
  filter->windows->kind = SELK_WINDOW;
  filter->windows->nextblock = nullptr;
  filter->windows->nextrange = nullptr;
  filter->windows->u.box = box;
}

bool rowclass(int klass) { return klass != 11 && klass != 13 && klass != 99; }

// The leaves of the section (sub-sections of the row classes entered, placed
// designs not) that lie in the region, with the section holding each.
void collectinregion(zitemtree* section, zitemtree* node, const zsize_tag& region,
                     std::vector<std::pair<zitemtree*, int>>* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    zitem* i = node->item;
    if (i == nullptr || i->type == ITEM_CONLINE || i->type == ITEM_MASK || i->type == ITEM_SECEND) return;
    if ((i->type == ITEM_LINE || i->type == ITEM_BEZIER)) {
      // Lines and curves of these two typecodes are left alone; they are also the gap in the type
      // range of rowfilter.
      const int t = ashdr(i)->typecode;
      if (t == 23 || t == 24) return;
    }
    bool hit = false;
    if (i->type == ITEM_FILEWIN) {
      const zfilewinitem* f = asfilewin(i);
      // A file window belongs to the region only with both corners inside, whereas other items
      // need just to touch it with their extent.
      hit = inbox(region, f->corner1.x, f->corner1.y) && inbox(region, f->corner2.x, f->corner2.y);
    } else {
      hit = overlaps(node->extent, region);
    }
    if (hit) out->push_back({section, node->firstnum});
    return;
  }
  // A sub-section becomes the new holder for what lies below it, because deleteitembynum needs the
  // section in which the item's number counts. The starting section itself is not tested for
  // class, placement or extent.
  if (node != section && node->header != nullptr) {
    if (node->kind == TREE_INCLUDE || node->header->placement != nullptr) return;
    if (!rowclass(node->header->classcode) || !overlaps(node->extent, region)) return;
    collectinregion(node, node->left, region, out);
    collectinregion(node, node->right, region, out);
    return;
  }
  collectinregion(section, node->left, region, out);
  collectinregion(section, node->right, region, out);
}

void numberin(zitemtree* node, int row, const zsize_tag& region, bool top) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    zitem* i = node->item;
    if (i == nullptr) return;
    if (i->type == ITEM_TEXT) {
      ztextitem* t = astext(i);
      const bool calc = longstrlen(t->calctext) > 0;
      // Only items still at file number 1 are renumbered, so a row that already carries a higher
      // number is left as it is. Rows above 32767 are held at that value to fit the 16-bit field.
      if ((calc || t->filenum > 0) && t->filenum == 1 && inbox(region, t->cell.anchorx, t->cell.anchory))
        t->filenum = static_cast<int16_t>(std::min(row, 32767));
    } else if (i->type == ITEM_FILEWIN) {
      zfilewinitem* f = asfilewin(i);
      const int k = f->filetype;
      if ((k == 1 || k == 2 || k == 3 || k == 5) && f->filenum == 1 && inbox(region, f->corner1.x, f->corner1.y) &&
          inbox(region, f->corner2.x, f->corner2.y)) {
        f->filenum = row;
        // This change of type happens for row 1 as well, so numbering the first row is not without
        // effect.
        if (k == 1) f->filetype = 2;
      }
    }
    return;
  }
  // The flag lets the starting node through even if it is an include or a placed design; further
  // down, such nodes are not entered.
  if (!top && node->header != nullptr && (node->kind == TREE_INCLUDE || node->header->placement != nullptr)) return;
  numberin(node->left, row, region, false);
  numberin(node->right, row, region, false);
}

// The working section takes precedence over the root; the result is null for a null document or
// one with neither.
zitemtree* worknode(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  return doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
}

float bodyheight(const zfilewinitem* w, bool first, bool last) {
  zsize_tag b{};
  bomwindowband(w, 3, &b, first, last);
  return b.ymax - b.ymin;
}

// The first table window of the document as a record of its own (the list
// holding it is freed); false when it has none.
bool firsttablewindow(zdoc_tag* doc, zfilewinitem* out) {
  std::vector<zFilewinType*> list = getfilewindowlist(doc, 2);
  bool found = false;
  if (!list.empty() && list[0]->items != nullptr && list[0]->items->type == ITEM_FILEWIN) {
    *out = *asfilewin(list[0]->items);
    // The record outlives the list it was copied from, so links into that list must be cut before
    // the list is freed.
    out->next = nullptr;
    out->filename = nullptr;  // the name stays with the list's copy
    found = true;
  }
  iFreeFilewinTypeList_impl(&list);
  clearmsg();
  return found;
}

}  // namespace

void bomwindowband(const zfilewinitem* w, int band, zsize_tag* out, bool firstpage, bool lastpage) {
  const zwindowbox b = windowbox(w);
  float header = 0, footer = 0;
  bandheights(w, &header, &footer);
  *out = {b.xmin, b.xmax, b.ymin, b.ymax};
  switch (band) {
    case 1:
      out->ymin = b.ymax - header;
      break;
    case 2:
      out->ymax = b.ymin + footer;
      break;
    default:
      // A positive height repeats the band on each page, a negative one limits the header to the
      // first page and the footer to the last. With a window from 0 to 10, a header of -100 and a
      // footer of 50, the body runs from 0.5 to 9 on the first page and from 0.5 to 10 on later
      // ones.
      if (lastpage || w->ivals[1] > 0) out->ymin = b.ymin + footer;
      if (firstpage || w->ivals[0] > 0) out->ymax = b.ymax - header;
      break;
  }
}

zitemtree* bomrowtemplate(zdoc_tag* doc, const zfilewinitem* w) {
  zitemtree* work = worknode(doc);
  if (work == nullptr) return nullptr;
  zsize_tag body{};
  bomwindowband(w, 3, &body, true, true);
  // The top is not inset, so items that reach up to the header's edge still belong to the row. A
  // body narrower than 0.4 inverts the box and yields no template.
  const zsize_tag box{body.xmin + kInset, body.xmax - kInset, body.ymin + kInset, body.ymax};
  if (box.xmin > box.xmax || box.ymin > box.ymax) return nullptr;
  zseldata filter{};
  rowfilter(&filter, box);
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  zenviron env{};
  initenviron(doc, work, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.0f, &filter, 0, &kIdentity, 1, &state);
  zitemtree* tree = nullptr;
  if (state != nullptr) treefromsearch(&state, 12, &tree, nullptr);
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
  setcurdoc(saved);
  clearmsg();
  if (tree == nullptr) return nullptr;
  // A search without hits can still leave a tree, recognised by its untouched extent or by having
  // no children; it is deleted so that callers need to test for null only.
  if (tree->extent.xmin >= 1e10f || (tree->left == nullptr && tree->right == nullptr)) {
    ideletetree_impl(&tree);
    return nullptr;
  }
  // The row is measured from the body's top and not from its highest item, so the gap above the
  // items repeats with each copy. The caller owns the returned tree.
  tree->extent.ymax = body.ymax;
  return tree;
}

void numberbomrow(zitemtree* node, int row, const zsize_tag& region) { numberin(node, row, region, true); }

void clearbomregion(zitemtree* node, const zsize_tag& region) {
  if (node == nullptr) return;
  // The hits are gathered first and deleted afterwards, because deleting during the walk would
  // change the tree under the recursion.
  std::vector<std::pair<zitemtree*, int>> found;
  collectinregion(node, node, region, &found);
  for (const auto& f : found) {
    if (f.second == 0) break;
    deleteitembynum(f.first, f.second);
  }
}

int fillbomwindow(zdoc_tag* doc, const zfilewinitem* w, int firstrow, bool firstpage, bool lastpage, int rows) {
  zitemtree* work = worknode(doc);
  // The template must be taken before the page is cleared or numbered: its items have to exist and
  // still carry file number 1, or numberbomrow would pass over the copies.
  zitemtree* tmpl = bomrowtemplate(doc, w);
  if (tmpl == nullptr || work == nullptr) {
    if (tmpl != nullptr) ideletetree_impl(&tmpl);
    return 0;
  }
  const zwindowbox wb = windowbox(w);
  zsize_tag full{};
  bomwindowband(w, 3, &full, true, true);
  // With the body's top at 9 and the lowest item ending at 8.5, a row is 0.5 high.
  const float rowheight = full.ymax - tmpl->extent.ymin;
  const zsize_tag tmplregion{full.xmin + kInset, full.xmax - kInset, tmpl->extent.ymin, full.ymax};
  float header = 0, footer = 0;
  bandheights(w, &header, &footer);
  bool headergone = false;
  // On later pages a header meant for the first page only is removed, and the original row with
  // it: the body now starts higher, so all rows are placed as copies.
  if (!firstpage && w->ivals[0] < 0 && header > kTiny) {
    clearbomregion(work, {wb.xmin + kInset, wb.xmax - kInset, wb.ymax - header, wb.ymax - kInset});
    clearbomregion(work, tmplregion);
    headergone = true;
  }
  if (!lastpage && w->ivals[1] < 0 && footer > kTiny)
    clearbomregion(work, {wb.xmin + kInset, wb.xmax - kInset, wb.ymin + kInset, wb.ymin + footer});
  zsize_tag body{};
  bomwindowband(w, 3, &body, firstpage, lastpage);
  const float height = body.ymax - body.ymin;
  // A row as high as the body or higher counts as not fitting, and a height near zero is kept out
  // of the division.
  int fit = rowheight >= kTiny && rowheight < height ? static_cast<int>(std::floor(height / rowheight)) : 0;
  // Of 25 rows with firstrow 19, at most 7 are left even if 18 would fit. A firstrow past the end
  // gives 0, and the sample row is then removed from the page.
  fit = std::max(0, std::min(fit, rows - firstrow + 1));
  if (fit == 0) {
    if (!headergone) clearbomregion(work, tmplregion);
    ideletetree_impl(&tmpl);
    return 0;
  }
  if (!headergone) numberbomrow(work, firstrow, tmplregion);
  const int from = headergone ? 0 : 1;
  if (fit <= from) {
    ideletetree_impl(&tmpl);
    return fit;
  }
  // Copies of the row go down from the body's top.
  const float lift = headergone ? body.ymax - full.ymax : 0.0f;
  const zsize_tag everything{-1e30f, 1e30f, -1e30f, 1e30f};
  zitemtree* rowsnode = newnamedtreenode("");
  for (int i = from; i < fit; ++i) {
    // The last copy is the template itself, which saves one duplication; clearing tmpl hands its
    // ownership to the rows section.
    zitemtree* copy = i == fit - 1 ? tmpl : duplicatetree(tmpl, nullptr);
    if (i == fit - 1) tmpl = nullptr;
    // While the original row stays, copy 1 goes down by one row height. With a removed header of
    // 1.0 and rows of 0.5, copy 0 goes up by 1.0 and copy 1 by 0.5.
    const ztransform_tag down{0.0f, lift - static_cast<float>(i) * rowheight, 1, 0, 0, 1};
    transformsectiontree(&down, copy);
    // The copy has already left the template's region, so the numbering must not be limited to it.
    numberbomrow(copy, firstrow + i, everything);
    char name[16];
    std::snprintf(name, sizeof name, "BOM%d", i);
    // Without the header the first copy is row 0: numbers start at 100.
    addsectionnode(copy, name, (i + (headergone ? 1 : 0)) * 100, rowsnode);
  }
  if (tmpl != nullptr) ideletetree_impl(&tmpl);
  zenviron u{};
  zitemtree* holder = nullptr;
  // The rows go into the section at ":S:U" if there is one, otherwise into the working section.
  if (igetsecenv_impl(doc, ":S:U", &u) != 0 && u.node != nullptr) holder = u.node;
  clearmsg();
  if (holder == nullptr) holder = work;
  int n = 0;
  previtemnum(holder, 29800, &n);
  // "U" sections count from 15000 ("U1").
  n = std::max(n, 14900);
  if (n + 100 > 29900) {
    ideletetree_impl(&rowsnode);
    setmsg("UILSPA");
    // The rows section was never attached, so only the original row counts, or nothing if it went
    // with the header.
    return headergone ? 0 : 1;
  }
  char name[16];
  // With no earlier section, n is 14900 and the result is "U1" at 15000; the next fill of the same
  // holder finds 15000 and makes "U2" at 15100.
  std::snprintf(name, sizeof name, "U%d", (n - 14900) / 100 + 1);
  addsectionnode(rowsnode, name, n + 100, holder);
  return fit;
}

int iGetNumBOMPages_impl(zdoc_tag* doc, int rows) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zfilewinitem w{};
  if (!firsttablewindow(doc, &w)) {
    // Without a table window each row takes a page of its own, provided the list has an entry of
    // kind 2 with file number 1; otherwise the answer is 0.
    std::vector<zFilewinType*> list = getfilewindowlist(doc, 1);
    int pages = 0;
    for (const zFilewinType* g : list)
      if (g->filenum == 1 && g->kind == 2) pages = rows;
    iFreeFilewinTypeList_impl(&list);
    clearmsg();
    return pages;
  }
  zitemtree* tmpl = bomrowtemplate(doc, &w);
  if (tmpl == nullptr) return 0;
  zsize_tag full{};
  bomwindowband(&w, 3, &full, true, true);
  const float rowheight = full.ymax - tmpl->extent.ymin;
  ideletetree_impl(&tmpl);
  const zwindowbox wb = windowbox(&w);
  // The negated comparison also turns away a height that is not a number.
  if (!(rowheight >= kTiny) || rowheight >= wb.ymax - wb.ymin) return 0;
  auto holds = [&](bool first, bool last) {
    const float h = bodyheight(&w, first, last);
    return h > 0 ? static_cast<int64_t>(std::floor(h / rowheight)) : 0;
  };
  const int64_t remaining = rows;
  // A row count of zero or less also ends here, with one page.
  if (holds(true, true) >= remaining) return 1;
  const int64_t firsttaken = holds(true, false);
  const int64_t later = holds(false, true);
  const int64_t middle = holds(false, false);
  // A page that holds no row would never bring the count down.
  if (firsttaken <= 0) return 0;
  const int64_t rest = remaining - firsttaken;
  if (rest <= later) return 2;
  if (middle <= 0) return 0;
  // The rows that the first and last page cannot take are spread over middle pages, rounded up.
  // For 50 rows with room for 18, 20 and 16 on the first, a middle and the last page, 32 remain
  // after the first, 16 of them need one middle page, and the result is 3.
  const int64_t pages = 2 + (rest - later + middle - 1) / middle;
  return pages > 2147483647 ? 0 : static_cast<int>(pages);
}

int iAdjustBOMReportWindows_impl(zbompage* pages, int rows) {
  if (pages == nullptr) return 0;
  zdoc_tag* saved = getcurdoc();
  zfilewinitem w{};
  // The window is read from the first page alone and applied to all pages, so they must share its
  // layout. It is a copy and stays valid while the pages are changed.
  const bool table = pages->doc != nullptr && firsttablewindow(pages->doc, &w);
  if (!table) {
    int k = 1;
    for (zbompage* p = pages; p != nullptr; p = p->next, ++k) {
      // The counter also runs over pages without a document, so each page takes its position in
      // the list; the first keeps its number 1.
      if (p->doc == nullptr || p->doc->rootsection == nullptr || k == 1) continue;
      numberbomrow(p->doc->rootsection, k, p->doc->rootsection->extent);
    }
    return 1;
  }
  int first = 1;
  for (zbompage* p = pages; p != nullptr; p = p->next) {
    if (p->doc == nullptr) continue;
    setcurdoc(p->doc);
    // Pages must be filled in order, as each starts where the one before stopped: after 18 rows on
    // the first page the second begins with row 19.
    first += fillbomwindow(p->doc, &w, first, p == pages, p->next == nullptr, rows);
  }
  setcurdoc(saved);
  clearmsg();
  return 1;
}
