// Automatic rubber pieces made ready for storing: separators cut into their
// outlines, the doubled split lines (open-outs) kept out of the way while
// that happens and put back after.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemgroup;
struct zRubberParams;
struct zRubberType;
struct zRubberTypeSelect;

// The separator placement lives with the rubber tooling, which installs it;
// without it the pieces keep the separators they have. It places them on
// every group, uservals[0] holding the group's index into the types and
// selIndex its selection; items of the avoid list keep separators off.
using zrubberseparatorplacer = void (*)(zdoc_tag* doc, const zRubberParams* params, const zitem* avoid,
                                        const zRubberTypeSelect* sels, int count, const zRubberType* types,
                                        int typecount, zitemgroup* groups);
void setrubberseparatorplacer(zrubberseparatorplacer placer);

// The pieces' type codes index the types; their uservals[0] come back as
// they were. With splitlines set the doubled
// split lines are taken out of each outline first and those starting on it
// put back after the separators; the others are dropped. Mode is kept for
// callers that pass 0.
void prepareautorubberpieces(zdoc_tag* doc, const zRubberParams* params, const zitem* extraedges,
                             const zRubberTypeSelect* sels, int count, const zRubberType* types, int typecount,
                             int splitlines, int mode, zitemgroup* pieces);
