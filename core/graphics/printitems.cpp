#include "core/graphics/printitems.h"

// Print items live in each design's variables; the process keeps no table of
// its own until the print-item code arrives, so start-up fills nothing here.
void initprintitemtable() {}

#include "core/lang/message.h"

// Overlay texts of print item classes are kept with the print-item code; until
// it arrives only the classes that cannot carry an overlay have an answer.
void getprintitemoverlay(zdoc_tag*, int classcode, std::vector<uint16_t>* list, int* count) {
  if (list != nullptr) list->clear();
  *count = 0;
  if (classcode >= 1 && classcode <= 799) setmsg("NOTIMP");
}

void unloadimagedata(zimageitem*) { setmsg("NOTIMP"); }
