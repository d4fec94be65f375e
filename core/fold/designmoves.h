// Moving folded designs in space, and copying and refreshing them: faces and
// folds of two designs are matched by their place in the flat design.
#pragma once

#include <vector>

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct zfoldmate;

void transformdesign(const zmatrix3d& t, zfolddesign* design);
void transformselection(zdoc_tag* doc, const zmatrix3d& t);
void transformdesignframes(zdoc_tag* doc, const zmatrix3d& t, zfolddesign* design);
void shiftdesign(zdoc_tag* doc, zfolddesign* design, float dx, float dy, float dz);
void shiftdesigns(zdoc_tag* doc, zfolddesign* first, float dx, float dy, float dz);
void foldlinesorigin(const zfold* list, float out[2]);
void shiftfoldlines(const float offset[2], zfold* list);

// Distance of flat points as the geometry kernel measures it.
float placedistance(float ax, float ay, float bx, float by);
zfoldface* parallelface(zfolddesign* a, zfolddesign* b, const zfoldface* face);
// The score by which a face of the list matches the face's flat place.
float placescore(zfoldface* face, zfoldface* other);
zfoldface* matchitembyplace(zfoldface* face, zfoldface* list);
zfold* nearestfoldto(zfolddesign* design, const zfold* fold);
zfold* nearestfoldlike(zfolddesign* design, bool folds, bool matefolds, const zfold* fold);
zfold* mapfold(zfolddesign* a, zfolddesign* b, const zfold* fold);
zfold* nearestfoldin(zfold* fold, zfold* list);
zfoldmate* nearestmate(zfolddesign* design, const zfoldmate* mate);
void copydesignfaces(zfolddesign* source, zfolddesign* target);
void copydesignfolds(zdoc_tag* doc, zfolddesign* source, zfolddesign* target, bool fresh, bool exact,
                     zfoldface* oldfaces, zfold* oldfolds);
void copydesignmates(zfolddesign* source, zfolddesign* target);
void copymatefolds(zfolddesign* source, zfolddesign* target);
// The bends of the folds and the fold-domain tables of the faces, taken
// pairwise in list order, with every pointer between them carried into the
// target's own records.
void copybenddata(zfolddesign* source, zfolddesign* target);
// The bends of matching mate folds point at the target's face tables.
void remapmatefoldbends(zfolddesign* source, zfolddesign* target);
// The target takes copies of the source's faces and folds where its own
// stood. Its mates are carried as carryattachments does in the mode given;
// by default a target with mates keeps them by place (its faces are the
// source's), one without takes the source's.
void refreshdesignfrom(zdoc_tag* doc, zfolddesign* source, zfolddesign* target, int attachmode = -1);
std::vector<zfolddesign*> distinctmasters(zfolddesign* const* designs, int count);

struct zsavedangle {
  zfold* fold;
  zfolddesign* design;
  int active;
  float angle;
};
void applysavedangles(zdoc_tag* doc, const std::vector<zsavedangle>& list);
