// Selecting the construction lines of the 3D view, one by one or by a
// window, and toggling designs in the design selection.
#pragma once

struct zdoc_tag;
struct z3dconlinerec;

// Adds the line to the selection of its kind (0 or 1): 1, or 2 when it is
// selected already (nothing added); 0 for no line.
int selectconline(zdoc_tag* doc, z3dconlinerec* line, int kind);
