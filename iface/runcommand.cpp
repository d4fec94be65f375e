#include "iface/runcommand.h"

#include "iface/frame.h"
#include "korvid/runcommand.h"

int iruncommand(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* text) {
  return frforward([&] { return iruncommand_impl(doc, view, hints, text, gifacemsg); });
}

void isettrace(int flag) {
  frforward([&] { isettrace_impl(flag); });
}

int iKorvidCommandProc() {
  return frforward([] { return iKorvidCommandProc_impl(); });
}

int isyscmd(const char* text, int length) {
  return frforward([&] { return runsystemcommand(text, length); });
}
