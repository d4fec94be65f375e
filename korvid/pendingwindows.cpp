// The command layer windows come with later work. Until then the display
// check answers "NOTIMP" without a complaint (the in-memory raster has full
// colour), and the information box is written to standard error.
#include <cstdio>

#include "core/lang/message.h"
#include "korvid/cmdwindows.h"

char* checkdisplaycaps() {
  setmsg("NOTIMP");
  return nullptr;
}

void showinfobox(const char* text) { std::fprintf(stderr, "PlenorCAD Message: %s\n", text); }

void closecmdwindows() { setmsg("NOTIMP"); }
