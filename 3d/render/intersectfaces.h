// After a design's faces were cut and rebuilt, its folds find their faces
// again and the fold order is walked out from the base face once more.
#pragma once

struct zdoc_tag;
struct zfolddesign;

// Each fold takes as its first face the face whose outline holds a fold
// item from the fold's start to its end, and as its second face the one
// holding such an item the other way round (ends within 0.005); a fold
// keeps its faces unless both are found. The folds relinked.
int relinkfolds(zdoc_tag* doc, zfolddesign* design);
// Marks the base face and walks the folds in order: a fold reaching an
// unmarked second face marks it; one between two marked faces is broken;
// one whose second face is marked but not its first is turned round and
// marks its former first face.
void choosebaseface(zfolddesign* design);
