#include "3d/render/printimages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "3d/render/drawdesigns.h"
#include "3d/render/graphicres.h"
#include "3d/render/groupimage.h"
#include "3d/render/overlays.h"
#include "3d/render/recordgraphics.h"
#include "3d/render/textures.h"
#include "3d/scene/boardsettings.h"
#include "core/fold/boardsection.h"
#include "core/fold/boardtexture.h"
#include "core/fold/designextent.h"
#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/fold/renderrecord.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/geom/projections.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/pencolours.h"
#include "plot/plotstate.h"

namespace {

// Print images may be far larger than an ordinary picture, and at the
// coarsest texture level no limit is wanted at all; every way out of the
// build leaves the usual limit behind.
struct printpixellimit {
  explicit printpixellimit(int level) {
    if (gwork != nullptr) gwork->imagepixellimit = level < 2 ? 0 : 100000000;
  }
  ~printpixellimit() {
    if (gwork != nullptr) gwork->imagepixellimit = kImagePixelLimit;
  }
  printpixellimit(const printpixellimit&) = delete;
  printpixellimit& operator=(const printpixellimit&) = delete;
};

float boxarea(const zsize_tag& e) {
  const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
  return w > 0.0f && h > 0.0f ? w * h : 0.0f;
}

zfolddesign* masterof(zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

zitemtree* sideprint(const zfoldface* f, int side) { return side == 0 ? f->printitems : f->backprintitems; }

zitemtree* entrynumbered(zitemtree* section, int number) {
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found == nullptr && n->firstnum == number) found = n;
  });
  return found;
}

bool linkedpicture(const zimageitem* im) { return im->extflag == 1 && im->name != nullptr; }

zitemtree* facepicturegroup(zitemtree* print, const zsize_tag& face);

// The picture standing for the whole face on a side, when its pixels are
// all there is of it: a linked picture whose file is found can be read
// again at any detail.
const zimageitem* fixedfacepicture(zdoc_tag* doc, zitemtree* print, const zsize_tag& face) {
  zitemtree* group = print != nullptr ? facepicturegroup(print, face) : nullptr;
  if (group == nullptr) return nullptr;
  zitemtree* node = nullptr;
  finditembynum(group, 200, &node);
  clearmsg();
  if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_IMAGE)
    return nullptr;
  const auto* im = static_cast<const zimageitem*>(node->item);
  return imagefilefound(doc, im) ? nullptr : im;
}

// The covering colour of a leaf: its rule or pen code; a section covers in
// no colour of its own.
int coveringcode(const zitemtree* entry) {
  if (entry->kind != TREE_LEAF || entry->item == nullptr) return 0;
  return static_cast<const zitemhdr*>(entry->item)->typecode;
}

// Packed RGB rows of the image (24-bit, rows of rowbytes).
bool rgbimage(const zimageitem* im) {
  return im != nullptr && im->pixels != nullptr && im->bits == 24 && im->width > 0 && im->height > 0 &&
         im->rowbytes >= 3 * im->width;
}

void fillrect(uint8_t* pixels, int rowbytes, int width, int height, int c0, int c1, int r0, int r1, uint32_t colour) {
  c0 = std::max(c0, 0), r0 = std::max(r0, 0);
  c1 = std::min(c1, width), r1 = std::min(r1, height);
  const uint8_t rgb[3] = {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                          static_cast<uint8_t>((colour >> 16) & 0xFF)};
  for (int r = r0; r < r1; ++r) {
    uint8_t* p = pixels + static_cast<size_t>(r) * rowbytes + static_cast<size_t>(c0) * 3;
    for (int c = c0; c < c1; ++c, p += 3) std::memcpy(p, rgb, 3);
  }
}

uint32_t sidecolour(const zfolddesign* d, int side) { return (side == 0 ? d->outside : d->inside).diffuse & 0xFFFFFFu; }

// The colour of a swatch: the side's own for plain faces, else the print
// colour's.
uint32_t swatchcolour(zdoc_tag* doc, const zfolddesign* d, int side, int cls) {
  if (!printcolourclass(cls)) return sidecolour(d, side);
  zprintcolor pc{};
  if (doc == nullptr || !getprintcolor(doc, false, cls - 1000, &pc)) {
    clearmsg();
    return sidecolour(d, side);
  }
  return static_cast<uint32_t>(iconvcmykrgb_impl(pc.cyan, pc.magenta, pc.yellow, pc.black)) & 0xFFFFFFu;
}

void mirrorrows(zimageitem* im) {
  for (int r = 0; r < im->height; ++r) {
    uint8_t* row = im->pixels + static_cast<size_t>(r) * im->rowbytes;
    for (int a = 0, b = im->width - 1; a < b; ++a, --b)
      for (int k = 0; k < 3; ++k) std::swap(row[3 * a + k], row[3 * b + k]);
  }
}

// The picture's columns resampled (nearest) to width, rows kept: the flat
// plot keeps its pixels square, the atlas wants its own density across.
bool stretchcolumns(zimageitem* im, int width) {
  if (width == im->width) return true;
  const int rowbytes = 3 * width;
  uint8_t* out = allocimageblock(static_cast<int64_t>(rowbytes) * im->height);
  if (out == nullptr) return false;
  for (int r = 0; r < im->height; ++r) {
    const uint8_t* src = im->pixels + static_cast<size_t>(r) * im->rowbytes;
    uint8_t* dst = out + static_cast<size_t>(r) * rowbytes;
    for (int c = 0; c < width; ++c) {
      const int sc = std::min(im->width - 1, static_cast<int>((c + 0.5) * im->width / width));
      std::memcpy(dst + 3 * c, src + 3 * sc, 3);
    }
  }
  freeimageblock(im->pixels);
  im->pixels = out;
  im->width = width;
  im->rowbytes = rowbytes;
  return true;
}

void placeon(zimageitem* im, float xmin, float xmax, float ymin, float ymax) {
  im->fourcorner = 1;
  im->corners[0] = {xmin, ymin};
  im->corners[1] = {xmax, ymin};
  im->corners[2] = {xmin, ymax};
  im->corners[3] = {xmax, ymax};
}

