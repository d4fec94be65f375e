/*
 * Turns a print group's section into one picture that can serve as a texture. makegroupimage
 * measures the group, then either copies the group's only picture, when that covers the group and
 * already has usable sides, or has plotsectionflat draw the section into a new bitmap. The detail
 * comes from the mode asked for or from the level stored in the document's 3D state. Null is
 * returned when there is nothing to measure or the plot fails.
 */
#include "3d/render/groupimage.h"

#include <algorithm>
#include <cmath>

#include "3d/render/graphicres.h"
#include "3d/render/textures.h"
#include "core/fold/foldscene.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "korvid/docplots.h"

namespace {

// The picture items anywhere in the section.
void findimages(zitemtree* section, std::vector<zimageitem*>* out) {
  // Nested sections are searched by recursion, but includes are passed over, so a picture inside
  // one does not count when the caller looks for a single picture.
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_INCLUDE) return;
    if (n->kind != TREE_LEAF) {
      findimages(n, out);
      return;
    }
    if (n->item != nullptr && n->item->type == ITEM_IMAGE) out->push_back(static_cast<zimageitem*>(n->item));
  });
}

bool linked(const zimageitem* im) { return im->extflag == 1 && im->name != nullptr; }

}  // namespace

// A 3D document's own drawing would show its scene, so the plot is asked
// for the section's 2D items.
zimageitem* plotsectionflat(zdoc_tag* doc, zitemtree* section, const zsize_tag& extent, int w, int h,
                            uint32_t background) {
  zseldata selection;
  iinitseldata_impl(&selection);
  isetallselect_impl(&selection);
  zenviron env;
  initenviron(doc, section, &env);
  const ztransform_tag t{0, 0, 1, 0, 0, 1};
  zimageitem* image = nullptr;
  zbitmapplot bitmap;
  if (beginbitmapplot(w, h, 7, background, &bitmap)) {
    renderplotbitmap(doc, nullptr, &env, &selection, &t, 1, &extent, 0, 0, w, h, 0.0f, 7, 80, 0);
    // The bitmap is finished on both paths, but only a plot without an error message hands its
    // picture on. The message is cleared below, so a null result is the caller's only sign of
    // failure.
    if (msgok()) {
      image = finishbitmap(&bitmap, nullptr);
    } else {
      bitmap.filetype = 6;
      finishbitmap(&bitmap, nullptr);
    }
  }
  gwork->devicekind = 0;
  clearmsg();
  idelseldata_impl(&selection);
  return image;
}

zimageitem* makegroupimage(zdoc_tag* doc, zfolddesign* design, zmodelgroup* group, const zitem* outline, int force,
                           int mode) {
  (void)design;
  if (doc == nullptr || group == nullptr || group->section == nullptr) return nullptr;
  auto* section = group->section;
  // The bounds start inverted: if nothing widens them, the width stays negative and the size test
  // below returns null.
  zsize_tag e{1e30f, -1e30f, 1e30f, -1e30f};
  if (outline != nullptr) {
    itemlistextent(outline, &e);
  } else {
    e = section->extent;
  }
  const float ew = e.xmax - e.xmin, eh = e.ymax - e.ymin;
  if (!(ew > 0.005f) || !(eh > 0.005f) || !std::isfinite(ew + eh)) return nullptr;
  // The stored level is read as it stands, not worked out here; a level of 0 is raised to 1.
  int setting = mode > 0 ? mode : (doc->foldmodel != nullptr ? doc->foldmodel->graphicres : 1);
  setting = std::clamp(setting, 1, 4);
  const float texel = extenttexelsize(e, setting);
  std::vector<zimageitem*> images;
  findimages(section, &images);
  zimageitem* single = images.size() == 1 ? images.front() : nullptr;
  bool covers = false;
  if (single != nullptr && single->width > 0 && single->height > 0) {
    zsize_tag b{};
    imageextent(single, &b);
    // Compares width plus height, with a little slack: a group of 100 by 50 needs a picture whose
    // sum is at least 148.495.
    covers = (b.xmax - b.xmin) + (b.ymax - b.ymin) >= 0.99f * (ew + eh) - 0.005f;
    if (covers) {
      const float dx = single->corners[1].x - single->corners[0].x;
      const float dy = single->corners[1].y - single->corners[0].y;
      const float l = std::hypot(dx, dy);
      const bool turned = l > 0.0f && std::fabs(dy) / l > 0.001f;
      const bool again = force != 0 || (linked(single) && imagepixelsize(single) > 1.2f * texel) || turned;
      const bool sides = texturesize(single->width, setting, false, 0) == single->width &&
                         texturesize(single->height, setting, false, 0) == single->height;
      // The copy needs sides that texturesize leaves unchanged. At setting 1 without force that is
      // enough; otherwise force, a tilt, or a linked picture with pixels over 1.2 texels leads to
      // a new plot. With a texel of 1, a linked picture of pixel size 1.1 is copied and one of 1.3
      // is drawn again.
      if (sides && ((setting == 1 && force == 0) || !again)) {
        zitem* copy = icopyitem_impl(single);
        copy->next = nullptr;
        return static_cast<zimageitem*>(copy);
      }
    }
  }
  // Rendered at the texel size, or at the picture's own pixel size when that
  // is coarser and the picture's file is not at hand.
  float size = texel;
  if (single != nullptr && !(linked(single) && imagefilefound(doc, single)))
    size = std::max(texel, imagepixelsize(single));
  if (!(size > 0.0f)) return nullptr;
  // For a width of 260 at setting 4 the texel is 0.1, asking for 2600 texels; a lone unlinked
  // picture with pixels of 0.25 lowers that to 1040, before texturesize adjusts each side on its
  // own.
  const int w = texturesize(static_cast<int>(std::ceil(ew / size)), setting, false, 0);
  const int h = texturesize(static_cast<int>(std::ceil(eh / size)), setting, false, 0);
  zimageitem* im = plotsectionflat(doc, section, e, w, h, qb::rgbcolor(255, 255, 255));
  if (im == nullptr) return nullptr;
  im->fourcorner = 1;
  im->corners[0] = {e.xmin, e.ymin};
  im->corners[1] = {e.xmax, e.ymin};
  im->corners[2] = {e.xmin, e.ymax};
  im->corners[3] = {e.xmax, e.ymax};
  // A picture standing for the whole group hands on its name and place.
  if (single != nullptr && covers) {
    std::copy(std::begin(single->corners), std::end(single->corners), im->corners);
    if (single->name != nullptr) im->name = copylongstr(single->name);
  }
  return im;
}
