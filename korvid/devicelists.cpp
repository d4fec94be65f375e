// The plotter and punch names of the device table are the names of the
// output drivers this system carries: a channel names one of them to reach
// a plotter or a punch.
#include <cstring>

#include "korvid/devicetable.h"
#include "korvid/outdevices.h"
#include "korvid/punchdevice.h"

namespace {

// A driver list (NUL-padded or blank-padded) as a blank-padded field.
void blankpadded(const char* list, int size, char field[kDeviceListSize]) {
  std::memset(field, ' ', kDeviceListSize);
  for (int i = 0; i < size && i < kDeviceListSize && list[i] != '\0'; ++i) field[i] = list[i];
}

}  // namespace

void listplotters(char field[kDeviceListSize]) {
  char list[kDriverListSize];
  listplotdrivers(list);
  blankpadded(list, kDriverListSize, field);
}

void listpunches(char field[kDeviceListSize]) {
  char list[kPunchListSize];
  listpunchdrivers(list);
  blankpadded(list, kPunchListSize, field);
}