// A copy of the picture as item 100 of the section.
void addpicturecopy(zdoc_tag* doc, const zimageitem* picture, zitemtree* section) {
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(const_cast<zimageitem*>(picture), &tail);
  if (copy == nullptr) return;
  idelitemlist_impl(&copy->next);
  static_cast<zimageitem*>(copy)->itemnum = 100;
  additemnode(doc, copy, section, nullptr);
}

// The print sections of one side of every face, copied under a new root.
zitemtree* sidesource(zdoc_tag* doc, zfolddesign* m, int side, const zimageitem* board = nullptr) {
  zitemtree* root = newnamedtreenode("A");
  int number = 1;
  // The board under the print.
  if (board != nullptr) {
    zitemtree* b = newnamedtreenode("B");
    addpicturecopy(doc, board, b);
    addsectionnode(b, "B", number++, root);
  }
  for (zfoldface* f = m->facelist; f != nullptr; f = f->next) {
    zitemtree* sec = sideprint(f, side);
    if (sec == nullptr || (sec->left == nullptr && sec->right == nullptr)) continue;
    zitemtree* copy = duplicatetree(sec, nullptr);
    if (copy == nullptr) continue;
    char name[16];
    std::snprintf(name, sizeof name, "F%d", number);
    addsectionnode(copy, name, number++, root);
  }
  clearmsg();
  (void)doc;
  return root;
}


// The see-through side shows the reverse board's print: what is opaque in
// it over both white and black is laid over the image. The outside's image
// is mirrored, so the band is laid mirrored there; the inside's is not. The
// inside's band is not turned over about the picture's middle and then laid
// mirrored: the two cancel, and the band's clipped tiles, turned over, drew
// nothing.
void overlayseethrough(zdoc_tag* doc, zfolddesign* d, zimageitem* image, const zsize_tag& rect, int side) {
  if (!rgbimage(image) || reboardoverlap(doc, d, side, rect) == 0) return;
  zitemtree* g = newnamedtreenode("G");
  zitemtree* band = makereboardsection(doc, d, side, rect, g, 10);
  if (band != nullptr) {
    zimageitem* white = plotsectionflat(doc, g, rect, image->width, image->height, 0xFFFFFFu);
    zimageitem* black = plotsectionflat(doc, g, rect, image->width, image->height, 0x000000u);
    if (rgbimage(white) && rgbimage(black) && white->rowbytes == black->rowbytes) {
      // The two renders share one row layout; the image may pad its own.
      std::vector<uint8_t> w(static_cast<size_t>(image->width) * image->height * 3),
          b(static_cast<size_t>(image->width) * image->height * 3);
      for (int r = 0; r < image->height; ++r) {
        std::memcpy(&w[static_cast<size_t>(r) * image->width * 3], white->pixels + static_cast<size_t>(r) * white->rowbytes,
                    static_cast<size_t>(image->width) * 3);
        std::memcpy(&b[static_cast<size_t>(r) * image->width * 3], black->pixels + static_cast<size_t>(r) * black->rowbytes,
                    static_cast<size_t>(image->width) * 3);
      }
      overlayopaque(w.data(), b.data(), image->width, image->height, image->rowbytes, image->pixels, side == 0);
    }
    if (white != nullptr) destroyimageitem(&white);
    if (black != nullptr) destroyimageitem(&black);
  }
  ideletetree_impl(&g);
  clearmsg();
}

}  // namespace

float gridsize(float width, float height, float cell, int* rows, int* columns) {
  int r = static_cast<int>(height / cell) + 1;
  int c = static_cast<int>(width / cell) + 1;
  if (r > 10000) {
    r = 10000;
    cell = height / 10000.0f;
    c = static_cast<int>(width / cell) + 1;
  }
  if (c > 10000) {
    c = 10000;
    cell = width / 10000.0f;
    r = static_cast<int>(height / cell) + 1;
  }
  if (rows != nullptr) *rows = r;
  if (columns != nullptr) *columns = c;
  return cell;
}

bool issmalldetail(const zitemtree* entry, zitem* outline, float facearea) {
  if (entry == nullptr || !(boxarea(entry->extent) <= 0.05f * facearea)) return false;
  if (outline == nullptr) return false;
  const zsize_tag& e = entry->extent;
  const zcoord_tag middle{(e.xmin + e.xmax) * 0.5f, (e.ymin + e.ymax) * 0.5f};
  zcoord_tag nearest{};
  if (nearestitem(outline, middle, &nearest, nullptr) == nullptr) return false;
  return pointdistance(middle, nearest) <= 0.4f;
}

bool packprintlayout(zprintlayout* l, float facesarea) {
  float printed = 0.0f, depth = 0.0f, sum = 0.0f;
  int colours = 0;
  for (const zprintcell& c : l->cells) {
    if (printcolourclass(c.cls)) ++colours;
    if (c.cls != kPrintItems) continue;
    printed += c.area;
    depth = std::max(depth, c.extent[3] - c.extent[2]);
    sum += c.extent[1] - c.extent[0];
  }
  printed += 4.0f * colours;
  const bool pays = printed > 0.01f && printed < 0.6f * facesarea && sum * depth <= 0.6f * facesarea;
  if (!pays) {
    l->cells.clear();
    return false;
  }
  float g;
  if (depth <= 6.0f * colours) {
    depth = 6.0f * colours;
    g = 0.2f;
  } else {
    g = std::max(depth, sum) / 1024.0f;
  }
  l->gap = g;
  l->colourfaces = colours;
  float x = 0.0f;
  zsize_tag u{1e30f, -1e30f, 1e30f, -1e30f};
  for (zprintcell& c : l->cells) {
    if (c.cls != kPrintItems) continue;
    const float xmin = c.extent[0] - 0.8f * g, xmax = c.extent[1] + 0.8f * g;
    c.atlas[0] = x;
    c.atlas[1] = x + (xmax - xmin);
    c.atlas[2] = 0.0f;
    c.atlas[3] = c.extent[3] - c.extent[2];
    x = c.atlas[1] + 2.0f * g;
    u.xmin = std::min(u.xmin, xmin), u.xmax = std::max(u.xmax, xmax);
    u.ymin = std::min(u.ymin, c.extent[2]), u.ymax = std::max(u.ymax, c.extent[3]);
  }
  if (u.xmin <= u.xmax) {
    l->extent[0] = u.xmin, l->extent[1] = u.xmax, l->extent[2] = u.ymin, l->extent[3] = u.ymax;
  } else {
    l->extent[0] = 0, l->extent[1] = 10, l->extent[2] = 0, l->extent[3] = 10;
  }
  l->swatchx = x + g;
  l->swatchwidth = 45.0f * g;
  l->slotheight = depth / static_cast<float>(colours + 1);
  l->width = l->swatchx + l->swatchwidth;
  l->height = depth;
  // Plain faces share the first slot; each print-colour face has the next.
  int slot = 1;
  for (zprintcell& c : l->cells) {
    if (c.cls == kPrintItems) continue;
    const int k = printcolourclass(c.cls) ? slot++ : 0;
    c.atlas[0] = l->swatchx;
    c.atlas[1] = l->swatchx + l->swatchwidth;
    c.atlas[2] = k * l->slotheight;
    c.atlas[3] = (k + 1) * l->slotheight;
  }
  return true;
}

