// Two cut-out loops of a design that came to overlap: one loses the part
// the other covers.
#pragma once

struct zdoc_tag;
struct zholesec;

// The other loop taken out of the loop to trim (at 0.005). The result is
// kept only when the area shrank by more than 0.005 times the loop's length
// and at least 80 percent of its length remains; it then replaces the
// loop's items (and its tree, when it has one). Answers whether the loop
// was trimmed; otherwise it is left as it was.
bool trimoverlapbyloop(zdoc_tag* doc, zholesec* loop, const zholesec* other);
