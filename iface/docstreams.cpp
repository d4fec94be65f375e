#include "iface/docstreams.h"

#include "core/lang/engineutil.h"
#include "core/lang/message.h"
#include "iface/runcommand.h"

#include <string>

const zfileiofns_tag* igetfileiofns() { return getfileiofns(); }

bool inewdocument(zdoc_tag* doc, const char* path) {
  std::string text = "CREATE \"";
  for (const char* p = path != nullptr ? path : ""; *p != '\0'; ++p) {
    text += *p;
    if (*p == '"') text += '"';
  }
  text += '"';
  // The command's buffer holds 132 characters; a longer name is refused
  // rather than cut into another one.
  if (text.size() > 131) {
    clearmsg();
    setmsg("UIFLNG");
    return false;
  }
  return iruncommand(doc, nullptr, nullptr, text.c_str()) != 0;
}