int classifyprint(zdoc_tag* doc, zfolddesign* design, int side, zprintlayout* layout) {
  *layout = zprintlayout{};
  if (design == nullptr) return kPrintNone;
  zfolddesign* m = masterof(design);
  const bool board = boardtextureimage(design, side + 1) != nullptr;
  bool linked = false, embedded = false, print = false, covering = false, anysection = false;
  float faces = 0.0f;
  zsize_tag all{1e30f, -1e30f, 1e30f, -1e30f};
  for (zfoldface* f = m->facelist; f != nullptr; f = f->next) {
    zprintcell cell;
    cell.face = f;
    const zsize_tag e = faceflatextent(f);
    cell.area = boxarea(e);
    cell.extent[0] = e.xmin, cell.extent[1] = e.xmax, cell.extent[2] = e.ymin, cell.extent[3] = e.ymax;
    faces += cell.area;
    if (e.xmin <= e.xmax) {
      all.xmin = std::min(all.xmin, e.xmin), all.xmax = std::max(all.xmax, e.xmax);
      all.ymin = std::min(all.ymin, e.ymin), all.ymax = std::max(all.ymax, e.ymax);
    }
    bool facerasters = false, faceprint = false;
    int cover = 0;
    if (zitemtree* sec = sideprint(f, side)) {
      foreachsectionentry(sec, [&](zitemtree* n) {
        if (n->firstnum < 100 || n->firstnum > 30000) return;
        anysection = true;
        if (n->kind != TREE_LEAF && n->header != nullptr && n->header->classcode == kSectionClassImages) {
          zitemtree* outline = entrynumbered(n, 100);
          zitemtree* picture = entrynumbered(n, 200);
          if (outline == nullptr || issmalldetail(outline, f->outlineitems, cell.area)) return;
          if (picture == nullptr || picture->kind != TREE_LEAF || picture->item == nullptr ||
              picture->item->type != ITEM_IMAGE)
            return;
          const zimageitem* im = static_cast<const zimageitem*>(picture->item);
          facerasters = true;
          if (linkedpicture(im)) {
            linked = true;
          } else {
            embedded = true;
            if (const float upp = imagepixelsize(im); upp > 0.0f)
              layout->unitsperpixel = std::min(layout->unitsperpixel, upp);
          }
          return;
        }
        if (boxarea(n->extent) > 0.999f * cell.area) {
          covering = true;
          cover = coveringcode(n);
          if (cover <= 1) faceprint = true;
        } else if (!issmalldetail(n, f->outlineitems, cell.area)) {
          faceprint = true;
        }
      });
    }
    print = print || faceprint;
    cell.cls = facerasters || faceprint ? kPrintItems : cover;
    layout->cells.push_back(cell);
  }
  if (!anysection) {
    layout->cells.clear();
    return board ? kPrintBoardOnly : kPrintNone;
  }
  int cls = kPrintNone;
  if (linked) cls = kPrintLinked;
  else if (print || covering || embedded) cls = kPrintItems;
  else if (board) cls = kPrintBoardOnly;
  if (cls == kPrintNone || cls == kPrintBoardOnly) {
    layout->cells.clear();
    return cls;
  }
  // A board picture, or the reverse board seen through, asks for the whole
  // side rendered.
  if (board || reboardoverlap(doc, m, side, all) != 0) {
    layout->cells.clear();
    return kPrintLinked;
  }
  if (!(embedded && !print && !covering)) layout->unitsperpixel = 100.0f;
  if (cls == kPrintItems) packprintlayout(layout, faces);
  else layout->cells.clear();
  return cls;
}

void atlaspoint(const zprintlayout& l, const zprintcell& c, int side, float x, float y, float* s, float* t) {
  float u, v;
  if (c.cls == kPrintItems) {
    const float g = l.gap, xmin = c.extent[0] - 0.8f * g, xmax = c.extent[1] + 0.8f * g;
    u = side == 0 ? c.atlas[1] - (x - xmin) : c.atlas[1] - (xmax - x);
    v = y + c.atlas[2] - c.extent[2];
  } else {
    const float fw = c.extent[1] - c.extent[0], fh = c.extent[3] - c.extent[2];
    const float cx = (c.extent[0] + c.extent[1]) * 0.5f, cy = (c.extent[2] + c.extent[3]) * 0.5f;
    u = (c.atlas[0] + c.atlas[1]) * 0.5f + (fw > 0.0f ? (x - cx) * 0.65f * l.swatchwidth / fw : 0.0f);
    v = (c.atlas[2] + c.atlas[3]) * 0.5f + (fh > 0.0f ? (y - cy) * 0.25f * l.slotheight / fh : 0.0f);
  }
  *s = l.width > 0.0f ? u / l.width : 0.0f;
  *t = l.height > 0.0f ? (l.height - v) / l.height : 0.0f;
}

