// Bend rulings of fold domains.
#pragma once

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;
struct zfolddomain;
struct zfacebend;
struct zbendstrip;
struct zitem;
struct zitemtree;

// Rulings for all faces, then the bend-point clean-up; sets the design's
// bends-valid flag unless a fold failure is recorded.
void makebends(zdoc_tag* doc, zfolddesign* design, bool replace);
void buildbendrulings(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int pass, bool replace);
// The number of passes (1 or 2); the ruling count, the two pairs of strip
// ends and the strips used.
int bendstripends(zfold* fold, bool curved, zfolddomain* domain, int* count, float p[4], float q[4],
                  zbendstrip** first, zbendstrip** second);
float bendoffsetline(zfolddesign* design, zfolddomain* domain, int pass, zfold* fold, const float p[4],
                     const float q[4], zcoord_tag* dir, ztransform_tag* frame, zgeomline* line, zgeomline* offset);
void creaserange(const zgeomline& offset, const zfolddomain* domain, const ztransform_tag& frame, float tol, float* s0,
                 float* s1);
bool rulinginside(const zfacebend* table, const zfolddomain* domain, zcoord_tag start, zcoord_tag end);
void insidepointaway(zitem* outline, zitemtree* tree, zcoord_tag* out);
// Drops a first or last ruling that is short and turns away or crosses its
// neighbour.
void trimendrulings(zfolddomain* domain);
