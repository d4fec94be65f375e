/*
 * Finds the handle points of an item: the corners, edge middles and centre of its box, picked by a
 * code from 0 to 8. The box routes first fill four corners in the order bottom left, top left,
 * bottom right, top right and then hand them to boxhandlepoint, which relies on that order. The
 * corners come from the item's own, possibly turned box, from its axis-parallel extent, or from an
 * image section found by a search. Quadrant points of arcs are worked out apart from this.
 */
#include "core/geom/handlepoints.h"

#include <cmath>

#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

zcoord_tag mid(zcoord_tag a, zcoord_tag b) { return zcoord_tag{(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f}; }

void axisbox(float xmin, float xmax, float ymin, float ymax, zcoord_tag c[4]) {
  c[0] = {xmin, ymin};
  c[1] = {xmin, ymax};
  c[2] = {xmax, ymin};
  c[3] = {xmax, ymax};
}

zcoord_tag unitdir(float angle) {
  return zcoord_tag{static_cast<float>(std::cos(static_cast<double>(angle))),
                    static_cast<float>(std::sin(static_cast<double>(angle)))};
}

}  // namespace

// The codes count row by row from the top left: column code % 3, row code / 3. For a box from
// (0,0) to (10,4), code 5 gives (10,2) and code 6 gives (0,0). Code 0 and codes out of range fall
// to the top left.
zcoord_tag boxhandlepoint(const zcoord_tag c[4], int code) {
  const zcoord_tag bl = c[0], tl = c[1], br = c[2], tr = c[3];
  switch (code) {
    case 1: return mid(tl, tr);
    case 2: return tr;
    case 3: return mid(bl, tl);
    case 4: {
      const zcoord_tag left = mid(bl, tl), right = mid(br, tr);
      const zcoord_tag bottom = mid(bl, br), top = mid(tl, tr);
      return zcoord_tag{(left.x + right.x) / 2.0f, (bottom.y + top.y) / 2.0f};
    }
    case 5: return mid(br, tr);
    case 6: return bl;
    case 7: return mid(br, bl);
    case 8: return br;
    default: return tl;
  }
}

// dir must have length 1, since it scales both half sides; the height runs along dir turned a
// quarter left. With dir (1,0) the corners come out in the order of axisbox.
void rotboxcorners(const zrotbox* b, zcoord_tag c[4]) {
  const float ax = b->width / 2.0f * b->dir.x, ay = b->width / 2.0f * b->dir.y;
  const float ux = b->height / 2.0f * -b->dir.y, uy = b->height / 2.0f * b->dir.x;
  c[0] = {b->centre.x - ax - ux, b->centre.y - ay - uy};
  c[1] = {b->centre.x - ax + ux, b->centre.y - ay + uy};
  c[2] = {b->centre.x + ax - ux, b->centre.y + ay - uy};
  c[3] = {b->centre.x + ax + ux, b->centre.y + ay + uy};
}

zrotbox anchoredboxcentre(const ztextcell* p, int justify) {
  zrotbox b{};
  b.dir = unitdir(p->angle);
  b.width = p->width;
  b.height = p->height;
  // The column says at which side of the box the anchor lies, the row whether at its top, middle
  // or bottom. Justify 8, width 10, height 4, angle 0 and an anchor at (0,0) give along -5 and
  // across 2: the centre is (-5,2) and the anchor is the bottom right corner.
  const int column = justify % 3, row = justify / 3;
  const float along = column == 0 ? p->width / 2.0f : column == 2 ? -p->width / 2.0f : 0.0f;
  const float across = row == 0 ? -p->height / 2.0f : row == 2 ? p->height / 2.0f : 0.0f;
  b.centre = zcoord_tag{p->anchorx + along * b.dir.x - across * b.dir.y,
                        p->anchory + along * b.dir.y + across * b.dir.x};
  return b;
}

