#include "core/lang/engineutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

struct zhpgl {
  int code;
  std::string params;
};

std::vector<zhpgl> scan(const std::string& text) {
  std::vector<zhpgl> out;
  int pos = 0;
  char params[kHpglParamSize];
  for (int guard = 0; guard < 100; ++guard) {
    const int code = nexthpglinstruction(text.data(), (int)text.size(), &pos, params);
    if (code == kHpglEnd) break;
    EXPECT_LE(pos, (int)text.size());
    EXPECT_LT(std::strlen(params), (size_t)kHpglParamSize);
    out.push_back({code, params});
  }
  return out;
}

TEST(Hpgl, InstructionsAndParameters) {
  const int pu = findhpglmnemonic("PU"), pd = findhpglmnemonic("PD");
  auto v = scan("PU0,0;PD100,100");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].code, pu);
  EXPECT_EQ(v[0].params, "0 0");
  EXPECT_EQ(v[1].code, pd);
  EXPECT_EQ(v[1].params, "100 100");

  // A label runs to the end-of-text character, semicolons and all.
  v = scan("LBab;c\x03PU;");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].code, 41);
  EXPECT_EQ(v[0].params, "ab;c");
  EXPECT_EQ(v[1].code, pu);
  EXPECT_EQ(v[1].params, "");

  // Device control, an unknown mnemonic, and parameters that run into the
  // next mnemonic.
  v = scan("\x1b.I81;;17:IN;ZZ1;PA1,2PD");
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0].code, 0);
  EXPECT_EQ(v[1].code, findhpglmnemonic("IN"));
  EXPECT_EQ(v[2].code, -1);
  EXPECT_EQ(v[4].code, pd);
  EXPECT_EQ(v[3].params, "1 2");

  // A device-control sequence right after the numbers ends them as well.
  v = scan("PU0,0\x1b.N;19:PD5,5");
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].params, "0 0");
  EXPECT_EQ(v[1].code, 0);
  EXPECT_EQ(v[2].code, pd);
  EXPECT_EQ(v[2].params, "5 5");
}

TEST(Hpgl, EveryMnemonicIsFoundWithItsNumber) {
  // The last two entries of the table are out of order; both are found.
  EXPECT_EQ(findhpglmnemonic("LB"), 41);
  EXPECT_EQ(findhpglmnemonic("WU"), 87);
  EXPECT_EQ(findhpglmnemonic("PW"), 88);
  EXPECT_EQ(findhpglmnemonic("OH"), 50);
  EXPECT_EQ(findhpglmnemonic("NR"), 44);
  EXPECT_EQ(findhpglmnemonic("\x1b."), 0);
  EXPECT_EQ(findhpglmnemonic("QQ"), -1);
}

TEST(Hpgl, TruncatedTextIsNeverReadPast) {
  for (const std::string& t : std::vector<std::string>{"LBno end", "P", "PA1,2,", "\x1b.", "\x1b.Iabc", std::string(600, '1')}) {
    auto v = scan("PU;" + t);
    EXPECT_FALSE(v.empty());
  }
  auto v = scan("LB" + std::string(400, 'x'));
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].params.size(), 255u);
}

TEST(StrokeFont, GlyphsAndMetrics) {
  float ext[2];
  zitem* items = nullptr;
  strokeglyph('L', ext, &items);
  ASSERT_EQ(countlist(items), 2);
  const zgeomline& a = asline(items)->geom;
  EXPECT_NEAR(a.startx, 6.8316f, 1e-3);
  EXPECT_NEAR(a.starty, 0.1685f, 1e-3);
  EXPECT_NEAR(a.endx, 1.1688f, 1e-3);
  EXPECT_NEAR(a.length, 5.6628f, 1e-3);
  const zgeomline& b = asline(items->next)->geom;
  EXPECT_NEAR(b.endy, 8.9101f, 1e-3);
  EXPECT_LT(b.radius, 0);
  EXPECT_NEAR(ext[0], 1.1688f, 1e-3);
  EXPECT_NEAR(ext[1], 6.8316f, 1e-3);
  idelitemlist_impl(&items);

  // Every printable character has strokes; a blank has none.
  for (int c = 33; c <= 126; ++c) {
    strokeglyph(c, ext, &items);
    EXPECT_NE(items, nullptr) << c;
    EXPECT_LE(ext[0], ext[1]) << c;
    idelitemlist_impl(&items);
  }
  strokeglyph(' ', ext, &items);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(ext[1], 0);
}

TEST(EngineUtil, VersionsQueuesAndBuffers) {
  zdoc_tag doc{};
  struct {
    int v, code;
  } cases[] = {{10000, 300}, {10010, 325}, {10012, 441}, {10020, 600}, {10030, 603}};
  for (auto& c : cases) {
    doc.creatingversion = static_cast<int16_t>(c.v);
    EXPECT_EQ(documentversioncode(&doc), c.code) << c.v;
  }

  zrecordqueue q{};
  int32_t r[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  queueappend(r, &q);
  r[0] = 10;
  queueappend(r, &q);
  EXPECT_EQ(q.first->words[0], 1);
  queuepop(&q);
  EXPECT_EQ(q.first->words[0], 10);
  queuepop(&q);
  EXPECT_EQ(q.first, nullptr);

  zglobaltext t{};
  std::string big(70000, 'a');
  appendglobaltext(&t, "xy", 2);
  appendglobaltext(&t, big.data(), (int)big.size());
  EXPECT_EQ(t.used, 70002);
  EXPECT_EQ(t.capacity, 131072);
  EXPECT_EQ(std::string(t.base, 3), "xya");
  freeglobaltext(&t);
  // The console runs without windows.
  EXPECT_FALSE(hascmdwindow());
}

}  // namespace
