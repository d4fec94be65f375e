/*
 * Fills rectangular areas of a board with picture tiles and lays a torn-top texture along the
 * folds that carry the reboard rule types. makeboardsection empties or creates a BOARD section,
 * places the tiles on a grid and, where reboardoverlap finds a suitable fold, has
 * makereboardsection add the fold bands. The bands rely on the side states that reboardsetup
 * stores in the design and on the texture held in its torntop member, which is loaded when first
 * needed. Geometry calls may leave a message behind; it is cleared and the result itself decides
 * how to go on.
 */
#include "core/fold/boardtexture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/chainpos.h"
#include "core/graphics/imagefiles.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/filehelpers.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr float kTornTopHeight = 24.0f;

zimageitem* copyimage(const zimageitem* image) {
  zitem* one = const_cast<zimageitem*>(image);
  // The list copy would follow the links to the images after this one, so the link is cut for the
  // copy and put back afterwards.
  zitem* keep = one->next;
  one->next = nullptr;
  zitem* tail = nullptr;
  zitem* c = icopyitemlist_impl(one, &tail);
  one->next = keep;
  return static_cast<zimageitem*>(c);
}

void imagebox(const zimageitem* im, float* w, float* h) {
  zsize_tag e{};
  imageextent(im, &e);
  *w = e.xmax - e.xmin;
  *h = e.ymax - e.ymin;
}

// A copy of the picture laid with its lower left corner at o, its x axis
// along u and its y axis along n.
zimageitem* placedimage(const zimageitem* image, zcoord_tag o, zcoord_tag u, zcoord_tag n, float w, float h,
                        int number) {
  zimageitem* c = copyimage(image);
  if (c == nullptr) return nullptr;
  c->fourcorner = 1;
  // The corners go row by row, lower left, lower right, upper left, upper right, and not round the
  // outline. The texture loader below fills them in the same order.
  const zcoord_tag at[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  for (int i = 0; i < 4; ++i)
    c->corners[i] = zcoord_tag{o.x + at[i].x * u.x + at[i].y * n.x, o.y + at[i].x * u.y + at[i].y * n.y};
  c->itemnum = static_cast<uint16_t>(number);
  return c;
}

zitem* rectangle(const zsize_tag& b) {
  zitem* out = nullptr;
  makequad({b.xmin, b.ymin}, {b.xmax, b.ymin}, {b.xmax, b.ymax}, {b.xmin, b.ymax}, &out);
  clearmsg();
  return out;
}

void setruletype(zitem* list, int16_t code) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      static_cast<zlineitem*>(i)->typecode = code;
      static_cast<zlineitem*>(i)->pointage = 0;
    }
}

// The fold's own items come before its source item. A fold whose first item is not a line gives 0
// and so matches neither reboard rule type.
int16_t foldruletype(const zfold* f) {
  const zitem* it = f->items != nullptr ? f->items : f->sourceitem;
  if (it == nullptr || it->type != ITEM_LINE) return 0;
  return static_cast<const zlineitem*>(it)->typecode;
}

bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  const float x = std::fmin(a.xmax, b.xmax) - std::fmax(a.xmin, b.xmin);
  const float y = std::fmin(a.ymax, b.ymax) - std::fmax(a.ymin, b.ymin);
  // Boxes that merely touch, or overlap by 0.005 or less in either direction, do not count.
  return x > 0.005f && y > 0.005f;
}

}  // namespace

ztilegrid texturegrid(const zfolddesign* d, bool stagger, int n, const zsize_tag& box, float w, float h) {
  ztilegrid g{};
  const float x0 = box.xmin, y0 = box.ymin;
  // The cast rounds towards zero, so a negative start gives a multiple above it, and the loops
  // below step back. With x0 = -5 and w = 4 this gives -4, then -8. The tile size must be
  // positive, or those loops would not end.
  g.x = static_cast<float>(static_cast<int>(x0 / w)) * w;
  g.y = static_cast<float>(static_cast<int>(y0 / h)) * h;
  // The stagger moves the grid by half a tile divided by the count. When that carries it past the
  // box's corner, the loops below pull it back, so the corner stays covered.
  if (stagger && n > 0) {
    if (d != nullptr && d->staggeraxis == 1) g.x += w * 0.5f / static_cast<float>(n);
    else g.y += h * 0.5f / static_cast<float>(n);
  }
  while (g.x > x0) g.x -= w;
  while (g.y > y0) g.y -= h;
  // The extra one counts the last tile, which the box may cover only in part. From -8 to an edge
  // at 3 with tiles of 4 it gives 2 + 1 = 3.
  g.across = static_cast<int>((box.xmax - g.x) / w) + 1;
  g.up = static_cast<int>((box.ymax - g.y) / h) + 1;
  return g;
}

