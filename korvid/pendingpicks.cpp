// Services of the picks of PROmpt whose owners (item chains and loops)
// have not landed: each answers "NOTIMP".
#include "core/lang/message.h"
#include "korvid/prompts.h"

void looptwopoints(const zpickresult&, float, const zpickresult&, float, zpicklist*) { setmsg("NOTIMP"); }
void pickchain(const zpickresult&, int, zpicklist*) { setmsg("NOTIMP"); }
