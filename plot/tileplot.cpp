/*
 * Cuts the area covered by the selected items into tiles and plots them one after the other.
 * layouttiles collects the blocks with tileboxes, lays a grid over them, lets shrinktiles pull the
 * tiles in to their content and sorts what is left; tileplot then moves the filter window from
 * tile to tile and paints. Blocks and tiles are both linked lists of section items whose extent is
 * the rectangle. shrinktiles and tileplot change the window in the caller's filter, so it has to
 * be set anew for each tile. Failures travel through the message state that msgok reads.
 */
#include "plot/tileplot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/sectionsearch.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/outdevices.h"
#include "korvid/plotdevice.h"
#include "plot/channels.h"
#include "plot/itemdraw.h"
#include "plot/markers.h"
#include "plot/paint.h"
#include "plot/polyclip.h"
#include "plot/windowplot.h"

namespace {

constexpr int kFramePen = 7;
constexpr int kCounterRow = 8;
constexpr uint8_t kClearLine = 145;

bool finiteextent(const zsize_tag& e) {
  return std::isfinite(e.xmin) && std::isfinite(e.xmax) && std::isfinite(e.ymin) && std::isfinite(e.ymax);
}

// Serves both as the start value for unionextent and as the answer for nothing there, which
// callers test with isextentempty.
zsize_tag emptyextent() {
  zsize_tag e;
  clearextent(&e);
  return e;
}

zsize_tag grown(zsize_tag e, float by) {
  e.xmin -= by;
  e.ymin -= by;
  e.xmax += by;
  e.ymax += by;
  return e;
}

// Boxes that merely touch still meet: x 0 to 10 and x 10 to 20 give a box from 10 to 10. If either
// input is empty the result is empty too, whatever its limits hold.
zsize_tag intersection(const zsize_tag& a, const zsize_tag& b) {
  zsize_tag r{std::max(a.xmin, b.xmin), std::min(a.xmax, b.xmax), std::max(a.ymin, b.ymin), std::min(a.ymax, b.ymax)};
  if (isextentempty(&a) || isextentempty(&b) || r.xmin > r.xmax || r.ymin > r.ymax) return emptyextent();
  return r;
}

bool islinelike(const zitem* item) { return item->type == ITEM_LINE || item->type == ITEM_BEZIER; }

bool textsection(const zitem* head) {
  // The name is a ten character field filled up with blanks, so it is compared by length and not
  // as a terminated string.
  return std::memcmp(static_cast<const zsectionitem*>(head)->name, "CHAR      ", 10) == 0;
}

// The box being widened by a class section and the level it closes at.
struct zpending {
  zitem* box = nullptr;
  // Depth of the section that opened the box, counted after entering it; sections nested inside
  // have a higher one.
  int level = 0;
  bool text = false;
};

// Passes the box to the list and leaves none pending, so calling it again does nothing. A text
// section starts with an empty box, and if no line has widened it the box is deleted here instead
// of becoming a block.
void closepending(zpending* p, zitem** out) {
  if (p->box == nullptr) return;
  if (isextentempty(&assection(p->box)->extent)) {
    ideleteitem_impl(&p->box);
  } else {
    p->box->next = nullptr;
    appenditem(out, p->box);
  }
  p->box = nullptr;
}

void addbox(zitem** out, const zsize_tag& e) {
  // An infinite or undefined limit would spoil the union that layouttiles builds from these boxes,
  // so such a box is dropped like an empty one.
  if (isextentempty(&e) || !finiteextent(e)) return;
  zitem* box = newbox(e);
  if (box != nullptr) appenditem(out, box);
}

void drawframeline(zview_tag* view, zoutdevice* ch, float x0, float y0, float x1, float y1) {
  zgeomline g{};
  g.radius = -1.0f;  // straight
  g.startx = x0;
  g.starty = y0;
  g.endx = x1;
  g.endy = y1;
  g.length = std::hypot(x1 - x0, y1 - y0);
  plotsegment(view, ch, &g, kFramePen);
}

zcoord_tag centre(const zsize_tag& e) { return zcoord_tag{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2}; }

// A driver device takes each tile as a page of its own.
void handpage(zoutdevice* ch, const zsize_tag& tile) {
  if (ch->type != kChannelDriver) return;
  // The device pointer is a zplotdevice for this channel type, so the type test has to come before
  // the cast.
  zplotdevice* d = static_cast<zplotdevice*>(ch->device);
  plotdevicesetreal(d, kReqPageXmin, tile.xmin);
  plotdevicesetreal(d, kReqPageYmin, tile.ymin);
  plotdevicesetreal(d, kReqPageXmax, tile.xmax);
  plotdevicesetreal(d, kReqPageYmax, tile.ymax);
}

}  // namespace

