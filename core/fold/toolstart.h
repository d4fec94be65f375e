// Starting the mouse-driven 3D editing tools: the records of the array
// copy, panel, plane drag, scale and tab-and-slot tools are prepared here,
// and the small services the running tools share on those records.
#pragma once

#include "core/fold/matrix3d.h"

struct zdoc_tag;
struct z3dcamera;
struct zitem;
struct ztabslottool;

// The array copy record's box of the selected designs in the array frame.
void updatearraybox(zdoc_tag* doc);
// The start points of the items measured along the 2D direction u and
// across it: the spans and the centre of that rectangle.
void outlinerect(const zitem* items, const float u[2], float centre[2], float* length, float* width);
// The hinge the panel tool's panel turns about, from its first edge: the
// edge's ends, the flat panel's direction away from the material and the
// tool's angle (with angles; else the angles kept so far stay). False when
// the edge has no face or no length.
bool setpanelframe(zdoc_tag* doc, bool angles = true);
// The panel's angle from what the user typed, dragged or picked; camera
// none outside a drag.
void panelrotation(zdoc_tag* doc, int mode, z3dcamera* camera, float x, float y);
// The plane that collisions are tested against.
void setcollisionplane(zdoc_tag* doc, const float normal[3], const float origin[3]);
void matrixcolumns(const float m[9], float first[3], float second[3], float third[3]);
void resettabslotpick(ztabslottool* tool);
