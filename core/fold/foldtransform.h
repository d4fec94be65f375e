// Fold transforms: each face placed in 3D from the face across a fold and
// the fold's angle.
#pragma once

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zfold;

zmatrix3d foldrotation3d(const float axis[3], const float point[3], float angle);
void plainfoldtransform(zfold* fold);
void cyclecolumns3d(int direction, zmatrix3d* t);
void orthonormalise3d(zmatrix3d* t);
int workingfoldposition(const zfolddesign* design, const zfold* fold);
int calcft(zdoc_tag* doc, zfolddesign* design, zfold* fold, bool update);
int calcftfolds(zdoc_tag* doc, zfolddesign* design, zfold* list);
void refolddesignfaces(zdoc_tag* doc, zfolddesign* design);
void refoldall(zdoc_tag* doc);
void markfoldfaceschanged(zfold* fold);
