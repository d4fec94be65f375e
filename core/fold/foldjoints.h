// Joints between fold chains: whether one chain continues another smoothly
// (and the arc or line that joins them), short cut ends dropped from a
// chain, and small kinks smoothed out of every fold chain.
#pragma once

struct zfolddesign;
struct zgeomline;
struct zitem;

// True when the end of the chain and the start of the item join smoothly;
// the joint (an arc, or a straight line) is written either way.
bool bridgechains(const zitem* chain, const zitem* item, zgeomline* joint);
// A short cut item (rule 1 or 261, under 0.5) at either end that turns off
// its neighbour's line is dropped.
void trimchainends(zitem** chain);
// At every sharp joint of a fold chain where a short item meets one at
// least three times as long, the short item goes and its neighbours meet
// at its middle.
void dropfoldkinks(zfolddesign* design);
