#include "core/lang/dimtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../model/designfixture.h"
#include "core/func/numformat.h"
#include "core/lang/longstr.h"
#include "core/mfg/loops.h"
#include "core/model/itemtrees.h"
#include "core/geom/itemends.h"
#include "core/geom/vectorfile.h"
#include "plot/vecout.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "korvid/context.h"

namespace {

zdimitem makedim(const char* text, float value, int kind = 5) {
  zdimitem d{};
  d.type = kind;
  d.pts.kind = static_cast<int16_t>(kind);
  d.value = value;
  d.format = encodeformatletter(2, 'D');
  d.vals[0] = encodeformatletter(1, 'D');
  d.textlen = static_cast<int16_t>(std::strlen(text));
  std::memcpy(d.text, text, d.textlen);
  return d;
}

std::string textof(zdimitem& d) {
  char buf[kDimTextMax];
  int16_t len = 0;
  dimensiontext(&d, buf, &len);
  return std::string(buf, len);
}

TEST(DimensionText, MarkerReplacedByTheValue) {
  clearmsg();
  zdimitem d = makedim("W {V} U", 12.5f);
  EXPECT_EQ(textof(d), "W 12.5 U");
  zdimitem plain = makedim("ABC", 12.5f);
  EXPECT_EQ(textof(plain), "ABC");
  zdimitem empty = makedim("", 7.0f);
  EXPECT_EQ(textof(empty), "7");
  EXPECT_TRUE(msgok());

  // Text (with its marker) and value together beyond the limit are refused.
  struct {
    int textlength;
    float value;
    bool refused;
  } limits[] = {{130, 1234.5f, true}, {130, 12.5f, true}, {128, 12.5f, false}};
  for (auto& c : limits) {
    std::string lng(static_cast<size_t>(c.textlength), 'x');
    lng.replace(0, 3, "{V}");
    zdimitem big = makedim(lng.c_str(), c.value);
    char buf[kDimTextMax];
    int16_t len = 0;
    dimensiontext(&big, buf, &len);
    EXPECT_EQ(msgis("UITBUF"), c.refused) << c.textlength << " " << c.value;
    if (!c.refused) {
      EXPECT_EQ(len, c.textlength - 3 + 4);
    }
    clearmsg();
  }
}

TEST(DimensionText, DualValuesAndMarks) {
  struct {
    int mode, kind, style;
    const char* want;
  } cases[] = {
      {3, 5, 0, "2{NL}[50.8]"},
      {3, 7, 0, "2{R}{NL}[50.8]"},
      {7, 5, 0, "2\"{NL}50.8mm"},
      {1, 6, 0, "2{o}"},
      {0, 7, 1, "2R"},
      {0, 7, 2, "R2"},
      {0, 8, 1, "{\xD8}2"},
      {0, 8, 0, "2 DIA"},
  };
  for (auto& c : cases) {
    zdimitem d = makedim("", 2.0f, c.kind);
    d.vals[1] = static_cast<int16_t>(c.mode);
    d.vals[4] = static_cast<int16_t>(c.style);
    EXPECT_EQ(textof(d), c.want) << c.mode << " " << c.kind;
  }
  zdimitem r = makedim("", 1.3f);
  r.vals[1] = 1;
  r.vals[3] = 2;  // rounded to halves
  float mainv, alt;
  dualvalues(&r, &mainv, &alt);
  EXPECT_FLOAT_EQ(mainv, 1.5f);
}

TEST(DimensionText, FormatsWidthsAndJustification) {
  EXPECT_EQ(encodeformatletter(3, 'Q'), 8195);
  EXPECT_EQ(encodeformatletter(2, 'z'), 28674);
  struct {
    int cls;
    float want;
  } widths[] = {{0, 10}, {5, 10}, {1, 4.6f}, {4, 8.5f}, {6, 11.5f}, {7, 13}, {99, 13}};
  for (auto& w : widths) EXPECT_FLOAT_EQ(widthfactor(10, w.cls), w.want) << w.cls;

  zlabeljust l{};
  l.direction = {1, 0};
  l.angle = 0.7f;
  EXPECT_EQ(textjustbyangle(&l), 4);
  l.mode = 1;
  l.angle = 0;
  EXPECT_EQ(textjustbyangle(&l), 7);  // along the item: beside it
  l.placement = 4;
  EXPECT_EQ(textjustbyangle(&l), 4);
  l.direction = {0, 1};
  EXPECT_EQ(textjustbyangle(&l), 5);
  l.mode = 2;
  l.offset = {1, 0};
  EXPECT_EQ(textjustbyangle(&l), 3);  // mirrored towards the offset

  zdoc_tag doc{};
  doc.unitscale = 1;
  doc.propdefaults.dim.format = 'U';
  doc.propdefaults.dim.ndec = 99;
  zdimitem d = makedim("", 1);
  resolvedimformat(&doc, 'U', 0, &d);
  EXPECT_EQ(d.format, encodeformatletter(2, 'D'));
  doc.unitscale = 25.4f;
  resolvedimformat(&doc, 'U', 0, &d);
  EXPECT_EQ(d.format, encodeformatletter(3, 'Q'));
}

TEST(DimensionUnits, ScaleByUnitCode) {
  zdoc_tag* saved = getcurdoc();
  zdoc_tag doc{};
  doc.unitscale = 1;
  setcurdoc(&doc);
  struct {
    int code;
    float want;
  } cases[] = {{7, 1.0f}, {6, 25.4f}, {1, 1.0f}, {2, 25.4f}, {0, 25.4f}};
  for (auto& c : cases) {
    zdimitem d = makedim("", 25.4f);
    d.vals[1] = static_cast<int16_t>(c.code);
    scaledimvalue(&d, 1.0f);
    EXPECT_FLOAT_EQ(d.value, c.want) << c.code;
  }
  setcurdoc(saved);
}

TEST(VectorOutput, ErrorLettersMakeTheCode) {
  resetoutputstate(127, 'X', 'E');
  char code[6];
  outputmessagecode(code);
  EXPECT_EQ(std::string(code, 6), "      ");
  recordoutputerror('E');
  recordoutputerror('B');
  recordoutputerror('E');
  outputmessagecode(code);
  EXPECT_EQ(std::string(code, 6), "XBE---") << "a letter already kept is not kept twice";

  std::memset(code, ' ', 6);
  openvectorfile("/no/such/folder/out.vec", "", nullptr, code);
  EXPECT_EQ(gvectorout.filename[0], '\0');
  EXPECT_EQ(std::string(code, 6), "XE----");
  clearmsg();
}

class LabelSections : public DesignTest {};

TEST_F(LabelSections, FrameContentsAndText) {
  zitemtree* label = addsection(doc.rootsection, "LBL", 100);
  zitemtree* c = addsection(label, "C", 100);
  zitemtree* d = addsection(label, "D", 200);
  insertitems(&doc, makerectitems(0, 0, 10, 10, 14), c, 30000);
  insertitems(&doc, makerectitems(3, 2, 7, 8, 99), d, 30000);
  zlabelstyle st;
  initlabelstyle(&st);
  zenviron env;
  initenviron(&doc, label, &env);
  ASSERT_EQ(readlabelparts(&doc, &env, &st), 1);
  EXPECT_EQ(st.textpresent, 0);
  EXPECT_EQ(st.shape, 3);  // a square frame of lines
  EXPECT_EQ(st.citemcode, 0);
  EXPECT_EQ(st.ditemflag, 0);
  EXPECT_FLOAT_EQ(st.scale, 0.5f);
  EXPECT_FLOAT_EQ(st.centre.x, 5);
  EXPECT_FLOAT_EQ(st.centre.y, 5);

  zitemtree* lone = addsection(doc.rootsection, "LONE", 200);
  addsection(lone, "C", 100);
  initenviron(&doc, lone, &env);
  EXPECT_EQ(readlabelparts(&doc, &env, &st), 0);
  EXPECT_EQ(st.frame, nullptr);
  EXPECT_TRUE(msgok());
  freelongstr(&st.text);
}

}  // namespace