// The small tolerance absorbs rounding in the computed area, so a full tile is not given a clip
// group of its own for nothing.
bool tilepiecewhole(float piecearea, float tilearea) { return piecearea >= 0.9998f * tilearea; }

zitemtree* addsubsection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, int classcode) {
  zitem* s = newsectionitem();
  zsectionitem* si = assection(s);
  // The name field is padded with blanks and takes at most 10 characters, with no terminator
  // written.
  std::memset(si->name, ' ', sizeof si->name);
  std::memcpy(si->name, name, std::strlen(name) < 10 ? std::strlen(name) : 10);
  si->itemnum = static_cast<uint16_t>(number);
  si->typecode = static_cast<int16_t>(classcode);
  zitemtree* node = nullptr;
  additemnode(doc, s, parent, &node);
  if (node != nullptr && node->header != nullptr) node->header->parentnode = parent;
  return node;
}

bool loadreboardtexturefile(zfolddesign* d, const char* path) {
  if (d == nullptr || path == nullptr) return false;
  zimageitem* im = readimagefile(path);
  clearmsg();
  if (im == nullptr || im->width <= 0 || im->height <= 0) {
    if (im != nullptr) {
      zitem* it = im;
      idelitemlist_impl(&it);
    }
    return false;
  }
  // Scaled to a fixed height in world units, lower left at the origin.
  const float w = kTornTopHeight * static_cast<float>(im->width) / static_cast<float>(im->height);
  im->fourcorner = 1;
  im->corners[0] = {0, 0};
  im->corners[1] = {w, 0};
  im->corners[2] = {0, kTornTopHeight};
  im->corners[3] = {w, kTornTopHeight};
  // The old texture is released after the new one has been read and measured, so a failed load
  // leaves the design with the one it had.
  freereboardtexture(d);
  d->torntop = im;
  return true;
}

void loadreboardtexture(zdoc_tag* doc, zfolddesign* d) {
  if (d == nullptr) return;
  char path[1024];
  if (!findinsearchpath(doc, "reboardtorntop.png", nullptr, path)) return;
  loadreboardtexturefile(d, path);
}

void freereboardtexture(zfolddesign* d) {
  if (d == nullptr || d->torntop == nullptr) return;
  zitem* it = static_cast<zimageitem*>(d->torntop);
  idelitemlist_impl(&it);
  d->torntop = nullptr;
}

int reboardruletype(const zfolddesign* d, int side) {
  const bool reversed = d != nullptr && d->reversed != 0;
  // Side 0 has rule type 108 and side 1 has 109; a reversed design swaps the two.
  return (side != 0) != reversed ? 109 : 108;
}

int reboardsetup(zdoc_tag* doc, zfolddesign* d) {
  // A state other than 0 means the setup has been done, so further calls change nothing and return
  // 0.
  if (d == nullptr || d->reboardstate != 0) return 0;
  d->reboardstate = 2;
  for (const zfoldface* f = d->facelist; f != nullptr; f = f->next)
    if (f->reboardflag != 0) d->reboardstate = 1;
  // As with the reboard state above, 2 stands for none found and 1 for at least one, here a fold
  // with a band offset other than zero.
  d->foldoffsetstate = 2;
  bool anyline = false;
  bool has[2] = {false, false};
  for (const zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (std::fabs(f->bandoffset) > 1e-5f) d->foldoffsetstate = 1;
    const int16_t code = foldruletype(f);
    if (f->items != nullptr || f->sourceitem != nullptr) anyline = true;
    if (code == 108) has[0] = true;
    if (code == 109) has[1] = true;
  }
  if (d->foldlist != nullptr && !anyline) return 0;
  // A side is 1 when a fold of its rule type exists and 2 when not. Without a texture both fall
  // back to 2, which makes reboardoverlap answer 0.
  int side[2] = {has[0] ? 1 : 2, has[1] ? 1 : 2};
  if ((side[0] == 1 || side[1] == 1) && d->torntop == nullptr) loadreboardtexture(doc, d);
  if (d->torntop == nullptr) side[0] = side[1] = 2;
  // The rule type 108 belongs to side 0 unless the design is reversed.
  d->reboardside[0] = static_cast<int16_t>(d->reversed != 0 ? side[1] : side[0]);
  d->reboardside[1] = static_cast<int16_t>(d->reversed != 0 ? side[0] : side[1]);
  return 1;
}

