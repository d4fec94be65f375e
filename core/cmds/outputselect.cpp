/*
 * Builds the item filter for an output, measures what a filter selects, and finds loaded fonts by
 * name. outputfilter clears the caller's filter and refills it in order: a print item's layers or
 * else class ranges, then the exclusions of the output kind, then item-number ranges. It ends by
 * running outputextent on its own result, and an empty extent makes it fall back to an overlay.
 * outputextent searches with a private copy of the filter and measures a layout's one-up layers
 * from the tree once the search is over. The font lookup stands apart and shares no state with the
 * two.
 */
#include "core/cmds/outputselect.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "core/cmds/pastedesign.h"
#include "core/geom/geomtypes.h"
#include "core/graphics/printitems.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "core/model/work.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/lang/message.h"
#include "core/style/fonts.h"
#include "platform/base/codepage.h"

namespace {

void excludekind(zseldata* filter, int type) {
  switch (type) {
    case ITEM_TEXT: filter->kindflags[SELF_TEXT] = 0; break;
    case ITEM_DIM1: filter->kindflags[SELF_DIMENSION] = 0; break;
    case ITEM_CONLINE: filter->kindflags[SELF_CONSTRUCT] = 0; break;
    case ITEM_MASK: filter->kindflags[SELF_MASK] = 0; break;
    default: break;
  }
}

void addrange(zseldata* filter, int kind, int from, int to) {
  // Keeps the bounds within signed 16 bits: an upper bound of 40000 becomes 32767.
  appendselrange(filter, kind, from < -32768 ? -32768 : from, to > 32767 ? 32767 : to);
}

// A section that may be missing: its lookup leaves no code behind.
zitemtree* namedsection(zitemtree* node, const char* name) {
  if (node == nullptr) return nullptr;
  char saved[6];
  // The code held before the lookup is put back whether or not the section is found, so a missing
  // section cannot make a later msgok fail and an earlier message is not lost.
  std::memcpy(saved, gwork->messagecode, sizeof saved);
  zitemtree* found = findsubsection(node, name);
  std::memcpy(gwork->messagecode, saved, sizeof saved);
  return found;
}

}  // namespace

void outputfilter(int kind, int printitem, const char* text, zseldata* filter, const zenviron* env, int keep) {
  if (filter == nullptr) return;
  zdoc_tag* doc = env != nullptr ? env->document : nullptr;
  idelseldata_impl(filter);
  if (printitem >= 0 && doc != nullptr) printitemlayerfilter(doc, printitem, filter);
  excludekind(filter, ITEM_TEXT);
  excludekind(filter, ITEM_MASK);
  // Has to be tested before the item ranges further down are added, since those go into the same
  // kind of block and would hide that no print item layers were given.
  if (findselblock(filter, SELK_ITEMS) == nullptr) {
    // No print item layers: the classes of the output kind.
    auto classes = [&](std::initializer_list<std::pair<int, int>> ranges) {
      for (const auto& r : ranges) addrange(filter, SELK_CLASSES, r.first, r.second);
    };
    // Class 99 is in none of these lists; where the ranges run past it, they break off at 98 and
    // start again at 100.
    switch (kind) {
      case 5: classes({{0, 98}, {100, 32767}}); break;
      case 0: classes({{0, 0}, {1, 2}, {100, 32767}}); excludekind(filter, ITEM_DIM1); break;
      case 2: classes({{0, 2}, {3, 5}, {100, 32767}}); break;
      case 3: classes({{0, 2}, {8, 8}, {100, 32767}}); break;
      case 4: classes({{0, 0}, {9, 9}, {100, 32767}}); excludekind(filter, ITEM_DIM1); break;
      default: classes({{0, 2}, {3, 98}, {100, 32767}}); break;
    }
  }
  // A nonzero keep leaves both the construction lines and the search level as they were.
  if ((kind == 0 || kind == 2 || kind == 4) && keep == 0) {
    excludekind(filter, ITEM_CONLINE);
    // A layout's one-ups are searched to every depth.
    filter->level = doc != nullptr && doc->docmode == 3 ? 0 : 2;
  }
  zitemtree* node = env != nullptr ? env->node : nullptr;
  if (text != nullptr && text[0] != '\0') {
    zitemranges ranges{};
    // A text that cannot be parsed adds no ranges, and the branches below are not tried in its
    // place.
    if (parseitemranges(text, &ranges))
      for (int k = 0; k < ranges.count; ++k) addrange(filter, SELK_ITEMS, ranges.from[k], ranges.to[k]);
  } else if (kind == 4) {
    if (zitemtree* base = namedsection(node, "S")) {
      // With the base at 500 this takes 600 to 10100 and the next range 400 to 499, so the base
      // itself and the numbers up to 599 stay out.
      addrange(filter, SELK_ITEMS, base->firstnum + 100, 10100);
      // Below the base section: nothing bounds it but the base itself.
      addrange(filter, SELK_ITEMS, base->firstnum - 100, base->firstnum - 1);
    }
  } else if (doc != nullptr && (doc->docmode == 3 || doc->docmode == 6) && node != nullptr &&
             node == doc->rootsection) {
    addrange(filter, SELK_ITEMS, 100, 10100);
    for (const char* name : {"RUBBER", "RLAYOUT", "RCOVER"})
      if (zitemtree* layer = namedsection(node, name)) addrange(filter, SELK_ITEMS, layer->firstnum, layer->firstnum);
  }
  zsize_tag extent{};
  outputextent(env, filter, &extent);
  // An empty extent keeps its starting xmin of 1e11, which is above this limit.
  if (extent.xmin < 1e10f) return;
  // Nothing selected: the first overlay with something on it instead.
  for (int n = 1; n <= 100; ++n) {
    char name[12];
    std::snprintf(name, sizeof name, "O%d", n);
    zitemtree* overlay = namedsection(node, name);
    if (overlay == nullptr || !(overlay->extent.xmin < UNSETEXTENT)) continue;
    // Clearing the filter also drops the classes and exclusions set above, so the overlay's number
    // is the one range left. When no overlay qualifies, the filter stays as built.
    idelseldata_impl(filter);
    addrange(filter, SELK_ITEMS, overlay->firstnum, overlay->firstnum);
    return;
  }
}

