/*
 * Prepares the content of a drawing window: it turns layer bits and view filters into selection
 * blocks, finds which sheet or one-up a window belongs to, measures what a filter lets through,
 * and edits a content tree in place. The filter builders add to a selection that the caller owns,
 * while the tree editors work below the node they are given. Lookups that may fail are followed by
 * clearmsg, so an absent section leaves no message behind. Edits that delete or replace entries
 * collect item numbers first and change the tree after the walk.
 */
#include "core/mfg/windowhelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/calctexts.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/style/plotconvert.h"
#include "korvid/context.h"

namespace {

struct zlayerbit {
  int bit;
  const char* name;
};

// Visits the text leaves depth first, left branch before right. Includes and placed sections below
// the starting node are not entered, so the texts of a placed design stay untouched; top lifts
// that test for the starting node, which may itself be placed.
template <typename F>
void eachtext(zitemtree* node, F& fn, bool top) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr && node->item->type == ITEM_TEXT) fn(astext(node->item));
    return;
  }
  if (!top && node->header != nullptr && (node->kind == TREE_INCLUDE || node->header->placement != nullptr)) return;
  eachtext(node->left, fn, false);
  eachtext(node->right, fn, false);
}

}  // namespace

// Selects a layer by the item number of its section, as a range from firstnum to firstnum. A layer
// the document lacks gives 0 and leaves the filter as it was.
int addlayerfilter(zdoc_tag* doc, const char* layer, zseldata* filter) {
  if (doc == nullptr || layer == nullptr || filter == nullptr) return 0;
  char path[64];
  std::snprintf(path, sizeof path, ":%s", layer);
  zenviron env{};
  if (igetsecenv_impl(doc, path, &env) == 0 || env.node == nullptr) {
    clearmsg();
    return 0;
  }
  appendselrange(filter, SELK_ITEMS, env.node->firstnum, env.node->firstnum);
  return 1;
}

// A bit's meaning depends on its mask: 0x1000 is RUBBER in first but GUILL in second. Absent
// layers are passed over, so first = 0x300000 in a document without SHEET still selects L1 and
// returns 1.
int layerwindowfilter(zdoc_tag* doc, int first, int second, zseldata* filter) {
  static const zlayerbit kFirst[] = {{0x200000, "L1"},    {0x100000, "SHEET"}, {0x80000, "DIE"},
                                     {0x40000, "STRIP"},  {0x20000, "MSTRIP"}, {0x10000, "FSTRIP"},
                                     {0x2000, "RLAYOUT"}, {0x1000, "RUBBER"},  {0x4000, "RCOVER"}};
  static const zlayerbit kSecond[] = {{0x1000, "GUILL"}, {0x2000, "VARNISH"}, {0x4000, "BLANK"},
                                      {0x8000, "RULEPATH"}, {0x10000, "USER1"}, {0x20000, "USER2"},
                                      {0x40000, "USER3"}};
  if (filter == nullptr) return 0;
  zseldata found{};
  iinitseldata_impl(&found);
  int any = 0;
  for (const zlayerbit& b : kFirst)
    if ((first & b.bit) != 0) any |= addlayerfilter(doc, b.name, &found);
  // The numbered layers must run without a gap: with L1O1, L1O2 and L1O4 present, the loop stops
  // at the missing L1O3 and L1O4 is not selected.
  if ((first & 0x8000) != 0) {
    for (int k = 1; k <= 100; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "L1O%d", k);
      if (addlayerfilter(doc, name, &found) == 0) break;
      any = 1;
    }
  }
  for (const zlayerbit& b : kSecond)
    if ((second & b.bit) != 0) any |= addlayerfilter(doc, b.name, &found);
  // The collected blocks go in front of those the filter already holds. Clearing found.blocks
  // passes ownership on; otherwise the cleanup below would free blocks that the filter now uses.
  if (any != 0 && found.blocks != nullptr) {
    zselblock* last = found.blocks;
    while (last->nextblock != nullptr) last = last->nextblock;
    last->nextblock = filter->blocks;
    filter->blocks = found.blocks;
    found.blocks = nullptr;
  }
  idelseldata_impl(&found);
  return any;
}

