// Closing the joint where a first item (line, arc or Bezier) should end and
// a second begin: both are extended along their own curves and trimmed to
// the intersection of the extensions nearest the joint; two collinear
// straight items are merged instead.
#pragma once

struct zitem;

// Two new items meeting at the chosen intersection; both outs stay none when
// the extensions do not meet.
void joinatintersect(const zitem* first, const zitem* second, zitem** newfirst, zitem** newsecond);
// The two items take the joined geometry; two collinear straight items are
// merged into the first, the second left as a zero-length straight item at
// its end. "UILCON", both unchanged, when neither is possible.
void mergeintersect(zitem* first, zitem* second);
// Whether mergeintersect would join the two (tried on copies); the items are
// not changed and the message code is left blank.
bool itrymergeintersect_impl(const zitem* first, const zitem* second);
