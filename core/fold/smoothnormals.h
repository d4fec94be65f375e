// Vertex normals of imported solid models: smooth across gently curved
// surfaces, broken at edges by giving the polygons beyond an edge vertices
// of their own.
#pragma once

struct z3dmesh;
struct z3dmodel;

// Nothing for a part that has normals already or no vertex.
void smoothnormals(z3dmesh* part);
void smoothsolidnormals(z3dmodel* solid);
