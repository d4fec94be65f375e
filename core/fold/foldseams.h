// Fold seams: after every face is placed, the two faces of a fold are drawn
// together at its middle, and the mesh vertices along the fold of bending
// faces meet half-way with merged normals.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zfold;
struct zmeshgroup;
struct zpt3;

// Closes the seams reachable from the placed faces (reached mark 1).
void closefoldseams(zdoc_tag* doc, zfolddesign* design);
void closefoldseam(zfolddesign* design, zdoc_tag* doc, zfold* fold);
// The world point of the middle of the face's adjacent fold f, and its flat
// position; false when the face has no seam point for it.
bool foldseampoint(int f, zfoldface* face, zpt3* point, float flat[2]);
// Moves the group's vertices by the world offsets of the two surfaces,
// fading into the face (or along the bend profile when given).
void spreadseamoffset(bool thick, zfoldface* face, zpt3 first, zpt3 second, const zmeshgroup* group, bool profiled,
                      const float profile[6]);
