// Texts as solid meshes for the 3D widgets: the glyph outlines of a
// TrueType face (as the core's text measuring finds and measures them)
// filled into triangles and extruded into a slab.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfont;

// A filled text in its own plane: x along the text, y up, the ink's
// extent centred on the origin.
struct ztextmesh {
  std::vector<float> points;         // x, y a vertex
  std::vector<uint32_t> triangles;   // three vertex indices each
  std::vector<std::vector<float>> contours;  // the closed outlines, x, y a point
  float width = 0.0f, height = 0.0f; // the ink's extent
  bool empty() const { return triangles.empty(); }
};

// The face and style the 3D texts are drawn in: the TrueType font given,
// else the document's current text font when it is TrueType, else a plain
// sans face.
void textmeshface(zdoc_tag* doc, const zfont* font, char* face, int facesize, int* style);
// The text (code page 936 bytes) filled, scaled so that its ink stands
// height high. Empty when the face is missing or the text has no ink.
ztextmesh buildtextmesh(const char* face, int style, const char* text, int length, float height);

// Fills the mesh's contours (nonzero winding, holes left open) into its
// points and triangles; false when they cannot be filled.
bool fillcontours(ztextmesh* mesh);

// The mesh as a slab from depth d0 to d1 along its normal: both faces and
// the walls along the outlines, as triangles of three corners (positions
// and unit normals, three floats a corner, in the text's frame: x, y, and
// the depth as z).
void extrudetextmesh(const ztextmesh& mesh, float d0, float d1, std::vector<float>* positions,
                     std::vector<float>* normals);
