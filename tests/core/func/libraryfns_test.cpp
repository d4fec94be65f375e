// Library calls at the level of the value stacks: the caller's values below
// the call are kept, the name's length is checked before anything is set
// aside, and a call without a document is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/func/builtins.h"
#include "core/func/valuestack.h"
#include "core/lang/consoleline.h"
#include "core/lang/vocabids.h"
#include "../cmds/cmdfixture.h"
#include "core/lang/varstore.h"
#include "exprfixture.h"

namespace {

class LibraryCallTest : public ExprDocTest {
 protected:
  void TearDown() override {
    clearcmdstate();
    if (!file_.empty()) std::remove(file_.c_str());
    ExprDocTest::TearDown();
  }
  // The call's stacks: the caller's own real and text, then the name, the
  // real arguments, the text count and the argument count.
  void call(int index, const std::string& name, float real) {
    clearcmdstate();
    pushreal(99);
    pushtext("keep", 4);
    pushtext(name.data(), static_cast<int>(name.size()));
    pushreal(real);
    pushreal(0);
    pushreal(2);
    libraryfunction(index);
  }
  std::string file_;
};

TEST_F(LibraryCallTest, TheCallersValuesStay) {
  file_ = ::testing::TempDir() + "libtwice_" + std::to_string(::getpid()) + ".cmd";
  std::ofstream(file_) << "PARAMETER &A\nSET RES = &A*2\nSET RES$ = 'done'\n";
  call(FUNC_LIBRARY, file_, 21);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(realtop(), 2);
  EXPECT_FLOAT_EQ(realat(1), 99);
  EXPECT_FLOAT_EQ(realat(0), 42);
  ASSERT_EQ(texttop(), 1);
  char text[kTextArgSize + 1];
  int len = 0;
  ASSERT_TRUE(toptext(text, &len));
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "keep");
  EXPECT_EQ(gwork->execlevel, 0);

  call(FUNC_TLIBRARY, file_, 1);
  ASSERT_TRUE(msgok());
  ASSERT_EQ(realtop(), 1);
  ASSERT_EQ(texttop(), 2);
  ASSERT_TRUE(toptext(text, &len));
  EXPECT_EQ(std::string(text, static_cast<size_t>(len)), "done");
}

TEST_F(LibraryCallTest, NameLengthAndDocument) {
  // 260 characters are a name (of no file here); 261 are refused with the
  // arguments still on the stacks.
  call(FUNC_LIBRARY, std::string(256, 'A') + ".CMD", 1);
  EXPECT_TRUE(msgis("UFANEX")) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(gwork->execlevel, 0);
  clearmsg();
  call(FUNC_LIBRARY, std::string(257, 'A') + ".CMD", 1);
  EXPECT_TRUE(msgis("UIFLNG"));
  EXPECT_EQ(realtop(), 4);
  EXPECT_EQ(texttop(), 2);
  clearmsg();
  zdoc_tag* doc = getcurdoc();
  setcurdoc(nullptr);
  call(FUNC_LIBRARY, "X.CMD", 1);
  EXPECT_TRUE(msgis("UWSCUR"));
  setcurdoc(doc);
  clearmsg();
}

std::string gtraced;
void tracesink(const uint8_t* bytes, int length) {
  gtraced.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

// The call is traced only with the trace flag on, a trace level above 3 and
// the library bit of the trace options.
TEST_F(LibraryCallTest, TheCallIsTracedWhenAllThreeSettingsSayItIs) {
  file_ = ::testing::TempDir() + "libtrace_" + std::to_string(::getpid()) + ".cmd";
  std::ofstream(file_) << "SET RES = 1\n";
  struct Case {
    uint8_t echo;
    int32_t level;
    int32_t flags;
    bool traced;
  };
  const Case cases[] = {{1, 4, 0x800, true}, {0, 4, 0x800, false}, {1, 3, 0x800, false}, {1, 9, 0x400, false}};
  zwork_tag* w = gwork;
  const uint8_t echo = w->echo;
  const int32_t level = w->tracelevel, flags = w->traceflags;
  for (const Case& c : cases) {
    w->echo = c.echo;
    w->tracelevel = c.level;
    w->traceflags = c.flags;
    gtraced.clear();
    consolesink saved = setconsolesink(tracesink);
    call(FUNC_LIBRARY, file_, 1);
    flushconsole();
    setconsolesink(saved);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    EXPECT_EQ(gtraced.find("Execute library function ") != std::string::npos, c.traced)
        << int(c.echo) << " " << c.level << " " << c.flags << ": " << gtraced;
    clearmsg();
  }
  w->echo = echo;
  w->tracelevel = level;
  w->traceflags = flags;
}

// Items the called file adds leave the caller's temporary-items marker as
// it was.
class LibraryItemsTest : public CmdTest {};

TEST_F(LibraryItemsTest, TheTemporaryItemsMarkerStays) {
  const std::string file = ::testing::TempDir() + "libtext_" + std::to_string(::getpid()) + ".cmd";
  std::ofstream(file) << "PARAMETER &A\nTEXT 'L' POSITION &A,0 SIZE 5\nSET RES = 1\n";
  doc_.tempitems = 1;
  EXPECT_EQ(run("SET X = LIBRARY('" + file + "',10)"), "      ");
  std::remove(file.c_str());
  float x = 0;
  EXPECT_EQ(getrealvarbyname(&doc_, "X", &x), 1);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_EQ(doc_.tempitems, 1);
}

}  // namespace
