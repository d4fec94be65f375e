// Handlers whose owning work has not landed yet: each answers "NOTIMP".
// The owning work deletes a stub here and writes the body in its own file.
#include "core/model/handlers.h"

#include "core/lang/message.h"

void cmdnewitems(zdoc_tag* /*doc*/, int /*mode*/) { setmsg("NOTIMP"); }
void cmdolditems(zdoc_tag* /*doc*/) { setmsg("NOTIMP"); }
void cmdredo(zdoc_tag* /*doc*/) { setmsg("NOTIMP"); }
void cmdundo(zdoc_tag* /*doc*/, int /*count*/) { setmsg("NOTIMP"); }

void feedredocmd(zdoc_tag* /*doc*/, uint8_t* fed) {
  *fed = 0;
  setmsg("NOTIMP");
}
