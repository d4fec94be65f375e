// A chain put in the order of the closed loops its items form.
#pragma once

struct zitem;

// The items of the chain ordered loop after loop (loops of mode 7 at the
// tolerance: outer loops before the ones inside them), each loop in its
// running order. As that mode does, parts that close no loop and loops too
// short to count are dropped; the chain's items are consumed.
void looporderlist(zitem** chain, float tolerance);
