#include "iface/drags.h"

#include "core/geom/dragconstruct.h"
#include "korvid/constructarcs.h"
#include "korvid/context.h"
#include "korvid/dragsolvers.h"
#include "korvid/viewmarkers.h"

namespace {
// Makes the caller's pair current for the body and, when asked, the default
// pair again afterwards.
struct zdragcontext {
  zdragcontext(zdoc_tag* doc, zview_tag* view, bool restore = true) : restore_(restore) {
    isetcurrdocview(doc, view);
  }
  ~zdragcontext() {
    if (restore_) isetcurrdocview(nullptr, nullptr);
  }
  zdragcontext(const zdragcontext&) = delete;
  zdragcontext& operator=(const zdragcontext&) = delete;
  bool restore_;
};
}  // namespace

void iinitdraginfo(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag) {
  zdragcontext c(doc, view);
  iinitdraginfo_impl(drag);
}

void icleardraginfo(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag) {
  zdragcontext c(doc, view);
  icleardraginfo_impl(drag);
}

void isetmovedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p, zcoord_tag q) {
  zdragcontext c(doc, view);
  isetmovedrag_impl(drag, sel, p, q);
}

void isetrotatedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                    zcoord_tag r) {
  zdragcontext c(doc, view);
  isetrotatedrag_impl(drag, sel, centre, r);
}

void isetrotatemovedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                        zcoord_tag r) {
  zdragcontext c(doc, view);
  isetrotatemovedrag_impl(drag, sel, centre, r);
}

void isetscaledrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                   zcoord_tag r) {
  zdragcontext c(doc, view);
  isetscaledrag_impl(drag, sel, centre, r);
}

void isetnmovedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p, zcoord_tag q,
                   int32_t n) {
  zdragcontext c(doc, view);
  isetnmovedrag_impl(drag, sel, p, q, n);
}

void isetnrotatedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                     zcoord_tag r, int32_t n) {
  zdragcontext c(doc, view);
  isetnrotatedrag_impl(drag, sel, centre, r, n);
}

void isetscalexdrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                    zcoord_tag r, float fy) {
  zdragcontext c(doc, view);
  isetscalexdrag_impl(drag, sel, centre, r, fy);
}

void isetscaleydrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag centre,
                    zcoord_tag r, float fx) {
  zdragcontext c(doc, view);
  isetscaleydrag_impl(drag, sel, centre, r, fx);
}

void isetanglemovedrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p,
                       zcoord_tag q, float angle) {
  zdragcontext c(doc, view);
  isetanglemovedrag_impl(drag, sel, p, q, angle);
}

void isetvermirrordrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p,
                       int32_t flag) {
  zdragcontext c(doc, view);
  isetvermirrordrag_impl(drag, sel, p, flag);
}

void isethormirrordrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p,
                       int32_t flag) {
  zdragcontext c(doc, view);
  isethormirrordrag_impl(drag, sel, p, flag);
}

void isetfourmirrordrag(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zselection* sel, zcoord_tag p,
                        int32_t flag) {
  zdragcontext c(doc, view);
  isetfourmirrordrag_impl(drag, sel, p, flag);
}

zitem* igetdragitems(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zcoord_tag cursor) {
  zdragcontext c(doc, view);
  return igetdragitems_impl(drag, cursor);
}

zitem* igetdragitems2(zdoc_tag* doc, zview_tag* view, zdraginfo_tag* drag, zcoord_tag p1, zcoord_tag p2,
                      zcoord_tag p3) {
  zdragcontext c(doc, view);
  return igetdragitems2_impl(drag, p1, p2, p3);
}

zitem* igetrectblenddrag(zcoord_tag* corner1, zcoord_tag* corner2, float radius) {
  return igetrectblenddrag_impl(corner1, corner2, radius);
}

void igetdragfilewinlines(zdoc_tag* doc, zview_tag* view, zitem* item, zitem** list, uint8_t /*restore*/) {
  zdragcontext c(doc, view);
  igetdragfilewinlines_impl(item, list);
}

void igetdragimagelines(zdoc_tag* doc, zview_tag* view, zitem* item, zitem** list, uint8_t /*restore*/) {
  zdragcontext c(doc, view);
  igetdragimagelines_impl(item, list);
}

void itransformselitems(zdoc_tag* doc, zview_tag* view, int kind, zdraginfo_tag* drag) {
  zdragcontext c(doc, view);
  itransformselitems_impl(kind, drag);
}

void iSCCalcDragAngs(zcoord_tag* a, zcoord_tag* b, float anga, float angb, float* radius, zcoord_tag* centre,
                     zcoord_tag* junction, uint8_t* failure) {
  iSCCalcDragAngs_impl(a, b, anga, angb, radius, centre, junction, failure);
}

void iCSCalcDragAngs(zcoord_tag* a, zcoord_tag* b, float anga, float angb, float* radius, zcoord_tag* centre,
                     zcoord_tag* junction, uint8_t* failure) {
  iCSCalcDragAngs_impl(a, b, anga, angb, radius, centre, junction, failure);
}

void iSCCalcDragSangConRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float ang, float r, float* angle,
                           zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign) {
  iSCCalcDragSangConRad_impl(a, b, p, ang, r, angle, centre, junction, failure, sign);
}

void iCSCalcDragEangConRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float ang, float r, float* angle,
                           zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign) {
  iCSCalcDragEangConRad_impl(a, b, p, ang, r, angle, centre, junction, failure, sign);
}

void iSCCalcDragEangConRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float ang, float r, float* angle,
                           zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign) {
  iSCCalcDragEangConRad_impl(a, b, p, ang, r, angle, centre, junction, failure, sign);
}

void iCSCalcDragSangConRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float ang, float r, zcoord_tag* angle,
                           zcoord_tag* centre, zcoord_tag* junction, uint8_t* failure, float* sign) {
  iCSCalcDragSangConRad_impl(a, b, p, ang, r, angle, centre, junction, failure, sign);
}

void iSCCalcDragRadConSang(zcoord_tag* p0, zcoord_tag* p1, zcoord_tag* p2, float ang, float* angle, float* radius,
                           zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* q, uint8_t* failure) {
  iSCCalcDragRadConSang_impl(p0, p1, p2, ang, angle, radius, centre, junction, q, failure);
}

void iCSCalcDragRadConEang(zcoord_tag* p0, zcoord_tag* p1, zcoord_tag* p2, float ang, float* angle, float* radius,
                           zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* q, uint8_t* failure) {
  iCSCalcDragRadConEang_impl(p0, p1, p2, ang, angle, radius, centre, junction, q, failure);
}

void iSCCalcDragRadConEang(zcoord_tag* p0, zcoord_tag* p1, zcoord_tag* p2, float ang, float* angle, float* radius,
                           zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* foot, zcoord_tag* q,
                           uint8_t* failure) {
  iSCCalcDragRadConEang_impl(p0, p1, p2, ang, angle, radius, centre, junction, foot, q, failure);
}

void iCSCalcDragRadConSang(zcoord_tag* p0, zcoord_tag* p1, zcoord_tag* p2, float ang, float* angle, float* radius,
                           zcoord_tag* centre, zcoord_tag* junction, zcoord_tag* foot, zcoord_tag* q,
                           uint8_t* failure) {
  iCSCalcDragRadConSang_impl(p0, p1, p2, ang, angle, radius, centre, junction, foot, q, failure);
}

void iSCCalcDragRad(zcoord_tag* a, zcoord_tag* b, zcoord_tag* p, float* angle, float* startangle, float* radius,
                    zcoord_tag* centre) {
  iSCCalcDragRad_impl(a, b, p, angle, startangle, radius, centre);
}

zcoord_tag iarc3pts(float x1, float y1, float x2, float y2, float x3, float y3, float* radius, int* failed,
                    int* flag) {
  return iarc3pts_impl(x1, y1, x2, y2, x3, y3, radius, failed, flag);
}

zcoord_tag iarcatfinx(zcoord_tag p, float a, float b, float c, float* radius) {
  return iarcatfinx_impl(p, a, b, c, radius);
}

zcoord_tag iarcatfiny(zcoord_tag p, float a, float b, float c, float* radius) {
  return iarcatfiny_impl(p, a, b, c, radius);
}

zcoord_tag iarcendcenx(zcoord_tag p1, zcoord_tag p2, float x) { return iarcendcenx_impl(p1, p2, x); }
zcoord_tag iarcendceny(zcoord_tag p1, zcoord_tag p2, float y) { return iarcendceny_impl(p1, p2, y); }

zcoord_tag iarcradfinx(zcoord_tag p, float r, float theta, float dx, float centre[2], int* found) {
  return iarcradfinx_impl(p, r, theta, dx, centre, found);
}

zcoord_tag iarcradfiny(zcoord_tag p, float r, float theta, float dy, float centre[2], int* found) {
  return iarcradfiny_impl(p, r, theta, dy, centre, found);
}

zcoord_tag iarcradpts(zcoord_tag p1, zcoord_tag p2, float r) { return iarcradpts_impl(p1, p2, r); }
zcoord_tag iSnapLen(zcoord_tag p1, zcoord_tag p2, float* length) { return iSnapLen_impl(p1, p2, length); }
zcoord_tag iSnapRad(zcoord_tag p1, zcoord_tag p2, zcoord_tag x, float* radius) {
  return iSnapRad_impl(p1, p2, x, radius);
}

int idethand(float a, float b, zcoord_tag p, zcoord_tag e) { return idethand_impl(a, b, p, e); }
zcoord_tag iPtPtAng(zcoord_tag p, zcoord_tag r, float angle) { return iPtPtAng_impl(r, p, angle); }
zcoord_tag imidangpoint(zcoord_tag p, float angle, zcoord_tag q) { return midangpoint(p, angle, q); }
zcoord_tag iMidAngP(zcoord_tag p, float angle, zcoord_tag q) { return midangpoint(p, angle, q); }
zcoord_tag iPtAngLen(zcoord_tag p, float angle, float length, zcoord_tag r) {
  return iPtAngLen_impl(p, angle, length, r);
}
zcoord_tag idetendarc(zcoord_tag p, float radius, zcoord_tag q) { return dragarcend(p, radius, q); }

int igetsnapangletangents(zdoc_tag* doc, zview_tag* view, zcoord_tag point, zsnapangle* entries, int32_t capacity,
                          const char* text) {
  zdragcontext c(doc, view);
  return igetsnapangletangents_impl(point, entries, capacity, text);
}

float igetmarkersize(zwnddata_tag* window) { return igetmarkersize_impl(window); }
int igetNumFixedMfgLayers() { return igetNumFixedMfgLayers_impl(); }
const char* igetMfgLayerSecName(int index) { return igetMfgLayerSecName_impl(index); }