namespace {

// The sections directly inside a section node (their own contents not
// entered), extents unioned into out.
void childsectionextents(const zitemtree* n, bool top, zsize_tag* out) {
  if (n == nullptr) return;
  // The node the walk starts from has a header too; without the top flag it would count as its own
  // child and end the walk at once.
  if (!top && n->header != nullptr) {
    if (n->extent.xmin < UNSETEXTENT) unionextent(&n->extent, out);
    return;
  }
  if (n->kind == TREE_LEAF) return;
  childsectionextents(n->left, false, out);
  childsectionextents(n->right, false, out);
}

}  // namespace

void outputextent(const zenviron* env, const zseldata* filter, zsize_tag* extent) {
  zsize_tag total{1e11f, -1e11f, 1e11f, -1e11f};
  if (extent == nullptr) return;
  *extent = total;
  if (env == nullptr || env->node == nullptr) return;
  const zdoc_tag* doc = env->document;
  const bool layout = doc != nullptr && (doc->docmode == 3 || doc->docmode == 6);
  // The ten letters fill the whole name field, so the comparison needs no terminator.
  const zsechead* head = env->node->header;
  // Temporary output keeps its one-up layer measured as it stands.
  const bool byoneups = layout && (head == nullptr || std::memcmp(head->name, "TEMPOUTPUT", 10) != 0);
  zseldata sel;
  iinitseldata_impl(&sel);
  if (filter != nullptr) icopyseldata_impl(filter, &sel);
  static const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* s = nullptr;
  // Item-number ranges of the filter limit the first level.
  startnearsearch(env, nullptr, 0.005f, &sel, 1, &identity, 1, &s);
  std::vector<const zitemtree*> layers;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    zsize_tag e;
    clearextent(&e);
    if (item->type == ITEM_SECTION) {
      // The search's own section opens the walk at level 0.
      if (s != nullptr && s->sectionlevel >= 1) {
        const zsectionitem* si = assection(item);
        // Compared with its blank padding, so that a section named "L10" does not match.
        if (byoneups && std::memcmp(si->name, "L1        ", 10) == 0) {
          layers.push_back(searchsectionnode(s));
          // The contents are left out of the search, since the layer is measured from its child
          // sections after the loop.
          skipsearchnode(s);
        } else {
          e = si->extent;
        }
      }
    } else if (item->type != ITEM_SECEND) {
      itemextent(env->document, item, 0, &e);
    }
    // Section ends, the opening section and one-up layers set aside leave e cleared and so add
    // nothing.
    if (e.xmin < UNSETEXTENT) unionextent(&e, &total);
    ideleteitem_impl(&item);
    if (!msgok()) {
      endsearch(&s);
      break;
    }
  }
  idelseldata_impl(&sel);
  // A layout's one-up layer counts by the one-ups placed on it.
  for (const zitemtree* l1 : layers) childsectionextents(l1, true, &total);
  *extent = total;
}

namespace {

// Equal texts, single-byte letters compared without regard to case and the
// bytes of a double-byte character exactly.
bool samename(const char* a, size_t alen, const char* b, size_t blen) {
  if (alen != blen) return false;
  for (size_t i = 0; i < alen; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // The second byte of a pair can have the value of a letter and must not be folded, so both
    // bytes are compared as they are. A lead byte at the very end has no partner and is compared
    // as a single byte.
    if (qb::isleadbyte(x) && i + 1 < alen) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    const auto lx = x >= 'A' && x <= 'Z' ? x + 32 : x;
    const auto ly = y >= 'A' && y <= 'Z' ? y + 32 : y;
    if (lx != ly) return false;
  }
  return true;
}

// The name of a font file without its folder and extension.
std::string filestem(const char* name) {
  const char* base = name;
  for (const char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // Steps over the whole pair, because its second byte can have the value of a backslash and
    // would be taken for a folder separator.
    if (qb::isleadbyte(c) && p[1] != '\0') {
      ++p;
      continue;
    }
    if (c == '/' || c == '\\' || c == ':') base = p + 1;
  }
  std::string stem(base);
  const size_t dot = stem.rfind('.');
  // Only the last extension goes: "abc.def.ttf" gives "abc.def". A name whose one dot comes first,
  // such as ".ttf", is kept whole.
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  return stem;
}

}  // namespace

zfont* findfontname(const char* name) {
  zfont* first = loadedfontlist();
  const char* wanted = name != nullptr && name[0] != '\0' ? name : "Plenor1";
  const size_t len = std::strlen(wanted);
  // The first match in list order wins.
  for (zfont* f = first; f != nullptr; f = f->next) {
    if (samename(f->name, std::strlen(f->name), wanted, len)) return f;
    // TrueType records match by their full name alone; the others also match by the file name
    // without folder and extension.
    if (f->truetype) continue;
    const std::string stem = filestem(f->name);
    if (samename(stem.c_str(), stem.size(), wanted, len)) return f;
  }
  return first;
}
