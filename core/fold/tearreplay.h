// A tear-away saved with a design replayed when the design is built again:
// the folds its tear made (named "T..." in the saved fold state) are torn
// once more, so that the saved angles find their folds.
#pragma once

struct zdoc_tag;
struct zfolddesign;

// In mode 0, when the design's first saved fold name begins with "T" and
// the source document holds animation variables: the tear is found from
// the rule that fold was named after and its steps torn again (a piece per
// plain "T" fold, a strip when "T2"/"T3" folds were saved). The number of
// steps torn; 0 when nothing was replayed.
int restoretearsteps(zdoc_tag* doc3d, zdoc_tag* source, int mode, zfolddesign* design);
