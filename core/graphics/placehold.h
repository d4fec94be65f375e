// Artwork placeholders placed in a panel by PLACEHOLD.
#pragma once

#include <vector>

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zseldata;

// The sections of the class that a walk of the whole design with an item
// filter of the given classes and rule types (and, when given, the item
// number blocks of extra) reaches, in tree order.
std::vector<zitemtree*> filteredsections(zdoc_tag* doc, const char* classes, const char* types, int classcode,
                                         const zseldata* extra = nullptr);

// One more than the highest placeholder number of the document (1 when it
// has none).
int nextplaceholdnumber(zdoc_tag* doc);
// True when the four line items form a closed rectangle with square
// corners; it is then made counter-clockwise, starting at the side that
// runs most like the first side given.
bool isartrectangle(zitem** items);

struct ztransform_tag;
// Measures the design's panel that matches the content design's panel (by
// area code) into the content design's variables L, D, L2, D2, OFFX and
// OFFY (inches when its "UNI$" begins with "I"); the transform places the
// content's lower left corner at the panel loop's. False when there is no
// such panel.
bool measureplaceholderpanel(zdoc_tag* design, zdoc_tag* content, ztransform_tag* out);
// The transform moved so that the design's lower left corner lands on its
// origin.
void placeatlowerleft(zdoc_tag* design, const ztransform_tag* transform, ztransform_tag* out);
