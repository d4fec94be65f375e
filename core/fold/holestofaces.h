// Holes that fall inside a re-formed face move into it.
#pragma once

struct zdoc_tag;
struct zfoldface;
struct zholesec;

// Each loop of nesting code 2 or more whose point 30 % along it lies in the
// face's extent: a code-2 loop moves whole into the face when that point
// lies inside the outline (tolerance 0.02); a loop of a higher code gives
// the face its items whose middles lie inside, and keeps none. The face
// takes the moved items as holes and into its "INSIDE" section (made at
// 200 when missing). The number of items moved.
int cutfaceholes(zdoc_tag* doc, zholesec* holes, zfoldface* face);