// Reads the selection as a flat stream of section starts, items and section ends, with at most one
// class section pending. While a box is pending, lines may widen it; with none pending, an item
// becomes a block by itself. The search runs without a transform, so layouttiles has to transform
// the boxes afterwards.
void tileboxes(const zenviron* env, const zseldata* filter, zitem** out) {
  // The plot command's item references (ITEMREF) and the filter's item
  // numbers (the layers shown) limit the blocks as they limit the paint:
  // no tile is laid out over what is not drawn.
  zselitemref* refs = plotitemscopy();
  zsearch* s = nullptr;
  startsearch(env, filter, refs, 1, nullptr, nullptr, 2, &s);
  zpending pending;
  int level = 0;
  int skiptext = 0;  // sections entered inside a skipped text section
  while (s != nullptr && msgok()) {
    zitem* item = nullptr;
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_SECTION) {
      ++level;
      const int code = ashdr(item)->typecode;
      // Refers into the item, so it may be used only until the item is deleted at the end of this
      // branch.
      const zsize_tag& e = assection(item)->extent;
      // Sections inside a text section add nothing to its box. They are counted so that their end
      // items lower skiptext and do not close the pending box; this needs an end item to arrive
      // for a skipped section too.
      if (skiptext > 0 || (pending.box != nullptr && pending.text)) {
        ++skiptext;
        skipsearchnode(s);
      } else if (code < 1000 || code > 1999 || code == 1000) {
        if (code == 992) {
          if (pending.box == nullptr) addbox(out, e);
          else unionextent(&e, &assection(pending.box)->extent);
          skipsearchnode(s);
        }
      } else {
        // Only one box can be pending, so a class section nested in another ends the outer box
        // early. Lines of the outer section that follow are then boxed singly.
        closepending(&pending, out);
        const int klass = code - 1000;
        // The last digit decides: code 1012 gives 12, not a multiple of ten, and is boxed at once
        // with its contents skipped, while 1010 opens a pending box that waits for its lines.
        if (klass % 10 != 0) {
          const zsectionitem* h = assection(item);
          const float w = std::isfinite(h->u.sub.strokewidth) ? std::fabs(h->u.sub.strokewidth) : 0.0f;
          // Widened for the stroke on all four sides: a width of 0.5 adds 0.85. An empty box is
          // passed on as it is, since growing it could make its limits look like a real area.
          addbox(out, isextentempty(&e) ? e : grown(e, 1.7f * w));
          skipsearchnode(s);
        } else {
          pending.text = textsection(item);
          // A text section is measured by its lines alone, so its own extent is not taken over.
          pending.box = newbox(pending.text ? emptyextent() : e);
          pending.level = level;
        }
      }
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_SECEND) {
      if (skiptext > 0) --skiptext;
      else if (pending.box != nullptr && level <= pending.level) closepending(&pending, out);
      --level;
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type != ITEM_CONLINE && item->type != ITEM_MASK) {
      zsize_tag e;
      iitemextent_impl(item, &e);
      if (pending.box == nullptr) {
        // Growing by 1 gives a level or upright line some area: y 5 to 5 becomes 4 to 6.
        if (!isextentempty(&e)) addbox(out, item->type == ITEM_IMAGE ? e : grown(e, 1.0f));
      } else if (islinelike(item) && (pending.text || ashdr(item)->typecode == 20) && !isextentempty(&e) &&
                 finiteextent(e)) {
        unionextent(&e, &assection(pending.box)->extent);
      }
    }
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  idelselitemlst_impl(&refs);
  // A search that stops early, or ends without the closing item, still leaves its pending box in
  // the list, where the caller frees it.
  closepending(&pending, out);
}

