// Shortening chosen paths against the search list is not built yet: the
// path stays whole (it still names the file) and "NOTIMP" is left.
#include "core/lang/message.h"
#include "defaults/searchlistpaths.h"

bool ReducePathToSearchList(std::string* path) {
  (void)path;
  setmsg("NOTIMP");
  return true;
}
