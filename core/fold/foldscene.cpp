/*
 * Makes a document's 3D state on demand, builds the sections of a new 3D document and derives the
 * packed RGB words of material colours. newfolddocument calls foldstate and sets docmode 2, the
 * two things is3ddocument asks for. The view state functions do not create a state: without one
 * they keep and restore nothing.
 */
#include "core/fold/foldscene.h"

#include "core/style/pencolours.h"

#include <cmath>
#include <cstring>

#include "core/fold/docsetup3d.h"
#include "core/fold/sourcedocs3d.h"
#include "core/geom/vec3d.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/style/pencolours.h"
#include "korvid/context.h"

namespace {

uint32_t packrgb(int r, int g, int b) {
  // Clamping keeps a channel from spilling into its neighbours: packrgb(300, -5, 16) gives
  // 0x1000FF, with red in the low byte.
  auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

zitemtree* addnamedsection(zitemtree* parent, const char* name, int number) {
  zitemtree* node = newnamedtreenode(name);
  // The section's number range is the one number, given as both its ends.
  node->firstnum = node->lastnum = static_cast<int16_t>(number);
  ijointree_impl(node, parent);
  return node;
}

}  // namespace

z3dstate* foldstate(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  if (doc->foldmodel == nullptr) {
    doc->foldmodel = new z3dstate();
    note3dstate(1);
  }
  return doc->foldmodel;
}

bool is3ddocument(const zdoc_tag* doc) { return doc != nullptr && doc->docmode == 2 && doc->foldmodel != nullptr; }

void newfolddocument(zdoc_tag* doc, bool withd1) {
  if (doc == nullptr) return;
  foldstate(doc);
  doc->docmode = 2;
  if (doc->rootsection != nullptr) ideletetree_impl(&doc->rootsection);
  doc->rootsection = newnamedtreenode("");
  addnamedsection(doc->rootsection, "FOLDED", 200);
  zitemtree* unfolded = addnamedsection(doc->rootsection, "UNFOLDED", 300);
  if (withd1) addnamedsection(unfolded, "D1", 10);
  initenviron(doc, doc->rootsection, &doc->workenv);
  doc->loaded = 1;
  definevarbyname(doc, "FOLD.");
  // A count that is already defined is kept; only a missing one starts at 0.
  if (!varexists(doc, "FOLD.NBASES")) setrealvarbyname(doc, "FOLD.NBASES", 0.0f);
}

int foldextensionlevel(const zdoc_tag* doc) { return animsavelevel(doc); }

int foldtaggedlevel(const zdoc_tag* doc) { return threedsavelevel(doc); }

void keep3dviewstate(zdoc_tag* doc, std::vector<int32_t>* out) {
  out->clear();
  if (doc == nullptr || doc->foldmodel == nullptr) return;
  out->push_back(doc->foldmodel->viewmode);
  out->push_back(doc->foldmodel->dimselection);
}

void restore3dviewstate(zdoc_tag* doc, const std::vector<int32_t>& kept) {
  // keep3dviewstate leaves the vector empty when there was no state, so a short vector means
  // nothing was kept and the current values stand. The order is view mode, then dimension
  // selection.
  if (doc == nullptr || doc->foldmodel == nullptr || kept.size() < 2) return;
  doc->foldmodel->viewmode = kept[0];
  doc->foldmodel->dimselection = kept[1];
}

bool dimselectionempty(const zdoc_tag* doc) {
  return doc == nullptr || doc->foldmodel == nullptr || doc->foldmodel->dimselection == 0;
}

void colourfromcmyk(zcolourrec* colour) {
  // Through the measured ink colours, as the design's own colours are.
  float rp = 0, gp = 0, bp = 0;
  cmyktorgb(colour->cmyk[0], colour->cmyk[1], colour->cmyk[2], colour->cmyk[3], &rp, &gp, &bp);
  const int r = percenttobyte(rp) & 0xFF;
  const int g = percenttobyte(gp) & 0xFF;
  const int b = percenttobyte(bp) & 0xFF;
  zmaterialcolours k{};
  setambientcolor(packrgb(r, g, b), &k);
  colour->base = k.diffuse;
  colour->ambient = k.ambient;
  colour->specular = k.specular;
  colour->fourth = k.fourth;
}

void setmaterialcolors(zcolourrec* colour, float specular) {
  zmaterialcolours k{};
  k.percent = specular;
  // The argument types differ from this function's own, so the call picks another overload and
  // does not recurse; base is read here and left as it is.
  setmaterialcolors(colour->base, &k);
  colour->ambient = k.ambient;
  colour->specular = k.specular;
  colour->fourth = k.fourth;
}