zsize_tag lineextent(const zitem* list) {
  zsize_tag out = emptyextent();
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (!islinelike(it)) continue;
    zsize_tag e;
    iitemextent_impl(it, &e);
    // One line with an undefined extent is passed over, so the others still count.
    if (!isextentempty(&e) && finiteextent(e)) unionextent(&e, &out);
  }
  return out;
}

// Builds the image's four corners, cuts that polygon to the extent and boxes what remains. A
// turned image may therefore give a smaller box than its own extent would suggest.
zsize_tag quadcontentextent(const zitem* image, const zsize_tag& extent) {
  if (image == nullptr || image->type != ITEM_IMAGE || isextentempty(&extent) || !finiteextent(extent))
    return emptyextent();
  // The image's outline as the extent measures it: its corner points, or
  // its pixel rectangle placed by its transform.
  const zimageitem* im = static_cast<const zimageitem*>(image);
  std::vector<zclippoint> quad;
  // Resolutions of zero or less also take the corner points, which keeps the division below from
  // running into zero.
  if (im->fourcorner != 0 || im->xres <= 0 || im->yres <= 0) {
    for (const zcoord_tag& c : im->corners) quad.push_back({c.x, c.y});
  } else {
    const float unit = im->unitflag != 0 ? 10.0f : 25.4f;
    // A width of 600 at a resolution of 300 with unitflag 0 gives 600 * 25.4 / 300 = 50.8. The
    // height is negative because the rectangle runs downwards from the origin before the transform
    // is applied.
    const float w = im->width * unit / im->xres, h = -im->height * unit / im->yres;
    for (const zcoord_tag& c : {zcoord_tag{0, 0}, zcoord_tag{w, 0}, zcoord_tag{w, h}, zcoord_tag{0, h}}) {
      zcoord_tag p;
      transpoint(c.x, c.y, &im->trans, &p);
      quad.push_back({p.x, p.y});
    }
  }
  for (const zclippoint& p : quad)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return emptyextent();
  const std::vector<zclippoint> box{
      {extent.xmin, extent.ymin}, {extent.xmax, extent.ymin}, {extent.xmax, extent.ymax}, {extent.xmin, extent.ymax}};
  zsize_tag e = emptyextent();
  for (const zclippoint& p : clippolygon(quad, box)) {
    const zcoord_tag c{static_cast<float>(p.x), static_cast<float>(p.y)};
    // The first point sets a box of no size; the following ones widen it.
    if (isextentempty(&e)) extentofpoints(c, c, &e);
    else addpointtoextent(c, &e);
  }
  return e;
}

void tilecounter(int n, int count) {
  outposition(1, kCounterRow);
  outchar(kClearLine);
  outtext("Tile ");
  outnumber(n, 0, 0);
  outtext(" of ");
  outnumber(count, 0, 0);
  flushconsole();
}

// Number mode writes the number and draws no arrow, so previous is not read there. Without a
// previous tile, as for the first one, just the frame is drawn.
void drawtileframe(zview_tag* view, zoutdevice* ch, bool number, int n, const zsize_tag* previous,
                   const zsize_tag& tile) {
  if (ch == nullptr || isextentempty(&tile) || !finiteextent(tile)) return;
  const zcoord_tag c = centre(tile);
  if (number) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%d", n);
    const float size = channelmarkersize(view, ch);
    ztextplace place{size, 0.0f, 0.0f};
    // Shifts the start of the text left and down from the centre: for tile 12 at size 5 that is (2
    // / 2 + 0.2) * 5 = 6 to the left and 3.5 down.
    const zcoord_tag at{c.x - (length / 2.0f + 0.2f) * size, c.y - 0.7f * size};
    const int16_t keep = view != nullptr ? view->uprighttext : 0;
    // The flag belongs to the view and is put back after the text, so later drawing is not
    // affected.
    if (view != nullptr) view->uprighttext = 1;
    plottext(view, ch, text, length, at, &place, kFramePen);
    if (view != nullptr) view->uprighttext = keep;
  } else if (previous != nullptr && !isextentempty(previous)) {
    const zcoord_tag p = centre(*previous);
    drawframeline(view, ch, p.x, p.y, c.x, c.y);
    // The item drawing's direction arrow, forced however short the step.
    if (p.x != c.x || p.y != c.y) {
      zgeomline g{};
      g.radius = -1.0f;
      g.startx = p.x;
      g.starty = p.y;
      g.endx = c.x;
      g.endy = c.y;
      g.length = std::hypot(c.x - p.x, c.y - p.y);
      drawarrow(view, ch, &g, kFramePen, true);
    }
  }
  drawframeline(view, ch, tile.xmin, tile.ymin, tile.xmax, tile.ymin);
  drawframeline(view, ch, tile.xmax, tile.ymin, tile.xmax, tile.ymax);
  drawframeline(view, ch, tile.xmax, tile.ymax, tile.xmin, tile.ymax);
  drawframeline(view, ch, tile.xmin, tile.ymax, tile.xmin, tile.ymin);
}

