#include "core/ws/wsrecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/icode.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"

namespace {

// Records go to the memory code pages (52..64), which stand in for the
// blocks of a file here.
class WsRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    clearmsg();
    startmemorycode();
    resetwswrite(nullptr);
  }
  void TearDown() override {
    endwswrite();
    clearmsg();
  }
  const uint8_t* bytes(int block = 0) { return pagedata(static_cast<int16_t>(kCodePageFirst + block)); }
  int used() { return gwork->compileoffset; }
};

TEST_F(WsRecords, TinyRealsAreZeroBytesIntegersStay) {
  zwsoutrec r{};
  r.code = 240;
  r.shape = kShapeWord;
  r.op[0].f = 1e-12f;
  uint8_t out[260];
  ASSERT_EQ(encodewsrecord(&r, out), 5);
  EXPECT_EQ(0, std::memcmp(out + 1, "\0\0\0\0", 4));
  r.code = 211;
  r.op[0].i = 1;
  encodewsrecord(&r, out);
  EXPECT_EQ(out[4], 1);
  EXPECT_EQ(out[1], 0);
}

TEST_F(WsRecords, RecordNeverStraddlesABlock) {
  std::vector<uint8_t> fill(1000, 7);
  wswriterecord(fill.data(), 1000);
  zwsoutrec& r = gwsoutrec;
  r.code = 253;
  r.shape = kShapeByteReal6;
  r.op[0].i = 1;
  for (int k = 1; k <= 6; ++k) r.op[k].f = 1.0f;
  putwsrecord();
  ASSERT_TRUE(msgok());
  EXPECT_EQ(bytes(1)[0], 253);
  EXPECT_EQ(used(), 26);
  for (int k = 1000; k < 1024; ++k) EXPECT_EQ(bytes(0)[k], 0) << k;
}

struct TextCase {
  int length;
  std::vector<std::pair<int, int>> records;  // code, L
};

ztextitem maketext(int n) {
  ztextitem t{};
  t.type = ITEM_TEXT;
  t.widthscale = 1.0f;
  std::string s(static_cast<size_t>(n), 'x');
  makelongstr(s.data(), n, &t.text);
  return t;
}

// Walks the records written so far (in one block) and lists code and L of
// the variable-length ones.
std::vector<std::pair<int, int>> textrecords(const uint8_t* p, int n) {
  std::vector<std::pair<int, int>> out;
  int at = 0;
  while (at < n) {
    const int code = p[at];
    int len = 0;
    if (code == 221 || code == 222 || code == 223 || code == 224 || code == 254) {
      len = p[at + 1];
      out.emplace_back(code, len);
    } else if (code == 237 || code == 238 || code == 239) {
      len = 5;
    } else if (code == 242) {
      len = 9;
    } else {
      ADD_FAILURE() << "code " << code;
      break;
    }
    at += len;
  }
  return out;
}

TEST_F(WsRecords, TextRecordLengths) {
  const TextCase cases[] = {
      {131, {{254, 142}}},
      {200, {{224, 211}}},
      {300, {{224, 255}, {223, 58}}},
      {244, {{224, 255}, {223, 2}}},
      {497, {{224, 255}, {223, 255}, {223, 2}}},
  };
  for (const TextCase& c : cases) {
    SetUp();
    ztextitem t = maketext(c.length);
    puttextitem(&t, nullptr);
    ASSERT_TRUE(msgok()) << c.length;
    EXPECT_EQ(textrecords(bytes(), used()), c.records) << c.length;
    freelongstr(&t.text);
  }
}