int reboardoverlap(zdoc_tag* doc, zfolddesign* d, int side, const zsize_tag& box) {
  if (d == nullptr || side < 0 || side > 1) return 0;
  if (d->reboardside[side] != 1 || d->reboardenabled == 0) return 0;
  const int code = reboardruletype(d, side);
  bool found = false;
  for (const zfold* f = d->foldlist; f != nullptr && !found; f = f->masterlink) {
    if (foldruletype(f) != code) continue;
    zsize_tag e{};
    iitemextent_impl(f->items != nullptr ? f->items : f->sourceitem, &e);
    // The area is the band about the line, not the line's own extent, which
    // has no width for a fold along an axis.
    const float k = std::fabs(1.0f - f->bandratio) < 1e-6f ? 0.0f : f->bandratio;
    // The half width of the band is the caliper times a quarter turn, widened as the band ratio
    // nears 1. A caliper of 0.5 with ratio 0 gives 0.785, and with ratio 0.5 it gives 1.57.
    float a = d->caliper() * 1.5707964f / (1.0f - k);
    // A ratio above 1 would make the half width negative; the floor keeps the fold's area from
    // turning inside out.
    if (!(a > 0.01f)) a = 0.01f;
    e.xmin -= a;
    e.xmax += a;
    e.ymin -= a;
    e.ymax += a;
    found = overlaps(e, box);
  }
  if (!found) return 0;
  // The texture is fetched once a band is known to reach the box, and without it the answer is
  // still 0.
  if (d->torntop == nullptr) loadreboardtexture(doc, d);
  return d->torntop != nullptr ? 1 : 0;
}

void keeplargestpiece(zholesec** pieces, zitem** target) {
  if (pieces == nullptr || target == nullptr || *pieces == nullptr) return;
  zholesec* res = nullptr;
  // With no target the pieces are taken as they are. Otherwise they are cut against the target,
  // which is used up, so an empty result leaves the target null. The pieces are taken over in both
  // cases.
  if (*target == nullptr) {
    res = *pieces;
  } else {
    zitem* all = loopstoitems(*pieces);
    combineloops(all, nullptr, *target, nullptr, 0, &res);
    clearmsg();
    idelitemlist_impl(&all);
    *target = nullptr;
  }
  *pieces = nullptr;
  if (res == nullptr) return;
  if (res->next != nullptr) keeplargestloop(&res);
  *target = loopstoitems(res);
}

void clipbandtofaces(zfold* fold, zitem** band) {
  if (fold == nullptr || band == nullptr || *band == nullptr) return;
  if (fold->firstface == nullptr || fold->secondface == nullptr) return;
  // Without two faces that both have an outline there is nothing to cut against, and the band
  // stays as it is.
  if (fold->firstface->outlineitems == nullptr || fold->secondface->outlineitems == nullptr) return;
  // The two faces cut at the fold's ends and joined along the rest of
  // their outlines are the two faces together: their union.
  zitem* tail = nullptr;
  zitem* a = icopyitemlist_impl(fold->firstface->outlineitems, &tail);
  zitem* b = icopyitemlist_impl(fold->secondface->outlineitems, &tail);
  zholesec* both = nullptr;
  combineloops(a, nullptr, b, nullptr, 3, &both);
  idelitemlist_impl(&a);
  clearmsg();
  if (both == nullptr) return;
  if (both->next != nullptr) keeplargestloop(&both);
  keeplargestpiece(&both, band);
  CleanUpHoleSecStruct_impl(&both);
}

