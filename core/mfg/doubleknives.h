// Double knives of a layout: cut lines of neighbouring one-ups that lie on
// one another are kept once, in knife sections beside the one-ups, with the
// bridges and nicks of all copies merged; the copies are set aside in the
// designs. Also the knife inquiry (the length saved), the knife error lines
// and the knife tolerances shared with the overlap command.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Tolerances and kept rule type of the last knife or overlap command.
struct zknifesettings {
  float coincidence = 0.0254f;  // T
  float nearby = 1.016f;        // N
  int keptrule = 32767;         // K
};
zknifesettings& knifesettings();

// The double-knife engine over the one-ups below the section. Command mode
// writes knife sections; set-variable mode only answers whether there are
// double knives; inquiry mode answers the length saved. Returns the number
// of knives found (or the saved length through *saved); the message code
// tells failures ("INCDUP", "WILONE", "WILUPD", "LNCLOS", ...).
enum class zknifemode { command, variable, inquiry };
int runknives(zdoc_tag* doc, zitemtree* section, zknifemode mode, bool keepgiven, float* saved);

// The length of cut rule that fixing the double knives of ":L1" of the
// current document saves (0 without ":L1"); the message code is blank after.
float knifeinquiry();

// Coincidence of two rules within tol: they run on one line or circle and
// share a stretch longer than tol. *distance is the largest gap between them.
bool rulescoincide(const zgeomline& a, const zgeomline& b, float tol, float* distance);

// The knife error-line list (copies of close pairs, held by the core).
zitem* igetknifeerrlines_impl();
void iclearknifeerrlines_impl();
// Undoes a double-knife fix of the layout: the knife sections of ":L1" go
// (its one-ups stay) and the rules set aside in the included designs are
// cut rules again; LAY.KNIFE becomes -1.
void iundodoubleknife_impl(zdoc_tag* doc);
// The double knives left in the layout: rules of type 99 longer than 0.005,
// outside includes and the tool and group classes (3..99, 900..998,
// 1001..1999).
int icheckdoubleknives_impl(zdoc_tag* doc);
