// Glyph geometry: TrueType outlines, stroke glyphs read from font files and
// the glyph cache of a font record.
#include "core/style/glyphs.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include <gtest/gtest.h>

#include "core/model/sectionpath.h"
#include "core/ws/wsrestore.h"
#include "tests/core/style/strokefontfile.h"
#include "tests/core/scratchdir.h"
#include "tests/facility.h"

namespace {

std::vector<const zitem*> items(const zitem* list) {
  std::vector<const zitem*> out;
  for (const zitem* i = list; i != nullptr; i = i->next) out.push_back(i);
  return out;
}

TEST(Glyphs, TrueTypeCapitalIIsFourLines) {
  zlogfont lf;
  QB_NEED(findttface("Arial", &lf), "a font face answering Arial (fonts-liberation2)");
  zitem* outline = nullptr;
  ttfglyphoutline("Arial", 1, 'I', &outline);
  const auto v = items(outline);
  ASSERT_EQ(v.size(), 4u);
  for (size_t k = 0; k < v.size(); ++k) {
    ASSERT_EQ(v[k]->type, ITEM_LINE);
    EXPECT_EQ(asline(v[k])->itemnum, (k + 1) * 100);
    EXPECT_EQ(asline(v[k])->typecode, kOutlineLineType);
  }
  // The contour is closed: the last line ends where the first starts.
  EXPECT_FLOAT_EQ(asline(v[3])->geom.endx, asline(v[0])->geom.startx);
  EXPECT_FLOAT_EQ(asline(v[3])->geom.endy, asline(v[0])->geom.starty);
  idelitemlist_impl(&outline);

  // Curves become cubic Beziers; a face that is not installed gives nothing.
  ttfglyphoutline("Arial", 1, 'O', &outline);
  bool bezier = false;
  for (const zitem* i : items(outline)) bezier = bezier || i->type == ITEM_BEZIER;
  EXPECT_TRUE(bezier);
  idelitemlist_impl(&outline);
  ttfglyphoutline("No Such Face At All", 1, 'I', &outline);
  EXPECT_EQ(outline, nullptr);
}

// A TrueType font record's glyphs come grouped into outline sections: one
// closed contour is the single section "P1"; a glyph of two contours opens
// with "P1" holding one sub-section per loop.
TEST(Glyphs, TrueTypeGlyphsAreGroupedIntoOutlineSections) {
  zlogfont lf;
  QB_NEED(findttface("Arial", &lf), "a font face answering Arial (fonts-liberation2)");
  auto font = std::make_unique<zfont>();
  std::memset(font.get(), 0, sizeof(zfont));
  font->truetype = 1;
  font->ttstyle = 1;
  std::snprintf(font->face, sizeof font->face, "%s", "Arial");
  clearmsg();
  bool owned = true;
  const auto v = items(getglyph('I', font.get(), &owned));
  ASSERT_TRUE(msgok()) << gwork->messagecode;
  ASSERT_EQ(v.size(), 6u);
  ASSERT_EQ(v.front()->type, ITEM_SECTION);
  EXPECT_EQ(std::string(assection(v.front())->name, 2), "P1");
  EXPECT_EQ(assection(v.front())->typecode, 1000);
  EXPECT_EQ(assection(v.front())->u.sub.strokecode, 10);
  for (size_t k = 1; k < 5; ++k) EXPECT_EQ(v[k]->type, ITEM_LINE);
  EXPECT_EQ(v.back()->type, ITEM_SECEND);
  // The second request is the cached list itself.
  EXPECT_EQ(getglyph('I', font.get(), &owned), v.front());

  // Each outer contour opens a group; a hole joins the group before it.
  const struct {
    int character;
    std::vector<std::string> groups;
  } cases[] = {{'O', {}}, {'=', {"P1", "P2"}}, {'8', {}}, {'%', {"P1", "P2", "P3"}}};
  for (const auto& c : cases) {
    const auto o = items(getglyph(c.character, font.get(), &owned));
    ASSERT_TRUE(msgok()) << gwork->messagecode;
    ASSERT_GT(o.size(), 2u);
    EXPECT_EQ(std::string(assection(o.front())->name, 2), "P1");
    std::vector<std::string> subs;
    for (size_t k = 1; k < o.size(); ++k)
      if (o[k]->type == ITEM_SECTION) {
        EXPECT_EQ(assection(o[k])->u.sub.strokecode, 20);
        subs.emplace_back(assection(o[k])->name, 2);
      }
    EXPECT_EQ(subs, c.groups) << static_cast<char>(c.character);
  }
  for (int k = 0; k < kFontChars; ++k) idelitemlist_impl(&font->glyphs[k]);
}

// A stroke font file whose glyph section :C65 holds two lines.
std::string writeglyphfont() {
  const std::string dir = scratchdir("qbglyphs");
  const std::string file = dir + "/GLYPHS.QRD";
  zdoc_tag d;
  initdoc(&d);
  d.loaded = 1;
  d.rootsection = newnamedtreenode("");
  initenviron(&d, d.rootsection, &d.workenv);
  zitem* sec = newsectionitem();
  auto* s = static_cast<zsectionitem*>(sec);
  std::memset(s->name, ' ', sizeof s->name);
  std::memcpy(s->name, "C65", 3);
  s->itemnum = 100;
  zitemtree* node = nullptr;
  additemnode(&d, sec, d.rootsection, &node);
  for (int k = 0; k < 2; ++k) {
    zitem* line = nullptr;
    allocitem(&line, ITEM_LINE);
    zlineitem* l = asline(line);
    l->itemnum = static_cast<uint16_t>((k + 1) * 100);
    l->typecode = 1;
    l->geom = zgeomline{10.0f, -1.0f, 0.0f, 10.0f * k, 10.0f, 10.0f * k, 0, 0, 0};
    additemnode(&d, line, node, nullptr);
  }
  updateancestors(node);
  savedesignfile(&d, file.c_str(), 0);
  freedoc(&d);
  return file;
}

TEST(Glyphs, StrokeGlyphsAreReadOnceAndMissingOnesAreEmpty) {
  auto font = std::make_unique<zfont>();
  std::memset(font.get(), 0, sizeof(zfont));
  const std::string file = writeglyphfont();
  std::snprintf(font->name, sizeof font->name, "%s", file.c_str());
  clearmsg();
  bool owned = true;
  zitem* a = getglyph('A', font.get(), &owned);
  EXPECT_FALSE(owned);
  int lines = 0;
  for (const zitem* i : items(a)) lines += i->type == ITEM_LINE;
  EXPECT_EQ(lines, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->type, ITEM_SECTION);
  EXPECT_EQ(assection(a)->typecode, 1001);
  // The second request comes from the cache, even with the file gone.
  std::filesystem::remove(file);
  EXPECT_EQ(getglyph('A', font.get(), &owned), a);
  EXPECT_TRUE(msgok());

  // A glyph the file lacks, and a file that is no workspace.
  zitem* b = getglyph('B', font.get(), &owned);
  EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(msgok());
  const std::string junk = std::filesystem::path(file).parent_path().string() + "/JUNK.QRD";
  std::ofstream(junk) << std::string(700, '\x5a');
  auto other = std::make_unique<zfont>();
  std::memset(other.get(), 0, sizeof(zfont));
  std::snprintf(other->name, sizeof other->name, "%s", junk.c_str());
  zitem* c = nullptr;
  readstrokeglyph('A', other.get(), &c);
  EXPECT_EQ(c, nullptr);
  EXPECT_TRUE(msgok());
  std::filesystem::remove(junk);
  for (int k = 0; k < kFontChars; ++k) idelitemlist_impl(&font->glyphs[k]);
}

}  // namespace
