/*
 * Exercises the stacks of numbers and texts through which command arguments pass: their limits,
 * the order of values, and the conversion of lengths to the document's unit. Both stacks and the
 * message code are shared state, so the fixture clears them before and after each test and puts
 * the current document back. A refused operation leaves its code behind, which is why the tests
 * call clearmsg before they provoke the next one.
 */
#include "core/func/valuestack.h"

#include <gtest/gtest.h>

#include <string>

#include "core/geom/geomtypes.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// A blank first character means no message. The length of 6 is given outright, so the code needs
// no terminator.
std::string code() { return gwork->messagecode[0] == ' ' ? std::string() : std::string(gwork->messagecode, 6); }

class ValueStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saveddoc_ = getcurdoc();
    clearcmdstate();
    clearmsg();
  }
  void TearDown() override {
    clearcmdstate();
    setcurdoc(saveddoc_);
    clearmsg();
  }
  zdoc_tag* saveddoc_ = nullptr;
};

TEST_F(ValueStackTest, RealStackBounds) {
  float v = 0;
  EXPECT_FALSE(popreal(&v));
  EXPECT_EQ(code(), "UIDMIS");
  clearmsg();
  for (int i = 0; i < kMaxCmdValues; ++i) pushreal(static_cast<float>(i));
  EXPECT_EQ(code(), "");
  pushreal(1.0f);
  EXPECT_EQ(code(), "UIDSUR");
  EXPECT_EQ(realtop(), kMaxCmdValues);
  // Depth 0 is the top, and it still holds the last value accepted, so the refused push overwrote
  // nothing.
  EXPECT_FLOAT_EQ(realat(0), static_cast<float>(kMaxCmdValues - 1));
  // A line value needs nine free slots, or none is pushed.
  clearmsg();
  clearcmdstate();
  for (int i = 0; i < kMaxCmdValues - 8; ++i) pushreal(0.0f);
  pushline(zgeomline{});
  EXPECT_EQ(code(), "UIDSUR");
  EXPECT_EQ(realtop(), kMaxCmdValues - 8);
}

TEST_F(ValueStackTest, TextCopiesAreBoundedBy4096) {
  char buf[kTextArgSize];
  int len = -1;
  EXPECT_FALSE(toptext(buf, &len));
  EXPECT_EQ(code(), "UIDMIS");
  clearmsg();
  std::string t(4095, 'a');
  // 4,095 characters are the longest text that a copy of 4,096 can hold with its terminator.
  pushtext(t.data(), 4095);
  ASSERT_TRUE(toptext(buf, &len));
  EXPECT_EQ(len, 4095);
  ASSERT_TRUE(toptextupper(buf, &len));
  EXPECT_EQ(std::string(buf, 4095), std::string(4095, 'A'));
  // The pool holds one more character: the text of 4,096 fits on the stack
  // but not into any copy.
  appendcmdtext("b", 1);
  EXPECT_EQ(code(), "");
  EXPECT_FALSE(toptext(buf, &len));
  EXPECT_EQ(code(), "UITBUF");
  EXPECT_EQ(len, 0);
  clearmsg();
  EXPECT_FALSE(toptextupper(buf, &len));
  EXPECT_EQ(code(), "UITBUF");
  clearmsg();
  EXPECT_FALSE(poptextstr(true, buf));
  EXPECT_EQ(texttop(), 1);  // nothing popped
  clearmsg();
  // The pool is full now, so even one character is refused and the count of texts stays at 1.
  pushtext("x", 1);
  EXPECT_EQ(code(), "UITBUF");
  EXPECT_EQ(texttop(), 1);
}

TEST_F(ValueStackTest, UpperCaseKeepsDoubleByteCharacters) {
  // 0xB0 0x61 is one double-byte character whose trail byte is 'a'.
  const char t[] = "ab\xB0" "a" "c";
  pushtext(t, 5);
  char buf[kTextArgSize];
  ASSERT_TRUE(poptextstr(true, buf));
  EXPECT_EQ(std::string(buf), "AB\xB0" "a" "C");
  EXPECT_EQ(texttop(), 0);
}

TEST_F(ValueStackTest, ReplacingTheTopTextInPlace) {
  pushtext("keep", 4);
  pushtext("old", 3);
  // The new text is longer than the old one, yet the text beneath must come through intact, as the
  // read after droptext shows.
  replacetoptext("longer text", 11);
  char buf[kTextArgSize];
  int len = 0;
  ASSERT_TRUE(toptext(buf, &len));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "longer text");
  droptext();
  ASSERT_TRUE(toptext(buf, &len));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "keep");
  std::string big(4097, 'z');
  replacetoptext(big.data(), 4097);
  EXPECT_EQ(code(), "UITBUF");
}

TEST_F(ValueStackTest, LineValuesTravelAsNineReals) {
  zgeomline g{10, -1, 1, 2, 11, 2, 0, 0, 0};
  pushline(g);
  // The start goes in first and the sweep last, so popline has to take the nine values back in
  // reverse.
  ASSERT_EQ(realtop(), 9);
  EXPECT_FLOAT_EQ(realat(8), 1);   // start x first
  EXPECT_FLOAT_EQ(realat(0), 0);   // sweep on top
  zitem* item = popline();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(realtop(), 0);
  EXPECT_EQ(item->type, ITEM_LINE);
  const zlineitem* l = asline(item);
  EXPECT_FLOAT_EQ(l->geom.startx, 1);
  EXPECT_FLOAT_EQ(l->geom.endx, 11);
  EXPECT_FLOAT_EQ(l->geom.radius, -1);
  EXPECT_FLOAT_EQ(l->geom.length, 10);
  EXPECT_EQ(l->bridge, nullptr);
  // The caller owns the item popline returns and must delete it. With fewer than nine numbers
  // there is no item, only a null pointer and a code.
  ideleteitem_impl(&item);
  pushreal(1);
  EXPECT_EQ(popline(), nullptr);
  EXPECT_EQ(code(), "UIDMIS");
}

TEST_F(ValueStackTest, LengthsAndPointsInTheDocumentUnit) {
  zdoc_tag doc{};
  iinitdoc_impl(&doc);
  setcurdoc(&doc);
  pushlength(10);
  EXPECT_FLOAT_EQ(realat(0), 10);
  // Lengths are divided by the document's scale: 10 / 25.4 = 0.3937.
  doc.unitscale = 25.4f;
  pushlength(10);
  EXPECT_NEAR(realat(0), 0.3937008f, 1e-6f);
  setcurdoc(nullptr);
  pushlength(10);
  EXPECT_FLOAT_EQ(realat(0), 10);
  // Without a document pushlength leaves its value alone, but pushpoint still divides by 25.4. The
  // x goes in first, so y is on top.
  pushpoint(25.4f, 50.8f);
  EXPECT_FLOAT_EQ(realat(1), 1);
  EXPECT_FLOAT_EQ(realat(0), 2);
  // The document is freed only after it has stopped being the current one.
  freedoc(&doc);
}

}  // namespace
