#include "core/func/numparse.h"

#include "core/lang/message.h"

void parseunsigned(int first, int last, int32_t* value) {
  int32_t v = 0;
  for (int p = first; p <= last; ++p) {
    char c = gwork->cmdtext[p - 1];
    if (c >= '0' && c <= '9') {
      if (v >= 214748364) {
        setmsg("UIDVAL");
      } else {
        v = v * 10 + (c - '0');
      }
    } else {
      setmsg("UIDINV");
    }
  }
  *value = v;
}
