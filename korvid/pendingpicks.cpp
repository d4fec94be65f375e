// Services of the picks of PROmpt whose owner (chain selection) has not
// landed: each answers "NOTIMP".
#include "core/lang/message.h"
#include "korvid/prompts.h"

void pickchain(const zpickresult&, int, zpicklist*) { setmsg("NOTIMP"); }
