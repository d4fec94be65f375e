#include "core/graphics/dynartwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geom/transform.h"
#include "core/graphics/artpaths.h"
#include "core/graphics/placehold.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selitems.h"

int turnanchorcode(int code, int t) {
  t = ((t % 4) + 4) % 4;
  const int r = code / 3, c = code % 3;
  switch (t) {
    case 1:
      return 3 * c - r + 2;
    case 2:
      return 8 - code;
    case 3:
      return 3 * (2 - c) + r;
    default:
      return code;
  }
}

namespace {

// The largest sizes that fit the boundary turned into the artwork's frame.
void maxartsize(zDynamicArtData* d) {
  if (d->boundary == nullptr) return;
  zitem* turned = icopyitemlist_impl(d->boundary, nullptr);
  rotatelistorigin(turned, -d->artangle);
  float w = 0, h = 0;
  artfitsize(turned, &w, &h);
  idelitemlist_impl(&turned);
  d->maxwidth = w;
  d->maxheight = h;
  if (d->width > 0.0f && d->height > 0.0f) d->maxscale = std::min(w / d->width, h / d->height);
}

}  // namespace

float iDynamicArtOffset_impl(zDynamicArtData* d, zcoord_tag point) {
  if (d == nullptr) return 0.0f;
  maxartsize(d);
  const int mode = d->sizingmode;
  if (mode >= 2 && mode <= 4) std::memcpy(d->modecopy, &mode, sizeof mode);
  const float vx = point.x - d->anchor.x, vy = point.y - d->anchor.y;
  const float ux = d->axis[0], uy = d->axis[1];
  const float px = vx * ux + vy * uy;
  const float py = -vx * uy + vy * ux;
  const int column = d->rotanchorcode % 3, row = d->rotanchorcode / 3;
  switch (mode) {
    case 2: {
      float s = 0.0f;
      if (d->width > 0.0f) s = std::fabs(px) / d->width;
      if (d->height > 0.0f) s = std::max(s, std::fabs(py) / d->height);
      return d->maxscale > 0.0f ? std::min(s, d->maxscale) : s;
    }
    case 3: {
      float w = std::fabs(px) * (column == 1 ? 2.0f : 1.0f);
      return d->maxwidth > 0.0f ? std::min(w, d->maxwidth) : w;
    }
    case 4: {
      float h = std::fabs(py) * (row == 1 ? 2.0f : 1.0f);
      return d->maxheight > 0.0f ? std::min(h, d->maxheight) : h;
    }
    default:
      return 0.0f;
  }
}

int iIsSelDynamicArtRect_impl(zDynamicArtData* d, zselitemref* selection) {
  if (d == nullptr || selection == nullptr) return 0;
  zitem* list = nullptr;
  zitem* tail = nullptr;
  bool other = false;
  zsearch* state = nullptr;
  startsearch(&selection->env, nullptr, selection, 0, &identitytrans, nullptr, 2, &state);
  zitem* it = nullptr;
  while (state != nullptr) {
    nextsearchitem(&state, &it);
    if (it == nullptr) break;
    if (it->type == ITEM_SECTION || it->type == ITEM_SECEND) {
      ideleteitem_impl(&it);
      continue;
    }
    if (it->type != ITEM_LINE) other = true;
    it->next = nullptr;
    appenditemtail(it, &list, &tail);
  }
  if (state != nullptr) endsearch(&state);
  if (!msgok()) clearmsg();
  if (other || !isartrectangle(&list)) {
    idelitemlist_impl(&list);
    return 0;
  }
  idelitemlist_impl(&d->rectangle);
  d->rectangle = list;
  d->isrectangle = 1;
  d->sizingmode = 6;
  return 1;
}

void iDelDynamicArtData_impl(zDynamicArtData* d) {
  if (d == nullptr) return;
  idelitemlist_impl(&d->loop);
  idelitemlist_impl(&d->boundary);
  idelitemlist_impl(&d->rectangle);
  idelitemlist_impl(&d->traceditems);
  d->traced = 0;
}

// The drags need the artwork text and frame builders and the image tracer,
// which have not landed.
zitem* iDynamicArtPosDrag_impl(zview_tag*, float, zDynamicArtData*, zcoord_tag, int) {
  setmsg("NOTIMP");
  return nullptr;
}

zitem* iDynamicArtDrag_impl(zDynamicArtData*, float, const char*) {
  setmsg("NOTIMP");
  return nullptr;
}
