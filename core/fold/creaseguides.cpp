// Crease guides of the conversion: the lines of notch rules guide the folds
// along them. A guide is made straight as its notch is, and the folds lying
// on guides take the rule's preset angle; the folds on the kept copies of
// recompense lines take the rule's bend factor.
#include "core/fold/notches.h"
#include "core/fold/surfaces3d.h"

void guidepass(zitem* item) {
  if (item != nullptr) straightennotcharc(item);
}

void applyguides(zdoc_tag* design, const zitem* guides, zfolddesign* d) {
  if (design == nullptr || guides == nullptr || d == nullptr) return;
  setnotchfoldangles(design, guides, d);
}
