#include "core/ws/changeddesignsave.h"

#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/knifesections.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/work.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

int savechangeddesigns() {
  if (!msgok()) return 0;
  char first[6];
  std::memcpy(first, "      ", 6);
  int saved = 0;
  zdoc_tag* current = getcurdoc();
  int i = 0;
  while (i < changeddesigncount()) {
    zenviron env{};
    int flag = 0;
    if (!changeddesignat(i, &env, &flag) || env.document == nullptr) {
      // Closed since it was changed: there is nothing left to save.
      ++i;
      continue;
    }
    zdoc_tag* doc = env.document;
    const char* path = changeddesignpath(i);
    clearmsg();
    if (path == nullptr || path[0] == '\0') {
      setmsg("UFANEX");
    } else {
      // The design keeps its own (bare) name: the layout finds it by that.
      char name[kDocFileNameSize];
      std::memcpy(name, doc->docfilename, sizeof name);
      std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path);
      setcurdoc(doc);
      saveworkspace(doc, nullptr, 1, kSaveNamed, 0, nullptr, nullptr, nullptr, 0);
      setcurdoc(current);
      std::memcpy(doc->docfilename, name, sizeof name);
    }
    if (msgok()) {
      dropchangeddesign(i);
      ++saved;
      continue;
    }
    if (first[0] == ' ') std::memcpy(first, gwork->messagecode, 6);
    clearmsg();
    ++i;
  }
  std::memcpy(gwork->messagecode, first, 6);
  return saved;
}
