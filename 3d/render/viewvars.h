// The view and display settings of a 3D document kept in its variables:
// "FOLD." in the 3D document itself, "FOLDA." in a flat design that was
// folded once. Readers of the view, the lights and the display switches,
// and the angles a view keeps to go back to on a fit.
#pragma once

struct zdoc_tag;
struct zview_tag;
struct z3dcamera;

// The camera from the source's variables; 0 (default camera) when the view
// angle is not stored or there is no source.
int readview3d(zdoc_tag* source, zdoc_tag* doc, z3dcamera* camera);
// The camera and the display switches of doc's 3D state; same result.
int readviewsettings3d(zdoc_tag* source, zdoc_tag* doc, z3dcamera* camera);
// Only the display switches, the camera keeps its place; 0 without a
// stored thickness.
int restoreviewparams3d(zdoc_tag* source, zdoc_tag* doc, z3dcamera* camera);
// A flat design added to a 3D document brings its view along.
void adoptdesignview3d(zdoc_tag* source, zdoc_tag* doc, zview_tag* view);
// The light table of doc's 3D state from the source's variables.
void readlightvars(zdoc_tag* source, zdoc_tag* doc);
// The camera's azimuth, elevation and roll kept for the next fit.
void saveviewangles(zview_tag* view);