TEST_F(WsRecords, RevisionOneCutsLongTextsAndCalcTextContinues) {
  gwswrite.targetrev = 1;
  ztextitem t = maketext(200);
  puttextitem(&t, nullptr);
  EXPECT_EQ(textrecords(bytes(), used()), (std::vector<std::pair<int, int>>{{254, 142}}));
  freelongstr(&t.text);

  SetUp();
  std::string calc(253, 'c');
  zlongstring* ls = nullptr;
  makelongstr(calc.data(), 253, &ls);
  puttextattr(ls, 221, nullptr);
  EXPECT_EQ(textrecords(bytes(), used()), (std::vector<std::pair<int, int>>{{221, 255}, {223, 2}}));
  // Without a text afterwards one empty record clears the reader's copy.
  const int before = used();
  puttextattr(nullptr, 221, nullptr);
  EXPECT_EQ(used() - before, 2);
  puttextattr(nullptr, 221, nullptr);
  EXPECT_EQ(used() - before, 2);
  freelongstr(&ls);
}

TEST_F(WsRecords, SectionClassRecord) {
  zsectionitem s{};
  s.type = ITEM_SECTION;
  std::memcpy(s.name, "P1        ", 10);
  s.typecode = 300;
  putsectionstart(&s, nullptr);
  EXPECT_EQ(bytes()[0], 236);
  EXPECT_EQ(getbe16(bytes() + 1), 300);
  SetUp();
  s.typecode = 12;
  putsectionstart(&s, nullptr);
  EXPECT_EQ(bytes()[0], 229);
  EXPECT_EQ(bytes()[1], 12);
  EXPECT_EQ(gwswrite.openstack.size(), 1u);
}

zlineitem makeline(float x0, float x1, zbridgedata* b) {
  zlineitem l{};
  l.type = ITEM_LINE;
  l.bridge = b;
  l.geom.radius = -1.0f;
  l.geom.startx = x0;
  l.geom.endx = x1;
  l.geom.length = x1 - x0;
  return l;
}

TEST_F(WsRecords, EqualBridgeDataIsOneTableEntry) {
  zbridgedata* b = allocbridgedata(1, 2, 0, 0);
  zlineitem a = makeline(0, 10, b);
  zlineitem c = makeline(10, 20, b);
  putlinearc(&a, nullptr);
  const int first = used();
  putlinearc(&c, nullptr);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(gwswrite.bridges1.size(), 1u);
  // The second line carries only its end point.
  EXPECT_EQ(used() - first, 9);
  EXPECT_EQ(bytes()[first], 244);
  freebridgedata(b);
}

// A curve states its attribute word (233) before its subtype (216), then
// its start (243) and the three other points (251); the next curve that
// goes on from its end with the same attributes carries only its points.
TEST_F(WsRecords, BezierRecordsInOrder) {
  zbezieritem b{};
  b.type = ITEM_BEZIER;
  b.pointage = 2;
  b.flag = 1;
  b.p[0] = {1, 1};
  b.p[1] = {2, 2};
  b.p[2] = {3, 2};
  b.p[3] = {4, 1};
  putbezier(&b, nullptr);
  ASSERT_TRUE(msgok());
  const std::vector<int> codes = {bytes()[0], bytes()[2], bytes()[4], bytes()[13]};
  EXPECT_EQ(codes, (std::vector<int>{233, 216, 243, 251}));
  EXPECT_EQ(bytes()[1], 2);
  EXPECT_EQ(bytes()[3], 1);
  const int first = used();
  zbezieritem c = b;
  c.p[0] = b.p[3];
  putbezier(&c, nullptr);
  EXPECT_EQ(used() - first, 25);
  EXPECT_EQ(bytes()[first], 251);
}

TEST_F(WsRecords, FullSecondBridgeTableIsRefused) {
  zbridgedata* b = allocbridgedata(1, 2, 0, 1);
  static zbridgedata other;
  gwswrite.bridges2.assign(kWsBridgeTable2Max, &other);
  zlineitem a = makeline(0, 10, b);
  putlinearc(&a, nullptr);
  EXPECT_TRUE(msgis("UWSBRF"));
  clearmsg();
  freebridgedata(b);
}

}  // namespace
