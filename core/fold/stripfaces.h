// Cutting a bent face of a design copy into flat strips joined by folds,
// so that an animation of the bend can be written as turning folds alone.
#pragma once

#include <vector>

struct zdoc_tag;
struct zfacebend;
struct zfold;
struct zfolddesign;
struct zfoldface;

// One animated bent face and the strips it was cut into.
struct zstriprecord {
  zfoldface* masterface = nullptr;  // the bent face in the master design
  zfolddesign* master = nullptr;
  zfoldface* face = nullptr;        // the face at the same place in the copy
  zfolddesign* copy = nullptr;
  std::vector<zfoldface*> strips;   // in order; the first is the copy's face itself
  std::vector<zfold*> folds;        // folds[i] joins strips[i - 1] and strips[i]; folds[0] none
  int count = 0;                    // strips, 3 to 30
  float length = 0.0f;              // of the bend, across its bounding fold
  float pitch = 0.0f;               // of the inner strips
  float margin = 0.0f;              // width of the first and last strip
  zfacebend* setaside = nullptr;    // the face's bend surface, owned until freed
};

// Cuts the record's face of its copy design into strips across its bend,
// in the frame where the bend's first bounding fold runs along x. The
// first strip keeps the face; each later one is a new face joined to the
// one before by a fold of rule 206, the folds following the bounding fold
// the design lists first. The folds that touched the face go to the strip
// nearest them. False, the face untouched, for a face without a bend
// surface or whose outline the cuts do not cross.
bool splitbentface(zdoc_tag* doc, zstriprecord* record);
// Frees what the record owns and clears it.
void freestriprecord(zstriprecord* record);
