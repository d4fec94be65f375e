// The tangent constructions, trims, follow and pick helpers of the drawing
// tools come with their own work; until then they answer "NOTIMP".
#include "core/geom/toolgeom.h"
#include "core/lang/message.h"

int iarc_to_geomline_impl(zgeomline*, const zcoord_tag*, float, int*) {
  setmsg("NOTIMP");
  return 0;
}
void geomcrossing(const zgeomline*, const zgeomline*, zcoord_tag*, int* count) {
  if (count != nullptr) *count = 0;
  setmsg("NOTIMP");
}
zitem* bezierfromline(zitem* bezier, const zitem*) {
  setmsg("NOTIMP");
  return bezier;
}
int igettrimtype_impl(const zgeomline*, const zgeomline*, int, zcoord_tag, zcoord_tag, char*, char*) {
  setmsg("NOTIMP");
  return 0;
}
zcoord_tag ipoint_at_angle_impl(const zgeomline*, float, int, int) {
  setmsg("NOTIMP");
  return {0.0f, 0.0f};
}
bool itangent_point_impl(zgeomline, float, float, float, float, zcoord_tag*) {
  setmsg("NOTIMP");
  return false;
}
void icalchints_impl(zplothints*, const zitem*) { setmsg("NOTIMP"); }
zitem* idetailitemlist_impl(const zitem*) {
  setmsg("NOTIMP");
  return nullptr;
}
int idofollowdirect_impl(zcoord_tag, zcoord_tag, float, float, int, zitem**, zitem*, float*) {
  setmsg("NOTIMP");
  return 2;
}
void iprompt_select_impl(zcoord_tag, int, int, int, zpickresult*) { setmsg("NOTIMP"); }
zcoord_tag ihandlepoint2_impl(const zitem*, int) {
  setmsg("NOTIMP");
  return {0.0f, 0.0f};
}