bool composeatlas(zdoc_tag* doc, const zprintlayout& l, int side, zimageitem* image, zfolddesign* design,
                  std::vector<float>* coords) {
  if (!rgbimage(image) || l.cells.empty() || l.texwidth <= 0 || l.texheight <= 0 || design == nullptr) return false;
  zfolddesign* m = masterof(design);
  if (coords != nullptr) {
    coords->clear();
    size_t k = 0;
    for (zfoldface* f = m->facelist; f != nullptr; f = f->next, ++k) {
      const zfacemesh* mesh = f->mesh;
      if (mesh == nullptr || mesh->points == nullptr) continue;
      const zprintcell* cell = k < l.cells.size() && l.cells[k].face == f ? &l.cells[k] : nullptr;
      for (int p = 0; p < mesh->npoints; ++p) {
        float s = 0.0f, t = 0.0f;
        if (cell != nullptr) atlaspoint(l, *cell, side, mesh->points[2 * p], mesh->points[2 * p + 1], &s, &t);
        coords->push_back(s);
        coords->push_back(t);
      }
    }
  }
  const int tw = l.texwidth, th = l.texheight;
  const int rowbytes = 3 * tw;
  uint8_t* atlas = allocimageblock(static_cast<int64_t>(rowbytes) * th);
  if (atlas == nullptr) return false;
  std::memset(atlas, 255, static_cast<size_t>(rowbytes) * th);
  const float ux = l.width / tw, uy = l.height / th;
  for (const zprintcell& c : l.cells) {
    const int c0 = static_cast<int>(c.atlas[0] / ux + 0.5f), c1 = static_cast<int>(c.atlas[1] / ux + 0.5f);
    const int r0 = static_cast<int>((l.height - c.atlas[3]) / uy + 0.5f);
    const int r1 = static_cast<int>((l.height - c.atlas[2]) / uy + 0.5f);
    if (c.cls != kPrintItems) {
      fillrect(atlas, rowbytes, tw, th, c0, c1, r0, r1, swatchcolour(doc, m, side, c.cls));
      continue;
    }
    // The outside was rendered mirrored: its first column is the region's
    // right edge.
    const float g = l.gap;
    const float sx = side == 0 ? (l.extent[1] - (c.extent[1] + 0.8f * g)) / ux
                               : ((c.extent[0] - 0.8f * g) - l.extent[0]) / ux;
    const int srccol = static_cast<int>(sx + 0.5f);
    const int srcrow = static_cast<int>((l.extent[3] - c.extent[3]) / uy + 0.5f);
    int cols = std::min({c1 - c0, image->width - srccol, tw - c0});
    if (srccol < 0) cols = 0;
    for (int r = r0; r < r1 && cols > 0; ++r) {
      const int sr = srcrow + (r - r0);
      if (r < 0 || r >= th || sr < 0 || sr >= image->height) continue;
      std::memcpy(atlas + static_cast<size_t>(r) * rowbytes + static_cast<size_t>(c0) * 3,
                  image->pixels + static_cast<size_t>(sr) * image->rowbytes + static_cast<size_t>(srccol) * 3,
                  static_cast<size_t>(cols) * 3);
    }
  }
  freeimageblock(image->pixels);
  image->pixels = atlas;
  image->width = tw;
  image->height = th;
  image->rowbytes = rowbytes;
  placeon(image, 0.0f, l.width, 0.0f, l.height);
  image->typecode = 199;
  return true;
}

void overlayopaque(const uint8_t* onwhite, const uint8_t* onblack, int width, int height, int rowbytes,
                   uint8_t* pixels, bool mirrored) {
  for (int r = 0; r < height; ++r) {
    const uint8_t* a = onwhite + static_cast<size_t>(r) * width * 3;
    const uint8_t* b = onblack + static_cast<size_t>(r) * width * 3;
    uint8_t* out = pixels + static_cast<size_t>(r) * rowbytes;
    for (int c = 0; c < width; ++c)
      if (std::memcmp(a + 3 * c, b + 3 * c, 3) == 0)
        std::memcpy(out + 3 * (mirrored ? width - 1 - c : c), a + 3 * c, 3);
  }
}

namespace {

// The flat extent of all the master's faces.
zsize_tag facesregion(const zfolddesign* m) {
  zsize_tag region{1e30f, -1e30f, 1e30f, -1e30f};
  for (const zfoldface* f = m->facelist; f != nullptr; f = f->next) {
    const zsize_tag e = faceflatextent(f);
    if (!(e.xmin <= e.xmax)) continue;
    region.xmin = std::min(region.xmin, e.xmin), region.xmax = std::max(region.xmax, e.xmax);
    region.ymin = std::min(region.ymin, e.ymin), region.ymax = std::max(region.ymax, e.ymax);
  }
  return region;
}

int docpicturelevel(const zdoc_tag* doc) {
  return std::clamp(doc->foldmodel != nullptr ? static_cast<int>(doc->foldmodel->texturelevel) : 1, 1, 4);
}

}  // namespace

