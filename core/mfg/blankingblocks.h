// Blanking blocks of the male stripping board.
#pragma once

struct zdoc_tag;

// In ":MSTRIP", every section's lines of rule type 184 moved into a new
// sub-section "BLK" plus the first one's number, under that number, class
// 950. The number of blocks made; nothing (and no code) without ":MSTRIP".
int groupblankingblocks(zdoc_tag* doc);
