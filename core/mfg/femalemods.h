// The female board's modifier shapes, which the male board's regions take
// over grown by the modifier offset.
#pragma once

#include <vector>

struct zdoc_tag;
struct zitem;
struct zsize_tag;

// Copies of the female modifier shapes (rule 180) of the female board's
// edge GEOM, MOD and die-edge MOD sections whose extent meets the extent
// (every one without an extent): one closed chain per entry, sections whose
// modifier items do not close left out. The caller frees the lists.
std::vector<zitem*> femalemodifiershapes(zdoc_tag* doc, int mode, const zsize_tag* extent);
