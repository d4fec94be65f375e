// The drawing exchange readers is not built yet: its services answer "NOTIMP".
#include "core/exchange/drawingexchange.h"

#include "core/lang/message.h"

// Neither argument is read or written; the 0 comes with the message set.
int iddes3checkfile_impl(const char*, void*) {
  setmsg("NOTIMP");
  return 0;
}

bool iddes3gettable_impl(const char*, void*) {
  setmsg("NOTIMP");
  return false;
}

// The four int outputs keep whatever the caller had in them.
bool iddes3getattrs_impl(const char*, int*, int*, int*, int*) {
  setmsg("NOTIMP");
  return false;
}

// The text buffer is not even terminated, so it must not be read after false.
bool iddes3badlines_impl(const char*, void*, int*, int*, char*, int, int) {
  setmsg("NOTIMP");
  return false;
}

int iddes3fiximportflags_impl(const char*, void*) {
  setmsg("NOTIMP");
  return 0;
}

void iddes3setimportopt_impl(int) {
  setmsg("NOTIMP");
}
