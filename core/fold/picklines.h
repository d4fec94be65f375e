// Picking the outline line of a face of a folded design under the cursor,
// for the panel tool and the 3D construction lines.
#pragma once

#include <cstdint>

struct z3dcamera;
struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zpickindex;

struct zpickline {
  zfolddesign* design;
  zfoldface* face;
  void* third;
  float start[2], end[2];     // the picked item on its face
  float start2[2], end2[2];   // a second pair when the pick was split
  float snap[2];              // start, end or middle nearest the cursor
  int32_t flag;
  float first3d[3];
  // Filled by completepicklines.
  float start3d[3], end3d[3];
  float normal[3];            // towards the viewer
  float perp[3];              // in the face, across the line
  float dir3d[3];
  float depth;                // of the snap point from the eye
  float snapdistance;         // on the screen
  int16_t near;               // the snap point lies within the tolerance
  int16_t conline;            // a construction line drawn in 3D
  // Also filled by completepicklines: the face's mesh points at the line's
  // start and end (-1 where none lies within 0.02) and the window
  // positions of start3d and end3d.
  int32_t meshindex[2] = {-1, -1};
  float endpx[2][2] = {};
};

// The flat extent of a face (minimum x, y, maximum x, y): its outline
// section's when it has one, else the ends of its outline items; false
// when it has neither.
bool faceflatbox(const zfoldface* face, float box[4]);
// (point - eye) . normal at the face point (negative when the normal faces
// the eye); the point (when asked) is the face point at p (the outline's
// start when none) moved off the face, towards the eye for a positive side
// and away from it for a negative one: by half the caliper for a face drawn
// with both surfaces, else by 0.0001.
float faceviewpoint(z3dcamera* camera, zfolddesign* design, zfoldface* face, int side, const float* p,
                    float normal[3], float point[3]);
// The window pixel of the face point moved by the offset along the face's
// normal there (the moved point too, when asked).
void facepointtopixel(z3dcamera* camera, zfolddesign* design, zfoldface* face, float offset, const float facept[2],
                      float pixel[2], float point[3] = nullptr);
// A face point under the cursor: lifted by the offset towards the eye and
// seen in the window.
struct zpanelcandidate {
  int16_t hit = 0;
  float distance = 0.0f;          // pixels from the cursor
  float depth = 0.0f;             // of the lifted point from the eye
  float facept[2] = {0.0f, 0.0f};
  float point[3] = {0.0f, 0.0f, 0.0f};  // the lifted point
};
// The face point lifted by the offset towards the eye and projected: when
// it shows nearer the cursor (x, y) than best, best takes its distance and
// it becomes the candidate; false (nothing changed) otherwise.
bool panelcandidate(z3dcamera* camera, zfolddesign* design, zfoldface* face, float offset, const float facept[2],
                    float x, float y, float* best, zpanelcandidate* candidate);
// At most six picked lines nearest the eye first; depthlimit between 0 and
// 1e10 leaves out lines more than 1.2 times it behind the point under the
// cursor; nearonly keeps only records whose snap point is within the
// tolerance. With an index of the scene's faces (pickindex.h) only the
// faces whose boxes reach the cursor are looked at, with the same result.
int picklines(zdoc_tag* doc, z3dcamera* camera, float tolerance, float depthlimit, float x, float y, bool nearonly,
              zpickline records[6], const zpickindex* index = nullptr);
// Each record near the cursor lends its snap point to the records of other
// faces that are not near and whose line (extended by caliper + 0.1 at both
// ends) passes within caliper + 0.1 of it: they snap to its projection on
// their line and become near.
void sharenearsnaps(zpickline* records, int count);
// The 3D ends, direction, normal and across direction of each record, the
// mesh points at its ends and, with a camera, the ends' window positions.
void completepicklines(z3dcamera* camera, zpickline* records, int count);
// Appends the face's edge between the flat points a and b to the 3D
// state's picked edges (code 99) when its image passes within the
// tolerance of the cursor; true when it did.
bool addpickedsegment(zdoc_tag* doc, z3dcamera* camera, zfolddesign* design, zfoldface* face, const float a[2],
                      const float b[2], float x, float y, float tolerance);
// The nearest construction line or contact segment of the 3D state under
// the cursor as a snap record (snapnearestline): 0 none, 1 a construction
// line, 2 a contact segment or a line drawn in 3D.
struct zsnaprecord;
int snapconlines3d(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tolerance, zsnaprecord* out);
// The faces under the cursor (again with the faces it just misses, by a
// board's thickness and a half), at most six nearest the eye: where two of
// them meet along an edge of both, each one's edge is picked as above.
// Returns the edges picked.
int pickfacepairs(zdoc_tag* doc, z3dcamera* camera, float x, float y, float tolerance);
