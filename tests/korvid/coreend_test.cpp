// Starting and ending the core several times in one process: every pool is
// released at the end and a later start finds no stale pointer.
#include <gtest/gtest.h>

#include <memory>

#include <cstdlib>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"
#include "korvid/settings.h"
#include "korvid/startup.h"
#include "korvid_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Only the sanitizer's allocator counts exactly what the program holds; the
// C library's figures move with its own buffers, so the release build runs
// the cycles without comparing.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kExactCount = true;
size_t bytesinuse() { return __sanitizer_get_current_allocated_bytes(); }
#else
constexpr bool kExactCount = false;
size_t bytesinuse() { return 0; }
#endif

struct CoreEndTest : TempFolderTest {
  void SetUp() override {
    TempFolderTest::SetUp();
    clearsettingoverrides();
    unsetenv("INTSEARCH");
    setenv("GUIROOTDIR", "/opt/x", 1);
    if (gwork != nullptr) iend_impl();  // the program's own core
  }
  void TearDown() override {
    if (gwork != nullptr) iend_impl();
    unsetenv("GUIROOTDIR");
    setproductkey("");
    initcore();
    latedefaults();
    TempFolderTest::TearDown();
  }
  // One life of the core with some work that fills its pools.
  void cycle() {
    char text[kStartErrorSize];
    ASSERT_NE(iinit_byErrorCodes_impl("12.1.4en", text), 1) << text;
    char code[7] = "      ";
    auto holder = std::make_unique<zdoc_tag>();
    zdoc_tag* doc = holder.get();
    iinitdoc_impl(doc);
    doc->loaded = 1;  // variables live only in a loaded document
    EXPECT_EQ(iruncommand_impl(doc, nullptr, nullptr, "SET A=(1 + 2)", code), 1) << code;
    EXPECT_EQ(iruncommand_impl(doc, nullptr, nullptr, "SET B$='x'", code), 1) << code;
    iruncommand_impl(doc, nullptr, nullptr, "NOSUCHVERBQ 1", code);
    idestroydoc_impl(doc);
    iend_core(0);
    EXPECT_EQ(gwork, nullptr);
  }
};

TEST_F(CoreEndTest, RepeatedStartsAndEndsLeaveNothingBehind) {
  cycle();
  cycle();
  const size_t before = bytesinuse();
  cycle();
  // A later life of the core neither keeps nor loses memory.
  if (kExactCount) {
    EXPECT_EQ(bytesinuse(), before);
  }
  // A second release after the end does nothing.
  freecorepools();
  if (kExactCount) {
    EXPECT_EQ(bytesinuse(), before);
  }
}

// The start runs "EXE QORVELSTARTUP"; with an empty start-up file in the
// installation's library folder the start reports success.
TEST_F(CoreEndTest, StartWithAnEmptyStartupFileSucceeds) {
  writefile("QORVELSTARTUP", "");
  char text[kStartErrorSize];
  EXPECT_EQ(iinit_byErrorCodes_impl("12.1.4en", text), 0) << std::string(gifacemsg, 6);
  EXPECT_STREQ(text, "");
  iend_core(0);
  EXPECT_EQ(iinit_impl("12.1.4en"), 1);
}

}  // namespace
