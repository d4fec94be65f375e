#include "core/mfg/resultitems.h"

#include <cmath>
#include <cstdlib>

#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/echo.h"

namespace {

zstripcom* gpool = nullptr;

}  // namespace

zstripcom* newstripcom() {
  zstripcom* r = gpool;
  if (r != nullptr) {
    gpool = r->next;
  } else {
    r = static_cast<zstripcom*>(std::malloc(sizeof(zstripcom)));
    if (r == nullptr) return nullptr;
  }
  r->blocks = nullptr;
  r->items = nullptr;
  r->next = nullptr;
  return r;
}

void freestripcoms(zstripcom** list) {
  if (list == nullptr) return;
  zstripcom* r = *list;
  while (r != nullptr) {
    zstripcom* next = r->next;
    void* b = r->blocks;
    while (b != nullptr) {
      void* after = *static_cast<void**>(b);
      std::free(b);
      b = after;
    }
    idelitemlist_impl(&r->items);
    r->blocks = nullptr;
    r->next = gpool;
    gpool = r;
    r = next;
  }
  *list = nullptr;
}

int pooledstripcoms() {
  int n = 0;
  for (zstripcom* r = gpool; r != nullptr; r = r->next) ++n;
  return n;
}

void freestripcompool() {
  while (gpool != nullptr) {
    zstripcom* next = gpool->next;
    std::free(gpool);
    gpool = next;
  }
}

int puttempdim(zdoc_tag* doc, zitem* dimension) {
  if (dimension == nullptr) return 0;
  if (doc == nullptr || doc->rootsection == nullptr) {
    ideleteitem_impl(&dimension);
    return 0;
  }
  zitemtree* section = findsection(doc, doc->rootsection, "TEMPDIMS");
  clearmsg();
  int number = 100;
  if (section == nullptr) {
    undosaverangein(nullptr, doc, doc->rootsection, 29300, 29300);
    zitemtree* made = newnamedtreenode("TEMPDIMS");
    made->firstnum = made->lastnum = 29300;
    made->header->classcode = 99;
    ijointree_impl(made, doc->rootsection);
    finditembynum(doc->rootsection, 29300, &section);
    if (section == nullptr) section = made;
  } else {
    int last = 0;
    foreachsectionentry(section, [&](zitemtree* n) { last = n->firstnum > last ? n->firstnum : last; });
    number = last < 100 ? 100 : last + 10;
    if (number > 29990) {
      ideleteitem_impl(&dimension);
      setmsg("UILSPA");
      return 0;
    }
    undosaverangein(nullptr, doc, section, number, number);
  }
  dimension->next = nullptr;
  static_cast<zitemhdr*>(dimension)->itemnum = static_cast<uint16_t>(number);
  additemnode(doc, dimension, section, nullptr);
  if (number == 100) {
    undorecordrangein(nullptr, doc, doc->rootsection, 29300, 29300);
  } else {
    undorecordrangein(nullptr, doc, section, number, number);
  }
  // The view shows the layer from now on; drawing it clears the flag again
  // once the layer is gone.
  if (zview_tag* view = getcurview()) view->plot.tempdims = 1;
  return number;
}

int putfirstfreeitem(zdoc_tag* doc, zview_tag* view, zitem* item) {
  if (item == nullptr) return 0;
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    ideleteitem_impl(&item);
    return 0;
  }
  const zenviron& env = view->workenv;
  int number = 1;
  while (number <= kMaxItemNumber && nextitemnum(env.node, number, nullptr) == number) ++number;
  if (number > kMaxItemNumber) {
    ideleteitem_impl(&item);
    return 0;
  }
  item->next = nullptr;
  static_cast<zitemhdr*>(item)->itemnum = static_cast<uint16_t>(number);
  zitemtree* placed = nullptr;
  addtransformeditemto(doc, item, &env, &placed);
  if (placed == nullptr) return 0;
  if (placed->kind == TREE_LEAF && placed->item != nullptr) {
    // The leaf holds the item in the section's own coordinates.
    zitem* shown = icopyitem_impl(placed->item);
    shown->next = nullptr;
    echoitem(shown);
    ideleteitem_impl(&shown);
  }
  if (number == view->curitem) {
    view->curitem = 0;
    view->numberingon = 0;
    setmsg("WILNUM");
  }
  return number;
}

zitemtree* putdimitem(zdoc_tag* doc, zview_tag* view, zitem* dimension, bool tempdims, bool keepstate) {
  if (dimension == nullptr) return nullptr;
  if (doc == nullptr) {
    ideleteitem_impl(&dimension);
    return nullptr;
  }
  if (tempdims) {
    puttempdim(doc, dimension);
    return findsection(doc, doc->rootsection, "TEMPDIMS");
  }
  const zdimpoints pts = static_cast<const zdimitem*>(dimension)->pts;
  // The section's leaf owns the item from here; its number is the one given.
  zitemtree* section = additematcurrent(0, nullptr, dimension, 0, 0);
  if (section == nullptr || !msgok()) return section;
  zenviron where{};
  initenviron(doc, section, &where);
  undorecordenvitem(doc, &where, static_cast<const zitemhdr*>(dimension)->itemnum);
  if (!keepstate || view == nullptr || !msgok()) return section;
  const float dx = pts.b.x - pts.h.x, dy = pts.b.y - pts.h.y;
  const float length = std::hypot(dx, dy);
  float angle = 0.0f;
  if (length < 0.005f) {
    angle = std::atan2(pts.b.y - pts.g.y, pts.b.x - pts.g.x) + static_cast<float>(M_PI / 2.0);
  } else {
    angle = std::atan2(dy, dx);
  }
  const float turn = static_cast<float>(2.0 * M_PI);
  while (angle < 0.0f) angle += turn;
  while (angle >= turn) angle -= turn;
  view->lastpoint = pts.b;
  view->lastangle = angle;
  view->curlength = length;
  return section;
}

void iFreeImpAttrs_impl(zimpattrlist* list) {
  if (list != nullptr) freeimpattrs(list);
}
