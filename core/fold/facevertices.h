// The 3D vertices of a face mesh for display: one per mesh point in the
// face's own frame, or one on each board surface when thickness is shown,
// the points of a fold's bend moved along the fold's cross section.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfacenode;
struct zfacemesh;
struct zfold;

// A fold's folded board across its line: points 0 to 11 (x the shift along
// the group direction, y the offset across the board, the vertex moving by
// -y along the normal), then in x the sine of the normal's tilt at each.
struct zcrosssection {
  float p[24][2];
};

// Where a mesh point in a fold's bend goes: the first surface's point,
// offset and normal sine, the second's, and the point's position in its
// group (-1 when interpolated or absent).
struct zfoldoffset {
  float q1[2] = {0, 0};
  float o1 = 0, s1 = 0;
  float q2[2] = {0, 0};
  float o2 = 0, s2 = 0;
  int k = -1;
};

// Fills the node's positions, normals and bounding sphere.
void facevertices(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfacenode* node);
// The node's cross sections and fold angles and the 3D directions of the
// mesh's groups; the number of adjacent folds.
int facecrosssections(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfacenode* node);
// For each adjacent fold of the mesh the fold of the design shown that
// stands for it (the mesh may be another design's).
void matchfacefolds(zfolddesign* design, zfacemesh* mesh, zfold** out);
// Whether the mesh point is moved by a fold profile, and where.
bool adjustfoldpoint(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zfacenode* node, const float p[2],
                     int index, zfoldoffset* out);

// Cross sections and bend profiles the vertex placement reads.
bool foldcrosssection(const zfolddesign* design, const zfold* fold, float angle, const zfoldface* face, int code,
                      zcrosssection* out);
bool specialcrosssection(const zfolddesign* design, const zfold* fold, const zfoldface* face, zcrosssection* out);
bool crosssection108(const zfolddesign* design, const zfold* fold, const zfoldface* face, zcrosssection* out);
bool crosssection103(const zfolddesign* design, const zfold* fold, float caliper, zcrosssection* out);
// The six positions across the bend of the rule code, the last the strip
// width; false when the profile service cannot answer.
bool bendprofile(const zfolddesign* design, int code, const zfold* fold, float out[6]);
// The rule code of a fold: that of its first line item; without one, that
// of its first face's outline item along it; else 2.
int foldrulecode(const zfold* fold);
// The fold's items mix rule 103 with other rules.
bool mixedfolditems(const zfold* fold);
// The 3D direction stored in a group's three further words.
struct zmeshgroup;
void setgroupdirection3d(zmeshgroup* group, const float d[3]);
void groupdirection3d(const zmeshgroup* group, float d[3]);
