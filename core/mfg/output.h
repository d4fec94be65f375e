// Services of the manufacturing output that expressions use: the item a
// search command found.
#pragma once

struct zitem;

// A copy of the first item of the design file "DUPITEM.QRD" that is not a
// construction line (the caller frees it), or during a report run a copy of
// the item the run hands over; false, with no code left, without a current
// document or when the file cannot be read or holds none.
bool dupitemtemplate(zitem** out);
