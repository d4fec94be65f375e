// Fold transforms: each face placed in 3D from the face across a fold and
// the fold's angle.
#pragma once

#include <vector>

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zfolddesign;
struct zfold;
struct zfoldmate;
struct zselnode3d;

zmatrix3d foldrotation3d(const float axis[3], const float point[3], float angle);
void plainfoldtransform(zfold* fold);
struct zfoldface;
// The second face's transform across a fold of which one or both faces bend.
// A segment of a curved fold asked for itself (not through its master) is
// never placed from the faces' tables alone.
void bentfoldtransform(zfolddesign* design, zfold* fold, zfoldface* first, zfoldface* second, int closure,
                       bool asked = true);
void cyclecolumns3d(int direction, zmatrix3d* t);
void orthonormalise3d(zmatrix3d* t);
int workingfoldposition(const zfolddesign* design, const zfold* fold);
int calcft(zdoc_tag* doc, zfolddesign* design, zfold* fold, bool update);
// The faces of a design placed again along its tree folds, in list order
// (each fold after the fold that places its first face).
void posetreefolds(zdoc_tag* doc, zfolddesign* design);
int calcftfolds(zdoc_tag* doc, zfolddesign* design, zfold* list);
void refolddesignfaces(zdoc_tag* doc, zfolddesign* design);
void refoldall(zdoc_tag* doc);
void markfoldfaceschanged(zfold* fold);
void recalcdesignfolds(zdoc_tag* doc, zfolddesign* design);
void refreshdesign3d(zdoc_tag* doc, zfolddesign* design);
void rebuilddesign3d(zdoc_tag* doc, zfolddesign* design);
void rebuildandrefoldall(zdoc_tag* doc);
void refreshall3d(zdoc_tag* doc);
// The designs joined to the design by engaged mates, depth first.
void collectmated(zfolddesign* design, bool withvertex, zfolddesign** out, zfoldmate** mates, int* count,
                  int capacity);
// The designs of the selection lists with all designs mated to them, each
// group led by its leading design; the number of designs. With mates given,
// each design's entry there is the mate that joins it to a design before it
// in its group (none for a group's leading design).
int mategroups(zdoc_tag* doc, zselnode3d* const* lists, int nlists, bool withvertex, zfolddesign** result,
               int capacity, zfoldmate** mates = nullptr);
// The designs of the fold selection with those mated to them (vertex mates
// left out), each group led by its leading design.
std::vector<zfolddesign*> selectedmatedesigns(zdoc_tag* doc);
// The designs of the lists with the designs mated to them, each joined
// design brought to its group's leading design through its joining mate.
void refoldmatedgroups(zdoc_tag* doc, zselnode3d* first, zselnode3d* second);
void refoldselectedgroups(zdoc_tag* doc);
// The same for the designs of a list of design nodes.
void refoldnodegroups(zdoc_tag* doc, const zselnode3d* nodes);
// The designs of the fold selection and those mated to them refreshed;
// with the full flag also refolded.
void refoldselection(zdoc_tag* doc, bool full);
