/*
 * Turns the current 3D design into a pallet load. imakePalette_impl checks the file against the
 * design, moves the design to the first pack's place, copies it for the other packs and gives each
 * copy its own transform, then adds one more design built from the pallet's parts. palletpartfaces
 * and palletquad make that design's meshes; readtexture, makepow2image and addgraphic supply the
 * wood images they refer to by number. The refusals come before the document is changed, because
 * the undo history is dropped at the end.
 */
#include "core/fold/palletmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/fold/designextent.h"
#include "core/fold/deletedesigns.h"
#include "core/fold/designmoves.h"
#include "core/fold/designsecs.h"
#include "core/fold/displaydata.h"
#include "core/fold/unfolded.h"
#include "core/fold/foldservices.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/graphicgroups.h"
#include "core/fold/modelediting.h"
#include "core/fold/palletload.h"
#include "core/fold/render3d.h"
#include "core/fold/tearbase.h"
#include "core/fold/undo3d.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/model/doc.h"
#include "core/model/filehelpers.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"

namespace {

// Packs and designs differ by far more than this only when the file is
// for another design.
constexpr float kPalletTolerance = 2000.0f;
constexpr uint32_t kPalletColour = 0x6FD6FD;
// A document holds at most this many designs with the pallet's.
constexpr long kMaxPalletDesigns = 28000;
constexpr float kWoodPatch = 1000.0f, kEndPatch = 100.0f;

zpt3 pt(const float v[3]) { return {v[0], v[1], v[2]}; }

zmatrix3d packtransform(const zpalletload& load, int i) {
  zmatrix3d t{};
  std::memcpy(t.m, load.packs + 12 * static_cast<size_t>(i), sizeof t.m);
  return t;
}

int countdesigns(const z3dstate* s) {
  int n = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) ++n;
  return n;
}

bool hasgroup(const z3dstate* s, int first, int last) {
  for (const zdesignrange* r = s->ranges; r != nullptr; r = r->next)
    if (r->first == first && r->last == last) return true;
  return false;
}

// Design numbers count from 1 and are stored in 16 bits; kMaxPalletDesigns lies below the 32767
// that fits.
void addgroup(z3dstate* s, int first, int last) {
  s->ranges = new zdesignrange{static_cast<int16_t>(first), static_cast<int16_t>(last), 0, s->ranges};
}

void freeundosteps(z3dundostep** list) {
  while (*list != nullptr) {
    z3dundostep* next = (*list)->next;
    delete *list;
    *list = next;
  }
}

// A texture image from the search path made ready for drawing, with its
// height over width; none when the file is missing or does not read.
zimageitem* readtexture(zdoc_tag* doc, const char* name, float* ratio) {
  char path[kHelperPathSize] = "";
  if (!findinsearchpath(doc, name, nullptr, path)) return nullptr;
  zimageitem* image = readimagefile(path);
  if (image == nullptr || image->width <= 0 || image->height <= 0) {
    if (image != nullptr) destroyimageitem(&image);
    return nullptr;
  }
  *ratio = static_cast<float>(image->height) / static_cast<float>(image->width);
  // The ratio has to be taken before this call, which changes the proportions: 300 by 200 gives
  // 0.667, but the image becomes 512 by 256.
  if (!makepow2image(&image)) {
    destroyimageitem(&image);
    return nullptr;
  }
  return image;
}

// The image goes into the pallet design's section as graphic group n,
// clipped to its own extent.
void addgraphic(zdoc_tag* doc, zfolddesign* design, int n, zimageitem* image) {
  // The image is taken over whatever happens: a group that is made keeps image and clip, and
  // otherwise both are deleted here. The caller must not destroy the image afterwards.
  zsize_tag extent{};
  iitemextent_impl(image, &extent);
  zgraphicgroup group{};
  zitem* clip = makesizerect(&extent, 14);
  if (!makegraphicgroup(doc, &group, n, image, clip, design)) {
    idelitemlist_impl(&clip);
    zitem* lost = image;
    idelitemlist_impl(&lost);
  }
}

}  // namespace

// Rounds up to a power of two from 4 to 4096: 5 gives 8, 300 gives 512, and 5000 is cut to 4096.
int pow2size(int n) {
  int p = 4;
  while (p < n && p < 4096) p *= 2;
  return std::min(p, 4096);
}

