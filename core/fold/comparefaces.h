// Whether a design is already in a 3D document: designs compared by the
// flat extents of their faces, allowing one common shift.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;

// The chain of designs the front end asks about (followed through the
// designs' next links).
struct zcomparerec {
  zfolddesign* designs = nullptr;
};

// The number of A's faces that B has at A's extent moved by the shift
// written; 0 or 1 from the design extents when no face matches.
int32_t comparedesignfaces(const zfolddesign* a, const zfolddesign* b, float shift[2]);
