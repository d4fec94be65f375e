// Function families whose bodies come with later work. Each answers
// "NOTIMP" through the dispatcher; a family's own file replaces its stub
// here (delete the stub, keep the declaration in builtins.h).
#include "core/func/builtins.h"
#include "core/lang/message.h"

void numbertextfunction(int) { setmsg("NOTIMP"); }
void databasefunction(int) { setmsg("NOTIMP"); }
void varfilefunction(int) { setmsg("NOTIMP"); }
void nickfitfunction(int) { setmsg("NOTIMP"); }
void tablestepfunction(int) { setmsg("NOTIMP"); }
void systemvaluefunction(int) { setmsg("NOTIMP"); }
void choicefunction(int) { setmsg("NOTIMP"); }
void libraryfunction(int) { setmsg("NOTIMP"); }
void convunitsfunction(int) { setmsg("NOTIMP"); }

bool nthnick(int, int* count, float* width) {
  *count = 0;
  *width = 0;
  setmsg("NOTIMP");
  return false;
}