zimageitem* renderflatboardpicture(zdoc_tag* doc, zfolddesign* design, const zimageitem* picture, int side,
                                   bool forced) {
  constexpr int kLongestSide = 4096;
  if (doc == nullptr || design == nullptr || picture == nullptr || (side != 0 && side != 1)) return nullptr;
  zfolddesign* m = masterof(design);
  zrenderrecord* rec = m->renderrecord;
  if (rec == nullptr) return nullptr;
  auto kept = [&] { return static_cast<zimageitem*>(rec->flatpictures[side]); };
  zsize_tag tile{};
  imageextent(picture, &tile);
  const float tw = tile.xmax - tile.xmin, th = tile.ymax - tile.ymin;
  const zsize_tag region = facesregion(m);
  const float rw = region.xmax - region.xmin, rh = region.ymax - region.ymin;
  if (!(tw > 0.005f) || !(th > 0.005f) || !(rw > 0.005f) || !(rh > 0.005f) || !std::isfinite(tw + th + rw + rh))
    return kept();
  const float r = extenttexelsize(region, docpicturelevel(doc));
  if (!(r > 0.0f)) return kept();
  int rows = 0, cols = 0;
  if (const zimageitem* old = kept(); old != nullptr && !forced) {
    gridsize(rw, rh, r, &rows, &cols);
    if (old->width >= 0.85f * cols) {
      rec->flatstate[side] = 2;
      return kept();
    }
  }
  float cell = gridsize(rw, rh, 0.9f * r, &rows, &cols);
  if (std::max(rows, cols) > kLongestSide) {
    cell *= static_cast<float>(std::max(rows, cols)) / kLongestSide;
    rows = std::max(1, static_cast<int>(rh / cell) + 1);
    cols = std::max(1, static_cast<int>(rw / cell) + 1);
  }
  // One tile at that detail (the picture's own pixels sampled along its own
  // sides), then laid over the region from the picture's own place. The
  // picture stands as it is placed: mirrored for the side it is seen from,
  // turned a quarter for the grain; its corners say how. Pixel column 0 of
  // row 0 is at corner 2, the columns run as from corner 0 to corner 1 and
  // the rows from corner 2 to corner 0.
  zcoord_tag origin{tile.xmin, tile.ymax}, across{tw, 0.0f}, down{0.0f, -th};
  if (picture->fourcorner != 0) {
    const zcoord_tag* c = picture->corners;
    origin = c[2];
    across = {c[1].x - c[0].x, c[1].y - c[0].y};
    down = {c[0].x - c[2].x, c[0].y - c[2].y};
  }
  const float det = across.x * down.y - across.y * down.x;
  if (!(std::fabs(det) > 1e-6f)) return kept();
  const int tpw = std::clamp(static_cast<int>(std::hypot(across.x, across.y) / cell + 0.5f), 1, kLongestSide);
  const int tph = std::clamp(static_cast<int>(std::hypot(down.x, down.y) / cell + 0.5f), 1, kLongestSide);
  uint8_t* one = resampleimage(picture, tph, tpw);
  if (one == nullptr) return kept();
  std::vector<uint8_t> rgb(static_cast<size_t>(cols) * rows * 3);
  // The tiles repeat along the picture's own sides, at any turn.
  for (int y = 0; y < rows; ++y) {
    const float wy = region.ymax - (static_cast<float>(y) + 0.5f) * cell - origin.y;
    uint8_t* out = rgb.data() + static_cast<size_t>(y) * cols * 3;
    for (int x = 0; x < cols; ++x) {
      const float wx = region.xmin + (static_cast<float>(x) + 0.5f) * cell - origin.x;
      float u = (wx * down.y - wy * down.x) / det, v = (across.x * wy - across.y * wx) / det;
      u -= std::floor(u), v -= std::floor(v);
      const int tx = std::clamp(static_cast<int>(u * tpw), 0, tpw - 1);
      const int ty = std::clamp(static_cast<int>(v * tph), 0, tph - 1);
      std::memcpy(out + 3 * x, one + (static_cast<size_t>(ty) * tpw + tx) * 3, 3);
    }
  }
  delete[] one;
  zimageitem* im = imagefromrgb(picture, cols, rows, rgb.data());
  if (im == nullptr) return kept();
  placeon(im, region.xmin, region.xmin + cols * cell, region.ymax - rows * cell, region.ymax);
  zitem* old = rec->flatpictures[side];
  freerecordimage(&old);
  rec->flatpictures[side] = im;
  rec->flatstate[side] = 2;
  return im;
}

const zimageitem* flatboardpicture(zdoc_tag* doc, zfolddesign* design, int side) {
  if (doc == nullptr || design == nullptr || (side != 0 && side != 1)) return nullptr;
  zfolddesign* m = masterof(design);
  const zrenderrecord* rec = m->renderrecord;
  if (rec == nullptr) return nullptr;
  const auto* kept = static_cast<const zimageitem*>(rec->flatpictures[side]);
  if (m != design || (kept != nullptr && rec->flatstate[side] != 3)) return kept;
  const zimageitem* picture = boardtextureimage(design, side + 1);
  if (picture == nullptr) return kept;
  return renderflatboardpicture(doc, design, picture, side, rec->flatstate[side] == 3);
}

zimageitem* buildprintimages(zdoc_tag* doc, zfolddesign* design, int level) {
  if (doc == nullptr || design == nullptr) return nullptr;
  zfolddesign* m = masterof(design);
  zrenderrecord* rec = m->renderrecord;
  if (rec == nullptr) return nullptr;
  zprintlayout layouts[2];
  int cls[2];
  for (int side = 0; side < 2; ++side) cls[side] = classifyprint(doc, design, side, &layouts[side]);
  auto outsideimage = [&] { return rec->images[0] != nullptr ? static_cast<zimageitem*>(rec->images[0]) : nullptr; };
  if (cls[0] == kPrintNone && cls[1] == kPrintNone) return outsideimage();
  if (cls[1] == kPrintNone && cls[0] == kPrintLinked && rec->images[0] != nullptr) return outsideimage();
  level = std::clamp(level, 1, 4);
  // The region: the flat extent of every face.
  const zsize_tag region = facesregion(m);
  if (!(region.xmax - region.xmin > 0.005f) || !(region.ymax - region.ymin > 0.005f)) return outsideimage();
  printpixellimit limit(level);
  for (int side = 0; side < 2; ++side) {
    if (rec->images[side] != nullptr || cls[side] == kPrintNone) continue;
    zprintlayout& l = layouts[side];
    const bool packed = !l.cells.empty();
    zsize_tag rect = region;
    // The board picture laid over the faces, made first when it is due.
    const zimageitem* flat = flatboardpicture(doc, design, side);
    if (cls[side] == kPrintBoardOnly && flat == nullptr) {
      // A board picture alone is drawn over its own extent.
      if (const zimageitem* board = boardtextureimage(design, side + 1)) imageextent(board, &rect);
    }
    float r = extenttexelsize(region, level);
    // Embedded pictures alone are not drawn finer than their own pixels.
    if (packed && l.unitsperpixel < 100.0f) r = std::max(r, l.unitsperpixel);
    if (!(r > 0.0f)) continue;
    const float rw = packed ? l.width : rect.xmax - rect.xmin, rh = packed ? l.height : rect.ymax - rect.ymin;
    int height = texturesize(static_cast<int>(rh / r + 0.5f), level, true, devicetexturemax());
    int width = texturesize(static_cast<int>(rw / r + 0.5f), level, true, devicetexturemax());
    if (cls[side] == kPrintBoardOnly) height = std::max(height, 256), width = std::max(width, 256);
    const float ux = rw / width, uy = rh / height;
    int pw = width, ph = height;
    if (packed) {
      l.texheight = height;
      l.texwidth = width;
      rect = {l.extent[0], l.extent[1], l.extent[2], l.extent[3]};
      pw = static_cast<int>((rect.xmax - rect.xmin) / ux + 0.5f);
      ph = static_cast<int>((rect.ymax - rect.ymin) / uy + 0.5f);
    } else if (ux > uy) {
      const float cy = (rect.ymin + rect.ymax) * 0.5f;
      rect.ymin = cy - height * 0.5f * ux, rect.ymax = cy + height * 0.5f * ux;
    } else {
      const float cx = (rect.xmin + rect.xmax) * 0.5f;
      rect.xmin = cx - width * 0.5f * uy, rect.xmax = cx + width * 0.5f * uy;
    }
    if (pw <= 0 || ph <= 0) continue;
    zitemtree* source = nullptr;
    if (cls[side] == kPrintBoardOnly) {
      source = newnamedtreenode("A");
      if (flat != nullptr) {
        addpicturecopy(doc, flat, source);
      } else if (const zimageitem* board = boardtextureimage(design, side + 1)) {
        addpicturecopy(doc, board, source);
      }
    } else {
      source = sidesource(doc, m, side, flat);
    }
    // A packed side is plotted with square pixels at the atlas's density
    // down, then brought to its density across.
    const int plotw = packed ? std::max(1, static_cast<int>((rect.xmax - rect.xmin) / uy + 0.5f)) : pw;
    zimageitem* im = plotsectionflat(doc, source, rect, plotw, ph, sidecolour(m, side));
    ideletetree_impl(&source);
    if (im != nullptr && rgbimage(im) && !stretchcolumns(im, pw)) destroyimageitem(&im);
    if (im == nullptr || !rgbimage(im)) {
      if (im != nullptr) destroyimageitem(&im);
      continue;
    }
    // The outside is seen from the other face of the board.
    if (side == 0) mirrorrows(im);
    placeon(im, side == 0 ? rect.xmax : rect.xmin, side == 0 ? rect.xmin : rect.xmax, rect.ymin, rect.ymax);
    // Where a board picture is laid over the faces it is the board seen.
    if (!packed && flat == nullptr && (cls[side] == kPrintItems || cls[side] == kPrintLinked))
      overlayseethrough(doc, m, im, rect, side);
    if (packed) {
      std::vector<float> coords;
      if (!composeatlas(doc, l, side, im, m, &coords)) {
        destroyimageitem(&im);
        continue;
      }
      delete[] rec->atlascoords[side];
      rec->atlascoords[side] = new float[coords.size() + 1];
      std::copy(coords.begin(), coords.end(), rec->atlascoords[side]);
      rec->natlascoords[side] = static_cast<int32_t>(coords.size() / 2);
    }
    rec->images[side] = im;
  }
  clearmsg();
  return outsideimage();
}

