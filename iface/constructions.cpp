/*
 * Exposes tangent and fillet constructions, passing elements and pick points to the core solvers
 * and returning their radius, type or point. Several exports are two views of one solver,
 * differing in what they keep or in a flag. Only the fillet drag depends on call order: the init
 * form comes first, then the plain form for each move.
 */
#include "iface/constructions.h"

#include "core/geom/concircles.h"
#include "core/geom/tangentcons.h"
#include "core/lang/message.h"

int ipoint_arc_type(zgeomline arc, zcoord_tag point, zcoord_tag pick) {
  // Same solver call as ipoint_on_arc, which keeps the point and drops the type.
  int type = 0;
  arcpointtangent(arc, point, pick, &type);
  return type;
}

zcoord_tag ipoint_on_arc(zgeomline arc, zcoord_tag point, zcoord_tag pick) {
  int type = 0;
  return arcpointtangent(arc, point, pick, &type);
}

float iradius_to_geomline(const zgeomline* line, zcoord_tag p, zcoord_tag q, zcoord_tag* centre) {
  return iradius_to_geomline_impl(line, p, q, centre);
}

float iinit_rad_geomlines(const zgeomline* line1, zcoord_tag pick1, const zgeomline* line2, zcoord_tag pick2,
                          zcoord_tag q, zcoord_tag* centre) {
  // The final true starts the drag by choosing the branch; iradius_to_geomlines passes false to
  // stay on it, so the fillet does not jump between solutions as the cursor moves.
  return radiusthroughpoint(line1, pick1, line2, pick2, q, centre, true);
}

float iradius_to_geomlines(const zgeomline* line1, zcoord_tag pick1, const zgeomline* line2, zcoord_tag pick2,
                           zcoord_tag q, zcoord_tag* centre) {
  return radiusthroughpoint(line1, pick1, line2, pick2, q, centre, false);
}

int iarc_to_geomlines(const zgeomline* line1, const zgeomline* line2, float pickradius, float radius,
                      zcoord_tag* point) {
  return iarc_to_geomlines_impl(line1, line2, pickradius, radius, point);
}

int iline_to_arcs_type(const zgeomline* arc1, zcoord_tag pick1, const zgeomline* arc2, zcoord_tag pick2) {
  return iline_to_arcs_type_impl(arc1, pick1, arc2, pick2);
}

int16_t iconlinetype2(const ztanelem* e1, const ztanelem* e2, zcoord_tag pick1, zcoord_tag pick2, int16_t* type) {
  int t = 0;
  const bool found = tanlinetype(pick1, e1, pick2, e2, &t);
  // The type is forced to 0 when no line is found, so a partial value of t never reaches the
  // caller. A null type asks only whether a line exists.
  if (type != nullptr) *type = static_cast<int16_t>(found ? t : 0);
  return found ? 1 : 0;
}

int imakeconradius(const ztanelem* e1, const ztanelem* e2, float radius, int type, zgeomline* out) {
  return imakeconradius_impl(e1, e2, radius, type, out);
}

int imakeconthrough(const ztanelem* e1, const ztanelem* e2, zcoord_tag pick1, zcoord_tag pick2, zcoord_tag q,
                    zgeomline* out, int* type, int* flag) {
  const int result = imakeconthrough_impl(e1, e2, pick1, pick2, q, out, type, flag);
  // Runs on success and failure alike, which leaves the result as the caller's sign of the
  // outcome.
  clearmsg();
  return result;
}
