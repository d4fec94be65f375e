// The layout of one quantity of a multiple-quantity estimate loaded, its run
// settled afresh.
#pragma once

struct zdoc_tag;

// Quantity q (from 1): its layout loaded and its run reset and balanced.
void setquantitylayoutof(zdoc_tag* doc, int q);
