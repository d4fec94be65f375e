// Item numbers of a section: the numbers present, the next free one, the
// step of new items.
#pragma once

struct zitemtree;

// The largest item number at or below n held in the section (0 when none);
// also the result.
int previtemnum(zitemtree* section, int n, int* out);
