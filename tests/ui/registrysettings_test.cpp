// The settings kept under the product key: first start, the number forms
// of the dimension texts, and values too long or of the wrong kind.
#include "ui/dialogs/registrysettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/base/registry.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"

namespace fs = std::filesystem;

namespace {

// A store of its own for each test.
struct FreshStore {
  // Points the settings store at an empty folder. The process number in its name keeps test
  // programs running side by side apart, and leftovers of an earlier run are deleted. regReload
  // comes last, once the variable names the new folder.
  FreshStore() {
    dir = fs::temp_directory_path() / ("quorbyx-regset-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const char* was = std::getenv("QUORBYX_REGISTRY_DIR");
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    if (was != nullptr) old = was;
    ::setenv("QUORBYX_REGISTRY_DIR", dir.c_str(), 1);
    qb::regReload();
  }
  // Puts the variable back and reloads before the folder is deleted, so the store has left it by
  // then. An old value that was empty is treated as unset.
  ~FreshStore() {
    if (old.empty()) ::unsetenv("QUORBYX_REGISTRY_DIR");
    else ::setenv("QUORBYX_REGISTRY_DIR", old.c_str(), 1);
    qb::regReload();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string old;
};

const std::string kDims = std::string(kProductKey) + "\\Dimension Defaults";

TEST(RegistrySettings, AFirstStartMakesTheKeysAndKeepsTheValues) {
  FreshStore store;
  zdimdefs3d d{};
  std::strcpy(d.fontname, "Arial");
  d.size = 3.5f;
  d.decimals = 2;
  // False reads and true writes. Reading creates the missing key, but with no values under it the
  // caller's fields keep what they held.
  TransferDimensionDefaults(d, kProductKey, false);
  EXPECT_TRUE(qb::regKeyExists(qb::RegRoot::CurrentUser, kDims));
  EXPECT_STREQ(d.fontname, "Arial");
  EXPECT_FLOAT_EQ(d.size, 3.5f);
  EXPECT_EQ(d.decimals, 2);
}

TEST(RegistrySettings, DimensionTextsRoundTripAsFloatBits) {
  FreshStore store;
  zdimdefs3d d{};
  std::strcpy(d.fontname, "Arial");
  std::strcpy(d.wsfont, "ROMAN");
  d.size = 2.5f;
  d.format = 3;
  d.decimals = 2;
  TransferDimensionDefaults(d, kProductKey, true);
  uint32_t bits = 0;
  ASSERT_TRUE(qb::regGetDword(qb::RegRoot::CurrentUser, kDims, "Decimals", bits));
  // The whole number 2 is stored as the bits of the float 2.0: exponent field 128 and an empty
  // fraction, which is 0x40000000.
  EXPECT_EQ(bits, 0x40000000u);
  // Starts zeroed, so each field that matches afterwards must have come from the store.
  zdimdefs3d back{};
  TransferDimensionDefaults(back, kProductKey, false);
  EXPECT_STREQ(back.fontname, "Arial");
  EXPECT_STREQ(back.wsfont, "ROMAN");
  EXPECT_FLOAT_EQ(back.size, 2.5f);
  EXPECT_EQ(back.format, 3);
  EXPECT_EQ(back.decimals, 2);
}

TEST(RegistrySettings, LongAndWrongValuesNeverSpill) {
  FreshStore store;
  // Three kinds of bad value at once: a text of 40 characters that must be cut to 30, a text where
  // a number belongs, and a number where a text belongs. The last two leave the caller's values in
  // place.
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::CurrentUser, kDims, "Font Name", std::string(40, 'F')));
  ASSERT_TRUE(qb::regSetString(qb::RegRoot::CurrentUser, kDims, "Size", "large"));
  ASSERT_TRUE(qb::regSetDword(qb::RegRoot::CurrentUser, kDims, "Font Workspace", 7));
  zdimdefs3d d{};
  std::strcpy(d.wsfont, "ROMAN");
  d.size = 1.25f;
  TransferDimensionDefaults(d, kProductKey, false);
  EXPECT_EQ(std::string(d.fontname), std::string(30, 'F')) << "cut to the field with its closing zero";
  EXPECT_FLOAT_EQ(d.size, 1.25f) << "a text is no size";
  EXPECT_STREQ(d.wsfont, "ROMAN") << "a number is no font name";
}

TEST(RegistrySettings, ProductSubKeysAndTheProblemNotice) {
  FreshStore store;
  ASSERT_TRUE(qb::regCreateKey(qb::RegRoot::CurrentUser, std::string(kProductKey) + "\\Print"));
  // Only Print was created, yet a path below it counts as present. Case does not matter, and an
  // empty name is never found.
  EXPECT_TRUE(HasProductSubKey("Print\\Anything"));
  EXPECT_TRUE(HasProductSubKey("print"));
  EXPECT_FALSE(HasProductSubKey("Nothing"));
  EXPECT_FALSE(HasProductSubKey(""));
  std::string text, caption;
  uint32_t flags = 0;
  // This hook writes to locals by reference, so it is replaced right after the box has been shown.
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
    text = c.text, caption = c.caption, flags = c.flags;
    return qb::kAnswerOk;
  });
  ShowDesignProblemBox();
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall& c) {
    ADD_FAILURE() << "unexpected message box: " << c.text;
    return qb::kAnswerOk;
  });
  EXPECT_EQ(caption, "PlenorCAD");
  EXPECT_NE(text.find("请保存您的工作"), std::string::npos);
  // Tests the one bit, since the flags may carry others for buttons and icon.
  EXPECT_NE(flags & qb::kBoxTaskModal, 0u);
}

}  // namespace
