#include "core/graphics/printitems.h"

// Print items live in each design's variables; the process keeps no table of
// its own until the print-item code arrives, so start-up fills nothing here.
void initprintitemtable() {}

#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"

void getprintitemcount(zdoc_tag* doc, int16_t* count) {
  float n = 0;
  *count = 0;
  if (doc != nullptr && getrealvarbyname(doc, "TYPES.NITEMS", &n) != 0 && n > 0)
    *count = static_cast<int16_t>(n < 32767.0f ? n : 32767.0f);
}

void getprintitemname(zdoc_tag* doc, int number, int* flag, char* text, int* length) {
  const int room = *length;
  *flag = 0;
  *length = 0;
  if (room > 0) text[0] = '\0';
  char name[40];
  std::snprintf(name, sizeof name, "TYPES.I%d.NAME$", number);
  if (doc == nullptr || room <= 0 || gettextvarbyname(doc, name, text, room) == 0) return;
  *flag = 1;
  *length = static_cast<int>(std::strlen(text));
}

// Overlay texts of print item classes are kept with the print-item code; until
// it arrives only the classes that cannot carry an overlay have an answer.
void getprintitemoverlay(zdoc_tag*, int classcode, std::vector<uint16_t>* list, int* count) {
  if (list != nullptr) list->clear();
  *count = 0;
  if (classcode >= 1 && classcode <= 799) setmsg("NOTIMP");
}

void unloadimagedata(zimageitem*) { setmsg("NOTIMP"); }
