// Keeping an array of copies in step with what it copies: the steps from
// the copied block and its gutters, and the copies laid out again.
#pragma once

struct zarraycopy;
struct zdoc_tag;
struct zfolddesign;

// The copies the array lays out besides the originals: the cells of every
// area of every layer, less the first, where the originals stand unless
// they are kept where they were (the record's keep).
int arraycopycount(const zarraycopy* array);
// Where copy n (1 .. arraycopycount) stands from the originals' place in
// the first cell: layer by layer, area by area, row by row along direction
// 1. False for an n that is not one of its copies.
bool arraycopyoffset(const zarraycopy* array, int n, float out[3]);
// While the tool runs the kept originals stand in the first cell; the way
// back to where they stood when it started (false when nothing is kept).
bool keptoriginalsoffset(const zarraycopy* array, float out[3]);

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
