// Glyph geometry: TrueType outlines, stroke glyphs read from font files and
// the glyph cache of a font record.
#include "core/style/glyphs.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/fonts.h"
#include <gtest/gtest.h>

#include "core/model/sectionpath.h"
#include "tests/core/style/strokefontfile.h"

namespace {

std::vector<const zitem*> items(const zitem* list) {
  std::vector<const zitem*> out;
  for (const zitem* i = list; i != nullptr; i = i->next) out.push_back(i);
  return out;
}

TEST(Glyphs, TrueTypeCapitalIIsFourLines) {
  zlogfont lf;
  if (!findttface("Arial", &lf)) GTEST_SKIP() << "no face answers Arial";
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

// A stroke font file whose glyph section :C65 holds two lines.
std::string writeglyphfont() {
  const std::string dir = std::filesystem::temp_directory_path().string() + "/qbglyphs_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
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
