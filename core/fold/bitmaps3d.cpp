/*
 * Renders a document's 3D view into a caller's bitmap and builds the tables by which designs share
 * board and print textures. Rendering yields an image item that is read row by row and then merged
 * into the bitmap. For the tables, buildexporttables sizes the index arrays and runs
 * buildimagetable for the board and, on request, both print sides. An entry is looked for by
 * master first, then by picture or board key, and added if none fits. Pictures of typecode 21 are
 * released with their table; others are lent.
 */
#include "core/fold/bitmaps3d.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/comparedesigns.h"
#include "core/fold/foldmodel.h"
#include "core/fold/foldscene.h"
#include "core/fold/printimages3d.h"
#include "core/fold/render3d.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "korvid/plotcore.h"

// The matrix is four triples: the x, y and z axes at 0, 3 and 6, then the origin at 9. The axes
// are stored as given, without being normalised.
void makematrix3d(const float o[3], const float x[3], const float y[3], const float z[3], zmatrix3d* out) {
  for (int k = 0; k < 3; ++k) {
    out->m[k] = x[k];
    out->m[3 + k] = y[k];
    out->m[6 + k] = z[k];
    out->m[9 + k] = o[k];
  }
}

bool samerotation3d(const zmatrix3d& a, const zmatrix3d& b) {
  // The test is a negated less-than so that a NaN term counts as different.
  for (int k = 0; k < 9; ++k)
    if (!(std::fabs(a.m[k] - b.m[k]) < 1e-5f)) return false;
  return true;
}

void copyrenderedpixels(const uint32_t* rendered, int width, int height, zbitmap24* bm) {
  if (rendered == nullptr || bm == nullptr || bm->pixels == nullptr) return;
  const int w = width < bm->width ? width : bm->width;
  const int h = height < bm->height ? height : bm->height;
  for (int row = 0; row < h; ++row) {
    uint8_t* out = bm->pixels + static_cast<size_t>(row) * static_cast<size_t>(bm->stride);
    // Source rows are spaced by the full rendered width, not the clipped w: with a rendering 100
    // wide and a bitmap 80 wide, row 2 still starts at pixel 200.
    const uint32_t* in = rendered + static_cast<size_t>(row) * static_cast<size_t>(width);
    for (int col = 0; col < w; ++col) {
      // The top byte is dropped first, so 0xFFFFFFFF counts as white too. A pixel of 0x112233 is
      // written as the bytes 33, 22, 11 in hex.
      const uint32_t p = in[col] & 0xFFFFFFu;
      if (p == 0xFFFFFFu) continue;
      out[3 * col] = static_cast<uint8_t>(p & 0xFF);
      out[3 * col + 1] = static_cast<uint8_t>((p >> 8) & 0xFF);
      out[3 * col + 2] = static_cast<uint8_t>((p >> 16) & 0xFF);
    }
  }
}

void setviewportsize(zview_tag* view, int width, int height) {
  if (view == nullptr) return;
  view->camera.words[0] = width;
  view->camera.words[1] = height;
  view->winwidth = width;
  view->winheight = height;
}

