#include "iface/runcommand.h"

#include <cstring>

#include "korvid/runcommand.h"

namespace {
char lastcode[7] = "      ";
}

int iruncommand(zdoc_tag* doc, zview_tag* view, zplothints* hints, const char* text) {
  return iruncommand_impl(doc, view, hints, text, lastcode);
}

void igetlasterrorcode(char* code7) {
  std::memcpy(code7, lastcode, 6);
  code7[6] = '\0';
}

void isettrace(int flag) { isettrace_impl(flag); }

int iKorvidCommandProc() { return iKorvidCommandProc_impl(); }

int isyscmd(const char* text, int length) { return runsystemcommand(text, length); }
