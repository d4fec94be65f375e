// Keeping an array of copies in step with what it copies: the steps from
// the copied block and its gutters, and the copies laid out again.
#pragma once

struct zdoc_tag;
struct zfolddesign;

// Each step of the array (directions 1 and 2) = the copied block's size
// along it plus its gutter.
void arraysteps(zdoc_tag* doc);
// For an array that copies designs: with relayout the copies are fitted to
// the fill again and the first one placed; otherwise, with more than one
// copy, their counts and area offsets are brought up to date in place. The
// view is asked to draw the copies again.
void arrayrefresh(zdoc_tag* doc, int relayout);
// The array's copies refreshed in place when the design is one it copies.
void refresharraycopies(zdoc_tag* doc, zfolddesign* design);
// The fill of the container the array copies onto measured again: its
// loops, their low corner and widths, the copies laid out over them.
void rebuildarrayfill(zdoc_tag* doc);
