// Artwork placeholders placed in a panel by PLACEHOLD.
#pragma once

struct zdoc_tag;
struct zitem;

// One more than the highest placeholder number of the document (1 when it
// has none).
int nextplaceholdnumber(zdoc_tag* doc);
// True when the four line items form a closed rectangle with square
// corners; it is then made counter-clockwise, starting at the side that
// runs most like the first side given.
bool isartrectangle(zitem** items);
