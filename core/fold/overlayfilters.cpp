// Overlay filters of the conversion.
#include "core/fold/overlayfilters.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/fold/conversion3d.h"
#include "core/fold/outlinetree.h"
#include "core/fold/unfolded.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

// Both ends of a range belong to it, and an empty chain holds no number.
bool inranges(const zselblock* b, int value) {
  for (const zselblock* r = b; r != nullptr; r = r->nextrange)
    if (value >= r->u.i.rangefrom && value <= r->u.i.rangeto) return true;
  return false;
}

int sectionclass(zdoc_tag* d, int number) {
  if (d == nullptr || d->rootsection == nullptr) return -1;
  zitemtree* node = nullptr;
  finditemnode(d->rootsection, d->rootsection, number, &node);
  // A number that is not found is an ordinary case answered with -1, so its message must not reach
  // the caller's later msgok() tests.
  clearmsg();
  return node != nullptr && node->header != nullptr ? node->header->classcode : -1;
}

std::vector<int> overlaysof(zdoc_tag* d, int printitem) {
  std::vector<uint16_t> list;
  int count = 0;
  if (printitem >= 1) getprintitemoverlay(d, printitem, &list, &count);
  clearmsg();
  std::vector<int> out;
  // Bounded by the reported count as well as by the list's real size. Print items below 1 have no
  // overlays.
  for (int k = 0; k < count && k < static_cast<int>(list.size()); ++k) out.push_back(list[k]);
  return out;
}

// A range [m, m] linked right after the chain's first node.
void insertafterfirst(zselblock* first, int m) {
  zselblock* b = allocselblock();
  b->kind = SELK_ITEMS;
  b->u.i.rangefrom = b->u.i.rangeto = static_cast<int16_t>(m);
  // The first node stays the head, so pointers to it remain good. Later insertions land ahead of
  // earlier ones: adding 4 and then 7 gives first, 7, 4.
  b->nextrange = first->nextrange;
  first->nextrange = b;
}

}  // namespace

bool matesectionname(const char* text, size_t length, std::string* name) {
  if (name != nullptr) name->clear();
  if (text == nullptr || length < 2) return false;
  // The first character is skipped unread, and the name runs up to a colon, a comma or the end.
  // "xAB12:3" gives "AB12", while "x:3" gives an empty name and the answer false.
  size_t end = 1;
  while (end < length && text[end] != ':' && text[end] != ',' && text[end] != '\0') ++end;
  const size_t n = end - 1;
  // Section names hold at most nine characters here: a longer one names
  // nothing rather than a section it happens to begin with.
  if (n == 0 || n > 9) return false;
  if (name != nullptr) name->assign(text + 1, n);
  return true;
}

void printitemfilter(zdoc_tag* design, int printitem, zseldata* out) {
  if (out == nullptr) return;
  idelseldata_impl(out);
  isetallselect_impl(out);
  for (int m : overlaysof(design, printitem)) appendselrange(out, SELK_ITEMS, m, m);
}

void addoverlayblocks(zdoc_tag* design, const zseldata* filter, int printitem, bool class19, zseldata* g) {
  if (g == nullptr) return;
  const zselblock* b = filter != nullptr ? findselblock(filter, SELK_ITEMS) : nullptr;
  if (b == nullptr) return;
  // The ranges are copied by value, so g does not depend on the filter afterwards and
  // conversionfilter can free its working copy at once.
  for (const zselblock* r = b; r != nullptr; r = r->nextrange) appendselrange(g, SELK_ITEMS, r->u.i.rangefrom, r->u.i.rangeto);
  zselblock* first = findselblock(g, SELK_ITEMS);
  if (first == nullptr) return;
  bool h812 = false, h17 = false;
  if (!class19) {
    for (const zselblock* r = first; r != nullptr; r = r->nextrange) {
      // A range is judged by its lower end alone: 5 to 9 counts with the class of section 5.
      const int cls = sectionclass(design, r->u.i.rangefrom);
      if (cls == 8 || cls == 12) h812 = true;
      if (cls == 17) h17 = true;
    }
    // Overlays are added only when exactly one of the two kinds, class 8 or 12 and class 17, is
    // present. With both or neither there is nothing to complete.
    if (h812 == h17) return;
  }
  for (int m : overlaysof(design, printitem)) {
    const int cls = sectionclass(design, m);
    if (cls < 0) continue;
    bool add = false;
    if (class19) {
      // The chain is searched again for each overlay, including the ranges just inserted, so a
      // repeated number is added once.
      add = cls == 19 && !inranges(first, m);
    } else {
      // The flags describe the filter as it came in and are not updated, so every overlay of the
      // absent kind is added. A filter with class 17 only gains all overlays of classes 8 and 12.
      add = ((cls == 8 || cls == 12) && !h812) || (cls == 17 && !h17);
    }
    if (add) insertafterfirst(first, m);
  }
}

