// Services of the folding solver and the 3D surfaces that the refold, the
// mates, the base face and the tear-away call (foldsolverservices.cpp). A
// stand-in installed in gstandins answers in their place (the tests give
// failing or counting solvers).
#pragma once

#include <vector>

#include "core/fold/designmoves.h"
#include "core/fold/release3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct zfoldmate;
struct zitem;

struct zrefoldstandins {
  // Folds the fold selection to the angle: 1 folded, 2 not reachable; the
  // reached fold values go to out.
  int (*setfoldanglesdeg)(zdoc_tag* doc, int mode, float degrees, std::vector<zsavedangle>* out) = nullptr;
  void (*solverprepare)(zdoc_tag* doc, zfolddesign* design) = nullptr;
  int (*solverfolddomains)(zfolddesign* design, int mode) = nullptr;
  void (*solverdesignsetup)(zdoc_tag* doc, zfolddesign* design) = nullptr;
  void (*computedesignpose)(zdoc_tag* doc, zfolddesign* design) = nullptr;
  bool (*foldagainstfaces)(zfold* fold) = nullptr;
  // Attaches a mate without partner to the nearest design without folds
  // and mates; the attachment's code.
  int (*attachmate)(zdoc_tag* doc, zfoldmate* mate) = nullptr;
  // Recomputes a copy whose faces were marked changed.
  void (*solverrecompute)(zdoc_tag* doc, zfolddesign* design) = nullptr;
};
extern zrefoldstandins gstandins;

int setfoldanglesdeg(zdoc_tag* doc, int mode, float degrees, std::vector<zsavedangle>* out);
void solverprepare(zdoc_tag* doc, zfolddesign* design);
int solverfolddomains(zfolddesign* design, int mode);
void solverdesignsetup(zdoc_tag* doc, zfolddesign* design);
void computedesignpose(zdoc_tag* doc, zfolddesign* design);
bool foldagainstfaces(zfold* fold);
int attachmate(zdoc_tag* doc, zfoldmate* mate);
void solverrecompute(zdoc_tag* doc, zfolddesign* design);
// The pose marks of every design of the fold selection cleared: its faces' changed
// marks and its working folds' pose-due marks.
void clearposemarks(zdoc_tag* doc);