// On false the slot still holds the old image and the caller still has to destroy it. On true it
// may hold a new one, with the old one destroyed, so no other pointer to the image may be kept
// across the call.
bool makepow2image(zimageitem** slot) {
  zimageitem* old = slot != nullptr ? *slot : nullptr;
  if (old == nullptr || old->width <= 0 || old->height <= 0) return false;
  const int w2 = pow2size(old->width), h2 = pow2size(old->height);
  if (w2 == old->width && h2 == old->height) return true;
  decodeimagedata(old);
  zimageitem* fresh = newimage(w2, h2, 24, old->xres > 0 ? old->xres : 100, old->polarity);
  if (fresh == nullptr) return false;
  std::vector<uint8_t> src(static_cast<size_t>(old->width) * 3), row(static_cast<size_t>(w2) * 3);
  int last = -1;
  for (int i = 0; i < h2; ++i) {
    // Rounds down to a source row: from 200 rows to 256, row 255 reads 255 * 200 / 256 = 199, so r
    // stays inside the source.
    const int r = static_cast<int>(static_cast<long long>(i) * old->height / h2);
    // When enlarging, neighbouring rows come from the same source row, which is read just once; a
    // row that cannot be read is filled with 255.
    if (r != last) {
      if (!readimagerow(old, r, src.data())) std::fill(src.begin(), src.end(), 255);
      last = r;
    }
    for (int j = 0; j < w2; ++j) {
      const size_t c = static_cast<size_t>(static_cast<long long>(j) * old->width / w2) * 3;
      std::memcpy(&row[static_cast<size_t>(j) * 3], &src[c], 3);
    }
    putimagerowpixels(fresh, i, row.data());
  }
  std::memcpy(fresh->corners, old->corners, sizeof fresh->corners);
  fresh->fourcorner = old->fourcorner;
  fresh->trans = old->trans;
  destroyimageitem(slot);
  *slot = fresh;
  return true;
}

// The corner order sets the normal, (c1 - c0) x (c2 - c0), so corners must run anticlockwise seen
// from outside. The image's first coordinate runs from c0 to c1, the second from c1 to c2.
void palletquad(z3dmodel* solid, const zpt3 c[4], int texture, float patchlength, float patchwidth) {
  z3dmesh m;
  for (int k = 0; k < 4; ++k) m.vertices.insert(m.vertices.end(), {c[k].x, c[k].y, c[k].z});
  m.indices = {0, 1, 2, 3};
  m.offsets = {0, 4};
  const zpt3 n = vec3::unit(vec3::cross(vec3::sub(c[1], c[0]), vec3::sub(c[2], c[0])), 1e-12f);
  m.hasvectors = 1;
  for (int k = 0; k < 4; ++k) m.vectors.insert(m.vectors.end(), {n.x, n.y, n.z});
  if (texture > 0) {
    // A face shorter than the patch shows the matching part of the image;
    // a longer one stretches the whole image over it.
    const float g = std::fmin(1.0f, dist3d(c[0], c[1]) / patchlength);
    // With a patch of 1000 by 500, a face of 1200 by 100 gets g = 1 and h = 0.2.
    const float h = std::fmin(1.0f, dist3d(c[1], c[2]) / patchwidth);
    m.texcoords = {0.0f, 0.0f, g, 0.0f, g, h, 0.0f, h};
    m.texture = static_cast<int16_t>(texture);
  }
  m.colour.base = kPalletColour;
  setmaterialcolors(&m.colour, 0.0f);
  solid->meshes.push_back(std::move(m));
}

