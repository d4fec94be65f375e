// Plotting styles as selection filters come with the plotting styles; until
// then the lookup answers "NOTIMP".
#include "core/lang/message.h"
#include "core/style/selstyle.h"

void findselstyle(const char* /*name*/, zplotstyle** style, int* rule) {
  *style = nullptr;
  *rule = 0;
  setmsg("NOTIMP");
}
