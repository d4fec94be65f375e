// Whether two item chains have the same shape: one carried onto the other by
// a turn and a shift, with or without a mirror.
#pragma once

#include "core/geom/geomtypes.h"

struct zitem;

// True when the chains match; t then carries the first onto the second.
bool chainscongruent(const zitem* a, const zitem* b, bool mirror, ztransform_tag* t);
// The transform carrying p1 along d1 onto p2 along d2 (the second chain
// seen mirrored with the flag) always goes into t; true when it makes the
// chains match within 0.02.
bool chainsmatchat(zcoord_tag p1, zcoord_tag p2, zcoord_tag d1, zcoord_tag d2, bool mirror, const zitem* a,
                   const zitem* b, ztransform_tag* t);
