// The device table comes with the device drivers; until then its lists
// answer "NOTIMP".
#include <cstring>

#include "core/lang/message.h"
#include "korvid/devicetable.h"

void listplotters(char field[kDeviceListSize]) {
  std::memset(field, ' ', kDeviceListSize);
  setmsg("NOTIMP");
}

void listpunches(char field[kDeviceListSize]) {
  std::memset(field, ' ', kDeviceListSize);
  setmsg("NOTIMP");
}
