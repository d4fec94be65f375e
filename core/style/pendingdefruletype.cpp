// Special rule types defined from their definition texts come with the
// rule type work; until then the definition answers "NOTIMP".
#include "core/lang/message.h"
#include "core/style/ruletypes.h"

int defruletype(zdoc_tag*, const char*, const char*, int, const char*, const char*, const char*, const char*,
                const char*, int) {
  setmsg("NOTIMP");
  return 0;
}
