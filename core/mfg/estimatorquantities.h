// The layout of one quantity of a multiple-quantity estimate loaded, its run
// settled afresh.
#pragma once

struct zdoc_tag;
struct zlayestim;
struct zlayout;

// Quantity q (from 1): its layout loaded and its run reset and balanced.
void setquantitylayoutof(zdoc_tag* doc, int q);
// Quantity q (from 1) loaded as it stands: a fixed run kept, else balanced.
void loadquantitylayout(zdoc_tag* doc, int q);
// A layout of n one-ups of the first item, none placed yet.
zlayout* newlayout(zlayestim* c, int n, float width, int run, float height);
// The quantities' layouts written to and read back from the LAYMQ. records
// (restoremq: 1 when they were rebuilt).
void savemq(zdoc_tag* doc);
int restoremq(zdoc_tag* doc);