namespace {

// Copies of the lines and Beziers below a section (included designs left
// out), chained in the section's order.
void outlineitems(const zitemtree* node, zitem** head, zitem** tail) {
  // A stack of its own replaces recursion. The right child is pushed first so that the left one is
  // taken first, which keeps the section's order; clipgroupextent relies on it to join
  // neighbouring ends. The copies belong to the caller and the tree is not changed.
  std::vector<const zitemtree*> stack{node};
  while (!stack.empty()) {
    const zitemtree* n = stack.back();
    stack.pop_back();
    if (n == nullptr || n->kind == TREE_INCLUDE) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && (n->item->type == ITEM_LINE || n->item->type == ITEM_BEZIER)) {
        zitem* copy = icopyitem_impl(n->item);
        copy->next = nullptr;
        if (*tail != nullptr) (*tail)->next = copy;
        else *head = copy;
        *tail = copy;
      }
      continue;
    }
    stack.push_back(n->right);
    stack.push_back(n->left);
  }
}

}  // namespace

// True with an empty box means that the outline was cut and nothing of it lies in the tile; the
// caller must not fall back to the area's box then. For the triangle (0,0), (20,0), (0,20) and a
// tile from 12 to 20 both ways the boxes overlap, yet the cut is empty.
bool clipgroupextent(zsearch* s, const zitem* area, const zsize_tag& tile, zsize_tag* out) {
  *out = emptyextent();
  if (s == nullptr || area == nullptr || s->filterlevel == nullptr) return false;
  zitemtree* node = searchsectionnode(s);
  const int number = static_cast<const zitemhdr*>(area)->itemnum;
  // The search may stand at a node around the area, so the area is looked up below it by number;
  // child stays null when it is not found.
  if (node != nullptr && node->firstnum != number) {
    zitemtree* child = nullptr;
    finditembynum(node, number, &child);
    node = child;
  }
  if (node == nullptr || node->header == nullptr || node->header->classcode != 992) return false;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  outlineitems(node, &head, &tail);
  const ztransform_tag& t = s->filterlevel->transform;
  // Moves the copies into output coordinates, the ones the tile is given in. The tree's items keep
  // theirs.
  for (zitem* i = head; i != nullptr; i = i->next) itranspitem_impl(&t, i);
  // Each loop of the outline (a break in the chain starts another) cut to
  // the tile: a tile lying inside the area keeps all of itself.
  const std::vector<zclippoint> box{{tile.xmin, tile.ymin}, {tile.xmax, tile.ymin}, {tile.xmax, tile.ymax},
                                    {tile.xmin, tile.ymax}};
  bool any = false;
  for (zitem* first = head; first != nullptr;) {
    zitem* last = first;
    while (last->next != nullptr) {
      zcoord_tag a0, a1, b0, b1;
      itemendpts(last, &a0, &a1);
      itemendpts(last->next, &b0, &b1);
      // An end and the next start count as joined when they differ by at most 0.005 in x and in y.
      if (std::fabs(a1.x - b0.x) > 0.005f || std::fabs(a1.y - b0.y) > 0.005f) break;
      last = last->next;
    }
    zitem* rest = last->next;
    // The chain is cut so that outlinepolygon sees one loop, and joined again below; otherwise the
    // final delete would miss the remaining loops.
    last->next = nullptr;
    std::vector<zclippoint> loop;
    if (outlinepolygon(first, &loop)) {
      any = true;
      const std::vector<zclippoint> inside = clippolygon(loop, box);
      for (const zclippoint& p : inside) {
        const zsize_tag e{static_cast<float>(p.x), static_cast<float>(p.x), static_cast<float>(p.y),
                          static_cast<float>(p.y)};
        unionextent(&e, out);
      }
    }
    last->next = rest;
    first = rest;
  }
  idelitemlist_impl(&head);
  return any;
}

