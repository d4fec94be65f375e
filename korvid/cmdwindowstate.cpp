#include "korvid/cmdwindowstate.h"

#include "korvid/cmdwindows.h"
#include "korvid/textwindow.h"

int commandwindowstate() {
  if (textwindowdc() == nullptr) return 2;
  return gtextwindow.column;
}
