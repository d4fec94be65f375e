// Tear-fold bridges on fold lines and the tidying of face edge chains:
// fold-line items under a tear-fold extra line show a short bridge in their
// middle, edge chains lose the items that double back and the notches next
// to bridges, and outline slivers at the ends of cut stretches of a fold go.
#pragma once

struct zfold;
struct zfolddesign;
struct zfoldface;
struct zitem;

// The item's midpoint lies within 0.02 of a tear-fold extra line (a main
// item of rule 4 or 9 listed as a tear fold).
bool ontearfgroup(const zfolddesign* design, const zitem* item);
// Some item of rule 4 or 9 of the list lies on a tear-fold line and no
// other item does not.
bool allontearfgroups(const zfolddesign* design, const zitem* list);
// Items of rule 4 or 9 longer than 5 on a tear-fold line are split round
// their middle, the middle 0.5 taking rule 105.
void inserttearfbridges(const zfolddesign* design, zitem* list);
// Items doubling back over their neighbour merged; with more than six items
// three-item notches beside a rule 102 or 105 item removed (true when one
// was); with more than three items adjacent rule 105 pairs made cuts.
bool tidyedgechain(zitem** chain);
// Outline items of the face under 0.045 long where one of its folds changes
// to or from rule 103 are removed, their neighbours meeting at the change.
zfoldface* snapfacetocutsegs(const zfolddesign* design, zfoldface* face);
// The face mesh's name for the same fitting, once the face takes a new
// outline.
void fitfacefolds(const zfolddesign* design, zfoldface* face);
// Folds whose line has consecutive items of two different positive rule
// types are marked mixed.
void markmixedfolds(zfolddesign* design);
// The same for one fold (for a walk of the folds that does more).
void markmixedfold(zfold* fold);
// A gap over 0.01 between consecutive items.
bool chainhasgaps(const zitem* chain);
