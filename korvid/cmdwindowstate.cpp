/*
 * Reports the text window's cursor column and returns its output to the normal attribute; both
 * functions cope with there being no text window.
 */
#include "korvid/cmdwindowstate.h"

#include "core/lang/consoleline.h"
#include "korvid/cmdwindows.h"
#include "korvid/textwindow.h"

int commandwindowstate() {
  if (textwindowdc() == nullptr) return 2;
  return gtextwindow.column;
}

void textmodeon() {
  if (textwindowdc() == nullptr || gtextwindow.attr == kConNormal) return;
  flushconsole();
  // The cursor address must lie within the row, so a column past the last is pulled back.
  const int column = gtextwindow.column > gtextwindow.columns ? gtextwindow.columns : gtextwindow.column;
  outposition(column < 1 ? 1 : column, gtextwindow.row);
  outchar(kConNormal);
  flushconsole();
}
