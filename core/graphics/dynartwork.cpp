/*
 * Places a piece of artwork in a panel while the mouse moves, then sizes it there and builds the
 * items that show it. iDynamicArtPosDrag_impl finds the panel and snaps the artwork's centre. It
 * leaves the boundary, anchor, angle and anchor codes in zDynamicArtData, and iDynamicArtDrag_impl
 * returns nothing until that boundary exists. Between the two, iDynamicArtOffset_impl turns a
 * mouse point into a scale, width or height, which iDynamicArtDrag_impl takes as its value.
 * Fitting is done in a frame turned by minus the artwork's angle, and results are turned back.
 * Item lists stored in the data belong to it until iDelDynamicArtData_impl frees them.
 */
#include "core/graphics/dynartwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cstdlib>
#include <string>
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
#include "core/lang/varstore.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/style/placeholderparts.h"
#include "core/style/placeholders.h"
#include "core/graphics/images.h"
#include "core/mfg/doublelines.h"
#include "korvid/vectorise.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/selitems.h"

// Codes number a 3 by 3 grid row by row: 0 is top left, 2 top right, 4 the centre, 6 bottom left
// and 8 bottom right. Each step of t moves a code a quarter turn clockwise on the grid, so 0 goes
// to 2, then 8, then 6, and 4 stays put.
int turnanchorcode(int code, int t) {
  // The second remainder brings negative turns into 0 to 3, so -1 acts as 3.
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


int quadrantofangle(float angle) {
  const int q = static_cast<int>(angle * 180.0f / 3.14159265f / 90.0f + 0.5f);
  return q < 0 ? q + 4 : q;
}

namespace {

// The boundary turned into the artwork's own frame.
zitem* artframe(const zitem* boundary, float angle) {
  zitem* frame = icopyitemlist_impl(boundary, nullptr);
  rotatelistorigin(frame, -angle);
  return frame;
}

// Turns a point about the origin, counter-clockwise for a positive angle. Passing minus the
// artwork's angle takes a drawing point into the artwork's frame, and passing the angle itself
// takes it back.
zcoord_tag turnedby(zcoord_tag p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// A w x h rectangle fits for the anchor when its room exists and lies near
// enough to the anchor that the artwork still touches it.
bool trialfits(const zitem* frame, zcoord_tag anchor, float w, float h) {
  zitem* room = artcentrepath(frame, w, h);
  if (room == nullptr) return false;
  const float d = idistfromlines_impl(anchor, room);
  idelitemlist_impl(&room);
  // Half the diagonal is the distance from the centre to a corner; 0.65 leaves some slack over
  // that. A 30 x 40 rectangle has a diagonal of 50, so its room may lie up to 32.51 from the
  // anchor.
  return d <= 0.65f * std::hypot(w, h) + 0.01f;
}

}  // namespace

// Works out the largest width, height and scale for the boundary at the current angle. General
// limits come first, from the fitting size and the room of possible centres. In the sizing modes 2
// to 4 the limit of that mode is then replaced by a search that also keeps the artwork near its
// anchor. Without a boundary the old limits stay.
void maxartsize(zDynamicArtData* d) {
  if (d->boundary == nullptr) return;
  zitem* frame = artframe(d->boundary, d->artangle);
  float fw = 0, fh = 0;
  artfitsize(frame, &fw, &fh);
  float w = d->curwidth > 0.0f ? d->curwidth : d->width;
  float h = d->curheight > 0.0f ? d->curheight : d->height;
  const bool fitw = w <= fw - 0.03f, fith = h <= fh - 0.03f;
  // A side that does not fit is cut to just under the fitting size, so that a room can still be
  // made for it below.
  if (!fitw) w = fw - 0.1f;
  if (!fith) h = fh - 0.1f;
  d->maxwidth = fw;
  d->maxheight = fh;
  if (!(fitw && fith) && w > 0.0f && h > 0.0f) {
    zitem* room = artcentrepath(frame, w, h);
    if (room != nullptr) {
      constexpr float kQuarter = 1.5707963f;
      // The room holds positions of the centre, so the full reach in a direction is the room's
      // span plus the artwork's own size. The smaller of the spans taken in the two opposite
      // directions is used.
      d->maxwidth = std::min(pathspanalong(room, 0.0f), pathspanalong(room, 2.0f * kQuarter)) + w;
      d->maxheight = std::min(pathspanalong(room, kQuarter), pathspanalong(room, -kQuarter)) + h;
      idelitemlist_impl(&room);
    }
  }
  if (d->width > 0.0f && d->height > 0.0f) d->maxscale = std::min(fw / d->width, fh / d->height);
  const int mode = d->sizingmode;
  if (mode >= 2 && mode <= 4) {
    std::memcpy(d->modecopy, &mode, sizeof mode);
    // The anchor is stored in drawing coordinates and must be turned into the same frame as the
    // boundary before distances are measured.
    const zcoord_tag anchor = turnedby(d->anchor, -d->artangle);
    float lo = 0.0f, hi = 0.0f;
    if (mode == 2) {
      lo = 0.1f;
      hi = d->maxscale;
    } else if (mode == 3) {
      lo = 1.0f;
      hi = fw - (fith ? 0.5f : 0.0f);
    } else {
      lo = 1.0f;
      hi = fh - (fitw ? 0.5f : 0.0f);
    }
    // Bisection: lo rises to each size that fits and hi drops to each that does not. Fifteen
    // halvings narrow the range to 1/32768 of its start. The lower bound itself is not tried, so
    // it is the answer when every trial fails. With an empty range the general limit from above
    // stays.
    if (hi > lo) {
      for (int step = 0; step < 15; ++step) {
        const float mid = 0.5f * (lo + hi);
        const float tw = mode == 2 ? mid * d->width : mode == 3 ? mid : w;
        const float th = mode == 2 ? mid * d->height : mode == 4 ? mid : h;
        if (trialfits(frame, anchor, tw, th)) lo = mid;
        else hi = mid;
      }
      if (mode == 2) d->maxscale = lo;
      else if (mode == 3) d->maxwidth = lo;
      else d->maxheight = lo;
    }
  }
  idelitemlist_impl(&frame);
}

// Turns a mouse point into the value for the sizing mode: a scale in mode 2, a width in 3, a
// height in 4, and 0 in the others. The limits are worked out anew on each call, so they follow
// the present mode, anchor and angle. A limit of zero or less does not cap the result.
float iDynamicArtOffset_impl(zDynamicArtData* d, zcoord_tag point) {
  if (d == nullptr) return 0.0f;
  maxartsize(d);
  const int mode = d->sizingmode;
  if (mode >= 2 && mode <= 4) std::memcpy(d->modecopy, &mode, sizeof mode);
  const float vx = point.x - d->anchor.x, vy = point.y - d->anchor.y;
  const float ux = d->axis[0], uy = d->axis[1];
  // The vector from the anchor is split along the artwork's axis and across it, so that width and
  // height are measured in the artwork's own directions at any angle.
  const float px = vx * ux + vy * uy;
  const float py = -vx * uy + vy * ux;
  const int column = d->rotanchorcode % 3, row = d->rotanchorcode / 3;
  switch (mode) {
    case 2: {
      // The larger of the two ratios wins, so the scaled artwork reaches the mouse in both
      // directions. With a natural size of 40 x 20 and the mouse 20 along and 15 across, the
      // ratios are 0.5 and 0.75 and the scale is 0.75.
      float s = 0.0f;
      if (d->width > 0.0f) s = std::fabs(px) / d->width;
      if (d->height > 0.0f) s = std::max(s, std::fabs(py) / d->height);
      return d->maxscale > 0.0f ? std::min(s, d->maxscale) : s;
    }
    case 3: {
      // An artwork anchored in the middle column grows to both sides, so the mouse distance is
      // only half the width. Mode 4 does the same with the middle row.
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

// Tests whether the selection is just a rectangle of lines and, if so, keeps the found items as
// the data's rectangle and switches to sizing mode 6. On a 0 answer the data is left as it was.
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
    // Items of other types are still chained to the list, so that the one delete below frees them
    // along with the lines.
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
  // Clearing the mark lets the next placement in a labelled panel trace the picture again. The
  // structure itself is not freed.
  d->traced = 0;
}

namespace {

constexpr float kPi = 3.14159265f;

zcoord_tag turned(zcoord_tag p, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// The labelled panel under the cursor: its print area (a copy) and the
// angle of its label; none when the nearest print area within the
// tolerance has no proper label.
zitem* labelledpanelat(zdoc_tag* doc, const zview_tag* view, zcoord_tag cursor, float tolerance, float* angle,
                       bool* found, zitemtree** areanode) {
  *found = false;
  *areanode = nullptr;
  // The found flag is set as soon as a panel is chosen, even if its label then proves unsuitable.
  // The caller needs this to tell a panel without a proper label, where nothing is placed, from no
  // panel at all, where it falls back to the panel lines. The angle is written only once the label
  // has passed every test.
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* best = nullptr;
  float bestdist = tolerance;
  // The printed panels the view shows.
  const zseldata* shown = view != nullptr ? &view->viewfilter : nullptr;
  for (zitemtree* n : filteredsections(doc, "0,24,908,1000", "262", 908, shown)) {
    {
      zitemtree* area = printareasection(n);
      if (area != nullptr) {
        zsize_tag e = area->extent;
        // A cheap test on the extent, grown by the tolerance, spares the copying and measuring of
        // areas that are clearly too far away.
        if (cursor.x >= e.xmin - tolerance && cursor.x <= e.xmax + tolerance && cursor.y >= e.ymin - tolerance &&
            cursor.y <= e.ymax + tolerance) {
          zitem* items = sectionlinecopies(area);
          float dist = idistfromlines_impl(cursor, items);
          zitemtree* tree = nullptr;
          if (items != nullptr) treeadditems(doc, items, 0, &tree);
          if (tree != nullptr) {
            addsectionnode(tree, "", 100, nullptr);
            // Any answer but 2 counts as a hit on the area itself, so a cursor deep inside a large
            // panel has distance 0 rather than its distance to the nearest edge.
            if (pointinloop(&cursor, tree, 0.005f) != 2) dist = 0.0f;
            ideletetree_impl(&tree);
          }
          if (!msgok()) clearmsg();
          // The second condition lets a direct hit count when the tolerance is 0, where 0 < 0
          // would refuse it. Among equal distances the first panel found is kept.
          if (dist < bestdist || (dist == 0.0f && best == nullptr)) {
            bestdist = dist;
            best = n;
          }
        }
      }
    }
  }
  if (best == nullptr) return nullptr;
  *found = true;
  zitemtree* label = nullptr;
  finditembynum(best, 200, &label);
  if (label == nullptr || label->header == nullptr || label->header->name[0] != 'T') return nullptr;
  // Ten bytes are copied and a terminator added, so that the number can be read even if the name
  // fills its field. T3 passes, while T7 and a T without digits are refused.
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
  zitem* items = sectionlinecopies(*areanode);
  joinitemchains(0.005f, &items);
  // The chain must run counter-clockwise, because anchorcode and curvedinfront take the right-hand
  // side of the direction of travel as outward.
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
      // The arriving direction less the leaving one points out of a convex corner. At the lower
      // left corner of a square, (0,-1) less (1,0) is (-1,-1), which gives code 6.
      float x = a.x - b.x, y = a.y - b.y;
      const float l = std::hypot(x, y);
      if (l > 0.0f) {
        x /= l;
        y /= l;
      }
      // When the vector is almost parallel to an axis, or vanishes because the items run on
      // smoothly, its signs cannot choose a corner. The direction from the artwork's centre to the
      // anchor decides instead.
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
  // An upright side gives the middle of the left or right edge (3 or 5) and a level side the
  // middle of the bottom or top edge (7 or 1). A slanted side is met by a corner of the artwork:
  // the normal (0.7, -0.7) gives code 8.
  if (std::fabs(ny) < 0.002f) return nx < 0.0f ? 3 : 5;
  if (std::fabs(nx) < 0.002f) return ny < 0.0f ? 7 : 1;
  const int k = cornercode(nx, ny);
  const int row = k / 3, column = k % 3;
  const float move = -(t.y * static_cast<float>(1 - row) * h / 2.0f + t.x * static_cast<float>(column - 1) * w / 2.0f);
  anchor->x += t.x * move;
  anchor->y += t.y * move;
  return k;
}


}  // namespace

// Snaps the point to the nearest of an inside point of the room (kind 2), the start of an item
// (kind 1) and the middle of an item (kind 0). Ends need no test of their own, as in a closed room
// each is the start of the next item. On a tie the candidate tried first stays. The item returned
// in on belongs to the room, so it must not be used after the room is freed; it is null for kind
// 2.
zcoord_tag snaptoroom(const zitem* room, zcoord_tag c, int* kind, const zitem** on) {
  zcoord_tag snapped{};
  *kind = 2;
  *on = nullptr;
  findinsidepointchain(room, &snapped);
  float bestd = dist(snapped, c);
  for (const zitem* i = room; i != nullptr; i = i->next) {
    zcoord_tag m{};
    igetmidpt_impl(i, &m);
    if (dist(startof(i), c) < bestd) {
      bestd = dist(startof(i), c);
      snapped = startof(i);
      *kind = 1;
      *on = i;
    }
    if (dist(m, c) < bestd) {
      bestd = dist(m, c);
      snapped = m;
      *kind = 0;
      *on = i;
    }
  }
  return snapped;
}

namespace {

zcoord_tag nearestpointon(const zitem* item, zcoord_tag p) {
  zitem* one = icopyitem_impl(item);
  // The copy is cut off from its neighbours so that the chain search looks at this one item only.
  one->next = nullptr;
  zcoord_tag foot = p;
  float fraction = 0.0f;
  nearestchainitem(one, p, &fraction, &foot);
  ideleteitem_impl(&one);
  return foot;
}

// A snap on the middle of a curved room item follows the curve: the
// nearest arc of the boundary straight ahead along the room item's outward
// normal (its midpoint within a cone of 0.3 of its forward distance).
const zitem* curvedinfront(const zitem* boundary, const zitem* roomitem, zcoord_tag snapped) {
  if (roomitem->type != ITEM_LINE || asline(roomitem)->geom.radius == 0.0f) return nullptr;
  zcoord_tag t{};
  {
    zcoord_tag foot{};
    float fraction = 0.0f;
    zitem* one = icopyitem_impl(roomitem);
    one->next = nullptr;
    nearestchainitem(one, snapped, &fraction, &foot);
    // Only a snap between 0.4 and 0.6 of the arc's length counts as its middle.
    const bool middle = fraction >= 0.4f && fraction <= 0.6f;
    const zgeomline g = asline(one)->geom;
    const float rx = snapped.x - g.centrex, ry = snapped.y - g.centrey;
    const float rl = std::hypot(rx, ry);
    ideleteitem_impl(&one);
    if (!middle || rl <= 0.0f) return nullptr;
    // Near the arc's middle its tangent runs with the chord.
    t = {-ry / rl, rx / rl};
    // The perpendicular to the radius may point either way; it is turned to run from the arc's
    // start to its end, since the outward normal below depends on the direction of travel.
    if (t.x * (g.endx - g.startx) + t.y * (g.endy - g.starty) < 0.0f) t = {-t.x, -t.y};
  }
  const float nx = t.y, ny = -t.x;  // outward for a counter-clockwise room
  const zitem* best = nullptr;
  float bestforward = 0.0f;
  for (const zitem* i = boundary; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->geom.radius == 0.0f) continue;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    const float vx = mid.x - snapped.x, vy = mid.y - snapped.y;
    const float forward = vx * nx + vy * ny;
    if (forward <= 0.0f) continue;
    const float lateral = std::fabs(vx * ny - vy * nx);
    // An arc 10 ahead may have its middle at most 3 to the side. Of the arcs that pass, the one
    // with the least forward distance wins.
    if (lateral > 0.3f * forward) continue;
    if (best == nullptr || forward < bestforward) {
      best = i;
      bestforward = forward;
    }
  }
  return best;
}

}  // namespace

// Reads the picture named in the data, traces it into outlines and stores them with their extent
// for buildartitems. A picture that is not found or is over the size limits leaves no outlines to
// draw.
void traceartimage(zview_tag* view, const zitem* boundary, zDynamicArtData* d) {
  (void)boundary;
  if (d == nullptr) return;
  // Set before anything can fail, so that a missing or oversized picture is not tried again at
  // each mouse move.
  d->traced = 1;
  const std::string name(d->imagefile, strnlen(d->imagefile, kArtTextSize));
  if (name.empty()) return;
  idelitemlist_impl(&d->traceditems);
  zdoc_tag* doc = d->document != nullptr ? d->document : getcurdoc();
  zitem* read = findsymbolimage(doc, name.c_str());
  if (read == nullptr) return;
  zimageitem* image = asimage(read);
  zitem* items = nullptr;
  // Larger pictures would take too long to trace while the mouse moves.
  const int32_t rows = image->height, columns = image->width;
  if ((rows <= 500 && columns < 501) || (rows <= 300 && columns <= 900)) {
    items = ivectoriseimage2_impl(doc, image, 0, 64.0f, 0, 0.0f, 0.0f);
    if (!msgok()) clearmsg();
    // The last four outlines are the picture's own frame.
    int count = 0;
    for (zitem* i = items; i != nullptr; i = i->next) ++count;
    if (count <= 4) {
      idelitemlist_impl(&items);
    } else {
      zitem* last = items;
      // Stops on the last item to keep. With 10 items the walk takes 5 steps from the first to the
      // sixth, and the four after it are deleted.
      for (int k = 1; k < count - 4; ++k) last = last->next;
      idelitemlist_impl(&last->next);
    }
    d->tracedextent = zsize_tag{};
    if (items != nullptr) itemlistextent(items, &d->tracedextent);
  }
  destroyimageitem(&image);
  int remaining = 0;
  for (zitem* i = items; i != nullptr; i = i->next) ++remaining;
  if (remaining > 3) {
    float ratio = view != nullptr && view->scale > 0.0f ? view->scale : 1.0f;
    float det = 1.0f;
    if (view != nullptr) {
      const ztransform_tag& t = view->disptrans1;
      // The determinant is the factor by which the display transform scales areas, so its root is
      // the factor for lengths. The tolerance thus shrinks as the view is enlarged. A zero or
      // non-finite determinant is replaced by 1 to keep the division valid.
      det = std::fabs(t.m11 * t.m22 - t.m12 * t.m21);
      if (!(det > 0.0f) || !std::isfinite(det)) det = 1.0f;
    }
    removelistoverlaps(0.3f * (0.29f * ratio) / std::sqrt(det), &items);
    if (!msgok()) clearmsg();
  }
  d->traceditems = items;
}

namespace {

// The references that let the placement be rebuilt: in a labelled panel
// the anchor's point on the nearest print-area item and that item's
// reference, else the nearest line point and the fill-panel reference
// through the cursor. A reference that does not fit its text stays empty.
void writereferences(zdoc_tag* doc, zview_tag* view, zDynamicArtData* d, zitemtree* area, zcoord_tag anchor,
                     zcoord_tag cursor) {
  // Both texts are emptied first, so that a reference from an earlier placement cannot survive
  // when none is found now.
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
          // Only items within 0.01 of the anchor qualify. At equal distance the item visited later
          // replaces the earlier one.
          if (dd <= bestd) {
            bestd = dd;
            best = n->item;
          }
        }
        continue;
      }
      // Nested sections with a header of their own are skipped, so only items directly in the
      // print area are considered.
      if (n != area && n->header != nullptr) continue;
      if (n->right != nullptr) work.push_back(n->right);
      if (n->left != nullptr) work.push_back(n->left);
    }
    if (best == nullptr) return;
    char itemref[kFillRefSize];
    panelitemreftext(area, best, itemref, static_cast<int>(sizeof itemref));
    // The point is passed as a copy, which leaves the anchor unchanged whatever the call writes to
    // it.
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
    // The cursor is used here rather than the anchor, because the anchor lies on the panel's edge
    // and would not tell which side is meant.
    r.point = cursor;
    text[0] = '\0';
    r.text = text;
    igetfillpanelpoint_impl(r);
    if (std::strlen(text) < sizeof d->fillref) std::strcpy(d->fillref, text);
  }
  if (!msgok()) clearmsg();
}

}  // namespace