// Measures what the filter passes in each tile: lines, images and clip areas. Once a message is
// set the searches collect nothing more, so the tiles after that one are removed as empty and the
// message stays for the caller.
void shrinktiles(const zenviron* env, zseldata* filter, const ztransform_tag* transform, zitem** tiles,
                 bool counter) {
  int count = 0;
  // Counted before tiles are removed, so the total on the console stays the same during the
  // measuring.
  for (const zitem* t = *tiles; t != nullptr; t = t->next) ++count;
  int n = 0;
  zitem* prev = nullptr;
  for (zitem* t = *tiles; t != nullptr;) {
    zsize_tag& tile = assection(t)->extent;
    zsize_tag content = emptyextent();
    ++n;
    if (!isextentempty(&tile) && finiteextent(tile)) {
      setfilterwindow(&tile, transform, filter);
      if (counter) tilecounter(n, count);
      zsearch* s = nullptr;
      // The transform is given to the search here, unlike in tileboxes, because the tiles are
      // already in output coordinates.
      startsearch(env, filter, nullptr, 0, transform, nullptr, 2, &s);
      while (s != nullptr && msgok()) {
        zitem* item = nullptr;
        nextsearchitem(&s, &item);
        if (item == nullptr) break;
        zsize_tag e = emptyextent();
        if (item->type == ITEM_SECTION && ashdr(item)->typecode == 992) {
          // An area without an outline of its own counts by its box.
          if (!clipgroupextent(s, item, tile, &e)) e = intersection(assection(item)->extent, tile);
          skipsearchnode(s);
        } else if (islinelike(item)) {
          iitemextent_impl(item, &e);
          // The tolerance keeps a line that lies on the tile's edge, or up to 0.005 outside it.
          e = intersection(e, grown(tile, 0.005f));
        } else if (item->type == ITEM_IMAGE) {
          e = quadcontentextent(item, tile);
        }
        if (!isextentempty(&e) && finiteextent(e)) unionextent(&e, &content);
        ideleteitem_impl(&item);
      }
      if (s != nullptr) endsearch(&s);
    }
    if (isextentempty(&content)) {
      zitem* next = t->next;
      // prev stays where it is after a removal, since it is still the last tile kept.
      if (prev == nullptr) *tiles = next;
      else prev->next = next;
      t->next = nullptr;
      ideleteitem_impl(&t);
      t = next;
      continue;
    }
    // Edges move inward only: a tile from 0 to 100 with content from 12 to 100.003 becomes 12 to
    // 100.
    tile.xmin = std::max(tile.xmin, content.xmin);
    tile.ymin = std::max(tile.ymin, content.ymin);
    tile.xmax = std::min(tile.xmax, content.xmax);
    tile.ymax = std::min(tile.ymax, content.ymax);
    prev = t;
    t = t->next;
  }
}