int render3dtodib(zdoc_tag* doc, zview_tag* view, int width, int height, zbitmap24* bm) {
  if (doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->viewmode < 2 || bm == nullptr) return 0;
  if (width <= 0 || height <= 0 || bm->pixels == nullptr) return 0;
  // doc is made current before the current view is asked for and the scene is rendered. The former
  // document comes back ahead of the return for a missing image, so no exit leaves doc current.
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  if (view == nullptr) view = getcurview();
  // The view renders at the bitmap's size and keeps its own afterwards.
  const int32_t oldsize[4] = {view != nullptr ? view->camera.words[0] : 0, view != nullptr ? view->camera.words[1] : 0,
                              view != nullptr ? view->winwidth : 0, view != nullptr ? view->winheight : 0};
  setviewportsize(view, width, height);
  zimageitem* image = render3dimage(doc, view, width, height, 0);
  if (view != nullptr) {
    view->camera.words[0] = oldsize[0];
    view->camera.words[1] = oldsize[1];
    view->winwidth = oldsize[2];
    view->winheight = oldsize[3];
  }
  setcurdoc(saved);
  if (image == nullptr) return 0;
  // The buffers follow the image's own size, not the size asked for. A side of zero or less leaves
  // read false, and the result is 0.
  const int w = image->width, h = image->height;
  std::vector<uint32_t> rendered(static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0));
  std::vector<uint8_t> rgb(static_cast<size_t>(w > 0 ? w : 0) * 3);
  bool read = w > 0 && h > 0;
  for (int r = 0; r < h && read; ++r) {
    read = readimagerow(image, r, rgb.data());
    for (int x = 0; x < w && read; ++x)
      rendered[static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          (static_cast<uint32_t>(rgb[3 * x]) << 16) | (static_cast<uint32_t>(rgb[3 * x + 1]) << 8) | rgb[3 * x + 2];
  }
  destroyimageitem(&image);
  // Nothing is copied until all rows have been read, so a failed read leaves the caller's bitmap
  // untouched.
  if (!read) return 0;
  copyrenderedpixels(rendered.data(), w, h, bm);
  return 1;
}

bool sameboardkey(const zboardkey& a, float x, const zboardkey& b, float y) {
  if (!(std::fabs(x - y) <= 0.1f)) return false;
  for (int k = 0; k < 4; ++k)
    if (a.colours[k] != b.colours[k]) return false;
  return true;
}

zboardkey boardkeyof(const zfolddesign* d) {
  zboardkey k;
  k.colours[0] = d->inside.diffuse;
  k.colours[1] = d->inside.ambient;
  k.colours[2] = d->inside.specular;
  k.colours[3] = d->inside.emission;
  k.specular = d->inside.specularpercent;
  return k;
}

namespace {

const zfolddesign* masterof(const zfolddesign* d) { return d->masterp != nullptr ? d->masterp : d; }

bool samepicture(const zimageitem* a, const zimageitem* b) {
  // Two separate items also match when they point to the same shared image data; a null shared
  // pointer on both sides is no match.
  return a != nullptr && b != nullptr && (a == b || (a->shared != nullptr && a->shared == b->shared));
}

// A board picture is drawn where the board shows more than its colours:
// fluted or thick board, or print on both of its sides.
bool showsboard(zdoc_tag* doc, zfolddesign* d) {
  if (!d->layerpitches.empty() || (d->flutecode[0] != '\0' && d->flutecode[0] != ' ' && d->caliper() > 0.1f))
    return true;
  zitem* both = designprintgraphics(doc, d, 3);
  const bool printed = both != nullptr;
  idelitemlist_impl(&both);
  return printed;
}

// A picture drawn for the tables goes unless a face still shows it.
void freemadepicture(zimageitem** picture) {
  if (*picture == nullptr) return;
  if (graphicin3d((*picture)->shared)) {
    *picture = nullptr;
    return;
  }
  destroyimageitem(picture);
}

bool grow(zimagetable* table) {
  if (table->count < table->capacity) return true;
  const int grown = table->capacity + 20;
  // On failure the old block and capacity stay valid, because the table is updated after realloc
  // has succeeded. New slots are raw memory, which is why buildimagetable resets an entry before
  // filling it.
  void* p = std::realloc(table->entries, static_cast<size_t>(grown) * sizeof(zexportimage));
  if (p == nullptr) return false;
  table->entries = static_cast<zexportimage*>(p);
  table->capacity = grown;
  return true;
}

}  // namespace

