// The strip group of a carton: the board edge's cross-section swept along
// the edge-band runs of its faces, drawn in the design's profile colour
// with the carton's buffers. Its triangles are the master's render
// record's; its vertices and their normals come from the fold model's
// profile of the design's pose.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfolddesign;
struct z3dcamera;
struct zmatrix3d;

// The strip vertices of the design in world coordinates, in the rendering
// frame (three floats a vertex, normals alike) and its triangles; false
// when the design has no strip group.
bool stripgrouparrays(zdoc_tag* doc, zfolddesign* design, std::vector<float>* positions, std::vector<float>* normals,
                      std::vector<uint32_t>* triangles);
// Draws the design's strip group (kept in buffers while its pose stays);
// nothing without one or in an edge pass.
void drawstripgroup(zdoc_tag* doc, const z3dcamera* camera, zfolddesign* design, const zmatrix3d* drag);
// The strip buffers of one design, or of all (the GL names deleted while
// the context is live).
void releasestripbuffers(const zfolddesign* design, bool live);
void releaseallstripbuffers(bool live);
// Strip buffers made since the start (reuse checks).
int64_t stripbuffersbuilt();