// Copies just the one item block that findselblock returns, so other kinds of selection in the
// source are not carried over. The copy belongs to the target and the source is unchanged.
int copysectionfilter(const zseldata* source, zseldata* target) {
  if (source == nullptr || target == nullptr) return 0;
  const zselblock* b = findselblock(source, SELK_ITEMS);
  if (b == nullptr) return 0;
  zselblock* copy = dupselblock(b);
  if (copy == nullptr) return 0;
  copy->nextblock = target->blocks;
  target->blocks = copy;
  return 1;
}

// Reads the sheet number out of the text expressions and trusts it when exactly one text names a
// sheet. No match gives -1, and so do two matching texts, even if both name the same sheet.
int windowrubbersheet(zitemtree* node) {
  static const char kPrefix[] = "RUBT.R[RUBS.S";
  int found = 0;
  int sheet = -1;
  auto look = [&](ztextitem* t) {
    // At most 255 characters of the expression are read, always ended.
    char expr[256] = {};
    const int n = copylongtext(t->calctext, expr, sizeof expr);
    if (n <= 13) return;
    expr[std::min(n, static_cast<int>(sizeof expr) - 1)] = '\0';
    const char* at = std::strstr(expr, kPrefix);
    if (at == nullptr) return;
    int number = 0;
    // The prefix is 13 characters long, so at + 13 is where the digits start: "RUBT.R[RUBS.S2"
    // yields 2. A prefix with no number behind it does not count as a match.
    if (std::sscanf(at + 13, "%d", &number) != 1) return;
    ++found;
    sheet = number;
  };
  eachtext(node, look, true);
  return found == 1 ? sheet : -1;
}

// A label is kept or deleted whole, by the centre of its box: one that straddles the window edge
// stays while its centre is within 0.005 of the window.
void croprubberlabels(const zsize_tag& window, zitemtree* content) {
  if (content == nullptr) return;
  const zsize_tag w{window.xmin - 0.005f, window.xmax + 0.005f, window.ymin - 0.005f, window.ymax + 0.005f};
  for (const char* name : {"RUBFILL", "RUBELN", "RLFILL", "RLELN"}) {
    zitemtree* section = findsubsection(content, name);
    clearmsg();
    if (section == nullptr) continue;
    // Numbers are gathered here and deleted after the walk, so the section does not change while
    // it is being walked.
    std::vector<int> gone;
    foreachsectionentry(section, [&](zitemtree* n) {
      const float cx = (n->extent.xmin + n->extent.xmax) / 2, cy = (n->extent.ymin + n->extent.ymax) / 2;
      if (cx < w.xmin || cx > w.xmax || cy < w.ymin || cy > w.ymax) gone.push_back(n->firstnum);
    });
    for (int number : gone) deleteitembynum(section, number);
  }
}

void stripcalctexts(zitemtree* content) {
  // A plain text keeps a window number below 1: only numbers that name a
  // file or one-up would send it to a source that the copy no longer has.
  auto strip = [](ztextitem* t) {
    // Must be read before the expression is freed. A text with filenum -1 keeps it if it had no
    // expression and gets 0 if it had one; filenum 3 becomes 0 either way.
    const bool expression = t->calctext != nullptr && longstrlen(t->calctext) > 0;
    if (t->calctext != nullptr) freelongstr(&t->calctext);
    if (expression || t->filenum >= 1) t->filenum = 0;
  };
  eachtext(content, strip, true);
}

#include <strings.h>

#include "core/geom/geomtypes.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"

zitemtree* findrubbersheetlayout(const zenviron* env, int sheet) {
  if (env == nullptr || env->node == nullptr) return nullptr;
  zitemtree* layout = findsubsection(env->node, "RLAYOUT");
  clearmsg();
  if (layout == nullptr) return nullptr;
  char prefix[16];
  const int n = std::snprintf(prefix, sizeof prefix, "S%d", sheet);
  zitemtree* found = nullptr;
  foreachsectionentry(layout, [&](zitemtree* m) {
    // The callback cannot end the walk, so once a match is held the later entries are ignored and
    // the first one wins.
    if (found != nullptr || m->header == nullptr) return;
    if (std::strncmp(m->header->name, prefix, static_cast<size_t>(n)) == 0) found = m;
  });
  return found;
}