zfoldface* masterface(zfolddesign* design, zfoldface* face) {
  if (design == nullptr || face == nullptr) return nullptr;
  zfolddesign* m = masterof(design);
  if (m == design) return face;
  zfoldface* g = m->facelist;
  for (const zfoldface* f = design->facelist; f != nullptr && g != nullptr; f = f->next, g = g->next)
    if (f == face) return g;
  return nullptr;
}

zimageitem* buildfaceprintimages(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int level) {
  zfoldface* f = masterface(design, face);
  if (doc == nullptr || f == nullptr) return nullptr;
  zfolddesign* m = masterof(design);
  const zsize_tag region = faceflatextent(f);
  const float rw = region.xmax - region.xmin, rh = region.ymax - region.ymin;
  if (!(rw > 0.005f) || !(rh > 0.005f) || !std::isfinite(rw + rh)) return f->printimages[0];
  printpixellimit limit(level);
  level = std::clamp(level, 1, 4);
  const float area = boxarea(region);
  for (int side = 0; side < 2; ++side) {
    zitemtree* sec = sideprint(f, side);
    if (level < 2 && f->printimages[side] != nullptr) continue;
    // Print, not the marks and cut-outs along the face's edge.
    bool printed = false;
    foreachsectionentry(sec, [&](zitemtree* n) {
      if (!printed && n->firstnum >= 100 && n->firstnum <= 30000 && !issmalldetail(n, f->outlineitems, area))
        printed = true;
    });
    // A face along a crease of the reverse board shows its band even
    // without print of its own, unless a board picture is laid over it.
    if (!printed && reboardoverlap(doc, m, side, region) == 0) continue;
    // The board picture laid over the faces, made first when it is due.
    const zimageitem* flat = flatboardpicture(doc, design, side);
    if (!printed && flat != nullptr) continue;
    float r = extenttexelsize(region, level);
    // A picture over the whole face gains nothing from texels finer than
    // its own pixels, unless the board picture under it does.
    if (const zimageitem* im = flat == nullptr ? fixedfacepicture(doc, sec, region) : nullptr)
      if (const float upp = imagepixelsize(im); upp > r) r = upp;
    if (!(r > 0.0f)) continue;
    const int height = texturesize(static_cast<int>(rh / r + 0.5f), level, false, devicetexturemax());
    const int width = texturesize(static_cast<int>(rw / r + 0.5f), level, false, devicetexturemax());
    if (width <= 0 || height <= 0) continue;
    if (const zimageitem* old = f->printimages[side]; old != nullptr && old->width == width && old->height == height)
      continue;
    // Square texels: the shorter way is widened about the face's middle.
    zsize_tag rect = region;
    const float ux = rw / width, uy = rh / height;
    if (ux > uy) {
      const float cy = (rect.ymin + rect.ymax) * 0.5f;
      rect.ymin = cy - height * 0.5f * ux, rect.ymax = cy + height * 0.5f * ux;
    } else {
      const float cx = (rect.xmin + rect.xmax) * 0.5f;
      rect.xmin = cx - width * 0.5f * uy, rect.xmax = cx + width * 0.5f * uy;
    }
    // The face's picture stands for the whole design's there: the board
    // picture under its print, or the reverse board seen through it.
    zitemtree* source = newnamedtreenode("A");
    if (flat != nullptr) {
      zitemtree* b = newnamedtreenode("B");
      addpicturecopy(doc, flat, b);
      addsectionnode(b, "B", 1, source);
    }
    if (sec != nullptr)
      if (zitemtree* copy = duplicatetree(sec, nullptr)) addsectionnode(copy, "F1", 2, source);
    clearmsg();
    zimageitem* im = plotsectionflat(doc, source, rect, width, height, sidecolour(m, side));
    ideletetree_impl(&source);
    if (im != nullptr && !rgbimage(im)) destroyimageitem(&im);
    if (im == nullptr) continue;
    if (side == 0) mirrorrows(im);
    placeon(im, side == 0 ? rect.xmax : rect.xmin, side == 0 ? rect.xmin : rect.xmax, rect.ymin, rect.ymax);
    if (flat == nullptr) overlayseethrough(doc, m, im, rect, side);
    releaseimagetexture(f->printimages[side]);
    destroyimageitem(&f->printimages[side]);
    f->printimages[side] = im;
  }
  clearmsg();
  return f->printimages[0];
}

