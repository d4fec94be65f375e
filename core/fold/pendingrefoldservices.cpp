// Solver and surfaces services of the refold whose owners have not landed:
// each answers "NOTIMP" unless a stand-in is installed.
#include "core/fold/refoldservices.h"

#include "core/lang/message.h"

// Table of optional replacements. Each service below tests its own entry at every call, so entries
// can be set singly, and a null one falls back to the message with that service's fixed result.
zrefoldstandins gstandins;

int setfoldanglesdeg(zdoc_tag* doc, int mode, float degrees, std::vector<zsavedangle>* out) {
  if (gstandins.setfoldanglesdeg != nullptr) return gstandins.setfoldanglesdeg(doc, mode, degrees, out);
  setmsg("NOTIMP");
  // The fallback answer here is 2, not 0 as in the other services that return an int, and the
  // output vector is left as it was.
  return 2;
}

void solverprepare(zdoc_tag* doc, zfolddesign* design) {
  if (gstandins.solverprepare != nullptr) return gstandins.solverprepare(doc, design);
  setmsg("NOTIMP");
}

int solverfolddomains(zfolddesign* design, int mode) {
  if (gstandins.solverfolddomains != nullptr) return gstandins.solverfolddomains(design, mode);
  setmsg("NOTIMP");
  return 0;
}

void solverdesignsetup(zdoc_tag* doc, zfolddesign* design) {
  if (gstandins.solverdesignsetup != nullptr) return gstandins.solverdesignsetup(doc, design);
  setmsg("NOTIMP");
}

void computedesignpose(zdoc_tag* doc, zfolddesign* design) {
  if (gstandins.computedesignpose != nullptr) return gstandins.computedesignpose(doc, design);
  setmsg("NOTIMP");
}

bool foldagainstfaces(zfold* fold) {
  if (gstandins.foldagainstfaces != nullptr) return gstandins.foldagainstfaces(fold);
  setmsg("NOTIMP");
  return false;
}

int attachmate(zdoc_tag* doc, zfoldmate* mate) {
  if (gstandins.attachmate != nullptr) return gstandins.attachmate(doc, mate);
  setmsg("NOTIMP");
  return 0;
}

bool repairoutline(zitem** outline, float tolerance) {
  if (gstandins.repairoutline != nullptr) return gstandins.repairoutline(outline, tolerance);
  setmsg("NOTIMP");
  // False comes with the outline untouched; the caller still holds the list it passed.
  return false;
}

void solverrecompute(zdoc_tag* doc, zfolddesign* design) {
  if (gstandins.solverrecompute != nullptr) return gstandins.solverrecompute(doc, design);
  setmsg("NOTIMP");
}
