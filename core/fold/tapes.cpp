/*
 * Turns a list of tape items into a section tree: a root with one strip node per connected chain.
 * A strip takes its colour and width from the rule type of its chain's first item, and its lines
 * and curves are then recoded to 14, so the rule must be read before that. Chains without a known
 * rule are freed, and the root is returned even if no strip remains.
 */
#include "core/fold/tapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/geom/chaingroups.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/style/doccolours.h"
#include "core/style/pencolours.h"
#include "core/style/ruletypes.h"

namespace {

// The colour number of the rule's RGB colour (red in the low byte) in the
// design's colour table.
int tapecolour(zdoc_tag* design, const zruletype* r) {
  const int32_t rgb = rulecolour(r);
  float c = 0, m = 0, y = 0, k = 0;
  // For example, 0xFF8040 gives red 64, green 128 and blue 255.
  rgbtocmyk(static_cast<float>(rgb & 0xFF), static_cast<float>((rgb >> 8) & 0xFF),
            static_cast<float>((rgb >> 16) & 0xFF), &c, &m, &y, &k);
  return igetcmykcolor_impl(design, c, m, y, k);
}

}  // namespace

zitemtree* maketapessection(zdoc_tag* design, zitem** tapes, zitemtree* outline) {
  if (tapes == nullptr || *tapes == nullptr) return nullptr;
  zitemtree* root = newnamedtreenode("TAPES");
  zitemgroup* chains = groupitemchains(design, tapes, 0, 0.0f, 0.0f);
  if (chains == nullptr) {
    // The grouping could not run: each item is a chain of its own.
    clearmsg();
    for (zitem* i = *tapes; i != nullptr;) {
      zitem* next = i->next;
      // Unlinked so that the new group holds this item alone; next was saved beforehand.
      i->next = nullptr;
      zitemgroup* g = allocitemgroup();
      g->items = i;
      appenditemgroup(g, &chains);
      i = next;
    }
    *tapes = nullptr;
  }
  int n = 0;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    zitem* items = g->items;
    // Detached from the group, since the items go to a strip or are freed here, while the groups
    // themselves are freed at the end.
    g->items = nullptr;
    if (items == nullptr) continue;
    const int code = items->type == ITEM_LINE || items->type == ITEM_BEZIER ? ashdr(items)->typecode : 0;
    // A missing record reloads the design's rule types once.
    const zruletype* r = code > 0 ? findruletype(design, code) : nullptr;
    clearmsg();
    if (r == nullptr) {
      // Not a tape after all: nothing to lay.
      idelitemlist_impl(&items);
      continue;
    }
    const int colour = tapecolour(design, r);
    clearmsg();
    char name[16];
    // n rises only for chains that are laid, so a dropped chain leaves no gap in the names.
    std::snprintf(name, sizeof name, "S%d", ++n);
    zitemtree* strip = newtreenode();
    addsectionnode(strip, name, n, nullptr);
    // The colour travels in the class code: colour 5 gives 1005.
    strip->header->classcode = static_cast<int16_t>(1000 + colour);
    strip->header->stroke = 1;
    strip->header->strokewidth = std::isfinite(r->width) ? r->width : 0.0f;
    // Numbering restarts at 100 in each strip.
    int number = 100;
    while (items != nullptr) {
      zitem* next = items->next;
      items->next = nullptr;
      if (items->type == ITEM_LINE || items->type == ITEM_BEZIER) {
        ashdr(items)->typecode = 14;
        ashdr(items)->itemnum = static_cast<uint16_t>(number++);
        if (items->type == ITEM_LINE) {
          asline(items)->pointage = 0;
          asline(items)->bridgeset = 0;
        }
      }
      additemnode(design, items, strip, nullptr);
      items = next;
    }
    ijointree_impl(strip, root);
    strip->header->parentnode = root;
  }
  freeitemgroups(chains);
  root->header->classcode = 17;
  if (outline != nullptr) {
    int last = 0;
    foreachsectionentry(outline, [&](zitemtree* n) { last = std::max<int>(last, n->lastnum); });
    // Numbered 10 past the highest lastnum in the outline, capped at 32767: 40 gives 50, and 32760
    // gives 32767.
    addsectionnode(root, "TAPES", std::min(last + 10, 32767), outline);
    root->header->classcode = 17;
    root->header->parentnode = outline;
  }
  return root;
}
