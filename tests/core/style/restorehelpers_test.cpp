// Restore helpers: keyword prefixes, the end-of-file code kept aside and
// die-etch chains copied as lower etch.
#include "core/style/restorehelpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/func/stdfiles.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/view.h"
#include "core/model/work.h"

namespace {

// The keyword has to be the start of the token, not the other way round, so an abbreviation fails
// while extra characters after the keyword do no harm.
TEST(RestoreHelpers, KeywordPrefixes) {
  const struct {
    const char* token;
    int length;
    const char* keyword;
    bool result;
  } cases[] = {
      {"VARIA", 5, "VARIABLES", false},      // shorter than the keyword
      {"variablesX", 10, "VARIABLES", true},  // case ignored, longer token
      {"VARIABLEZ", 9, "VARIABLES", false},
      {"", 0, "", false},                    // nothing given
  };
  for (const auto& c : cases) EXPECT_EQ(isprefixof(c.token, c.length, c.keyword), c.result) << c.token;
}

TEST(RestoreHelpers, DrawingModeOfALockedDeviceStaysAsItIs) {
  zdrawdevice device{};
  clearmsg();
  setdrawmode(&device, true);
  EXPECT_EQ(device.drawmode, 1);
  setdrawmode(&device, false);
  EXPECT_EQ(device.drawmode, 0);
  EXPECT_TRUE(msgok());
  // Locked: switching on is refused, switching off is ignored.
  device.modelock = 1;
  setdrawmode(&device, true);
  EXPECT_TRUE(msgis("ADVERS"));
  EXPECT_EQ(device.drawmode, 0);
  // Cleared so that the msgok below proves the ignored switch-off raises no message of its own.
  clearmsg();
  // Set directly, because setdrawmode refuses to switch a locked device on.
  device.drawmode = 1;
  setdrawmode(&device, false);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(device.drawmode, 1);
}

TEST(RestoreHelpers, EndOfFileCodeIsKeptAside) {
  // The code is six characters with no terminator, hence the fixed-length copy here and the
  // explicit length when it is read back. Six blanks mean that none is pending.
  std::memcpy(gwork->pendingcode, "      ", 6);
  setmsg("UIFEOF");
  keepeofcode();
  EXPECT_TRUE(msgok());
  EXPECT_EQ(std::string(gwork->pendingcode, 6), "UIFEOF");
  // Only the end-of-file code is moved aside; another code stays the current message.
  setmsg("UIDINV");
  keepeofcode();
  EXPECT_TRUE(msgis("UIDINV"));
  clearmsg();
  // gwork is shared with other tests, so the pending code goes back to blank.
  std::memcpy(gwork->pendingcode, "      ", 6);
}

TEST(RestoreHelpers, LowerEtchCopiesAndStdFileRecords) {
  zitem* line = nullptr;
  allocitem(&line, ITEM_LINE);
  asline(line)->typecode = 18;
  asline(line)->pointage = 3;
  asline(line)->geom.radius = -1.0f;
  zitem* list = nullptr;
  copyasloweretch(line, &list);
  ASSERT_NE(list, nullptr);
  // The copy gets type 178 for 18 and its pointage drops from 3 to 0.
  EXPECT_EQ(asline(list)->typecode, 178);
  EXPECT_EQ(asline(list)->pointage, 0);
  EXPECT_EQ(asline(line)->typecode, 18);  // the original stays
  idelitemlist_impl(&list);
  ideleteitem_impl(&line);

  zstdcfnrec rec;
  // Filled with a nonzero byte first, so the zeros checked below must have been written by the
  // call.
  std::memset(&rec, 'x', sizeof rec);
  EXPECT_EQ(clearstdfileinfo(&rec), &rec);
  EXPECT_EQ(rec.file[0], '\0');
  EXPECT_EQ(rec.res[0], '\0');
  EXPECT_EQ(rec.kind, 0);
  EXPECT_EQ(rec.oldmenus, 0);
}

}  // namespace
