// Nicks of the sample cut paths as geometry: every cut item with nicks is
// cut into the pieces between them, and each gap becomes a nick item of
// rule type 17 in "NICKS".
#include <algorithm>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

using namespace samplegeom;

namespace {

zbridgedata gnicks;  // large; the core runs on one thread

constexpr int kNickRule = 17;

void dropnickdata(zitem* item) {
  if (isline(item) && asline(item)->bridge != nullptr) setitembridges(nullptr, item);
}

void dropshortitems(zitem** list) {
  for (zitem** l = list; *l != nullptr;) {
    zitem* it = *l;
    if ((it->type == ITEM_LINE || it->type == ITEM_BEZIER) && lengthof(it) < kTol) {
      *l = it->next;
      it->next = nullptr;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
}

// The piece of the original geometry between d1 and d2; straight when its
// ends meet.
void shapepiece(const zgeomline& orig, float d1, float d2, zlineitem* piece) {
  setpiece(orig, d1, d2, &piece->geom);
  if (same({piece->geom.startx, piece->geom.starty}, {piece->geom.endx, piece->geom.endy})) {
    piece->geom.radius = -1.0f;
    piece->geom.sweep = 0.0f;
    piece->geom.length = std::hypot(piece->geom.endx - piece->geom.startx, piece->geom.endy - piece->geom.starty);
  }
}

// Every innermost section under the node that holds line items, each once.
void linesections(zitemtree* node, std::vector<zitemtree*>* out) {
  bool holdslines = false;
  foreachsectionentry(node, [&](zitemtree* n) {
    if (n->header != nullptr) {
      if (n->kind != TREE_INCLUDE) linesections(n, out);
    } else if (n->kind == TREE_LEAF && n->item != nullptr && n->item->type == ITEM_LINE) {
      holdslines = true;
    }
  });
  if (holdslines) out->push_back(node);
}

}  // namespace

float nickextra(const zsampleparams* settings, zdoc_tag* doc, bool always) {
  if (settings == nullptr) return 0.0f;
  if (!always && settings->nickgaps == 0) return 0.0f;
  float x = settings->nickgapadd;
  float cal = 0.0f;
  if (doc != nullptr && getrealvarbyname(doc, "CAL", &cal) == 1) x += doc->unitscale * cal * settings->nickcalfactor;
  clearmsg();
  return x;
}

void splitatnicks(const zsampleparams* settings, zitem** items, zitem** nicks) {
  if (items == nullptr) return;
  const bool gaps = settings != nullptr && settings->nickgaps != 0;
  const float extra = nickextra(settings, getcurdoc(), false);
  zitem** link = items;
  // The end of the nick list, found once: walking it for every nick would
  // cost the square of their number.
  zitem** nickend = nicks;
  if (nickend != nullptr)
    while (*nickend != nullptr) nickend = &(*nickend)->next;
  while (*link != nullptr) {
    zitem* it = *link;
    zbridgedata& rec = gnicks;
    const bool cut = gaps && isline(it) && igetbridgedata_impl(it, &rec) == 1 && rec.nickcount > 0;
    if (!cut) {
      dropnickdata(it);
      link = &it->next;
      continue;
    }
    const int n = std::min<int>(rec.nickcount, kMaxNicks);
    zlineitem* line = asline(it);
    const zgeomline orig = line->geom;
    const float len = orig.length;
    zitem* after = it->next;
    it->next = nullptr;
    dropnickdata(it);
    zitem* pieces = nullptr;
    zitem* tail = nullptr;
    float from = 0.0f;
    for (int k = 0; k < n; ++k) {
      const float w = rec.varying ? rec.nickwidths[k] : rec.nickwidth;
      const float p = rec.nickcentres[k];
      const float e = std::min(p + w / 2.0f, len);
      const float s = std::max(e - (w + extra), 0.0f);
      zlineitem* piece = k == 0 ? line : asline(icopyitem_impl(line));
      shapepiece(orig, from, std::max(s, from), piece);
      piece->next = nullptr;
      appenditemtail(piece, &pieces, &tail);
      if (e > s && nicks != nullptr) {
        zlineitem* nick = asline(icopyitem_impl(line));
        nick->next = nullptr;
        shapepiece(orig, s, e, nick);
        nick->typecode = kNickRule;
        *nickend = nick;
        nickend = &nick->next;
      }
      from = std::max(from, e);
    }
    zlineitem* last = asline(icopyitem_impl(line));
    shapepiece(orig, from, len, last);
    last->next = nullptr;
    appenditemtail(last, &pieces, &tail);
    // The first piece took the item's place.
    tail->next = after;
    *link = pieces;
    link = &tail->next;
  }
  dropshortitems(items);
}

void nicksofsection(const zsampleparams* settings, zitemtree* section, zitem** nicks) {
  if (section == nullptr) return;
  std::vector<zitemtree*> leaves;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->header == nullptr && n->kind == TREE_LEAF && n->item != nullptr) leaves.push_back(n);
  });
  if (leaves.empty()) return;
  // The section's own items (not its sub-sections) are replaced by their
  // pieces; sub-sections stay as they are.
  zitem* items = nullptr;
  zitem* tail = nullptr;
  for (zitemtree* leaf : leaves) {
    zitem* c = icopyitem_impl(leaf->item);
    c->next = nullptr;
    appenditemtail(c, &items, &tail);
  }
  splitatnicks(settings, &items, nicks);
  bool subsections = false;
  foreachsectionentry(section, [&](zitemtree* n) { subsections = subsections || n->header != nullptr; });
  if (!subsections) {
    replacesectionitems(getcurdoc(), section, items);
    return;
  }
  // By number: unlinking a leaf may move the nodes of the others.
  std::vector<int> numbers;
  for (zitemtree* leaf : leaves) numbers.push_back(leaf->firstnum);
  for (int n : numbers) deleteitembynum(section, n);
  int number = 1;
  for (zitem* i = items; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    ashdr(i)->itemnum = static_cast<uint16_t>(std::min(number++, 29900));
    additemnode(getcurdoc(), i, section, nullptr);
    i = next;
  }
  updateancestors(section);
}

void makenicks(const zsampleparams* settings, const zenviron* sectionenv) {
  if (sectionenv == nullptr || sectionenv->node == nullptr) return;
  zitemtree* cuts = samplesubsection(sectionenv->node, "CUTS");
  if (cuts == nullptr) return;
  std::vector<zitemtree*> sections;
  linesections(cuts, &sections);
  zitem* nicks = nullptr;
  for (zitemtree* s : sections) nicksofsection(settings, s, &nicks);
  if (nicks == nullptr) return;
  addlistsection(sectionenv->document, nicks, "NICKS", lastitemnum(sectionenv->node) + 10, sectionenv->node);
}
