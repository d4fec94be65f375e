#include "core/lang/unparser.h"

#include "core/lang/message.h"

// The keyword forms and the number formatter come with the unparser.
void unparsekeyword(int, float) { setmsg("NOTIMP"); }
