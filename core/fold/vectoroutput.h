// The 3D view written out as a flat design of its visible edges.
#pragma once

struct zdoc_tag;
struct zitemtree;
struct z3dstate;
struct z3dcamera;

// The background picture's size, when the 3D document has one.
bool backgroundsize(zdoc_tag* doc, float* w, float* h);
// The scene's extent as the camera projects it.
void projectedscene(const z3dstate* state, const z3dcamera* camera, float* w, float* h);

// The picture's pixel size for a scene of w by h: 4000 pixels shared in
// proportion, neither side above 2400.
void vectorpicturesize(float w, float h, int* width, int* height);
struct zview_tag;
// The working view's camera fitted for that picture: to the background
// picture's size, else to the scene as it projects, narrowed so the scene
// fills the picture's proportion.
void fitvectorcamera(zdoc_tag* doc, const z3dstate* s, zview_tag* work, int* width, int* height);
// The edges (a section tree, consumed) mirrored in y under a new top
// section " " as "EDGES" (100); mode 0 saves that design as the file (1
// saved, 0 not), any other mode compares it with the file's design. The
// document's own top section and file name are kept.
int writeedgedesign(zdoc_tag* doc, zitemtree* edges, int mode, const char* file);
