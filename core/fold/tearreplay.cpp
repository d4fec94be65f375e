/*
 * Replays a saved tear by reading the fold names in the source document and driving the tear
 * functions with them. The first name yields a rule, its midpoint yields the tear's end, and
 * findtearend and findtearpath build the step chain from there. Names starting with "T2" or "T3"
 * only set a flag; other "T" names become pieces, cut in saved order. The tear data lives just for
 * the call and is cleared before the count is returned.
 */
#include "core/fold/tearreplay.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/foldvars.h"
#include "core/fold/tearaway.h"
#include "core/fold/tearends.h"
#include "core/fold/tearpath.h"
#include "core/fold/tearsteps.h"
#include "core/fold/unfolded.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"

namespace {

int positionin(zdoc_tag* doc3d, const zfolddesign* design) {
  int k = 1;
  for (const zfolddesign* d = doc3d->foldmodel->designlist; d != nullptr; d = d->next, ++k)
    if (d == design) return k;
  return 0;
}

// The design's number in the saved fold state: 1 for a whole design, else
// its place counted from its group's whole design.
int savedcopynumber(zdoc_tag* doc3d, zfolddesign* design) {
  if (design->tearpart == 0) return 1;
  // With the whole design at place 3 of the list and this part at place 5, the number is 5 - 3 + 1
  // = 3. The result is 0 when the group has no whole design, and the caller then replays nothing.
  zfolddesign* whole = nullptr;
  for (zfolddesign* d = doc3d->foldmodel->designlist; d != nullptr; d = d->next)
    if (d->tearpart == 0 && d->teargroup == design->teargroup) whole = d;
  if (whole == nullptr) return 0;
  return positionin(doc3d, design) - positionin(doc3d, whole) + 1;
}

bool startswith(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }

}  // namespace

int restoretearsteps(zdoc_tag* doc3d, zdoc_tag* source, int mode, zfolddesign* design) {
  if (mode != 0 || doc3d == nullptr || doc3d->foldmodel == nullptr || source == nullptr || design == nullptr ||
      design->facelist == nullptr)
    return 0;
  const int copy = savedcopynumber(doc3d, design);
  if (copy < 1) return 0;
  const std::string prefix = foldprefix(copy);
  char text[kVarTextSize + 1] = {};
  if (gettextvarbyname(source, (prefix + "I1$").c_str(), text, kVarTextSize) == 0 || text[0] != 'T' ||
      !varexists(source, "ANIM."))
    return 0;
  const std::string first = text;
  // The saved folds the tear made, in their order: plain tears split the
  // next piece off; a strip tear left its "T2" and "T3" folds.
  float saved = 0.0f;
  // The count is stored as a float, so 0.1 is added before truncation: a value read as 2.9999
  // still gives 3. Without the variable one fold is assumed.
  const int n = getrealvarbyname(source, (prefix + "NFOLDS").c_str(), &saved) != 0 ? static_cast<int>(saved + 0.1f)
                                                                                   : 1;
  std::vector<std::string> pieces;
  bool strip = false;
  for (int i = 1; i <= n; ++i) {
    char name[kVarTextSize + 1] = {};
    if (gettextvarbyname(source, (prefix + "I" + std::to_string(i) + "$").c_str(), name, kVarTextSize) == 0)
      continue;
    const std::string s = name;
    if (startswith(s, "T2") || startswith(s, "T3"))
      strip = true;
    else if (startswith(s, "T"))
      pieces.push_back(s);
  }
  // The rule the first tear fold was named after is where the tear ended.
  const size_t skip = startswith(first, "T2") || startswith(first, "T3") ? 2 : 1;
  // The rule's identity follows the label's prefix, which is two characters long for "T2" and "T3"
  // and one for a plain "T".
  zlineitem* item = itemfromidentity(source, first.c_str() + skip);
  if (item == nullptr) return 0;
  zcoord_tag mid{};
  igetmidpt_impl(item, &mid);
  ztransform_tag side{};
  getdesignside(source, &side);
  // The midpoint is in the source's coordinates; the side transform brings it into those of the
  // design.
  const zcoord_tag end{side.tx + side.m11 * mid.x + side.m12 * mid.y, side.ty + side.m21 * mid.x + side.m22 * mid.y};
  zTearAwayAnimData t{};
  t.design = design;
  t.selstep = -1;
  zcoord_tag from = end, to{};
  t.startface = findtearend(doc3d, design, 0, nullptr, &from, &to, nullptr);
  if (t.startface == nullptr) return 0;
  t.startpoint[0] = to.x;
  t.startpoint[1] = to.y;
  t.endpoint[0] = from.x;
  t.endpoint[1] = from.y;
  findtearpath(doc3d, &t);
  int steps = 0;
  if (t.chain != nullptr && t.chainlength > 0) {
    for (const std::string& name : pieces) {
      const int before = t.chainlength;
      // A piece that could not be cut leaves the chain length as it was, so only real cuts are
      // counted.
      if (tearnextpiece(doc3d, name.c_str(), &t) > before) ++steps;
    }
    if (strip && tearstripout(doc3d, &t)) ++steps;
    marktearablesteps(&t, false);
  }
  cleartearawaydata(&t);
  return steps;
}
