// Check and repair of the face outlines of a 3D design after its faces were
// built: outlines with gaps, that retrace themselves, fall apart into
// several loops or enclose no area are rebuilt from the face's own chains
// or from the fold lines around the face, and installed counter-clockwise in
// the face and in the other designs made from the same source.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfoldface;
struct zitemgroup;
struct zitem;

// What the outline's chains call for: 1 a rebuild from its own chains (no
// chain closes), 2 one from the folds (closed chains lying apart), 0 none.
int outlineneedsrebuild(zdoc_tag* doc, const zitem* outline);
// Every face of the design in list order; the result of the last face's
// repair step (1 when an outline was installed).
int repairfaceoutlines(zdoc_tag* doc, zfolddesign* design);
// The outline rebuilt from its own chains and the folds no chain covers,
// unless its longest chain already closes; noted as a bad design when the
// rebuild had to bridge gaps.
int rebuildfaceoutline(zfolddesign* design, zdoc_tag* doc, zfoldface* face);
// The outline made of the fold lines around the face; 0 when it has none.
int outlinefromfolds(zdoc_tag* doc, zfolddesign* design, zfoldface* face);
// The groups (consumed) joined as the face's outline; an outline of no area
// keeps the present one. 1 when installed.
int installfaceoutline(zitemgroup* groups, zfoldface* face, zdoc_tag* doc, zfolddesign* design);
