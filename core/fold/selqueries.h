// Orientation frames of 3D designs and small queries over the 3D
// selection.
#pragma once

#include <vector>

#include "core/fold/helpers3d.h"
#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct zview_tag;
struct zfolddesign;
struct zselnode3d;
struct zdesignrange;

// The rotation is a signed permutation of the axes.
bool isaxisaligned(const zmatrix3d& rotation);
// The frame in which the design stands square to the axes: a solid's
// placement, else the transform of the face most of its five largest faces
// are square to (the base face ranks first). No faces: frame unchanged.
void orthoframe(const zfolddesign* design, zmatrix3d* frame);
// True when a node selects a part rather than a whole design.
bool partselected(const zselnode3d* first);
// The parts picked in the design selection are let go: the designs they
// belong to stay selected, whole.
void droppieceselection(zdoc_tag* doc);
// The axis of a unit vector lying along one, else -1.
int axisofvector(zpt3 v);
void unitaxis(int axis, zpt3* v);
// pi minus the angle between a and b, negated with the flag.
float turnangle(bool negate, zpt3 a, zpt3 b);

struct zfoldface;
struct z3dstate;
struct z3dbendsel;
struct zselnode3d;
struct zdesignrange;

// The width of segment 1, 2 or 3 of a bend zone and its fold angle (pi
// flat): without bend data 0 and pi; without a segment record the whole
// width, flat.
float bendsegment(const zfoldface* face, int segment, float* angle);
// The face whose bend the selection names: the first face of the bend
// segment selection, else the face with bend data of the selected fold.
zfoldface* selectedbendface(const z3dstate* state, const z3dbendsel* bend);
// The selected bend as one record: the one named by design and fold when
// set, else the first panel of the bend segment selection (its segment
// bits as the sides); design 0 when no bend is selected.
z3dbendsel currentbendsel(const z3dstate* state);
// The frame of the largest design from first through last (off-stage
// designs only with the flag): a solid counts twice its radius, a folded
// design the width plus height of its master's design section.
void largestdesignframe(zfolddesign* first, zfolddesign* last, bool offstage, zmatrix3d* frame);
// The same over the selected designs.
void largestselframe(zdoc_tag* doc, zmatrix3d* frame);
// The designs that are their own master or carry a solid, each solid once
// (its first design), in list order; the caller frees the array with
// delete[]. None for none.
zfolddesign** originaldesigns(zfolddesign* first, int* count);
// True when the con-line is named by either con-line selection list.
bool conlineselected(zdoc_tag* doc, const void* conline);
// The index of a point equal to p within 0.005 on every axis, else of the
// nearest one; count must be above 0.
int nearestpointindex(zpt3 p, const zpt3* points, int count);
// The last of a stretch group's points equal within 0.005 on every axis to
// p carried into the scene by the face's transform; -1 when none is.
int pointmatchindex(const zfoldface* face, const zpt3* points, int count, zpt3 p);
// 1 when the design is selected (a node without part names it, or any
// node when it has no solid), 2 when a part of another design on its solid
// is, else 0; the first node that tells decides.
int designselstate(zdoc_tag* doc, const zfolddesign* design);
// Element 0 is 0; element i (1 .. count) belongs to the i-th design: the
// next number from start + 1 when it is selected, else 0.
std::vector<int> numberselected(zdoc_tag* doc, int count, int start);
// The state's design ranges that hold a selected design's number, each
// once, in the order they were first met.
std::vector<const zdesignrange*> selectedranges(zdoc_tag* doc);
// The union of the 3D extents of the selected designs seen through the
// transform (3x3 by rows, then a centre; none for none): minimum x, y, z,
// then maximum x, y, z. False when nothing is selected.
bool selectionextent(zdoc_tag* doc, const float* transform, float extent[6]);
// The extent the view is fitted to: unless folded designs and solids are
// selected together, a solid stays out when the state skips solids or only
// a part of it is selected, a folded design when the state skips folded
// designs. The frame is the largest selected design's when the state
// squares the view to it (the extent is then measured in it), else the
// identity. False when nothing counts, or at once when both kinds are
// skipped.
bool viewselectionextent(zdoc_tag* doc, zmatrix3d* frame, float extent[6]);
// Every selected design counted, in the frame of the same rule: their
// number.
int selectionextentall(zdoc_tag* doc, zmatrix3d* frame, float extent[6]);
// The frame of the same rule, and the extent of every selected design in
// it; false when nothing is selected.
bool selectionframeextent(zdoc_tag* doc, zmatrix3d* frame, float extent[6]);
// The view's camera fitted to what viewselectionextent counts, whose frame
// and extent come back too: 1, or 0 (the camera untouched) while a plane
// or panel drag runs (edit modes 1, 3, 5) or when nothing counts.
int fitselection(zdoc_tag* doc, zview_tag* view, zmatrix3d* frame, float extent[6]);

// The bend segment (1 to 3) a flat point of the face lies in, by its
// distance from the bend's start line along the bend's axis; 0 for a face
// without bend data or segment record, or whose bend is not segmented.
int bendsegmentat(const zfoldface* face, const float point[2]);

// Index lookups: -1 when nothing matches.
// The place of the record in the array (the record itself, not an equal
// one).
template <class T>
int recordindex348(const T* array, int count, const T* record) {
  for (int i = 0; array != nullptr && i < count; ++i)
    if (&array[i] == record) return i;
  return -1;
}
// The entry whose reference (the member ref) names the record.
template <class E, class R>
int entryindex32(const E* array, int count, const R* record, R* E::*ref) {
  for (int i = 0; array != nullptr && i < count; ++i)
    if (array[i].*ref == record) return i;
  return -1;
}
struct zstretch;
struct zstrentry;
// The face's entry among the stretch face entries.
int strfaceindex(const zstretch* stretch, const zfoldface* face);
// The place of the record itself among the records, else of the record
// whose flat point lies nearest its own; count must be above 0.
int nearestrecordindex(const zstrentry* records, int count, const zstrentry* record);
// The last node of a list linked through next; none for none.
template <class N>
N* lastnode(N* node) {
  if (node == nullptr) return nullptr;
  while (node->next != nullptr) node = node->next;
  return node;
}
