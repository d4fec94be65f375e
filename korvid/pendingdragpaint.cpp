// The drawing of drag elements, value labels and glyphs comes with the
// drag feedback work; until then each answers "NOTIMP" and draws nothing.
#include "core/lang/message.h"
#include "korvid/dragpaint.h"

void dragline(zcoord_tag, zcoord_tag, int) { setmsg("NOTIMP"); }
void dragarc(zcoord_tag, zcoord_tag, zcoord_tag, float) { setmsg("NOTIMP"); }
void dragcircle(zcoord_tag, float, int) { setmsg("NOTIMP"); }
void dragguide(zcoord_tag, float) { setmsg("NOTIMP"); }
void dragelement(int) { setmsg("NOTIMP"); }
void dragbox(zcoord_tag, zcoord_tag, int) { setmsg("NOTIMP"); }
void dragecho(zcoord_tag, zcoord_tag, int) { setmsg("NOTIMP"); }
void directionglyph(int, int, int) { setmsg("NOTIMP"); }
void dragpaint(int32_t, int32_t) { setmsg("NOTIMP"); }