// Finds the panel under the cursor, snaps the artwork to its room and returns the rectangle at
// natural size, which the caller then owns. The old loop and boundary are freed first, so after an
// early return the data has no boundary and cannot be sized. The references, and the quadrant
// unless it is held fixed, are written only on the final call.
zitem* iDynamicArtPosDrag_impl(zview_tag* view, float tolerance, zDynamicArtData* d, zcoord_tag cursor,
                               int final) {
  if (d == nullptr || d->state < 0) return nullptr;
  idelitemlist_impl(&d->loop);
  idelitemlist_impl(&d->boundary);
  zdoc_tag* doc = d->document != nullptr ? d->document : getcurdoc();
  float angle = 0.0f;
  bool found = false;
  zitemtree* areanode = nullptr;
  zitem* boundary = labelledpanelat(doc, view, cursor, tolerance, &angle, &found, &areanode);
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
    // A loop with negative area runs clockwise and is dropped, which ends the placement. The loops
    // kept run counter-clockwise like the print areas.
    if (loop != nullptr && calcchainarea(loop) < 0.0f) idelitemlist_impl(&loop);
    if (loop == nullptr) return nullptr;
    // The inset applies only to panels found from their lines; a labelled panel's print area is
    // used as it is. Loop and boundary are separate lists even without an inset, because each is
    // freed on its own.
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
  // Without a room for the natural size the artwork goes to the middle of the boundary's extent
  // with the centre code 4.
  if (room == nullptr) {
    zsize_tag e{};
    itemlistextent(frame, &e);
    snapped = anchor = {(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
  } else {
    if (inpanel && d->imagefile[0] != '\0' && d->traced == 0) traceartimage(view, boundary, d);
    int kind = 2;
    const zitem* roomitem = nullptr;
    snapped = snaptoroom(room, c, &kind, &roomitem);
    float along = 0.0f;
    const zitem* side = nearestlinepos(frame, snapped, &anchor, &along);
    if (kind == 0 && roomitem != nullptr) {
      const zitem* arc = curvedinfront(frame, roomitem, snapped);
      if (arc != nullptr) {
        side = arc;
        anchor = nearestpointon(arc, snapped);
      }
    }
    // For a snap on a corner of the room the anchor moves to the nearer end of the boundary item.
    // It then lies exactly on a corner, which anchorcode recognises by its distance from an item's
    // start.
    if (side != nullptr && kind == 1 && dist(snapped, startof(side)) >= 0.005f)
      anchor = dist(startof(side), snapped) <= dist(endof(side), snapped) ? startof(side) : endof(side);
    code = anchorcode(frame, snapped, &anchor, d->width, d->height);
    idelitemlist_impl(&room);
  }
  if (final) {
    writereferences(doc, view, d, areanode, turned(anchor, angle), cursor);
    if (!d->fixedquadrant) d->quadrant = quadrantofangle(angle);
  }
  int rotated = code;
  if (d->fixedquadrant) {
    // The code was found with the panel's label upright, while the artwork keeps its own quadrant,
    // so it is turned by the difference. For a label at 90 degrees and quadrant 0, three turns
    // take code 0 to 6: the panel's top left corner is at the bottom left of the upright artwork.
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
  // In a labelled panel there is no line loop, so the loop becomes a second copy of the boundary.
  d->loop = loop != nullptr ? loop : icopyitemlist_impl(boundary, nullptr);
  d->boundary = boundary;
  return rect;
}

namespace {

// Brings an angle into the range above -pi up to and including pi; 270 degrees becomes -90.
float foldangle(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a <= -kPi) a += 2.0f * kPi;
  return a;
}

zitem* rectangleat(zcoord_tag c, float w, float h) {
  zitem* rect = nullptr;
  const zcoord_tag p[5] = {{c.x - w / 2, c.y - h / 2}, {c.x + w / 2, c.y - h / 2}, {c.x + w / 2, c.y + h / 2},
                           {c.x - w / 2, c.y + h / 2}, {c.x - w / 2, c.y - h / 2}};
  for (int i = 0; i < 4; ++i) iadditemtolist_impl(&rect, &p[i], &p[i + 1]);
  return rect;
}

// The room of the artwork fitted for the anchor code (the size written
// back is the room's size).
zitem* fitroom(const zitem* frame, int code, float* w, float* h) {
  // Written as negated comparisons so that a NaN size is refused too. The sizes are changed in
  // place, so callers pass copies of those they still need.
  if (!(*w > 0.0f) || !(*h > 0.0f)) return nullptr;
  zitem* room = fitartsize(code, frame, w, h);
  if (!msgok()) clearmsg();
  return room;
}

// The corner of a w x h rectangle about c nearest to p.
zcoord_tag nearestcorner(zcoord_tag c, float w, float h, zcoord_tag p) {
  zcoord_tag best = c;
  float bestd = -1.0f;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2) {
      const zcoord_tag k{c.x + static_cast<float>(sx) * w / 2, c.y + static_cast<float>(sy) * h / 2};
      if (bestd < 0.0f || dist(k, p) < bestd) {
        bestd = dist(k, p);
        best = k;
      }
    }
  return best;
}

float dartreal(zdoc_tag* doc, const char* name) {
  char saved[6];
  // The message code is put back afterwards, so that looking up an optional variable leaves no
  // trace in it. A missing or non-finite value gives 0, which buildartitems treats as no size
  // given.
  std::memcpy(saved, gwork->messagecode, 6);
  float v = 0.0f;
  if (doc == nullptr || !varexists(doc, name) || getrealvarbyname(doc, name, &v) == 0 || !std::isfinite(v)) v = 0.0f;
  std::memcpy(gwork->messagecode, saved, 6);
  return v;
}

std::string darttext(zdoc_tag* doc, const char* name) {
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  // One byte more than the size passed on, and zeroed, so the text stays terminated even when it
  // fills the buffer.
  char buffer[kVarTextSize + 1] = {};
  std::string out;
  if (doc != nullptr && varexists(doc, name) && gettextvarbyname(doc, name, buffer, kVarTextSize) != 0) out = buffer;
  std::memcpy(gwork->messagecode, saved, 6);
  return out;
}

std::string fieldtext(const char* field) { return std::string(field, strnlen(field, kArtTextSize)); }

}  // namespace

// Appends the texts, the frame and the traced picture to the rectangle, which stays first in the
// list. The rectangle is turned upright only to measure it; everything is laid out there and
// turned back to the artwork's angle.
void buildartitems(zdoc_tag* doc, zDynamicArtData* d, zitem** rect) {
  if (d == nullptr || rect == nullptr || *rect == nullptr) return;
  const float angle = d->artangle;
  zitem* frame = icopyitemlist_impl(*rect, nullptr);
  rotatelistorigin(frame, -angle);
  zsize_tag e{};
  itemlistextent(frame, &e);
  idelitemlist_impl(&frame);
  const zcoord_tag centre{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
  const float rw = e.xmax - e.xmin, rh = e.ymax - e.ymin;
  zitem* tail = *rect;
  while (tail->next != nullptr) tail = tail->next;
  auto append = [&](zitem* list) {
    if (list == nullptr) return;
    tail->next = list;
    while (tail->next != nullptr) tail = tail->next;
  };
  const std::string image = fieldtext(d->imagefile), extra = fieldtext(d->extratext);
  // The texts stacked down from the top of the rectangle, centred on it, in
  // the first font, or the second when an extra text is given.
  const bool second = !extra.empty();
  const std::string fontname = darttext(doc, second ? "PDEF.DART.T2.FONTN$" : "PDEF.DART.T1.FONTN$");
  const std::string fontstyle = darttext(doc, second ? "PDEF.DART.T2.FONTW$" : "PDEF.DART.T1.FONTW$");
  float size = dartreal(doc, second ? "PDEF.DART.T2.SIZE" : "PDEF.DART.T1.SIZE");
  std::vector<std::string> lines;
  for (const std::string& t : {fieldtext(d->text1), fieldtext(d->text2), extra})
    if (!t.empty()) lines.push_back(t);
  if (!lines.empty()) {
    // Without a set size the texts are scaled to the height. For two lines in a height of 35 the
    // size is 35 / 3.5 = 10, which puts their centres 7.5 and 22.5 below the top.
    if (!(size > 0.0f)) size = rh / (1.5f * static_cast<float>(lines.size()) + 0.5f);
    zdocfont* font = nullptr;
    if (doc != nullptr && !fontname.empty()) findfont(doc, fontname.c_str(), fontstyle.c_str(), &font);
    if (!msgok()) clearmsg();
    for (size_t i = 0; i < lines.size(); ++i) {
      const zcoord_tag at{centre.x, e.ymax - size * (0.25f + 1.5f * static_cast<float>(i)) - size / 2};
      append(placetext(font, size, angle, turnedby(at, angle), 4, lines[i], placefontnum(font)));
    }
  }
  if (d->frame != 0 && image.empty() && extra.empty()) {
    zitem* box = rectangleat(centre, rw, rh);
    rotatelistorigin(box, angle);
    append(box);
  }
  if (d->traceditems != nullptr) {
    const zsize_tag& p = d->tracedextent;
    const float pw = p.xmax - p.xmin, ph = p.ymax - p.ymin;
    if (pw > 0.0f && ph > 0.0f) {
      // A copy is transformed so that the stored outlines keep their traced position and size for
      // the next drag.
      zitem* picture = icopyitemlist_impl(d->traceditems, nullptr);
      const zcoord_tag c = turnedby(centre, angle);
      translateitems(picture, c.x - (p.xmin + p.xmax) / 2, c.y - (p.ymin + p.ymax) / 2);
      ztransform_tag t{};
      // The smaller ratio keeps the picture's proportions and holds it within the rectangle. A 20
      // x 10 picture in 40 x 30 has ratios 2 and 3 and becomes 40 x 20.
      rotscaleabout(c, &t, angle, std::min(rw / pw, rh / ph));
      for (zitem* i = picture; i != nullptr; i = i->next) itranspitem_impl(&t, i);
      append(picture);
    }
  }
}

// Builds the artwork at the size the value gives in the current mode and returns its items to the
// caller. A text means the size is being committed: the size and the text are then stored. Without
// a text it is a preview, and the current size stays for the next call.
zitem* iDynamicArtDrag_impl(zDynamicArtData* d, float value, const char* text) {
  if (d == nullptr || d->state < 0 || d->boundary == nullptr) return nullptr;
  if (d->fixedquadrant) {
    const int turns = static_cast<int>(std::lround(d->panelangle / (kPi / 2.0f)));
    // Always reckoned from the panel's angle, so repeated calls do not add up. A panel at 100
    // degrees counts as one turn; for quadrant 3 the artwork gets 100 + 180 = 280, folded to -80
    // degrees.
    d->artangle = foldangle(d->panelangle + static_cast<float>(d->quadrant - turns) * kPi / 2.0f);
  }
  d->axis[0] = std::cos(d->artangle);
  d->axis[1] = std::sin(d->artangle);
  const bool commit = text != nullptr;
  const int mode = d->sizingmode;
  const bool sizing = mode >= 2 && mode <= 4;
  if (d->curwidth <= 0.0f) d->curwidth = d->width;
  if (d->curheight <= 0.0f) d->curheight = d->height;
  float w = d->curwidth, h = d->curheight;
  if (mode == 2) {
    w = value * d->width;
    h = value * d->height;
    if (commit) d->reqscale = value;
  } else if (mode == 3) {
    w = value;
    d->reqwidth = value;
  } else if (mode == 4) {
    h = value;
    d->reqheight = value;
  }
  if (!(w > 0.0f) || !(h > 0.0f)) return nullptr;
  if (commit) {
    d->curwidth = w;
    d->curheight = h;
  }
  if (d->maxwidth <= 0.0f || d->maxheight <= 0.0f) maxartsize(d);
  zitem* frame = artframe(d->boundary, d->artangle);
  const int code = d->rotanchorcode;
  const bool atmaximum = w >= d->maxwidth - 0.005f && h >= d->maxheight - 0.005f;
  // Centred artwork that already fills both limits and is not being sized skips the two rooms and
  // goes straight to the centred fit below.
  const bool excepted = code == 4 && !sizing && atmaximum;
  zitem* reqroom = nullptr;
  zitem* natroom = nullptr;
  float qw = w, qh = h, nw = d->width, nh = d->height;
  if (!excepted) {
    // Two rooms are compared: one for the requested size, not tried when it exceeds a limit, and
    // one for the natural size, which shows where the artwork was anchored.
    if (!(w > d->maxwidth + 0.005f || h > d->maxheight + 0.005f)) reqroom = fitroom(frame, code, &qw, &qh);
    natroom = fitroom(frame, code, &nw, &nh);
  }
  if ((reqroom == nullptr && natroom == nullptr) || excepted) {
    idelitemlist_impl(&reqroom);
    idelitemlist_impl(&natroom);
    // Only the centre code may fall back to a centred fit. An artwork tied to a side or corner
    // gives no result when neither size has a room.
    if (code != 4) {
      idelitemlist_impl(&frame);
      return nullptr;
    }
    qw = w;
    qh = h;
    reqroom = fitroom(frame, 4, &qw, &qh);
    if (reqroom == nullptr) {
      idelitemlist_impl(&frame);
      return nullptr;
    }
  }
  zcoord_tag centre{};
  if (code == 4) {
    findinsidepointchain(reqroom != nullptr ? reqroom : natroom, &centre);
    d->apart = 0;
  } else {
    const zcoord_tag a = turnedby(d->anchor, -d->artangle);
    // The limit grows with the artwork: for 40 x 20 it is 21.6. If the snapped centres or their
    // corners nearest the anchor differ by more, the larger size has slipped to another part of
    // the panel and its own position is not used.
    const float limit = 0.36f * (w + h);
    zcoord_tag s1{}, s2{}, c1{}, c2{};
    int kind = 0;
    const zitem* on = nullptr;
    if (reqroom != nullptr) {
      s1 = snaptoroom(reqroom, a, &kind, &on);
      c1 = nearestcorner(s1, qw, qh, a);
    }
    if (natroom != nullptr) {
      s2 = snaptoroom(natroom, a, &kind, &on);
      c2 = nearestcorner(s2, nw, nh, a);
    }
    const bool apart = reqroom == nullptr ||
                       (natroom != nullptr && (dist(c1, c2) > limit || dist(s1, s2) > limit));
    d->apart = apart ? 1 : 0;
    if (apart) {
      const float c = static_cast<float>(code % 3), r = static_cast<float>(code / 3);
      // Starts from the natural position and shifts the centre so that the anchored edge stays
      // put. For code 0, growing from 40 x 20 to 60 x 30 moves the centre 10 right and 5 down,
      // which keeps the top left corner in place. The natural room exists here, since the case of
      // neither room was handled above.
      centre = {s2.x + (1.0f - c) / 2.0f * (w - d->width), s2.y + (r - 1.0f) / 2.0f * (h - d->height)};
    } else {
      centre = s1;
    }
  }
  idelitemlist_impl(&reqroom);
  idelitemlist_impl(&natroom);
  idelitemlist_impl(&frame);
  if (!msgok()) clearmsg();
  // The rectangle takes the requested size, not the sizes written back by the fitting.
  zitem* rect = rectangleat(centre, w, h);
  rotatelistorigin(rect, d->artangle);
  d->centre = turnedby(centre, d->artangle);
  buildartitems(d->document != nullptr ? d->document : getcurdoc(), d, &rect);
  if (commit) {
    char* slot = mode == 2 ? d->scaletext : mode == 3 ? d->widthtext : mode == 4 ? d->heighttext : nullptr;
    if (slot != nullptr) {
      std::strncpy(slot, text, kArtTextSize - 1);
      // strncpy adds no terminator when the text fills the field, so the last byte is set by hand.
      slot[kArtTextSize - 1] = '\0';
    }
  }
  return rect;
}