zitemtree* makereboardsection(zdoc_tag* doc, zfolddesign* d, int side, const zsize_tag& box, zitemtree* parent,
                              int sectionnumber) {
  if (d == nullptr || d->torntop == nullptr) return nullptr;
  const zimageitem* tex = static_cast<const zimageitem*>(d->torntop);
  float tw = 0, th = 0;
  imagebox(tex, &tw, &th);
  if (!(tw > 0) || !(th > 0)) return nullptr;
  // Without a parent the section is a tree of its own, and it passes to the caller.
  zitemtree* sec = parent != nullptr ? addsubsection(doc, parent, "REBOARD", sectionnumber, 0)
                                      : newnamedtreenode("REBOARD");
  const int code = reboardruletype(d, side);
  int number = 1;
  for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
    if (foldruletype(f) != code) continue;
    const float k = f->bandratio;
    // At ratio 1 the half width would divide by zero, so such a fold gets no band.
    if (std::fabs(1.0f - k) < 1e-6f) continue;
    const float a = d->caliper() * 1.5707964f / (1.0f - k);
    if (!(a > 0.0f)) continue;
    float sx = f->start[0], sy = f->start[1], ex = f->end[0], ey = f->end[1];
    const float l = std::hypot(ex - sx, ey - sy);
    // A fold shorter than 0.005 has no usable direction; it gets the zero vector and is skipped on
    // the next line.
    const float ux = l < 0.005f ? 0.0f : (ex - sx) / l, uy = l < 0.005f ? 0.0f : (ey - sy) / l;
    if (ux == 0.0f && uy == 0.0f) continue;
    // Between two faces the band is made too long by twice its half width at both ends.
    // clipbandtofaces later trims it to the joined outline of the faces, so it also fills ends
    // that are not square to the fold.
    if (f->firstface != nullptr && f->secondface != nullptr) {
      sx -= 2 * a * ux;
      sy -= 2 * a * uy;
      ex += 2 * a * ux;
      ey += 2 * a * uy;
    }
    // The normal is the fold's direction turned a quarter to the left, so u and n form a
    // right-handed frame and the picture is not mirrored.
    const zcoord_tag u{ux, uy}, n{-uy, ux};
    zitem* band = nullptr;
    makequad({sx - a * n.x, sy - a * n.y}, {ex - a * n.x, ey - a * n.y}, {ex + a * n.x, ey + a * n.y},
             {sx + a * n.x, sy + a * n.y}, &band);
    clearmsg();
    if (band == nullptr) continue;
    zitem* rect = rectangle(box);
    setruletype(rect, 14);
    zholesec* pieces = nullptr;
    combineloops(rect, nullptr, band, nullptr, 0, &pieces);
    idelitemlist_impl(&rect);
    clearmsg();
    zitem* clipped = nullptr;
    // With clipped still null this keeps the largest piece of the band inside the box; the cut
    // against the faces follows separately.
    keeplargestpiece(&pieces, &clipped);
    if (clipped != nullptr && f->firstface != nullptr && f->secondface != nullptr) clipbandtofaces(f, &clipped);
    if (clipped == nullptr) continue;
    // The tiles lie on the grid of the tile size turned into the band's
    // direction, from the multiples at or below the band's lowest corner
    // over its extent, so that bands meeting at a corner or along a line
    // carry one pattern.
    float amin = 1e30f, amax = -1e30f, cmin = 1e30f, cmax = -1e30f;
    for (const float sa : {-a, a})
      for (const zcoord_tag p : {zcoord_tag{sx + sa * n.x, sy + sa * n.y}, zcoord_tag{ex + sa * n.x, ey + sa * n.y}}) {
        // The band's corners are measured along the fold's direction and across it from the
        // drawing's origin, not from the fold's start. That gives parallel folds of one direction
        // a common grid.
        const float along = p.x * u.x + p.y * u.y, across = p.x * n.x + p.y * n.y;
        amin = std::fmin(amin, along);
        amax = std::fmax(amax, along);
        cmin = std::fmin(cmin, across);
        cmax = std::fmax(cmax, across);
      }
    // The cast rounds towards zero as in texturegrid, so the loops below step back when the start
    // is negative.
    float a0 = static_cast<float>(static_cast<int>(amin / tw)) * tw;
    float c0 = static_cast<float>(static_cast<int>(cmin / th)) * th;
    while (a0 > amin) a0 -= tw;
    while (c0 > cmin) c0 -= th;
    for (float along = a0; along < amax; along += tw)
      for (float across = c0; across < cmax; across += th) {
        const zcoord_tag o{along * u.x + across * n.x, along * u.y + across * n.y};
        zitem* tile = nullptr;
        makequad(o, {o.x + tw * u.x, o.y + tw * u.y}, {o.x + tw * u.x + th * n.x, o.y + tw * u.y + th * n.y},
                 {o.x + th * n.x, o.y + th * n.y}, &tile);
        clearmsg();
        if (tile == nullptr) continue;
        zholesec* cut = nullptr;
        // The clipped band is passed first because it is used again for the next tile; the tile in
        // the other place is used up. The band is freed after the last tile.
        combineloops(clipped, nullptr, tile, nullptr, 0, &cut);
        clearmsg();
        // One tile can be cut into several pieces, for instance where an outline has a notch, and
        // each piece gets its own number.
        for (zholesec* p = cut; p != nullptr; p = p->next) {
          zitem* items = p->tree != nullptr ? nullptr : p->items;
          if (p->tree != nullptr) gettreeitems(p->tree, &items);
          const float area = std::fabs(calcchainarea(items));
          if (tilepiecewhole(area, tw * th)) {
            if (zimageitem* im = placedimage(tex, o, u, n, tw, th, number)) additemnode(doc, im, sec, nullptr);
          } else if (area > 0.0f) {
            char name[12];
            std::snprintf(name, sizeof name, "C%d", number);
            // A cut tile becomes a group with the piece's outline in CLIP, numbered 100, and the
            // whole picture, numbered 200. The picture keeps its full size and place, so the
            // pattern runs on across the cut.
            zitemtree* group = addsubsection(doc, sec, name, number, kSectionClassImages);
            zitemtree* clip = addsubsection(doc, group, "CLIP", 100, kSectionClassOwnExtent);
            zitem* tail = nullptr;
            zitem* outline = icopyitemlist_impl(items, &tail);
            setruletype(outline, 14);
            // The next link is read before the item is cut loose and handed to the section.
            for (zitem* i = outline; i != nullptr;) {
              zitem* next = i->next;
              i->next = nullptr;
              additemnode(doc, i, clip, nullptr);
              i = next;
            }
            if (zimageitem* im = placedimage(tex, o, u, n, tw, th, 200)) additemnode(doc, im, group, nullptr);
          }
          ++number;
        }
        CleanUpHoleSecStruct_impl(&cut);
      }
    idelitemlist_impl(&clipped);
  }
  return sec;
}

