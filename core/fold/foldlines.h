// Fold lines rebuilt from the outlines of the two faces they join, so that
// a fold follows its faces and has a vertex wherever another fold ends on it.
#pragma once

struct zdoc_tag;
struct zfolddesign;
struct zfold;
struct zitem;

void buildfoldline(zdoc_tag* doc, zfolddesign* design, zfold* fold);
// The fold-type items of the first face's outline that also lie on the
// second face's outline, turned to run in the fold's direction; none when
// there are none.
zitem* sharededgeitems(const zfold* fold);
// Splits the fold's items where another fold of the design ends on them.
void splitatfoldends(zfolddesign* design, zfold* fold);
int foldlinerule(const zfold* fold);
