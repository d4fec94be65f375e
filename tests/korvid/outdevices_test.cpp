// Output-device records, driver lists, punch devices and the trimmed copy.
#include "korvid/outdevices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/punchdevice.h"

namespace {

TEST(OutDevices, DriverListsAreFixedWidthTexts) {
  char text[kDriverListSize];
  std::memset(text, 'x', sizeof text);
  igetavailabledrivers_impl(1, text);
  EXPECT_STREQ(text, "PRTMANu");
  for (int k = 7; k < kDriverListSize; ++k) EXPECT_EQ(text[k], '\0') << k;
  igetavailabledrivers_impl(2, text);
  EXPECT_EQ(std::string(text, kDriverListSize), std::string(kDriverListSize, ' '));
}

TEST(OutDevices, ARecordTakenAgainStartsFresh) {
  zoutdevice* d = nullptr;
  newoutdevice(&d);
  std::strcpy(d->name, "PLOTTER");
  d->type = 2;
  d->transform.m11 = 5.0f;
  d->flags[1] = 0;
  zoutdevice* first = d;
  freeoutdevice(&d);
  EXPECT_EQ(d, nullptr);
  freeoutdevice(&d);  // an empty slot: nothing
  newoutdevice(&d);
  EXPECT_EQ(d, first);
  EXPECT_EQ(d->name[0], '\0');
  EXPECT_EQ(d->type, 0);
  EXPECT_EQ(d->transform.m11, 1.0f);
  EXPECT_EQ(d->flags[1], 1);
  freeoutdevice(&d);
}

TEST(OutDevices, NoPunchDeviceOpens) {
  clearmsg();
  zpunchchannel* channel = reinterpret_cast<zpunchchannel*>(1);
  openpunchchannel("CFF2", &channel);
  EXPECT_EQ(channel, nullptr);
  EXPECT_TRUE(msgis("UDVNAM"));
  clearmsg();
  EXPECT_STREQ(punchdevicedrivername(nullptr), "");
  EXPECT_FALSE(punchdeviceremote(nullptr));
}

TEST(OutDevices, TrimCopyCutsWholeCharacters) {
  struct Case {
    const char* text;
    int size;
    const char* out;
  } cases[] = {{"  AB  ", 2, "A"},
               {"  AB  ", 10, "AB"},
               {"\t x y \n", 10, "x y"},
               {"   ", 5, ""},
               {"\xB0\xA1\xB0\xA2", 4, "\xB0\xA1"},  // two double-byte characters, room for three bytes
               {"\xB0\xA1 ", 3, "\xB0\xA1"}};
  for (const Case& c : cases) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    trimcopy(c.text, c.size, out);
    EXPECT_STREQ(out, c.out) << c.text << " " << c.size;
  }
  char out[4] = "zz";
  trimcopy(nullptr, 4, out);
  EXPECT_STREQ(out, "");
}

}  // namespace
