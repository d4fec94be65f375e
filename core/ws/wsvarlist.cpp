#include "core/ws/wsvarlist.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsvars.h"

zvarrecord* readwsvariables(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || path == nullptr || path[0] == '\0') {
    setmsg("UFANEX");
    return nullptr;
  }
  zwsstate* st = openwsfile(path, false, nullptr, nullptr, false);
  if (st == nullptr || !msgok()) {
    if (st != nullptr) closewsfile(&st);
    if (msgok()) setmsg("UFANEX");
    return nullptr;
  }
  doc->loaded = 1;
  if (openwsdesign(st, nullptr) != 0 && msgok()) {
    readwsvars(doc, st, nullptr);
  } else if (msgok()) {
    setmsg("UIFWSP");
  }
  char code[6];
  std::memcpy(code, gwork->messagecode, sizeof code);
  clearmsg();
  closewsfile(&st);
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, sizeof code);
  return msgok() ? doc->varlist : nullptr;
}

bool walkwsfilevars(const char* path, bool search,
                    const std::function<bool(const char* name, int kind, const char* text, int length, float value)>& visit) {
  if (path == nullptr || path[0] == '\0') return false;
  zwsstate* st = openwsfile(path, search, nullptr, nullptr, false);
  if (st == nullptr || !msgok()) {
    if (st != nullptr) closewsfile(&st);
    clearmsg();
    return false;
  }
  const bool opened = openwsdesign(st, nullptr) != 0 && msgok();
  if (opened) walkwstopvars(st, nullptr, visit);
  char code[6];
  std::memcpy(code, gwork->messagecode, sizeof code);
  clearmsg();
  closewsfile(&st);
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, sizeof code);
  if (!opened) clearmsg();
  return opened;
}