void palletpartfaces(z3dmodel* solid, const zpalletpart& part, int woodtex, float woodratio, int endtex,
                     float endratio) {
  const float e[3] = {part.max[0] - part.min[0], part.max[1] - part.min[1], part.max[2] - part.min[2]};
  int order[3] = {0, 1, 2};
  // m, l and o become the longest, middle and shortest axes; equal sizes keep the x, y, z order.
  std::stable_sort(order, order + 3, [&](int a, int b) { return std::fabs(e[a]) > std::fabs(e[b]); });
  const int m = order[0], l = order[1], o = order[2];
  zpt3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The faces below point outward only when em x el = eo. For m = 1 (y) and l = 0 (x), (0 - 1 + 3)
  // % 3 is 2 and the cross product is -z, so el is turned to -x.
  zpt3 em = axes[m], el = axes[l], eo = axes[o];
  // Right-handed: the middle axis turns round when it follows the longest
  // backwards.
  if ((l - m + 3) % 3 == 2) el = vec3::mul(el, -1.0f);
  const zpt3 c = vec3::mul(vec3::add(pt(part.min), pt(part.max)), 0.5f);
  const float hm = 0.5f * std::fabs(e[m]), hl = 0.5f * std::fabs(e[l]), ho = 0.5f * std::fabs(e[o]);
  const zpt3 base = vec3::sub(c, vec3::mul(em, hm));
  const auto at = [&](float sl, float so) { return vec3::add(base, vec3::add(vec3::mul(el, sl * hl), vec3::mul(eo, so * ho))); };
  const zpt3 q = at(1, -1), r = at(-1, -1), s = at(-1, 1), t = at(1, 1);
  const zpt3 step = vec3::mul(em, 2.0f * hm);
  const zpt3 Q = vec3::add(q, step), R = vec3::add(r, step), S = vec3::add(s, step), T = vec3::add(t, step);
  const bool end = endtex > 0;
  const int et = end ? endtex : woodtex;
  const float el_ = end ? kEndPatch : kWoodPatch, er = end ? endratio : woodratio;
  // Lower-case corners are at the low end of the longest axis, capitals at the high end. The first
  // two faces are the ends; the other four start along the longest axis, so the wood image runs
  // lengthwise.
  const zpt3 faces[6][4] = {{q, r, s, t}, {R, Q, T, S}, {r, R, S, s}, {s, S, T, t}, {t, T, Q, q}, {q, Q, R, r}};
  for (int k = 0; k < 6; ++k) {
    if (k < 2) palletquad(solid, faces[k], et, el_, el_ * er);
    else palletquad(solid, faces[k], woodtex, kWoodPatch, kWoodPatch * woodratio);
  }
}