bool itemboxcorners(const zitem* item, zcoord_tag c[4]) {
  switch (item->type) {
    case ITEM_SECTION: {
      const zsize_tag& e = static_cast<const zsectionitem*>(item)->extent;
      axisbox(e.xmin, e.xmax, e.ymin, e.ymax, c);
      return true;
    }
    case ITEM_TEXT: {
      const ztextitem* t = static_cast<const ztextitem*>(item);
      const zrotbox b = anchoredboxcentre(&t->cell, t->justify);
      rotboxcorners(&b, c);
      return true;
    }
    case ITEM_DIM1:
    case ITEM_DIM2:
    case ITEM_DIM3:
    case ITEM_DIM4: {
      const zrotbox b = anchoredboxcentre(&static_cast<const zdimitem*>(item)->cell, 4);
      rotboxcorners(&b, c);
      return true;
    }
    case ITEM_MASK: {
      const zmaskitem* m = static_cast<const zmaskitem*>(item);
      zrotbox b{};
      b.centre = m->pos;
      // rotboxcorners needs a unit direction, so dir is normalised; one of zero length falls back
      // to the x axis instead of dividing by zero.
      const float len = std::sqrt(m->dir.x * m->dir.x + m->dir.y * m->dir.y);
      b.dir = len > 0.0f ? zcoord_tag{m->dir.x / len, m->dir.y / len} : zcoord_tag{1.0f, 0.0f};
      b.width = m->length;
      b.height = m->width;
      rotboxcorners(&b, c);
      return true;
    }
    case ITEM_IMAGE:
      for (int i = 0; i < 4; ++i) c[i] = static_cast<const zimageitem*>(item)->corners[i];
      return true;
    case ITEM_FILEWIN: {
      const zfilewinitem* w = static_cast<const zfilewinitem*>(item);
      axisbox(std::fmin(w->corner1.x, w->corner2.x), std::fmax(w->corner1.x, w->corner2.x),
              std::fmin(w->corner1.y, w->corner2.y), std::fmax(w->corner1.y, w->corner2.y), c);
      return true;
    }
    default: return false;
  }
}

zcoord_tag arcquadrantpoint(const zgeomline* line, int index) {
  const float r = std::fabs(line->radius);
  const double a = static_cast<double>(index) * static_cast<double>(HALFPI_F);
  return zcoord_tag{line->centrex + r * static_cast<float>(std::cos(a)),
                    line->centrey + r * static_cast<float>(std::sin(a))};
}

zcoord_tag itemhandlepoint(const zitem* item, int code) {
  // Zeroed because itemboxcorners leaves the array alone for types it does not handle; such an
  // item gives (0,0).
  zcoord_tag c[4]{};
  itemboxcorners(item, c);
  return boxhandlepoint(c, code);
}

zcoord_tag ihandlepoint2_impl(const zitem* item, int code) {
  zsize_tag e{};
  iitemextent_impl(item, &e);
  zcoord_tag c[4];
  axisbox(e.xmin, e.xmax, e.ymin, e.ymax, c);
  return boxhandlepoint(c, code);
}

zcoord_tag sectionhandlepoint(const zitem* item, zitemtree* section, int code) {
  zcoord_tag c[4]{};
  bool found = false;
  if (section != nullptr) {
    zenviron env;
    initenviron(getcurdoc(), section, &env);
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &s);
    zitem* it = nullptr;
    while (s != nullptr) {
      nextnearitem(&s, &it);
      if (it == nullptr) break;
      const bool marker = it->type == ITEM_SECTION || it->type == ITEM_SECEND;
      if (!found && it->type == ITEM_SECTION && static_cast<const zsectionitem*>(it)->typecode == kSectionClassImages) {
        const zsize_tag& e = static_cast<const zsectionitem*>(it)->extent;
        axisbox(e.xmin, e.xmax, e.ymin, e.ymax, c);
        found = true;
      }
      // Section and section-end items from the search are deleted here. This has to come after
      // axisbox has copied the extent into c, since e refers into the item.
      if (marker) ideleteitem_impl(&it);
      if (found) break;
    }
    // Stopping at the first image section can leave the search open, so it has to be ended here.
    if (s != nullptr) endsearch(&s);
  }
  if (!found) itemboxcorners(item, c);
  return boxhandlepoint(c, code);
}
