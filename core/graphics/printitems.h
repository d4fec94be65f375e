// Print items of printed artwork.
#pragma once

// Start-up step of the print-item table.
void initprintitemtable();

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zimageitem;

// The item numbers of the layers that the document's overlay of a print item
// class (1 to 799) names; the count is 0 when the class has no overlay.
void getprintitemoverlay(zdoc_tag* doc, int classcode, std::vector<uint16_t>* list, int* count);
// The number of print items of a design ("TYPES.NITEMS"; 0 when it has none).
void getprintitemcount(zdoc_tag* doc, int16_t* count);
// The name of print item n ("TYPES.I<n>.NAME$") into text, which has room
// for *length characters and a NUL; *length is the name's length on return
// and *flag 0 when there is no such item.
void getprintitemname(zdoc_tag* doc, int number, int* flag, char* text, int* length);
// Drops an image's decoded pixels when nothing else uses them.
void unloadimagedata(zimageitem* item);
