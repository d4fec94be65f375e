// The lights of a 3D document: the light sphere their bulbs sit on in the
// window, the angles for a bulb dragged to a window point, and the lights
// that follow the view.
#pragma once

struct zdoc_tag;
struct zview_tag;

// Lays out the light sphere of the view's camera in the 3D state.
void lightsphere(zdoc_tag* doc, zview_tag* view);
// Window position and drawing size of a bulb at azimuth and elevation in
// degrees (the sphere laid out before).
void bulbposition(zdoc_tag* doc, zview_tag* view, float azimuth, float elevation, int* x, int* y, float* size);
// Azimuth and elevation (radians) that bring light index's bulb, or a new
// light's, nearest to the window point.
void findlightangles(zdoc_tag* doc, zview_tag* view, int x, int y, int index, bool newlight, float* azimuth,
                     float* elevation);