int buildimagetable(zdoc_tag* doc, int kind, zimagetable* table, int* index, int capacity) {
  if (doc == nullptr || doc->foldmodel == nullptr || table == nullptr || kind < 1 || kind > 3) return 0;
  int n = 0;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next, ++n) {
    // The index is written at the design's place in the list; designs past capacity still get
    // entries but no index. A design with vertexdata is skipped yet keeps its place, so it reads
    // -1.
    if (n < capacity) index[n] = -1;
    if (d->vertexdata != nullptr) continue;
    int found = -1;
    for (int e = 0; e < table->count && found < 0; ++e)
      if (masterof(table->entries[e].design) == masterof(d)) found = e;
    // A copy carrying no board real of its own stands for its master's.
    const float value = masterof(d) != d && d->allowance() == 0.0f ? masterof(d)->allowance() : d->allowance();
    zimageitem* picture = nullptr;
    bool entitled = kind == 3;
    bool made = false;
    if (found < 0 && kind == 3) {
      if (showsboard(doc, d)) picture = boardpicture(doc, 10, d);
      // The design's own edge picture is lent, not made.
      made = picture != nullptr && picture->typecode == 21;
      // A design with a board picture matches an entry by picture or image data. One without
      // matches by colours and value, and just against entries that have no picture either.
      for (int e = 0; e < table->count && found < 0; ++e) {
        const zexportimage& x = table->entries[e];
        const auto* other = static_cast<const zimageitem*>(x.picture);
        if (picture != nullptr ? other != nullptr && (samepicture(other, picture) || sameimagedata(other, picture))
                               : other == nullptr && sameboardkey(x.key, x.value, boardkeyof(d), value))
          found = e;
      }
    } else if (found < 0) {
      zfoldface* face = largestprintface(doc, d, kind == 2, 1, &picture, nullptr);
      zitem* graphics = face != nullptr ? designprintgraphics(doc, d, kind) : nullptr;
      // A printed face has its entry; one already holding the same picture
      // is shared when the side's print graphics are there to draw it.
      entitled = face != nullptr;
      for (int e = 0; e < table->count && found < 0 && graphics != nullptr; ++e)
        if (samepicture(static_cast<const zimageitem*>(table->entries[e].picture), picture)) found = e;
      idelitemlist_impl(&graphics);
    }
    if (found < 0 && entitled) {
      // When the table cannot grow, a made picture is released and the build ends with the entries
      // so far. buildexporttables has filled the indexes with -1 beforehand, so designs not
      // reached read as having none.
      if (!grow(table)) {
        if (made) freemadepicture(&picture);
        return table->count;
      }
      zexportimage& x = table->entries[table->count];
      x = zexportimage{};
      x.design = d;
      x.key = boardkeyof(d);
      x.value = value;
      x.picture = picture;
      found = table->count++;
    } else if (made) {
      // The design shares an existing entry, so the picture drawn for the comparison has no entry
      // to hold it and is released here.
      freemadepicture(&picture);
    }
    if (n < capacity) index[n] = found;
  }
  return table->count;
}

int buildboardtable(zdoc_tag* doc, zimagetable* table, int* index, int capacity) {
  return buildimagetable(doc, 3, table, index, capacity);
}

void buildexporttables(zdoc_tag* doc, bool prints, zexporttables* out) {
  if (out == nullptr) return;
  // Whatever out held is released first, so the same struct can be filled again. It must be
  // initialised before its first use, since its pointers are freed.
  freeexporttables(out);
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  for (const zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) ++out->ndesigns;
  const size_t n = static_cast<size_t>(out->ndesigns);
  for (auto* v : {&out->boardindex, &out->outsideindex, &out->insideindex}) v->assign(n, -1);
  for (auto& a : out->exporter) a.assign(n + 1, 0);
  buildimagetable(doc, 3, &out->board, out->boardindex.data(), out->ndesigns);
  if (!prints) return;
  buildimagetable(doc, 1, &out->outside, out->outsideindex.data(), out->ndesigns);
  buildimagetable(doc, 2, &out->inside, out->insideindex.data(), out->ndesigns);
}

void freeexporttables(zexporttables* t) {
  if (t == nullptr) return;
  for (zimagetable* x : {&t->board, &t->outside, &t->inside}) freeimagetable(x);
  *t = zexporttables{};
}

void freeimagetable(zimagetable* table) {
  if (table == nullptr) return;
  // Made pictures go before the entry array that points to them.
  for (int e = 0; e < table->count; ++e) {
    auto* picture = static_cast<zimageitem*>(table->entries[e].picture);
    if (picture != nullptr && picture->typecode == 21) freemadepicture(&picture);
  }
  std::free(table->entries);
  *table = zimagetable{};
}
