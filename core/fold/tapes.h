// Tear tapes laid on the board: the items of tear-tape rules kept as
// coloured strips, one sub-section "S1", "S2", ... per chain of the tape
// under a section "TAPES" (class 17). A strip's header carries the class
// 1000 plus the tape's colour number, stroke 1 and the tape's width.
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemtree;

// Takes the tape items (the list is cleared). With an outline section the
// "TAPES" section is added to it, numbered 10 above its last item, and
// returned; without one the caller owns the returned section. None for no
// items.
zitemtree* maketapessection(zdoc_tag* design, zitem** tapes, zitemtree* outline);