int imakePalette_impl(zdoc_tag* doc, zview_tag* view, const char* file) {
  z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  if (s == nullptr || file == nullptr) return 3;
  zpalletload load{};
  float loadsize[3], boxsize[3];
  int swapped = 0;
  // The check fills load and leaves its tables here even when it refuses, so each way out from
  // here on has to free them.
  const int check = iCheckMakePallet_impl(doc, file, kPalletTolerance, loadsize, boxsize, &swapped, &load);
  if (check != 1) {
    freepalletload(&load);
    return check;
  }
  // A load the document cannot hold is refused before anything changes:
  // the designs shown make up one pack.
  int shown = 0;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) shown += d->invisible == 0 ? 1 : 0;
  if (static_cast<long>(load.packcount) * shown + 1 > kMaxPalletDesigns || load.packs == nullptr) {
    freepalletload(&load);
    return 2;
  }
  // The pack is the designs on stage as they stand now: animations and the
  // designs off stage go.
  freeallanimations(doc);
  undoremovealldims(doc);
  deleteoffstagedesigns(doc, nullptr);
  clearshadow(doc);
  // Counted after the deletion, as n is the stride from one pack to the next in the design list.
  const int n = countdesigns(s);
  clear3dselection(doc, &s->designselection);
  // Sections numbered by tens would run past the highest design number.
  if (unfoldednumstep(doc) == 10 && static_cast<long>(load.packcount) * n + 1 >= 2990) renumberdesignsecs(doc);
  if (swapped != 0) {
    // Local x to -y, y to +x.
    const zmatrix3d turn = {{0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}};
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) transformdesign(turn, d);
  }
  float e[6];
  designextent3d(doc, s->designlist, nullptr, true, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
  // finishpacks measured a pack with its own corner at the origin, so the designs are brought
  // there before the pack transform.
  zmatrix3d t = kIdentity3d;
  t.m[9] = -e[0];
  t.m[10] = -e[1];
  t.m[11] = -e[2];
  if (n > 1 && !hasgroup(s, 1, n)) addgroup(s, 1, n);
  const zmatrix3d p0 = packtransform(load, 0);
  const zmatrix3d m0 = followedby(t, p0);
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) transformdesign(m0, d);
  if (load.packcount > 1) {
    // The copies come in pack order, one pack's designs after another.
    for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) {
      selectdesign(d, &s->designselection, nullptr);
      d->selected = 1;
    }
    icopy3ddesigns_impl(0, load.packcount - 1, 0.0f);
    clear3dselection(doc, &s->designselection);
    // The copies start where pack 0 stands, so p0 is undone first and then pack i's transform is
    // applied.
    const zmatrix3d i0 = inverse3d(p0);
    zfolddesign* c = s->designlist;
    for (int k = 0; k < n && c != nullptr; ++k) c = c->next;
    for (int i = 1; i < load.packcount && c != nullptr; ++i) {
      const zmatrix3d mi = followedby(i0, packtransform(load, i));
      for (int k = 0; k < n && c != nullptr; ++k, c = c->next) transformdesign(mi, c);
      // With n = 3, pack i = 1 holds designs 4 to 6.
      if (n > 1) addgroup(s, i * n + 1, (i + 1) * n);
    }
  }
  for (zfolddesign* d = s->designlist; d != nullptr; d = d->next) d->selected = 0;
  findunfoldedsecs(doc);
  if (load.partcount >= 1 && load.parts != nullptr) {
    z3dmodel solid;
    solid.id = 1;
    solid.name = "Pallet";
    zfolddesign* pallet = newfolddesign();
    setmaterialfromcolour(&pallet->outside, kPalletColour, 0.0f);
    pallet->inside = pallet->outside;
    std::strcpy(pallet->designname, "Pallet");
    float woodratio = 1.0f, endratio = 1.0f;
    zimageitem* wood = readtexture(doc, "palletwood.jpg", &woodratio);
    zimageitem* end = wood != nullptr ? readtexture(doc, "palletwoodend.jpg", &endratio) : nullptr;
    // Textures 1 and 2 are the graphic numbers given to addgraphic below.
    for (int k = 0; k < load.partcount; ++k)
      palletpartfaces(&solid, load.parts[k], wood != nullptr ? 1 : 0, woodratio, end != nullptr ? 2 : 0, endratio);
    s->scene.models.push_back(std::move(solid));
    // Model numbers count from 1, so the size after the push is the new model's number.
    pallet->model = static_cast<int32_t>(s->scene.models.size());
    appenddesign(s, pallet);
    // The pallet is the last design, so m is its number: 30 packs of 2 designs make it 61, with
    // section D61.
    const int m = countdesigns(s);
    if (wood != nullptr) {
      // Only a textured pallet has a design section: its graphics live there.
      adddesignsecs(doc, nullptr, m - 1, 1, 1);
      char name[16];
      std::snprintf(name, sizeof name, "D%d", m);
      zitemtree* unfolded = doc->rootsection != nullptr ? findsubsection(doc->rootsection, "UNFOLDED") : nullptr;
      zitemtree* section = unfolded != nullptr ? findsubsection(unfolded, name) : nullptr;
      pallet->facesection = section;
      if (section != nullptr) {
        addgraphic(doc, pallet, 1, wood);
        // Handed over to addgraphic; null keeps the cleanup below from destroying it again.
        wood = nullptr;
        if (end != nullptr) {
          addgraphic(doc, pallet, 2, end);
          end = nullptr;
        }
      }
    }
    if (wood != nullptr) destroyimageitem(&wood);
    if (end != nullptr) destroyimageitem(&end);
  }
  freepalletload(&load);
  // An inverted extent is an empty one: the first point measured replaces every bound.
  for (int i = 0; i < 3; ++i) {
    s->sceneextent[i] = 1e11f;
    s->sceneextent[3 + i] = -1e11f;
  }
  // The box drawn round the scene is measured again from the load.
  const float none[6] = {1, 0, 0, 0, 0, 0};
  std::memcpy(s->bbox, none, sizeof none);
  s->bboxflag = 0;
  // The load is seen whole, in perspective, from the view's own angles.
  if (view != nullptr) {
    setperspective(doc, view, 1, 0.5f);
    setcamera3d(doc, view, view->winwidth, view->winheight, 1, 0.3f);
  }
  // The load is one new state of the document: nothing before it can be
  // undone into it.
  freeundosteps(&s->undohead);
  freeundosteps(&s->redohead);
  s->undoopen = 0;
  clearundoredo(doc);
  s->redraw = 1;
  return 1;
}
