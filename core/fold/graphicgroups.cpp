/*
 * Builds the section tree of one graphic group under the design's face section, then records the
 * result in the group. Number, section and clip change only after the new section exists, so an
 * early failure leaves the group as it was.
 */
#include "core/fold/graphicgroups.h"

#include <cstdio>

#include "core/fold/boardtexture.h"
#include "core/fold/foldscene.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

bool makegraphicgroup(zdoc_tag* doc, zgraphicgroup* g, int n, zitem* graphic, zitem* clip, zfolddesign* d) {
  if (g == nullptr || d == nullptr || d->facesection == nullptr || n < 0) return false;
  // Item numbers are 16-bit.
  if (10L * n + 90 > 65535) return false;
  // The check above keeps n at 6544 or less (10 * 6544 + 90 = 65530), so the name has at most five
  // characters.
  char name[16];
  std::snprintf(name, sizeof name, "G%d", n);
  zitemtree* section = addsubsection(doc, d->facesection, name, 10 * n + 90, 0);
  if (section == nullptr) return false;
  if (g->section != nullptr) {
    unlinktreenode(g->section);
    addsectionnode(g->section, "ORIGINAL", 90, section);
  }
  if (graphic != nullptr) {
    if (graphic->type >= ITEM_LINE && graphic->type <= ITEM_FILEWIN) static_cast<zitemhdr*>(graphic)->itemnum = 200;
    zitemtree* node = nullptr;
    additemnode(doc, graphic, section, &node);
  }
  g->clip = nullptr;
  if (clip != nullptr) {
    zitemtree* c = addsubsection(doc, section, "CLIP", 100, 0);
    if (c != nullptr) {
      insertitems(doc, clip, c, 29900);
      g->clip = c;
      g->extent = c->extent;
    } else {
      // The clip items were taken over, so they are freed when no section can hold them.
      idelitemlist_impl(&clip);
    }
  }
  g->number = n;
  g->section = section;
  return true;
}
