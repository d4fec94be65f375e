// The plot driver list belongs to the output devices, whose work has not
// landed yet; their owner deletes this and writes the body in its own file.
#include <cstring>

#include "core/lang/message.h"
#include "korvid/plotdriverlist.h"

void listplotdrivers(char* text) {
  std::memset(text, 0, kPlotDriverListSize);
  setmsg("NOTIMP");
}
