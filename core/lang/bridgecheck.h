// Whether a document's default bridge tables can be honoured: the bridges
// that the count tables give a rule must fit its length at the width the
// width table gives it. The commands that set the tables refuse a table
// that fails the check ("UITBRI").
#pragma once

struct zdoc_tag;

// width: the width taken when the tables have no width band beyond the
// first.
bool bridgetablefits(float width, const zdoc_tag* doc);
// bridgetablefits with the document's first bridge width.
bool checkbridgetables(const zdoc_tag* doc);
// The number of bridges a count table (5 limits, a 0 ends it) gives a rule of
// length x.
int bridgecountoftable(const float* limits, float x);
