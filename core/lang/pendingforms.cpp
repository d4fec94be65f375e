// Value forms whose compilers are not written yet: each answers "NOTIMP".
#include "core/lang/message.h"
#include "core/lang/specialforms.h"
#include "core/lang/varforms.h"

void compiletwovalues(int, int, int) { setmsg("NOTIMP"); }
void compilethreevalues(int, int, int) { setmsg("NOTIMP"); }
void compilefourints(int, int) { setmsg("NOTIMP"); }
void compilecmyk(int, int) { setmsg("NOTIMP"); }
void compilepen(int, int) { setmsg("NOTIMP"); }
void compileintnumbers(int, int) { setmsg("NOTIMP"); }
void compileintrefs(int, int) { setmsg("NOTIMP"); }
void compileconstructthrough(int, int) { setmsg("NOTIMP"); }
void compilepointnumber(int, int) { setmsg("NOTIMP"); }
void compileaxispoints(int, int) { setmsg("NOTIMP"); }
void compileaxisletters(int, int) { setmsg("NOTIMP"); }
void compileendword(int, int) { setmsg("NOTIMP"); }
int countwords(int, int) {
  setmsg("NOTIMP");
  return 0;
}
void compilenamelist(int, int, int) { setmsg("NOTIMP"); }

void compilevarnames(int, int, int, int) { setmsg("NOTIMP"); }
void compiletextvarref(int, int) { setmsg("NOTIMP"); }
void compilelookvars(int, int) { setmsg("NOTIMP"); }
void compilepromptvars(int, int) { setmsg("NOTIMP"); }
void compilepromptformat(int, int) { setmsg("NOTIMP"); }
void compilewithlist(int, int) { setmsg("NOTIMP"); }
