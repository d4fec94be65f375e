/*
 * Builds two number codes, the decimal one with the fixed letter D and the main one with the
 * dimension's own letter, then lets the units code pick which are written and in what order.
 */
#include "core/cmds/dimformattexts.h"

#include <cstdio>

#include "core/model/propdefaults.h"

void formatcodetext(char letter, int digits, bool dot, char* out) {
  const char* tail = letter == 'F' ? "/" : letter == 'Q' ? "//" : letter == 'S' ? "`" : "";
  std::snprintf(out, 16, "%d%s%s", digits, dot ? "." : "", tail);
}

void dimformattext(int unittype, bool alternate, const zdimprops& d, char* out) {
  out[0] = '\0';
  if (unittype < 0) return;
  if (unittype == 0) unittype = alternate ? 2 : 1;
  char p[16], q[16];
  formatcodetext('D', d.mmdec, d.trailz != 0, p);
  // With format Q, ndec 3 and trailz set, q becomes "3.//".
  formatcodetext(d.format, d.ndec, d.trailz != 0, q);
  switch (unittype) {
    case 2: case 6: std::snprintf(out, 64, " FORMAT %s", p); break;
    case 3: case 7: std::snprintf(out, 64, " FORMAT2 %s FORMAT %s", p, q); break;
    case 4: case 8: std::snprintf(out, 64, " FORMAT %s FORMAT2 %s", p, q); break;
    default: std::snprintf(out, 64, " FORMAT %s", q); break;
  }
}
