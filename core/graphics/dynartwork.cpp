#include "core/graphics/dynartwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cstdlib>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/panelcmds.h"
#include "core/graphics/panellines.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"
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

namespace {

constexpr float kPi = 3.14159265f;

zcoord_tag turned(zcoord_tag p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

zitem* leafcopies(zitemtree* section) {
  zitem* items = nullptr;
  zitem* tail = nullptr;
  std::vector<zitemtree*> work{section};
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_LINE) appenditemtail(icopyitem_impl(n->item), &items, &tail);
      continue;
    }
    if (n != section && n->header != nullptr) continue;
    if (n->right != nullptr) work.push_back(n->right);
    if (n->left != nullptr) work.push_back(n->left);
  }
  return items;
}

// The labelled panel under the cursor: its print area (a copy) and the
// angle of its label; none when the nearest print area within the
// tolerance has no proper label.
zitem* labelledpanelat(zdoc_tag* doc, zcoord_tag cursor, float tolerance, float* angle, bool* found,
                       zitemtree** areanode) {
  *found = false;
  *areanode = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* best = nullptr;
  float bestdist = tolerance;
  std::vector<zitemtree*> work{doc->rootsection};
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    if (n->kind == TREE_LEAF || n->kind == TREE_INCLUDE) continue;
    if (n != doc->rootsection && n->header != nullptr && n->header->classcode == 908) {
      zitemtree* area = printareasection(n);
      if (area != nullptr) {
        zsize_tag e = area->extent;
        if (cursor.x >= e.xmin - tolerance && cursor.x <= e.xmax + tolerance && cursor.y >= e.ymin - tolerance &&
            cursor.y <= e.ymax + tolerance) {
          zitem* items = leafcopies(area);
          float dist = idistfromlines_impl(cursor, items);
          zitemtree* tree = nullptr;
          if (items != nullptr) treeadditems(doc, items, 0, &tree);
          if (tree != nullptr) {
            addsectionnode(tree, "", 100, nullptr);
            if (pointinloop(&cursor, tree, 0.005f) != 2) dist = 0.0f;
            ideletetree_impl(&tree);
          }
          if (!msgok()) clearmsg();
          if (dist < bestdist || (dist == 0.0f && best == nullptr)) {
            bestdist = dist;
            best = n;
          }
        }
      }
    }
    if (n->right != nullptr) work.push_back(n->right);
    if (n->left != nullptr) work.push_back(n->left);
  }
  if (best == nullptr) return nullptr;
  *found = true;
  zitemtree* label = nullptr;
  finditembynum(best, 200, &label);
  if (label == nullptr || label->header == nullptr || label->header->name[0] != 'T') return nullptr;
  char name[11];
  std::memcpy(name, label->header->name, 10);
  name[10] = '\0';
  char* end = nullptr;
  const long code = std::strtol(name + 1, &end, 10);
  if (end == name + 1 || code > 6) return nullptr;
  zitemtree* t = nullptr;
  finditembynum(label, 100, &t);
  if (t == nullptr || t->kind != TREE_LEAF || t->item == nullptr || t->item->type != ITEM_TEXT) return nullptr;
  *angle = astext(t->item)->cell.angle;
  *areanode = printareasection(best);
  zitem* items = leafcopies(*areanode);
  joinitemchains(0.005f, &items);
  if (items != nullptr && calcchainarea(items) < 0.0f) reverseitemlist(&items);
  return items;
}

zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

int cornercode(float x, float y) {
  if (y < 0.0f) return x < 0.0f ? 6 : 8;
  return x < 0.0f ? 0 : 2;
}

