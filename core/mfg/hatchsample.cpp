// The sample of a hatch pattern in a calc text's box: a quadrilateral along
// the text's direction drawn in the pattern's outline rule and hatched with
// the pattern, as the hatch listing functions loaded it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/func/listings.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/calctexts.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/propdefaults.h"
#include "core/model/sectiontree.h"
#include "core/style/hatchprops.h"
#include "core/style/hatchsection.h"

// Takes over the text: past the first check it is deleted and its slot cleared on each path, even
// without a hatch, so its extent and angle are read beforehand.
zitemtree* hatchbox(const zhatchprops* hatch, float xscale, ztextitem** text) {
  if (text == nullptr || *text == nullptr) return nullptr;
  // The box starts inverted, so a text that adds nothing to it fails the order test below and
  // gives no hatch.
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  iitemextent_impl(*text, &box);
  const float a = (*text)->cell.angle;
  zitem* t = *text;
  ideleteitem_impl(&t);
  *text = nullptr;
  if (hatch == nullptr || !(box.xmin <= box.xmax && box.ymin <= box.ymax)) return nullptr;
  const bool steep = std::fabs(std::sin(a)) > std::fabs(std::cos(a));
  // The side follows the text's longer direction. A box 10 wide and 2 high at angle 0 gives length
  // 10, dx 5 and dy 0, so the corners are those of the box.
  const float length = steep ? box.ymax - box.ymin : box.xmax - box.xmin;
  const float cx = (box.xmin + box.xmax) / 2;
  const float dx = std::cos(a) * length / 2, dy = std::sin(a) * length / 2;
  const zcoord_tag corners[4] = {{cx - dx, box.ymin - dy},
                                 {cx + dx, box.ymin + dy},
                                 {cx + dx, box.ymax + dy},
                                 {cx - dx, box.ymax - dy}};
  const int code = std::atoi(hatch->ltype);
  zitem* outline = nullptr;
  for (int k = 0; k < 4; ++k) {
    zitem* side = nullptr;
    newruleline(&corners[k], &corners[(k + 1) % 4], code, hatch->poi, &side);
    if (side != nullptr) appenditem(&outline, side);
  }
  if (outline == nullptr) return nullptr;
  zitemtree* hat = newnamedtreenode("HAT");
  // A fresh named node holds nothing yet: an empty section.
  hat->left = hat->right = nullptr;
  hat->header->classcode = kHatchSectionClass;
  // A scale of 0.005 or less, zero and negatives included, counts as 1.
  const float scale = xscale > 0.005f ? xscale : 1.0f;
  if (makehatchfromprops(hatch, outline, scale, 0.005f, hat, nullptr, 0.0f) == 0) ideletetree_impl(&hat);
  idelitemlist_impl(&outline);
  clearmsg();
  return hat;
}

int hatchsample(const char* request, float xscale, ztextitem** text, zitemtree** out) {
  if (out != nullptr) *out = nullptr;
  int entry = 0;
  // The length test keeps request + 8 inside the string; with exactly 8 characters there is
  // nothing to read and no entry is looked up.
  const bool read = request != nullptr && std::strlen(request) >= 8 && std::sscanf(request + 8, "%d", &entry) == 1;
  const zhatchprops* hatch = read ? loadedhatchprops(entry) : nullptr;
  // Leaving here does not touch the text, which stays with the caller.
  if (hatch == nullptr) return 0;
  zitemtree* hat = hatchbox(hatch, xscale, text);
  if (out != nullptr)
    *out = hat;
  else if (hat != nullptr)
    ideletetree_impl(&hat);
  return 0;
}
