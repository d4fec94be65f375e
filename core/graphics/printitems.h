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
// Drops an image's decoded pixels when nothing else uses them.
void unloadimagedata(zimageitem* item);