// Finds the design among the one-ups of the layout it was opened from, comparing file names
// without regard to case. A design placed under class codes 4 and 2 gives 2; 0 means no such
// layout or no placement.
int oneupofdesign(zdoc_tag* design) {
  if (design == nullptr) return 0;
  zdoc_tag* layout = design->docchaintop;
  if (layout == nullptr || (layout->docmode != 3 && layout->docmode != 6)) return 0;
  zenviron env{};
  if (igetsecenv_impl(layout, ":L1", &env) == 0 || env.node == nullptr) {
    clearmsg();
    return 0;
  }
  int lowest = 0;
  foreachsectionentry(env.node, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    // A one-up section holds the include of its design.
    bool places = false;
    auto look = [&](zitemtree* m) {
      const zplacement* p = m->header != nullptr ? m->header->placement : nullptr;
      if (p != nullptr && p->document != nullptr && strcasecmp(p->document->docfilename, design->docfilename) == 0)
        places = true;
    };
    // An entry of the layer can be the include itself or a section that holds it, so both forms
    // are tested.
    if (n->kind == TREE_INCLUDE) look(n);
    else foreachsectionentry(n, look);
    const int klass = n->header->classcode;
    if (places && (lowest == 0 || klass < lowest)) lowest = klass;
  });
  return lowest;
}

// The result starts as an inverted box and stays so when nothing is found, so callers must test
// for an empty extent before using it. A null filter is replaced by a freshly initialised
// selection.
void filteredextent(const zseldata* filter, const zenviron* env, zsize_tag* out) {
  if (out == nullptr) return;
  *out = {1e11f, -1e11f, 1e11f, -1e11f};
  if (env == nullptr || env->node == nullptr) return;
  zseldata all{};
  iinitseldata_impl(&all);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, 0.005f, filter != nullptr ? filter : &all, 0, &identity, 1, &state);
  clearmsg();
  const zsechead* own = env->node->header;
  bool first = true;
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    // The search may deliver the searched section's own heading first. It must not be handled as a
    // nested section; a later section of the same name is.
    const bool itself = first && item->type == ITEM_SECTION && own != nullptr &&
                        std::memcmp(assection(item)->name, own->name, sizeof own->name) == 0;
    first = false;
    if (!itself && item->type == ITEM_SECTION) {
      const zsectionitem* s = assection(item);
      // A section of this type counts with its stored extent and its content is skipped. Other
      // sections add nothing themselves, but the search goes on into them and their items count.
      if (s->typecode == 992) {
        if (!isextentempty(&s->extent)) unionextent(&s->extent, out);
        if (state != nullptr) skipsearchnode(state);
      }
    } else if (!itself && item->type != ITEM_SECEND) {
      zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
      iitemextent_impl(item, &e);
      if (e.xmin <= e.xmax && e.ymin <= e.ymax) unionextent(&e, out);
    }
    // Items delivered by the search are owned here and are freed on each pass.
    ideleteitem_impl(&item);
  }
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&all);
  clearmsg();
}

// Undoes the window scale on label texts. With scale 0.5, k is 2: a size of 4 becomes 8, and an
// anchor at 10 with its centre at 12 moves to 8. The negated test also turns away a NaN scale,
// along with those too near zero to divide by.
void keeprubberlabelsize(zitemtree* content, float scale) {
  if (content == nullptr || !(std::fabs(scale) > 1e-10f)) return;
  const float k = 1.0f / scale;
  for (const char* name : {"RUBELN", "RLELN"}) {
    zitemtree* section = findsubsection(content, name);
    clearmsg();
    if (section == nullptr) continue;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type != ITEM_TEXT) return;
      ztextitem* t = astext(n->item);
      // The label is scaled about its own centre, so it stays where the
      // window put it and keeps its size on the page.
      const float cx = (n->extent.xmin + n->extent.xmax) / 2, cy = (n->extent.ymin + n->extent.ymax) / 2;
      t->cell.size *= k;
      t->cell.width *= k;
      t->cell.height *= k;
      t->cell.anchorx = cx + (t->cell.anchorx - cx) * k;
      t->cell.anchory = cy + (t->cell.anchory - cy) * k;
      // The tree stores the box apart from the item, so it is measured again and passed up to the
      // ancestors. Left stale, it would give wrong centres to code that reads extents, such as
      // croprubberlabels.
      zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
      iitemextent_impl(t, &e);
      n->extent = e;
      updateancestors(n);
    });
  }
}