void addmatesections(zdoc_tag* design, zseldata* filter) {
  if (design == nullptr || filter == nullptr || design->rootsection == nullptr) return;
  zselblock* b = findselblock(filter, SELK_ITEMS);
  if (b == nullptr) return;
  for (int d = 1; d < 32767; ++d) {
    char prefix[32];
    if (d == 1) std::snprintf(prefix, sizeof prefix, "FOLDA.");
    else std::snprintf(prefix, sizeof prefix, "FOLDA.D%d.", d);
    char name[64];
    std::snprintf(name, sizeof name, "%sNFOLDS", prefix);
    // The designs are numbered without gaps, first "FOLDA." and then "FOLDA.D2." and so on; the
    // first one without NFOLDS ends the walk.
    if (!varexists(design, name)) break;
    float nmate = 0.0f;
    std::snprintf(name, sizeof name, "%sNMATE", prefix);
    if (!varexists(design, name) || getrealvarbyname(design, name, &nmate) == 0) nmate = 0.0f;
    clearmsg();
    // The range is checked before the cast, as converting a float that does not fit an int is
    // undefined. 3.7 gives 3 mates; anything below 1, too large or not a number gives none.
    const int n = nmate >= 1.0f && nmate < 32767.0f ? static_cast<int>(nmate) : 0;
    for (int m = 1; m <= n; ++m) {
      std::snprintf(name, sizeof name, "%sMI%d$", prefix, m);
      // One character longer than the size passed on and filled with zeros, so strlen finds an end
      // even when the text fills the whole size.
      std::vector<char> text(kVarTextSize + 1, '\0');
      if (!varexists(design, name) || gettextvarbyname(design, name, text.data(), kVarTextSize) == 0) {
        clearmsg();
        continue;
      }
      std::string section;
      if (!matesectionname(text.data(), std::strlen(text.data()), &section)) continue;
      zitemtree* node = findsubsection(design->rootsection, section.c_str());
      const bool found = msgok() && node != nullptr;
      clearmsg();
      if (!found) continue;
      const int k = node->firstnum;
      // A section the filter already covers is not entered again.
      if (!inranges(b, k)) appendselrange(filter, SELK_ITEMS, k, k);
    }
  }
}

// The filter is put together in the local g, and only its items block is handed over, placed ahead
// of the blocks out already has. Without a view filter the overlay filter of the current print
// item is the starting point.
void conversionfilter(zdoc_tag* design, const zseldata* viewfilter, bool class19, zseldata* out) {
  if (design == nullptr || out == nullptr) return;
  const int n = curprintitem(design);
  zseldata f{};
  iinitseldata_impl(&f);
  if (viewfilter != nullptr) icopyseldata_impl(viewfilter, &f);
  else getoverlayfilter(design, n, &f);
  clearmsg();
  zseldata g{};
  iinitseldata_impl(&g);
  addoverlayblocks(design, &f, n, class19, &g);
  idelseldata_impl(&f);
  addmatesections(design, &g);
  zselblock* first = findselblock(&g, SELK_ITEMS);
  if (first != nullptr) {
    // Unlinked from g's list and put at the front of the caller's.
    zselblock** slot = &g.blocks;
    while (*slot != nullptr && *slot != first) slot = &(*slot)->nextblock;
    if (*slot == first) *slot = first->nextblock;
    first->nextblock = out->blocks;
    out->blocks = first;
  }
  // Frees what is left in g. The items block must be unlinked by now, since out owns it.
  idelseldata_impl(&g);
}

void printoverlayfilter(zdoc_tag* design, int printitem, zseldata* filter) {
  printitemfilter(design, printitem, filter);
}

// The context serves as the view filter, so null selects the current print item's own filter. The
// unnamed number has no effect.
void selectoutlineitems(zdoc_tag* design, zseldata* context, int, zseldata* filter) {
  conversionfilter(design, context, false, filter);
}
