// Services of the manufacturing output that expressions use: the item a
// search command found, and the names of the output processes.
#pragma once

struct zitem;

// A copy of the first item of the design file "DUPITEM.QRD" that is not a
// construction line (the caller frees it); false, with no code left, when
// the file cannot be read or holds none.
bool loadfirstitem(zitem** out);
// The name of output process n (1..15) into a ten-character field, blank
// padded (no terminator); "**********" above 15.
void processname(int n, char name[10]);