// The order is written into the caller's parameters, and the tiles returned belong to the caller.
// Once the grid is reached, the splits need the blocks, the shrinking needs the finished tiles and
// the sorting needs the tiles that survived, so these steps cannot change places.
void layouttiles(const zenviron* env, zseldata* filter, const ztransform_tag* transform, ztileparams* p, int order,
                 zitem** tiles, bool counter) {
  *tiles = nullptr;
  settileorder(order, p);
  zitem* boxes = nullptr;
  tileboxes(env, filter, &boxes);
  if (!msgok()) {
    freeboxes(&boxes);
    return;
  }
  if (boxes == nullptr) {
    setmsg("WILNON");
    return;
  }
  mergeoverlappingboxes(&boxes);
  zsize_tag all = emptyextent();
  for (zitem* b = boxes; b != nullptr; b = b->next) {
    zsize_tag& e = assection(b)->extent;
    if (transform != nullptr) {
      zsize_tag m;
      itransextent_impl(transform, &e, &m);
      e = m;
    }
    // A box that the transform made undefined stays in the list but is emptied, so it does not
    // enter the total.
    if (!finiteextent(e)) clearextent(&e);
    if (!isextentempty(&e)) unionextent(&e, &all);
  }
  // Written as a negated comparison so that an undefined size fails as well as zero or a negative
  // one.
  if (!(p->width > 0.0f) || !(p->height > 0.0f) || !std::isfinite(p->width) || !std::isfinite(p->height)) {
    freeboxes(&boxes);
    setmsg("WILNON");
    return;
  }
  tilegrid(all, *p, boxes, tiles);
  splittiles(boxes, true, p->xoverlap, *tiles);
  splittiles(boxes, false, p->yoverlap, *tiles);
  fixtilesplits(*p, boxes, tiles);
  mergenearboxes(*p, tiles);
  freeboxes(&boxes);
  shrinktiles(env, filter, transform, tiles, counter);
  sorttiles(*p, *tiles);
  // An earlier message, such as one from an interrupted search, is not overwritten.
  if (*tiles == nullptr && msgok()) setmsg("WILNON");
}

void tileplot(zoutdevice* ch, bool outlineonly, const zenviron* env, zseldata* filter,
              const ztransform_tag* transform, const void* layers, zplotoptions* options, int order,
              ztileparams params) {
  if (ch == nullptr || env == nullptr || filter == nullptr) return;
  zitem* tiles = nullptr;
  const bool screen = ch->type == kChannelScreen;
  // Works on this function's own copy of the parameters. If the layout fails the list is empty and
  // the loop does not run.
  layouttiles(env, filter, transform, &params, order, &tiles, screen);
  int count = 0;
  for (const zitem* t = tiles; t != nullptr; t = t->next) ++count;
  zview_tag* view = getcurview();
  // Each page overwrites both extents of a channel that is not a screen; they are restored after
  // the loop, also when the user stops early.
  const zsize_tag savedextent = ch->extent, savedclip = ch->extent2;
  const zsize_tag* previous = nullptr;
  int n = 0;
  // A blank first character means that no tile has failed yet. Six characters are copied over
  // later, which leaves the terminator in place.
  char firstcode[7] = "      ";
  for (zitem* t = tiles; t != nullptr; t = t->next) {
    ++n;
    const zsize_tag& tile = assection(t)->extent;
    tilecounter(n, count);
    setfilterwindow(&tile, transform, filter);
    if (outlineonly) {
      drawtileframe(view, ch, true, n, previous, tile);
      // Points into the tile list, which is why the list is freed only after the loop.
      previous = &tile;
      continue;
    }
    if (screen) {
      drawtileframe(view, ch, false, n, previous, tile);
    } else {
      handpage(ch, tile);
      ch->extent = tile;
      ch->extent2 = tile;
    }
    plottowindow(ch, *env, filter, transform, layers, options, false);
    // Keeps the first failure alone and then clears the message, so the next tile's searches can
    // run; the code is set again at the end.
    if (!msgok() && firstcode[0] == ' ') std::memcpy(firstcode, gwork->messagecode, 6);
    clearmsg();
    if (screen) {
      drawtileframe(view, ch, false, n, previous, tile);
      if (t->next != nullptr) {
        outtext(">");
        // Starts as zero, so if readkey leaves it alone the plot goes on.
        char key = 0;
        readkey(&key);
        if (key == 'E' || key == 'e' || key == 'q') break;
      }
    }
    previous = &tile;
  }
  ch->extent = savedextent;
  ch->extent2 = savedclip;
  outposition(1, kCounterRow);
  outchar(kClearLine);
  flushconsole();
  freeboxes(&tiles);
  if (firstcode[0] != ' ' && msgok()) setmsg(firstcode);
}
