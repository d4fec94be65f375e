// Exported services of pointer drags: the previews of the transform tools,
// the compound-element solvers, arc constructions and snapping, snap
// directions, point constructions, the marker size and the fixed
// manufacturing layer names.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "korvid/snapangles.h"
#include "korvid/transformdrags.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zselection;
struct zwnddata_tag;

// ---- transform previews (the document and view are current meanwhile)
void iinitdraginfo(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag);
void icleardraginfo(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag);
void isetmovedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p, zcoord_tag q);
void isetrotatedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                    zcoord_tag r);
void isetrotatemovedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                        zcoord_tag r);
void isetscaledrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                   zcoord_tag r);
void isetnmovedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p, zcoord_tag q,
                   int32_t n);
void isetnrotatedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                     zcoord_tag r, int32_t n);
void isetscalexdrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                    zcoord_tag r, float fy);
void isetscaleydrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                    zcoord_tag r, float fx);
void isetanglemovedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p,
                       zcoord_tag q, float angle);
void isetvermirrordrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p,
                       int32_t flag);
void isethormirrordrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p,
                       int32_t flag);
void isetfourmirrordrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p,
                        int32_t flag);
zitem* igetdragitems(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zcoord_tag cursor);
zitem* igetdragitems2(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zcoord_tag p1, zcoord_tag p2,
                      zcoord_tag p3);
zitem* igetrectblenddrag(zcoord_tag* corner1, zcoord_tag* corner2, float radius);
// The last argument is kept for the callers; the default document and view
// are made current again on return in any case.
void igetdragfilewinlines(zdoc_tag* doc, zview_tag* view, zitem* item, zitem** list, uint8_t restore);
void igetdragimagelines(zdoc_tag* doc, zview_tag* view, zitem* item, zitem** list, uint8_t restore);
void itransformselitems(zdoc_tag* doc, zview_tag* view, int kind, zdraginfo_tag* drag);

// ---- compound elements
void iSCCalcDragAngs(zcoord_tag* a, zcoord_tag* b, float anga, float angb, float* radius, zcoord_tag* centre,
                     zcoord_tag* junction, uint8_t* failure);
void iCSCalcDragAngs(zcoord_tag* a, zcoord_tag* b, float anga, float angb, float* radius, zcoord_tag* centre,
                     zcoord_tag* junction, uint8_t* failure);
void iSCCalcDragSangConRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float ang, float r, float* angle,
                           zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign);
void iCSCalcDragEangConRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float ang, float r, float* angle,
                           zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign);
void iSCCalcDragEangConRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float ang, float r, float* angle,
                           zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign);
void iCSCalcDragSangConRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float ang, float r, zcoord_tag* angle,
                           zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign);
void iSCCalcDragRadConSang(zcoord_tag* p0, zcoord_tag* p1, zcoord_tag* p2, float ang, float* angle, float* radius,
                           zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* q, uint8_t* failure);
void iCSCalcDragRadConEang(zcoord_tag* p0, zcoord_tag* p1, zcoord_tag* p2, float ang, float* angle, float* radius,
                           zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* q, uint8_t* failure);
void iSCCalcDragRadConEang(zcoord_tag* p0, zcoord_tag* p1, zcoord_tag* p2, float ang, float* angle, float* radius,
                           zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* foot, zcoord_tag* q,
                           uint8_t* failure);
void iCSCalcDragRadConSang(zcoord_tag* p0, zcoord_tag* p1, zcoord_tag* p2, float ang, float* angle, float* radius,
                           zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* foot, zcoord_tag* q,
                           uint8_t* failure);
void iSCCalcDragRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float* angle, float* startangle, float* radius,
                    zcoord_tag* centre);

// ---- arc constructions and snapping
zcoord_tag iarc3pts(float x1, float y1, float x2, float y2, float x3, float y3, float* radius, int* failed,
                    int* flag);
zcoord_tag iarcatfinx(zcoord_tag p, float a, float b, float c, float* radius);
zcoord_tag iarcatfiny(zcoord_tag p, float a, float b, float c, float* radius);
zcoord_tag iarcendcenx(zcoord_tag p1, zcoord_tag p2, float x);
zcoord_tag iarcendceny(zcoord_tag p1, zcoord_tag p2, float y);
zcoord_tag iarcradfinx(zcoord_tag p, float r, float theta, float dx, float centre[2], int* found);
zcoord_tag iarcradfiny(zcoord_tag p, float r, float theta, float dy, float centre[2], int* found);
zcoord_tag iarcradpts(zcoord_tag p1, zcoord_tag p2, float r);
zcoord_tag iSnapLen(zcoord_tag p1, zcoord_tag p2, float* length);
zcoord_tag iSnapRad(zcoord_tag p1, zcoord_tag p2, zcoord_tag x, float* radius);

// ---- point constructions
int idethand(float a, float b, zcoord_tag p, zcoord_tag e);
// The line's point first, the point to project second.
zcoord_tag iPtPtAng(zcoord_tag p, zcoord_tag r, float angle);
zcoord_tag imidangpoint(zcoord_tag p, float angle, zcoord_tag q);
zcoord_tag iMidAngP(zcoord_tag p, float angle, zcoord_tag q);
zcoord_tag iPtAngLen(zcoord_tag p, float angle, float length, zcoord_tag r);
zcoord_tag idetendarc(zcoord_tag p, float radius, zcoord_tag q);

// ---- snap directions, markers, layers
int igetsnapangletangents(zdoc_tag* doc, zview_tag* view, zcoord_tag point, zsnapangle* entries, int32_t capacity,
                          const char* text);
float igetmarkersize(zwnddata_tag* window);
int igetNumFixedMfgLayers();
const char* igetMfgLayerSecName(int index);