zimageitem* plotsideprintflat(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int side, const zsize_tag& rect,
                              int w, int h) {
  if (doc == nullptr || design == nullptr || (side != 0 && side != 1) || w <= 0 || h <= 0) return nullptr;
  const float rw = rect.xmax - rect.xmin, rh = rect.ymax - rect.ymin;
  if (!(rw > 0.0f) || !(rh > 0.0f) || !std::isfinite(rw + rh)) return nullptr;
  zfolddesign* m = masterof(design);
  zitemtree* source = nullptr;
  if (face != nullptr) {
    source = newnamedtreenode("A");
    if (zitemtree* sec = sideprint(face, side))
      if (zitemtree* copy = duplicatetree(sec, nullptr)) addsectionnode(copy, "F1", 1, source);
    clearmsg();
  } else {
    source = sidesource(doc, m, side);
  }
  // The plot keeps its pixels square: drawn at the density down, then
  // brought to the width asked for.
  const float uy = rh / static_cast<float>(h);
  const int plotw = std::clamp(static_cast<int>(rw / uy + 0.5f), 1, std::max(1, 4 * w));
  zimageitem* im = plotsectionflat(doc, source, rect, plotw, h, sidecolour(m, side));
  ideletetree_impl(&source);
  if (im != nullptr && (!rgbimage(im) || !stretchcolumns(im, w))) destroyimageitem(&im);
  if (im != nullptr && side == 0) mirrorrows(im);
  clearmsg();
  return im;
}

namespace {

bool covers(const zsize_tag& outer, const zsize_tag& inner) {
  constexpr float kSlack = 0.005f;
  return outer.xmin <= inner.xmin + kSlack && outer.xmax >= inner.xmax - kSlack && outer.ymin <= inner.ymin + kSlack &&
         outer.ymax >= inner.ymax - kSlack;
}

// The picture group of a print section standing for the whole face: its
// first image group whose extent covers the face.
zitemtree* facepicturegroup(zitemtree* print, const zsize_tag& face) {
  zitemtree* found = nullptr;
  foreachsectionentry(print, [&](zitemtree* n) {
    if (found == nullptr && n->header != nullptr && n->header->classcode == kSectionClassImages &&
        covers(n->extent, face))
      found = n;
  });
  return found;
}

// The copy a saved face keeps of its picture: bounded to about 1,600 x
// 1,600 pixels (8,000 wide at most) and cut to what its group shows. A
// cropped copy keeps the placement of its own pixels; the whole picture's
// placement would stretch them over the old rectangle. None when nothing of
// the picture lies in the group.
zimageitem* savedfacepicture(zimageitem* image, const zsize_tag& group) {
  decodeimagedata(image);
  zsize_tag ext{};
  itemextent(nullptr, image, 1, &ext);
  if (ext.xmax < group.xmin || ext.xmin > group.xmax || ext.ymax < group.ymin || ext.ymin > group.ymax) return nullptr;
  zimageitem* copy = nullptr;
  const int w = image->width, h = image->height;
  if ((w >= 2501 || h >= 2501) && image->pixels != nullptr) {
    double f = std::sqrt(static_cast<double>(w) * h) / 1600.0;
    if (w / f >= 8001.0) f = w / 8000.0;
    const int nw = std::max(1, static_cast<int>(w / f)), nh = std::max(1, static_cast<int>(h / f));
    uint8_t* rgb = resampleimage(image, nh, nw);
    copy = imagefromrgb(image, nw, nh, rgb);
    delete[] rgb;
    if (copy != nullptr) {
      copy->name = copylongstr(image->name);
      copy->extflag = image->extflag;
    }
  }
  if (copy == nullptr) copy = asimage(icopyitem_impl(image));
  if (copy == nullptr) return nullptr;
  copy->next = nullptr;
  // A picture laid by its resolution is given its corners, so that a copy
  // of other pixels, or fewer of them, stays on the same ground.
  if (image->fourcorner == 0 && image->xres > 0 && image->yres > 0) {
    const float unit = image->unitflag != 0 ? 10.0f : 25.4f;
    const float pw = w * unit / image->xres, ph = h * unit / image->yres;
    transpoint(0, -ph, &image->trans, &copy->corners[0]);
    transpoint(pw, -ph, &image->trans, &copy->corners[1]);
    transpoint(0, 0, &image->trans, &copy->corners[2]);
    transpoint(pw, 0, &image->trans, &copy->corners[3]);
    copy->fourcorner = 1;
  }
  const float span = std::min(ext.xmax - ext.xmin, ext.ymax - ext.ymin);
  if (span > 0.005f && !covers(group, ext)) {
    zimageitem* cut = clipimageitem(&ext, &group, copy, 1);
    destroyimageitem(&copy);
    copy = cut;
  }
  return copy;
}

}  // namespace

int rescalefaceimages(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  int n = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next)
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (zitemtree* print : {f->printitems, f->backprintitems}) {
        if (print == nullptr) continue;
        zitemtree* group = facepicturegroup(print, faceflatextent(f));
        if (group == nullptr) continue;
        zitemtree* node = nullptr;
        finditembynum(group, 200, &node);
        if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_IMAGE)
          continue;
        zimageitem* copy = savedfacepicture(asimage(node->item), group->extent);
        // The name is kept within the 259 characters a file name may have.
        if (copy != nullptr && longstrlen(copy->name) > 259) {
          const std::string name = longstrtext(copy->name).substr(0, 259);
          setlongstr(&copy->name, name.c_str(), static_cast<int>(name.size()));
        }
        deleteitembynum(group, 200);
        clearmsg();
        ++n;
        if (copy == nullptr) continue;
        copy->itemnum = 200;
        if (copy->pixels == nullptr) loadimagedata(0, 0, copy);
        // The group's extent is its clip's: the picture, which may reach
        // part of a pixel past it, widens neither it nor what holds it.
        std::vector<std::pair<zitemtree*, zsize_tag>> kept;
        for (zitemtree* a = group; a != nullptr; a = a->parent) kept.push_back({a, a->extent});
        zitemtree* leaf = nullptr;
        additemnode(doc, copy, group, &leaf);
        for (auto& [a, e] : kept) a->extent = e;
        if (leaf != nullptr) leaf->extent = group->extent;
        clearmsg();
      }
  return n;
}

