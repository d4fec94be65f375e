// Exported line and arc primitives and bridged rule pieces.
#pragma once

#include "core/geom/geomtypes.h"
#include "core/geom/primitives.h"
#include "core/geom/loopwindows.h"
#include "core/model/item.h"

struct zdoc_tag;
struct zview_tag;
struct zenviron;

float iatang(const zgeomline* line);
float ifinishang(const zgeomline* line);
void itangentvec(const zgeomline* line, const zcoord_tag* point, zcoord_tag* out);
void icongeomline(const zconline* con, zgeomline* out);
// Appends a new line item from p to q to the list; returns 1.
int iadditemtolist(zitem** list, zcoord_tag p, zcoord_tag q);
// The item's pieces between its bridges, with the bridge marks, into *out.
void ibridgeline(const zitem* item, int16_t mode, zitem** out);
// A copy of the list (flag 0) or the bridged pieces of its items.
zitem* iGetBridgedLines(int32_t flag, const zitem* list);
// The parts of the item inside the box (the item is consumed).
void iclipitem(zitem* item, const zsize_tag* box, zitem** out);
// The closed outline at the distance around the line items of the list.
void iCircleItems(float distance, const zitem* list, zitem** out);
// Sections of the class lying inside the loop around the point; 1 when any.
int inearest_secclass(zdoc_tag* doc, int16_t classcode, zcoord_tag point, const zenviron* env, int32_t unused,
                      zsecclassresult* result);
// The image nearest the point within the distance; 1 when one was found.
int inearest_image(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float distance, char* text,
                   zimagepick* selection);
// The version code of the program that wrote the document.
int16_t igetDocQorvelVerNum(zdoc_tag* doc);

struct zwnddata_tag;
struct zplothints;

// ---- points, vectors and lines
// count + 1 points evenly spaced in parameter along a Bezier item; 1.
int iBezierPoints(const zitem* bezier, int count, zcoord_tag* out);
// The point through the transform of the construction section; null
// without one.
zcoord_tag* iCSecResetStartPt(const zenviron* section, zcoord_tag* point);
void icoordbyang(const zcoord_tag* p, float distance, float angle, zcoord_tag* out);
// p plus the vector times the length (under the core lock).
void icoordbyvec(const zcoord_tag* p, float length, float vx, float vy, zcoord_tag* out);
float icross_prod(zcoord_tag a, zcoord_tag b);
zcoord_tag ivector(zcoord_tag from, zcoord_tag to);
// Step and count of arcs for drawing an ellipse to a tolerance; the count.
int iellipsedt(float scale, float extent, float a, float b, float tolerance, float* step, int* count);
void ifitbezier1(const zgeomline* line, zcoord_tag* p1, zcoord_tag* p2);
// Length and angle in [0, 2 pi) of the vector between the points; returns
// the length's address.
float* igetdistangle(zcoord_tag a, zcoord_tag b, float* length, float* angle);
zcoord_tag igetstartpt(const zitem* item);
zcoord_tag igetendpt(const zitem* item);
zcoord_tag igetmidpt(const zitem* item);
// Rotation and mirror flag of a transform; returns the angle's address.
float* igetrotateandmirror(const ztransform_tag* t, int* mirrored, float* angle);
// Intersections within 0.005 of both lines; the count.
int iintersect(const zgeomline* a, const zgeomline* b, int16_t* count, zcoord_tag* p1, zcoord_tag* p2);
// Crossings of the unbounded lines into up to two points; the count (-1
// when they coincide).
int iintersectlines(zgeomline a, zgeomline b, zcoord_tag* p1, zcoord_tag* p2, zcoord_tag* p3, zcoord_tag* p4);
// Moves the start of a closed chain to the point on it.
int imovestpt(zcoord_tag* point, zitem* chain);
zcoord_tag* ipointonline(zgeomline line, float distance, zcoord_tag* out);
void iprojpoint(zcoord_tag p, zgeomline line, zcoord_tag* nearest, float* position, float* distance);
// The same for a line, arc or construction item: 1, or 0 for other kinds
// (nothing written).
int iprojpoint1(zcoord_tag p, const zitem* item, zcoord_tag* nearest, float* position, float* distance);
// The point half way along the line moved by the offset along its normal; 1.
int ievalmidoffset(zgeomline line, float offset, zcoord_tag* out);
// Composes the transform in place with a quarter turn back (0) or on (1),
// a half turn (2), the mirror y -> -y (3) or x -> -x (4); others leave it.
ztransform_tag* irepcopy_settrans(int kind, ztransform_tag* t);
zitem* ilinebezier(zitem* bezier, const zitem* line);

// ---- tangent constructions and trims
// The circle of the radius through the point touching the arc: its centre;
// the tangent-arc type, 0 when there is none.
int iarc_to_geomline(const zgeomline* arc, zcoord_tag point, float radius, zcoord_tag* centre);
// How two geometric lines trim each other at the picks: the side byte and
// whether the pick on a lies beyond the trim point; the number of crossings.
int igettrimtype(const zgeomline* a, const zgeomline* b, int mode, zcoord_tag p, zcoord_tag q, char* side,
                 char* beyond);
// The point of the arc's circle whose tangent runs at the angle, on the side
// of the pick (x, y).
zcoord_tag ipoint_at_angle(const zgeomline* line, float angle, int pickx, int picky);
bool itangent_point(zgeomline arc, float pickx, float picky, float x, float y, zcoord_tag* out);

// ---- items of a view
void icalchints(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zitem* list);
// A copy of the list for a detail, moved from one point to the other.
zitem* idetailitemlist(zdoc_tag* doc, zview_tag* view, const zitem* list, zcoord_tag from, zcoord_tag to);
// The path list (in/out) grows by the line; *out becomes its offset copy.
int idofollowdirect(zdoc_tag* doc, zview_tag* view, zcoord_tag start, zcoord_tag end, float length,
                    float distance, int side, zitem** out, zitem** chain, float* direction);
// The reference text of the item picked at the point (window units mapped
// back through the transform when one is given); empty when none.
void igetoldpickuppoint(zdoc_tag* doc, zview_tag* view, const ztransform_tag* transform, int option1,
                        int option2, int option3, const float* point, char* text);
zcoord_tag ihandlepoint2(zdoc_tag* doc, const zitem* item, int code);

// ---- window transforms (0.29 design units per pixel)
void iscaletofitrect(zwnddata_tag* window, float xmin, float xmax, float ymin, float ymax);
void iscaletofitrect2(zwnddata_tag* window, float xmin, float xmax, float ymin, float ymax);
void iscaletofitrect3(zwnddata_tag* window, float xmin, float xmax, float ymin, float ymax, float factor);
float iscaletofitrect4(float xmin, float xmax, float ymin, float ymax, float txmin, float txmax, float tymin,
                       float tymax, ztransform_tag* out);
ztransform_tag iscaletofitemptyplot(zwnddata_tag* window);
// Zooms by the factor about the point (or the window centre without one).
void izoominout(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, float factor, const zcoord_tag* point);

struct zwnddata_tag;
// A 3D document's view zoomed by the factor about the window centre, and
// zoomed to the window rectangle of two pixel corners.
void iZoom3D(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, float factor);
void iZoom3DRect(zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, int x1, int y1, int x2, int y2);