// Adds a class range for each distinct section class seen through the view filter: sections of
// class 5, 7 and 5 add 5 and 7 and return 2. Duplicates are checked within this call, not against
// ranges the filter already had.
int addviewsectionclasses(zdoc_tag* doc, const zseldata* viewfilter, zseldata* filter) {
  if (doc == nullptr || filter == nullptr) return 0;
  zitemtree* work = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
  if (work == nullptr) return 0;
  zenviron env{};
  initenviron(doc, work, &env);
  zseldata all{};
  iinitseldata_impl(&all);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.005f, viewfilter != nullptr ? viewfilter : &all, 0, &identity, 1, &state);
  clearmsg();
  // The table holds what one call collects; further classes are not added.
  constexpr int kMaxClasses = 102;
  std::vector<int> seen;
  const zsechead* own = work->header;
  bool first = true;
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    const bool itself = first && item->type == ITEM_SECTION && own != nullptr &&
                        std::memcmp(assection(item)->name, own->name, sizeof own->name) == 0;
    first = false;
    if (!itself && item->type == ITEM_SECTION) {
      const int cls = assection(item)->typecode;
      if (static_cast<int>(seen.size()) < kMaxClasses && std::find(seen.begin(), seen.end(), cls) == seen.end()) {
        seen.push_back(cls);
        appendselrange(filter, SELK_CLASSES, cls, cls);
      }
      // Skipping the content keeps classes of sections nested inside this one out of the result.
      if (state != nullptr) skipsearchnode(state);
    }
    ideleteitem_impl(&item);
  }
  clearmsg();
  return static_cast<int>(seen.size());
}

namespace {

// Holds a number rather than a leaf pointer, because replacing one rule changes the tree and could
// leave pointers to other leaves dangling.
struct zspecialleaf {
  zitemtree* section;   // nearest enclosing section
  int number;
};

// Includes are not entered: the designs they place are shared with their
// sources, whose own rules must not change.
void collectspecialrules(zitemtree* node, zitemtree* section, std::vector<zspecialleaf>* out) {
  if (node == nullptr || node->kind == TREE_INCLUDE) return;
  if (node->kind == TREE_LEAF) {
    const zitem* i = node->item;
    if (i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER)) {
      const int code = static_cast<const zitemhdr*>(i)->typecode;
      if (code >= 41 && code <= 79) out->push_back({section, node->firstnum});
    }
    return;
  }
  // Nodes without a header are mere branches, so the section passed down stays the nearest one
  // above them.
  if (node->header != nullptr) {
    if (node->header->placement != nullptr) return;
    section = node;
  }
  collectspecialrules(node->left, section, out);
  collectspecialrules(node->right, section, out);
}

}  // namespace

// Works in two passes: rules with codes 41 to 79 are listed, then each is looked up again by
// number and replaced by a section. Rules that yield no drawn items stay as they are and are not
// counted. A current document is required.
int expandwindowspecialrules(zitemtree* content) {
  zdoc_tag* cur = getcurdoc();
  if (content == nullptr || cur == nullptr) return 0;
  std::vector<zspecialleaf> leaves;
  collectspecialrules(content, content, &leaves);
  int expanded = 0;
  for (const zspecialleaf& l : leaves) {
    zitemtree* leaf = nullptr;
    finditembynum(l.section, l.number, &leaf);
    if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr) continue;
    // The plot settings keep no special-rule length of their own: the rule
    // type table's lengths hold.
    zitem* drawn = expandspecialruleforplot(cur, cur, 0.0f, leaf->item);
    clearmsg();
    if (drawn == nullptr) continue;
    zitem* copy = icopyitem_impl(leaf->item);
    if (copy == nullptr) {
      idelitemlist_impl(&drawn);
      continue;
    }
    // The new section holds a copy of the rule first and its drawn items behind it; rule number 17
    // becomes section LTL17. The copy is needed because the original item belongs to the leaf
    // being replaced.
    copy->next = drawn;
    char name[16];
    std::snprintf(name, sizeof name, "LTL%d", l.number);
    replacebysection(l.section, l.number, copy, name, 0);
    ++expanded;
  }
  clearmsg();
  return expanded;
}
