// The table tool output and the stretch stage come with the manufacturing
// output work: until then each conversion answers "NOTIMP".
#include "core/lang/message.h"
#include "core/mfg/toolstages.h"

void starttoolstage(zdoc_tag*, zoutstage*) { setmsg("NOTIMP"); }
void toolstage(zsearch*, zview_tag*, zoutstage*, const zitem*) { setmsg("NOTIMP"); }
void freetoolstage(zoutstage*) {}
void toolnamebyindex(void*, char* name, int) {
  name[0] = '\0';
  setmsg("NOTIMP");
}
void mostage(zsearch*, zview_tag*, zoutstage*, const zitem*) { setmsg("NOTIMP"); }
void mstage(zsearch*, zview_tag*, zoutstage*, const zitem*) { setmsg("NOTIMP"); }
void stretchstage(zoutstage*, const zitem*) { setmsg("NOTIMP"); }