// The anchor code from the boundary about the anchor; the anchor may move
// along a side so that the artwork's edge lies on it.
int anchorcode(const zitem* boundary, zcoord_tag snapped, zcoord_tag* anchor, float w, float h) {
  const zitem* last = nullptr;
  for (const zitem* i = boundary; i != nullptr; i = i->next) last = i;
  for (const zitem* i = boundary; i != nullptr; i = i->next) {
    const zitem* prev = i == boundary ? last : nullptr;
    if (prev == nullptr)
      for (const zitem* j = boundary; j != nullptr; j = j->next)
        if (j->next == i) prev = j;
    if (dist(*anchor, startof(i)) <= 0.05f && prev != nullptr) {
      zcoord_tag a{}, b{};
      itemtangentat(prev, 1, &a);
      itemtangentat(i, 0, &b);
      float x = a.x - b.x, y = a.y - b.y;
      const float l = std::hypot(x, y);
      if (l > 0.0f) {
        x /= l;
        y /= l;
      }
      if (std::fabs(x) < 0.1f || std::fabs(y) < 0.1f) {
        x = anchor->x - snapped.x;
        y = anchor->y - snapped.y;
        if (std::hypot(x, y) < 0.005f) return 2;
      }
      return cornercode(x, y);
    }
  }
  // Inside an item: its outward normal.
  zcoord_tag foot{};
  float along = 0.0f;
  const zitem* side = nearestlinepos(boundary, *anchor, &foot, &along);
  if (side == nullptr) return 4;
  zcoord_tag t{};
  itemtangentat(side, 0, &t);
  const float nx = t.y, ny = -t.x;
  if (std::fabs(ny) < 0.002f) return nx < 0.0f ? 3 : 5;
  if (std::fabs(nx) < 0.002f) return ny < 0.0f ? 7 : 1;
  const int k = cornercode(nx, ny);
  const int row = k / 3, column = k % 3;
  const float move = -(t.y * static_cast<float>(1 - row) * h / 2.0f + t.x * static_cast<float>(column - 1) * w / 2.0f);
  anchor->x += t.x * move;
  anchor->y += t.y * move;
  return k;
}

// The references that let the placement be rebuilt: in a labelled panel
// the anchor's point on the nearest print-area item and that item's
// reference, else the nearest line point and the fill-panel reference
// through the cursor. A reference that does not fit its text stays empty.
void writereferences(zdoc_tag* doc, zview_tag* view, zDynamicArtData* d, zitemtree* area, zcoord_tag anchor,
                     zcoord_tag cursor) {
  d->pointref[0] = d->fillref[0] = '\0';
  char text[kFillRefSize];
  if (area != nullptr) {
    const zitem* best = nullptr;
    float bestd = 0.01f;
    std::vector<zitemtree*> work{area};
    while (!work.empty()) {
      zitemtree* n = work.back();
      work.pop_back();
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE) {
          const float dd = iperplinedist_impl(anchor, n->item);
          if (dd <= bestd) {
            bestd = dd;
            best = n->item;
          }
        }
        continue;
      }
      if (n != area && n->header != nullptr) continue;
      if (n->right != nullptr) work.push_back(n->right);
      if (n->left != nullptr) work.push_back(n->left);
    }
    if (best == nullptr) return;
    char itemref[kFillRefSize];
    panelitemreftext(area, best, itemref, static_cast<int>(sizeof itemref));
    zcoord_tag p = anchor;
    text[0] = '\0';
    pointreftext(itemref, best, &p, 0.01f, text, static_cast<int>(sizeof text));
    if (std::strlen(text) < sizeof d->pointref) std::strcpy(d->pointref, text);
    if (std::strlen(itemref) < sizeof d->fillref) std::strcpy(d->fillref, itemref);
  } else {
    zcoord_tag moved{};
    text[0] = '\0';
    if (nearestpointref(doc, view, 0.5f, false, anchor, text, static_cast<int>(sizeof text), &moved) &&
        std::strlen(text) < sizeof d->pointref)
      std::strcpy(d->pointref, text);
    zfillpanelrequest r;
    r.doc = doc;
    r.view = view;
    r.point = cursor;
    text[0] = '\0';
    r.text = text;
    igetfillpanelpoint_impl(r);
    if (std::strlen(text) < sizeof d->fillref) std::strcpy(d->fillref, text);
  }
  if (!msgok()) clearmsg();
}

}  // namespace

