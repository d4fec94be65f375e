// The layout of one quantity of a multiple-quantity estimate loaded, its run
// settled afresh.
#pragma once

struct zdoc_tag;

// Quantity q (from 1): its layout loaded and its run reset and balanced.
void setquantitylayoutof(zdoc_tag* doc, int q);
// Quantity q (from 1) loaded as it stands: a fixed run kept, else balanced.
void loadquantitylayout(zdoc_tag* doc, int q);
