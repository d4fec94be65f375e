// The drag element painter and the direction glyphs come
// with the rest of the drag feedback work; until then each answers "NOTIMP"
// and draws nothing. The figures are drawn by dragdraw.cpp.
#include "core/lang/message.h"
#include "korvid/dragpaint.h"

void dragelement(int) { setmsg("NOTIMP"); }
void directionglyph(int, int, int) { setmsg("NOTIMP"); }
void dragpaint(int32_t, int32_t) { setmsg("NOTIMP"); }