int boundfacepictures(zdoc_tag* doc) {
  constexpr int kBound = 1024;
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  int n = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (masterof(d) != d) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next)
      for (zimageitem*& im : f->printimages) {
        if (im == nullptr || im->pixels == nullptr || (im->width <= kBound && im->height <= kBound)) continue;
        int w = im->width, h = im->height;
        while (w > kBound || h > kBound) w = std::max(1, w / 2), h = std::max(1, h / 2);
        uint8_t* rgb = resampleimage(im, h, w);
        zimageitem* copy = imagefromrgb(im, w, h, rgb);
        delete[] rgb;
        if (copy == nullptr) continue;
        releaseimagetexture(im);
        destroyimageitem(&im);
        im = copy;
        ++n;
      }
  }
  return n;
}

void refreshprintimages(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    if (d->model > 0 || masterof(d) != d) continue;
    const zrenderrecord* rec = d->renderrecord;
    if (rec != nullptr && (rec->images[0] == nullptr || rec->images[1] == nullptr)) buildprintimages(doc, d, 1);
  }
}

void refreshselectedprintimages(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  std::vector<const zfolddesign*> done;
  for (zselnode3d* n = doc->foldmodel->designselection; n != nullptr; n = n->next) {
    zfolddesign* d = n->design;
    if (d == nullptr || d->model > 0) continue;
    zfolddesign* m = masterof(d);
    if (m->renderrecord == nullptr || std::find(done.begin(), done.end(), m) != done.end()) continue;
    done.push_back(m);
    // Both sides' pictures, their textures and the buffers drawn with them.
    releasedesignside(doc, m, 1);
    releasedesignside(doc, m, 2);
    buildprintimages(doc, m, 1);
  }
}

zimageitem* buildedgeimage(zdoc_tag* doc, int mode, zfolddesign* design) {
  if (doc == nullptr || design == nullptr) return nullptr;
  zfolddesign* m = masterof(design);
  zrenderrecord* rec = m->renderrecord;
  if (mode != 10 && rec == nullptr) return nullptr;
  if (mode != 10 && rec->edgeimage != nullptr) return static_cast<zimageitem*>(rec->edgeimage);
  // An export takes the design's own edge picture as it stands, unless the
  // picture carries the code that marks a drawn one as the caller's to free.
  if (mode == 10)
    if (zimageitem* own = boardtextureimage(design, 3); own != nullptr && own->typecode != 21) return own;
  zitemtree* parent = newnamedtreenode("E");
  zitemtree* temp = addsubsection(doc, parent, "TEMP", 30000, 0);
  if (const zimageitem* picture = boardtextureimage(design, 3)) {
    addpicturecopy(doc, picture, temp);
  } else if (zitemtree* flute = flutesection(doc, m)) {
    graftsection(flute, temp);
    ideletetree_impl(&flute);
  }
  clearmsg();
  zsize_tag e = temp->extent;
  const float sw = e.xmax - e.xmin, sh = e.ymax - e.ymin;
  zimageitem* im = nullptr;
  if (sw > 0.0f && sh > 0.0f && std::isfinite(sw + sh)) {
    // The picture spans as many flute periods as the edge repeats over.
    const int papers = m->board.enp;
    const int level = doc->foldmodel != nullptr ? doc->foldmodel->texturelevel : 0;
    // Many repeats over a long edge ask for more texels than an int holds:
    // the texture's cap is the most it gets in any case.
    const float wanted = std::min((papers > 1 ? 64.0f * papers : 64.0f) * sw / sh, 1e9f);
    const int width = texturesize(static_cast<int>(wanted), level, false, devicetexturemax());
    const int height = pow2atleast128(static_cast<int>(width * 0.8f * sh / sw));
    // Stretched upright to the picture's proportions.
    const float k = height * sw / (width * sh);
    const ztransform_tag stretch{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, k};
    transformsectiontree(&stretch, temp);
    e.ymin *= k, e.ymax *= k;
    im = plotsectionflat(doc, parent, e, width, height, 0xFFFFFFu);
    if (im != nullptr) {
      // Mode 10 wants the picture the other way up.
      if (mode == 10 && rgbimage(im)) {
        std::vector<uint8_t> row(static_cast<size_t>(im->rowbytes));
        for (int a = 0, b = im->height - 1; a < b; ++a, --b) {
          uint8_t* pa = im->pixels + static_cast<size_t>(a) * im->rowbytes;
          uint8_t* pb = im->pixels + static_cast<size_t>(b) * im->rowbytes;
          std::memcpy(row.data(), pa, row.size());
          std::memcpy(pa, pb, row.size());
          std::memcpy(pb, row.data(), row.size());
        }
        im->typecode = 21;
      }
      placeon(im, 0.0f, static_cast<float>(im->width), 0.0f, static_cast<float>(im->height));
    }
  }
  ideletetree_impl(&parent);
  clearmsg();
  if (im != nullptr && mode != 10 && rec != nullptr) rec->edgeimage = im;
  return im;
}

void buildrecordimage(zdoc_tag* doc, zfolddesign* design, int which) {
  // Both sides are built together; the outside's call does the work.
  if (which == 0 || which == 1) buildprintimages(doc, design, 1);
}

void buildedgetexture(zdoc_tag* doc, zfolddesign* design) { buildedgeimage(doc, 0, design); }

const zimageitem* sidetextureimage(zdoc_tag*, zfolddesign* design, int side, std::string* filename) {
  if (filename != nullptr) filename->clear();
  const zimageitem* im = design != nullptr ? boardsideimage(design, side) : nullptr;
  if (im != nullptr && filename != nullptr && im->name != nullptr) {
    char name[4096];
    const int n = copylongtext(im->name, name, static_cast<int>(sizeof name) - 1);
    if (n > 0) filename->assign(name, static_cast<size_t>(n));
  }
  return im;
}