zitemtree* makeboardsection(zdoc_tag* doc, zitemtree* holder, zfolddesign* d, int side, int kind,
                            const zsize_tag& box, zimageitem* image, bool reboard) {
  if (holder == nullptr) return nullptr;
  // Kind 9 does not look for an existing BOARD section: it adds another one, numbered 91 instead
  // of 5.
  zitemtree* board = kind == 9 ? nullptr : findsubsection(holder, "BOARD");
  clearmsg();
  if (board != nullptr) {
    // Emptied: its tiles go, the section stays.
    zitemtree* parent = board->parent;
    unlinktreenode(board);
    ideletetree_impl(&board);
    (void)parent;
  }
  board = addsubsection(doc, holder, "BOARD", kind == 9 ? 91 : 5, 0);
  const bool band = reboard && reboardoverlap(doc, d, side, box) != 0;
  // With nothing to draw the result is null, but the new, empty BOARD section remains in the
  // holder.
  if (image == nullptr && !band) return nullptr;
  int number = 1;
  if (image != nullptr) {
    float w = 0, h = 0;
    imagebox(image, &w, &h);
    if (w > 0 && h > 0) {
      const int n = d != nullptr ? d->staggercount : 0;
      ztilegrid g{};
      // Kind 4 lays the picture once, stretched to the size of the box. Other kinds repeat it at
      // its own size on the grid.
      if (kind == 4) {
        g = {box.xmin, box.ymin, 1, 1};
        w = box.xmax - box.xmin;
        h = box.ymax - box.ymin;
        if (n > 0) {
          if (d->staggeraxis == 1) g.x += w * 0.5f / static_cast<float>(n);
          else g.y += h * 0.5f / static_cast<float>(n);
        }
      } else {
        g = texturegrid(d, n > 0, n, box, w, h);
      }
      // Slightly larger tiles meet without gaps.
      const float tw = w * 1.0001f, th = h * 1.0001f;
      // The limit of 10000 tiles each way bounds the work for a very small picture in a large box.
      const int across = g.across > 10000 ? 10000 : g.across;
      const int up = g.up > 10000 ? 10000 : g.up;
      for (int r = 0; r < up; ++r)
        for (int c = 0; c < across; ++c) {
          // The tiles are stepped by the true size and not by the enlarged one, so the overlap
          // does not shift the pattern over many tiles.
          const zcoord_tag o{g.x + static_cast<float>(c) * w, g.y + static_cast<float>(r) * h};
          if (zimageitem* im = placedimage(image, o, {1, 0}, {0, 1}, tw, th, number++))
            additemnode(doc, im, board, nullptr);
        }
    }
  }
  // The bands come after the tiles and take the next free number.
  if (band) makereboardsection(doc, d, side, box, board, number);
  // The extent is set to the box itself, since the tiles at its edges may reach beyond it.
  board->extent = box;
  return board;
}