zitem* iDynamicArtPosDrag_impl(zview_tag* view, float tolerance, zDynamicArtData* d, zcoord_tag cursor,
                               int final) {
  if (d == nullptr || d->state < 0) return nullptr;
  idelitemlist_impl(&d->loop);
  idelitemlist_impl(&d->boundary);
  zdoc_tag* doc = d->document != nullptr ? d->document : getcurdoc();
  float angle = 0.0f;
  bool found = false;
  zitemtree* areanode = nullptr;
  zitem* boundary = labelledpanelat(doc, cursor, tolerance, &angle, &found, &areanode);
  zitem* loop = nullptr;
  bool inpanel = boundary != nullptr;
  if (found && boundary == nullptr) return nullptr;
  if (!found) {
    zseldata filter;
    iinitseldata_impl(&filter);
    if (view != nullptr) icopyseldata_impl(&view->viewfilter, &filter);
    zitemtree* tree = buildpanellinetree(doc, &filter, true);
    idelseldata_impl(&filter);
    loop = tree != nullptr ? panelloopatpoint(tree, cursor) : nullptr;
    if (tree != nullptr) ideletetree_impl(&tree);
    if (!msgok()) clearmsg();
    if (loop != nullptr && calcchainarea(loop) < 0.0f) idelitemlist_impl(&loop);
    if (loop == nullptr) return nullptr;
    boundary = d->inset > 0.005f ? offsetchaincopy(-d->inset, 0, 0, loop) : icopyitemlist_impl(loop, nullptr);
    if (!msgok()) clearmsg();
    if (boundary == nullptr) {
      idelitemlist_impl(&loop);
      return nullptr;
    }
  }
  // The artwork's own frame: the label upright.
  zitem* frame = icopyitemlist_impl(boundary, nullptr);
  rotatelistorigin(frame, -angle);
  simplifytolongedges(&frame, 2.0f);
  const zcoord_tag c = turned(cursor, -angle);
  zartsize art;
  art.setwidth = d->width > 0.0f ? d->width : -1.0f;
  art.setheight = d->height;
  zitem* room = dynamicartpath(&art, frame);
  zcoord_tag snapped{}, anchor{};
  int code = 4;
  if (room == nullptr) {
    zsize_tag e{};
    itemlistextent(frame, &e);
    snapped = anchor = {(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
  } else {
    // Nearest start point, midpoint or inside point of the room.
    int kind = 2;
    findinsidepointchain(room, &snapped);
    float bestd = dist(snapped, c);
    for (const zitem* i = room; i != nullptr; i = i->next) {
      zcoord_tag m{};
      igetmidpt_impl(i, &m);
      if (dist(startof(i), c) < bestd) {
        bestd = dist(startof(i), c);
        snapped = startof(i);
        kind = 1;
      }
      if (dist(m, c) < bestd) {
        bestd = dist(m, c);
        snapped = m;
        kind = 0;
      }
    }
    float along = 0.0f;
    const zitem* side = nearestlinepos(frame, snapped, &anchor, &along);
    if (side != nullptr && kind == 1 && dist(snapped, startof(side)) >= 0.005f)
      anchor = dist(startof(side), snapped) <= dist(endof(side), snapped) ? startof(side) : endof(side);
    code = anchorcode(frame, snapped, &anchor, d->width, d->height);
    idelitemlist_impl(&room);
  }
  if (final) {
    writereferences(doc, view, d, areanode, turned(anchor, angle), cursor);
    const float degrees = angle * 180.0f / kPi;
    if (!d->fixedquadrant) d->quadrant = static_cast<int>(degrees / 90.0f + 0.5f) + (degrees < 0.0f ? 4 : 0);
  }
  int rotated = code;
  if (d->fixedquadrant) {
    const int turns = static_cast<int>(std::lround(angle / (kPi / 2.0f)));
    rotated = turnanchorcode(code, d->quadrant - turns + 4);
  }
  idelitemlist_impl(&frame);
  // The rectangle of the natural size about the snapped point.
  zitem* rect = nullptr;
  const float w = d->width, h = d->height;
  const zcoord_tag p[5] = {{snapped.x - w / 2, snapped.y - h / 2}, {snapped.x + w / 2, snapped.y - h / 2},
                           {snapped.x + w / 2, snapped.y + h / 2}, {snapped.x - w / 2, snapped.y + h / 2},
                           {snapped.x - w / 2, snapped.y - h / 2}};
  for (int i = 0; i < 4; ++i) iadditemtolist_impl(&rect, &p[i], &p[i + 1]);
  rotatelistorigin(rect, angle);
  d->centre = turned(snapped, angle);
  d->anchor = turned(anchor, angle);
  d->axis[0] = std::cos(angle);
  d->axis[1] = std::sin(angle);
  d->panelangle = d->artangle = angle;
  d->inpanel = inpanel ? 1 : 0;
  d->anchorcode = code;
  d->rotanchorcode = rotated;
  d->curwidth = w;
  d->curheight = h;
  d->loop = loop != nullptr ? loop : icopyitemlist_impl(boundary, nullptr);
  d->boundary = boundary;
  return rect;
}

// The size drag needs the artwork text and frame builders, which have not
// landed.
zitem* iDynamicArtDrag_impl(zDynamicArtData*, float, const char*) {
  setmsg("NOTIMP");
  return nullptr;
}
