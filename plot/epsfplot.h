// EPSF plot output: the layer between the plot primitives and the vector
// writer. It selects pens (dash, width and colour of 27 pens from the
// tuning), hands lines, arcs, Bezier curves and style markers to the writer
// as items, and merges runs of smoothly joined arcs into single cubic Bezier
// curves so that the file holds few, smooth curves.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zitem;

// Opens the output file and resets the pen, dash and chain state; in plot
// mode the description is "Plenor EPSF plotter output".
void openepsfoutput(const char* name, bool plotmode, char* description);
// Writes the plot header (after loading the device's tuning) for the extent.
void writeepsfplot(const char* device, const char* description, const zsize_tag* extent);
// Finishes the file (trailer, end-of-job byte of the tuning); a failure of
// the run is left as the message code.
void finishepsfoutput();
void plotepsfsegment(const zgeomline* line, int pen);
void plotepsfitem(zitem* item);
void plotepsfcurve(zitem* bezier, int code);
void selectepsfdash(int pen);
void selectepsfpen(int pen);
void setepsfcolour(float c, float m, float y, float k);
void epsfstyleitem(int style, int cap, float width);
// A marker section item ("F", "S", "G") handed to the writer.
void epsfmarker(const char* name, int value, float width);
void endepsfpath();
void flushepsfchain();
// Hands an item straight to the writer (the writer frees it).
void vecoutitem(zitem* item);
// The number of items the arc chain holds (tests).
int epsfchainlength();
// Tries to fit one cubic to the chain of line and arc items: true with the
// control points.
bool fitarcchain(const zitem* chain, zcoord_tag* p1, zcoord_tag* p2, zcoord_tag* p3);
