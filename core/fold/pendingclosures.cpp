// The recognition and set-up of closure styles are not built yet: they
// answer "NOTIMP".
#include "core/fold/storedclosures.h"

#include "core/lang/message.h"

void recogniseclosure(zdoc_tag*, int, const zclosurereq*, int) { setmsg("NOTIMP"); }
