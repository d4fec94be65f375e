// SAVe ... EPSF with an export tuning: Illustrator 3 and 8 files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/cmds/exchange.h"
#include "core/exchange/psfontname.h"
#include "core/geom/primitives.h"
#include "core/graphics/images.h"
#include "core/style/fonts.h"
#include "platform/base/codepage.h"
#include "core/model/search.h"
#include "core/model/work.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/settings.h"
#include "plot/plotstate.h"
#include "tests/core/exchange/exchangefiles.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

namespace fs = std::filesystem;

std::string readfile(const fs::path& p) { return readexchangefile(p); }

bool has(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

class AiWrite : public CmdDocTest {
 protected:
  void SetUp() override {
    CmdDocTest::SetUp();
    for (const char* name : {"AI3PROLOG", "AI8LAYERPROLOG", "AI3SETUP"})
      setsettingoverride(name, (std::string(QB_DATA_DIR "/") + name).c_str());
    ASSERT_EQ(run("NEW A"), "      ");
    cwd_ = fs::current_path();
    fs::current_path(dir_);
    ASSERT_EQ(run("FROM 0,0 TO 72,0"), "      ");
    ASSERT_EQ(run("FROM 72,0 TO 72,36"), "      ");
  }
  void TearDown() override {
    fs::current_path(cwd_);
    CmdDocTest::TearDown();
  }
  std::string tuning(const std::string& name, const std::string& header, const std::string& second) {
    std::ofstream(dir_ / name) << "#ExportTuning V1.0\n" << header << "\nall * * * * *\n" << second << "\n";
    return name;
  }
  fs::path cwd_;
};

}  // namespace

TEST_F(AiWrite, Illustrator8WithLayers) {
  const std::string t = tuning("L.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 Dashed Cuts * 0 100 0 0 1");
  char version[10], build[10];
  std::memcpy(version, gwork->versiontext, sizeof version);
  std::memcpy(build, gwork->buildtext, sizeof build);
  std::strcpy(gwork->versiontext, "9.1");
  std::strcpy(gwork->buildtext, "1234");
  ASSERT_EQ(run("SAVE 'box.ai' EPSF 8 TUNE " + t), "      ");
  std::memcpy(gwork->versiontext, version, sizeof version);
  std::memcpy(gwork->buildtext, build, sizeof build);
  const std::string ai = readfile(dir_ / "box.ai");
  EXPECT_TRUE(has(ai, "%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator 8.0\n%%AI8_CreatorVersion: 8\n")) << ai;
  EXPECT_TRUE(has(ai, "%%For: (Ruxo-Graphics - PlenorCAD 9.1 1234,") || has(ai, "%%For: (PlenorCAD)\n")) << ai;
  EXPECT_TRUE(has(ai, "%%Title: (box.ai)"));
  EXPECT_TRUE(has(ai, "%%BoundingBox: 0 0 204.094 102.047"));
  EXPECT_TRUE(has(ai, "/Lb {13 {pop} repeat} bind def"));  // the layer prologue
  EXPECT_TRUE(has(ai, "%AI5_BeginLayer\n1 1 0 1 0 0 1 0 79 128 255 0 50 Lb\n(Cuts) Ln\n"));
  EXPECT_TRUE(has(ai, "LB\n%AI5_EndLayer--\n"));
  EXPECT_TRUE(has(ai, "1 w\n0 J\n1 j\n[7 2]0 d\n"));  // no width: one point
  // The two cuts meet: one path.
  EXPECT_TRUE(has(ai, "0 0 m\n204.094 0 L\n204.094 102.047 L\nS\n"));
  EXPECT_TRUE(has(ai, "0.00 1.00 0.00 0.00 (Plenor_"));
  EXPECT_FALSE(has(ai, "%%DocumentFonts: "));
  EXPECT_FALSE(has(ai, "%%BeginSetup"));
  EXPECT_TRUE(has(ai, "Adobe_packedarray /terminate get exec\n%%EOF\n"));
}

TEST_F(AiWrite, Illustrator3AndTheLayerlessChoice) {
  const std::string t3 = tuning("A.TUN", "3 3 0 0 0 1 0 0 0 0 0", "2 5_1 Cuts Red 0 100 100 0");
  ASSERT_EQ(run("SAVE 'a3.ai' EPSF TUNE " + t3), "      ");
  const std::string a3 = readfile(dir_ / "a3.ai");
  EXPECT_TRUE(has(a3, "%%Creator: Adobe Illustrator 3.0\n%%AI8_CreatorVersion: 3\n"));
  EXPECT_TRUE(has(a3, "[5 1]0 d\n0.00 1.00 1.00 0.00 (Red) 0 X\n"));
  EXPECT_TRUE(has(a3, "2.000 w") || has(a3, "2 w")) << a3;
  EXPECT_FALSE(has(a3, "%AI5_BeginLayer"));
  // Illustrator 8 with tuning number 8 set: the plain prologue, no layers.
  const std::string t8 = tuning("B.TUN", "3 3 0 0 0 1 0 1 0 0 0", "0 * Cuts * 0 0 0 100");
  ASSERT_EQ(run("SAVE 'b8.ai' EPSF 8 TUNE " + t8), "      ");
  const std::string b8 = readfile(dir_ / "b8.ai");
  EXPECT_TRUE(has(b8, "%%Creator: Adobe Illustrator 8.0"));
  EXPECT_FALSE(has(b8, "%AI5_BeginLayer"));
  EXPECT_FALSE(has(b8, "/Lb {"));
  EXPECT_TRUE(has(b8, "/Adobe_IllustratorA_AI3 2 dict def"));
  EXPECT_EQ(epsftuningmode(""), 0);
  EXPECT_EQ(epsftuningmode("NOSUCH.TUN"), 0);
  EXPECT_EQ(epsftuningmode(t8.c_str()), 1);
}

TEST_F(AiWrite, TuningElevenLeavesTheDateOutOnlyWhenOne) {
  for (const auto& [value, dated] : {std::pair<int, bool>{0, true}, {1, false}, {2, true}}) {
    const std::string t = tuning("D" + std::to_string(value) + ".TUN",
                                 "3 3 0 0 0 1 0 0 0 0 " + std::to_string(value), "0 * Cuts * 0 0 0 100");
    const std::string file = "d" + std::to_string(value) + ".ai";
    ASSERT_EQ(run("SAVE '" + file + "' EPSF TUNE " + t), "      ");
    const std::string ai = readfile(dir_ / file);
    const size_t at = ai.find("%%CreationDate: ");
    EXPECT_EQ(at != std::string::npos, dated) << value;
    if (at == std::string::npos) continue;
    // The die formats' date and time text: MM/DD/YYYY-hh:mm:ss.
    const std::string date = ai.substr(at + 16, ai.find('\n', at) - at - 16);
    ASSERT_EQ(date.size(), 19u) << date;
    for (size_t i = 0; i < date.size(); ++i) {
      const char sep = i == 2 || i == 5 ? '/' : i == 10 ? '-' : i == 13 || i == 16 ? ':' : '0';
      if (sep == '0') EXPECT_TRUE(date[i] >= '0' && date[i] <= '9') << date;
      else EXPECT_EQ(date[i], sep) << date;
    }
  }
}

TEST_F(AiWrite, TextsBringTheirFontSetup) {
  ASSERT_EQ(run("TEXT 'Box (1)' POSITION 10,10 SIZE 5"), "      ");
  const std::string t = tuning("T.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 0 0 100");
  ASSERT_EQ(run("SAVE 't.ai' EPSF TUNE " + t), "      ");
  const std::string ai = readfile(dir_ / "t.ai");
  // The document has no font table: its texts' font is the default one.
  EXPECT_TRUE(has(ai, "%%DocumentFonts: Korvid\n%%DocumentSuppliedResources")) << ai;
  EXPECT_TRUE(has(ai, "%%BeginSetup"));
  EXPECT_TRUE(has(ai, "%AI3_BeginEncoding: _Korvid Korvid\n[/_Korvid/Korvid 0 0 1 TZ\n%AI3_EndEncoding AdobeType\n"));
  EXPECT_TRUE(has(ai, "/_Korvid 19.685 Tf\n")) << ai;
  EXPECT_TRUE(has(ai, "0 To\n1.000 0.000 0.000 1.000 ")) << ai;
  EXPECT_TRUE(has(ai, "(Box \\(1\\)) Tx\n(\\r) TX\nTO\n")) << ai;

  // Each line of a text is a text object of its own, the first above.
  ASSERT_EQ(run("TEXT 'one{NL}two' POSITION 10,40 SIZE 5"), "      ");
  ASSERT_EQ(run("SAVE 't2.ai' EPSF TUNE " + t), "      ");
  const std::string two = readfile(dir_ / "t2.ai");
  const size_t a = two.find("(one) Tx\n(\\r) TX\nTO\n0 To\n"), b = two.find("(two) Tx\n(\\r) TX\nTO\n");
  EXPECT_NE(a, std::string::npos) << two;
  EXPECT_NE(b, std::string::npos) << two;
}

TEST_F(AiWrite, TuningSevenWritesToolingRulesLastAndOffset) {
  // A rule of type 170 drawn first: with tuning number 7 it comes after
  // the plain cuts, half a point to the right of its direction.
  ASSERT_EQ(run("FROM 0,50 TO 72,50 TYPE 170"), "      ");
  const std::string t = tuning("S.TUN", "3 3 0 0 0 1 1 0 0 0 0", "0 * Cuts * 0 100 0 0 1");
  ASSERT_EQ(run("SAVE 'late.ai' EPSF TUNE " + t), "      ");
  const std::string ai = readfile(dir_ / "late.ai");
  const size_t moved = ai.find("0 140.724 m\n204.094 140.724 L\n");
  ASSERT_NE(moved, std::string::npos) << ai;
  EXPECT_GT(moved, ai.find("0 0 m\n204.094 0 L\n"));
  EXPECT_FALSE(has(ai, "141.732 m"));
}

TEST_F(AiWrite, PaintedGroupsBecomeIllustratorGroups) {
  // A filled colour group holding a cut and a sub-section with another one.
  auto section = [&](zitemtree* parent, const char* name, int cls, int stroke) {
    zitem* s = newsectionitem();
    std::memset(assection(s)->name, ' ', 10);
    std::memcpy(assection(s)->name, name, std::strlen(name));
    assection(s)->typecode = static_cast<int16_t>(cls);
    assection(s)->u.sub.strokecode = static_cast<int16_t>(stroke);
    zitemtree* n = nullptr;
    additemnode(&doc_, s, parent, &n);
    return n;
  };
  auto line = [&](zitemtree* parent, float y) {
    zlineitem* l = newlinexy(0, y, 36, y);
    l->typecode = 1;
    l->pointage = 2;
    additemnode(&doc_, l, parent, nullptr);
  };
  zitemtree* group = section(view_.workenv.node, "G", 1001, 10);
  line(group, 10);
  line(section(group, "IN", 0, 0), 20);
  const std::string t = tuning("G.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 100 0 0 1");
  ASSERT_EQ(run("SAVE 'grp.ai' EPSF TUNE " + t), "      ");
  const std::string ai = readfile(dir_ / "grp.ai");
  std::vector<std::string> seq;
  std::istringstream in(ai.substr(ai.find("%%EndSetup")));
  for (std::string l; std::getline(in, l);) {
    if (l == "u" || l == "U" || l.find(" m") != std::string::npos) seq.push_back(l);
    if (l.find("(Plenor_") != std::string::npos) seq.push_back(l.substr(l.find('(')));
  }
  // The group's rules are filled in the group's colour (class 1001 has no
  // print colour: the default one); the plain cuts of the fixture stay
  // outside the groups, one path of their record's style.
  const std::vector<std::string> want = {"u", "0 28.346 m", "u", "0 56.693 m", "U", "U", "(Plenor_Cut) 0 X", "0 0 m"};
  EXPECT_EQ(seq, want) << ai;
  EXPECT_TRUE(has(ai, "u\n1.00 0.50 0.00 0.00 k\n0 28.346 m\n102.047 28.346 L\nf\n")) << ai;

}

TEST_F(AiWrite, ArrowsAreAStrokedShaftAndAFilledHead) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_ARROW);
  zarrowitem* a = static_cast<zarrowitem*>(item);
  a->start = {0, 30};
  a->end = {36, 30};
  a->headsize = 3;
  a->headflags = 8;
  additemnode(&doc_, item, view_.workenv.node, nullptr);
  const std::string t = tuning("AR.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 0 0 100");
  ASSERT_EQ(run("SAVE 'ar.ai' EPSF 8 TUNE " + t), "      ");
  const std::string ai = readfile(dir_ / "ar.ai");
  // Without a width of its own or its record's, the shaft is half a point.
  EXPECT_TRUE(has(ai, "0.5 w\n1 J\n0 j\n[]0 d\n1.00 0.50 0.00 0.00 K\n0 85.039 m\n")) << ai;
  EXPECT_TRUE(has(ai, "S\n1.00 0.50 0.00 0.00 k\n")) << ai;
  // The head is one closed outline from its blunt tip round to it again.
  const size_t head = ai.find("S\n1.00 0.50 0.00 0.00 k\n102.047 84.869 m\n");
  ASSERT_NE(head, std::string::npos) << ai;
  const std::string outline = ai.substr(head, ai.find("\nf\n", head) - head);
  EXPECT_EQ(std::count(outline.begin(), outline.end(), 'm'), 1) << outline;
  EXPECT_EQ(outline.substr(outline.size() - 16), "102.047 84.869 L") << outline;
  EXPECT_FALSE(has(ai, "%%DocumentFonts"));
}

TEST_F(AiWrite, BezierCurvesArePathsOfTheirRule) {
  zitem* curve = nullptr;
  allocitem(&curve, ITEM_BEZIER);
  zbezieritem* b = static_cast<zbezieritem*>(curve);
  b->typecode = 2;
  b->pointage = 2;
  const zcoord_tag p[4] = {{0, 50}, {10, 60}, {20, 60}, {25.4f, 50}};
  std::copy(p, p + 4, b->p);
  additemnode(&doc_, curve, view_.workenv.node, nullptr);
  const std::string t = tuning("BZ.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 0 0 100");
  ASSERT_EQ(run("SAVE 'bz.ai' EPSF 8 TUNE " + t), "      ");
  const std::string ai = readfile(dir_ / "bz.ai");
  EXPECT_TRUE(has(ai, "(Plenor_Crease) 0 X\n0 141.732 m\n28.346 170.079 56.693 170.079 72 141.732 c\nS\n")) << ai;
  // The box is the design's: the curve reaches 57.5 mm, its handles 60.
  EXPECT_TRUE(has(ai, "%%BoundingBox: 0 0 204.094 162.992")) << ai;
}

TEST(PsFontName, FacesStylesAndKnownNames) {
  struct {
    const char* face;
    const char* type;
    const char* name;
    bool truetype;
  } cases[] = {
      {"Times New Roman", "TTF B", "TimesNewRomanPS-BoldMT", true},
      {"Arial", "TTF I", "Arial-ItalicMT", true},
      {"Courier New", "TTF R", "CourierNewPSMT", true},
      {"Century Gothic", "TTF BI", "CenturyGothic-BoldItalic", true},
      {"ＭＳ 明朝", "TTF B", "MS-Mincho", true},
      {"@ＭＳ Ｐゴシック", "TTF R", "@MS-PGothic", true},
      {"", "simplex.fnt", "Korvid", false},
  };
  for (const auto& c : cases) {
    auto font = std::make_unique<zfont>();
    std::strncpy(font->face, qb::fromutf8(c.face).c_str(), sizeof font->face - 1);
    std::strncpy(font->name, c.type, sizeof font->name - 1);
    EXPECT_EQ(psfontname(font.get()), c.name) << c.face;
    EXPECT_EQ(istruetypefont(font.get()), c.truetype) << c.face;
  }
  EXPECT_EQ(psfontname(nullptr), "Korvid");
}

namespace {

class AiGroups : public AiWrite {
 protected:
  zitemtree* section(zitemtree* parent, const char* name, int cls, int stroke) {
    zitem* s = newsectionitem();
    std::memset(assection(s)->name, ' ', 10);
    std::memcpy(assection(s)->name, name, std::strlen(name));
    assection(s)->typecode = static_cast<int16_t>(cls);
    assection(s)->u.sub.strokecode = static_cast<int16_t>(stroke);
    zitemtree* n = nullptr;
    additemnode(&doc_, s, parent, &n);
    return n;
  }
  // A copy of the first text of the working section.
  zitem* textcopy() {
    zseldata filter;
    iinitseldata_impl(&filter);
    isetallselect_impl(&filter);
    zsearch* search = nullptr;
    startsearch(&view_.workenv, &filter, nullptr, 0, nullptr, nullptr, 0, &search);
    zitem* copy = nullptr;
    while (search != nullptr && copy == nullptr) {
      zitem* item = nullptr;
      nextsearchitem(&search, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_TEXT) {
        zitem* next = item->next;
        item->next = nullptr;
        copy = icopyitem_impl(item);
        item->next = next;
      }
      givebacksearchitem(search, &item);
    }
    if (search != nullptr) endsearch(&search);
    return copy;
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
};

TEST_F(AiGroups, TextsInAPaintedGroupTakeTheGroupsRecord) {
  ASSERT_EQ(run("TEXT 'Box' POSITION 10,40 SIZE 5"), "      ");
  zitem* t = textcopy();
  ASSERT_NE(t, nullptr);
  zitemtree* group = section(view_.workenv.node, "G", 1001, 10);
  additemnode(&doc_, t, group, nullptr);
  write("GT.TUN",
        "#ExportTuning V1.0\n3 3 0 0 0 1 0 0 0 0 0\n"
        "grp 14 * * * *\n0 * Cuts Grouped 0 100 0 0\n"
        "all * * * * *\n0 * Cuts Plain 0 0 0 100\n");
  ASSERT_EQ(run("SAVE 'gt.ai' EPSF TUNE GT.TUN"), "      ");
  const std::string ai = readfile(dir_ / "gt.ai");
  // The group's copy of the text fills in the colour of the record that
  // names its code; the text outside it matches only the catch-all record,
  // whose colour is not taken: the default one.
  const size_t inner = ai.find("(Grouped) 0 x\n/_Korvid");
  const size_t outer = ai.find("0 Tr\n1.00 0.50 0.00 0.00 k\n/_Korvid");
  EXPECT_NE(inner, std::string::npos) << ai;
  EXPECT_NE(outer, std::string::npos) << ai;
}

TEST_F(AiGroups, Illustrator3WritesItsItemsLayerByLayer) {
  // Cuts on layer "Cuts" and creases on "Creases", in the order the tuning
  // names them: the crease comes before every cut, the fixture's cuts met
  // before it in the drawing too.
  ASSERT_EQ(run("FROM 0,10 TO 72,10 TYPE 2"), "      ");
  ASSERT_EQ(run("FROM 0,20 TO 72,20"), "      ");
  write("LY.TUN",
        "#ExportTuning V1.0\n3 3 0 0 0 1 0 0 0 0 0\n"
        "crease 2 * * * *\n0 * Creases * 0 0 0 100\n"
        "all * * * * *\n0 * Cuts * 0 0 0 100\n");
  ASSERT_EQ(run("SAVE 'ly.ai' EPSF TUNE LY.TUN"), "      ");
  const std::string ai = readfile(dir_ / "ly.ai");
  EXPECT_FALSE(has(ai, "%AI5_BeginLayer"));
  const size_t crease = ai.find("0 28.346 m\n");
  const size_t cut = ai.find("0 56.693 m\n");
  const size_t first = ai.find("0 0 m\n");
  ASSERT_NE(crease, std::string::npos) << ai;
  ASSERT_NE(cut, std::string::npos) << ai;
  ASSERT_NE(first, std::string::npos) << ai;
  EXPECT_LT(crease, first) << ai;
  EXPECT_LT(first, cut) << ai;
}

TEST_F(AiGroups, StrokedGroupsDrawTheirRulesAsOnePathInTheGroupsStroke) {
  // Stroke mode 5: round caps (1) and round joins (1), half a millimetre.
  zitem* s = newsectionitem();
  std::memset(assection(s)->name, ' ', 10);
  assection(s)->name[0] = 'S';
  assection(s)->typecode = 1002;
  assection(s)->u.sub.strokecode = 5;
  assection(s)->u.sub.strokewidth = 0.5f;
  zitemtree* group = nullptr;
  additemnode(&doc_, s, view_.workenv.node, &group);
  const float pts[3][2] = {{0, 40}, {10, 40}, {10, 50}};
  for (int i = 0; i < 2; ++i) {
    zlineitem* l = newlinexy(pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1]);
    l->typecode = static_cast<int16_t>(i == 0 ? 1 : 2);
    additemnode(&doc_, l, group, nullptr);
  }
  write("ST.TUN", "#ExportTuning V1.0\n3 3 0 0 0 1 0 0 0 0 0\nall * * * * *\n0 * Cuts * 0 0 0 100\n");
  ASSERT_EQ(run("SAVE 'st.ai' EPSF 8 TUNE ST.TUN"), "      ");
  const std::string ai = readfile(dir_ / "st.ai");
  EXPECT_TRUE(has(ai, "u\n1.417 w\n1 J\n1 j\n[]0 d\n1.00 0.50 0.00 0.00 K\n0 113.386 m\n28.346 113.386 L\n"
                      "28.346 141.732 L\nS\nU\n")) << ai;
}

TEST_F(AiGroups, Illustrator8PassesOverTheImageGroup) {
  // What an image group (class 991) holds is the image writer's: the walk
  // does not go into it.
  zitemtree* image = section(view_.workenv.node, "IMG", 991, 0);
  zlineitem* l = newlinexy(0, 30, 36, 30);
  l->typecode = 1;
  l->pointage = 2;
  additemnode(&doc_, l, image, nullptr);
  write("IM.TUN", "#ExportTuning V1.0\n3 3 0 0 0 1 0 0 0 0 0\nall * * * * *\n0 * Cuts * 0 0 0 100\n");
  ASSERT_EQ(run("SAVE 'im8.ai' EPSF 8 TUNE IM.TUN"), "      ");
  const std::string a8 = readfile(dir_ / "im8.ai");
  EXPECT_TRUE(has(a8, "0 0 m\n")) << a8;
  EXPECT_FALSE(has(a8, "0 85.039 m\n")) << a8;
  // Illustrator 3 has no image groups: the rule inside is drawn.
  ASSERT_EQ(run("SAVE 'im3.ai' EPSF TUNE IM.TUN"), "      ");
  EXPECT_TRUE(has(readfile(dir_ / "im3.ai"), "0 85.039 m\n"));
}

// An RGB image of columns x rows pixels of 1 mm with its top left corner at
// (x, y), turned by the angle (degrees) about that corner; its first pixel
// red, the others white.
zimageitem* rgbimage(int columns, int rows, float x, float y, float degrees) {
  zimageitem* im = newimage(columns, rows, (4 << 8) | 24, 254, 1);
  std::memset(im->pixels, 255, static_cast<size_t>(im->rowbytes) * rows);
  im->pixels[1] = im->pixels[2] = 0;
  const float a = degrees * 3.14159265f / 180;
  im->trans = {x, y, std::cos(a), -std::sin(a), std::sin(a), std::cos(a)};
  setimagecorners(im, static_cast<float>(columns), static_cast<float>(rows));
  return im;
}

TEST_F(AiGroups, Illustrator8Images) {
  write("IM.TUN", "#ExportTuning V1.0\n3 3 0 0 0 1 0 0 0 0 0\nall * * * * *\n0 * Cuts * 0 0 0 100\n");
  auto square = [&](zitemtree* in, float x0, float y0, float x1, float y1) {
    const float p[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 4; ++i) additemnode(&doc_, newlinexy(p[i][0], p[i][1], p[i + 1][0], p[i + 1][1]), in, nullptr);
  };
  auto save = [&](const char* name, const char* how) {
    EXPECT_EQ(run(std::string("SAVE '") + name + "' EPSF " + how + " TUNE IM.TUN"), "      ");
    return readfile(dir_ / name);
  };
  // An upright image without a clip is copied pixel by pixel: two rows of
  // four pixels, the first red (cyan 0, magenta and yellow full).
  additemnode(&doc_, rgbimage(4, 2, 100, 100, 0), view_.workenv.node, nullptr);
  const std::string a8 = save("up.ai", "8");
  EXPECT_TRUE(has(a8, "0 O\n0 g\n0 XR\n%AI5_File:\n%AI5_BeginRaster\n() 0 XG\n"
                      "[ 2.83465 0 0 2.83465 283.465 283.465 ] 4 2 0 Xh\n")) << a8;
  EXPECT_TRUE(has(a8, "%%BeginData: 52\nXI\n%00ffff00" + std::string(52, '0') + "\n%0000\n%%EndData\nXH\n"
                      "%AI5_EndRaster\nF\n/BBAccumRotation (0.000000) XT\n"))
      << a8;
  // Illustrator 3 has no images.
  EXPECT_FALSE(has(save("up3.ai", ""), "%AI5_BeginRaster"));
  EXPECT_FALSE(has(a8, "%%DocumentFonts"));
  // A turned image is rendered over the area it covers.
  additemnode(&doc_, rgbimage(4, 2, 100, 50, 30), view_.workenv.node, nullptr);
  const std::string turned = save("turn.ai", "8");
  EXPECT_TRUE(has(turned, "] 4 3 0 Xh\n")) << turned;
  {
    // Its pixels blend the red corner into the white around it: there are
    // shades between the two, and none darker than the red.
    const size_t from = turned.find("%%BeginData:", turned.find("] 4 3 0 Xh"));
    const size_t to = turned.find("%%EndData", from);
    ASSERT_NE(from, std::string::npos);
    std::string digits;
    for (size_t at = turned.find("\n%", from); at < to; at = turned.find("\n%", at + 1)) {
      const size_t end = turned.find('\n', at + 1);
      if (turned.compare(at + 1, 2, "%%") == 0) break;
      digits += turned.substr(at + 2, end - at - 2);
    }
    ASSERT_EQ(digits.size(), 4u * 3u * 8u) << turned;
    int shades = 0;
    for (size_t k = 0; k < digits.size(); k += 8) {
      const std::string px = digits.substr(k, 8);
      const int cyan = std::stoi(px.substr(0, 2), nullptr, 16), magenta = std::stoi(px.substr(2, 2), nullptr, 16);
      EXPECT_EQ(cyan, 0) << px;
      EXPECT_EQ(px.substr(2, 2), px.substr(4, 2)) << px;
      if (magenta > 0 && magenta < 255) ++shades;
    }
    EXPECT_GT(shades, 0) << digits;
  }

  // A slightly uneven image is copied at the standard resolution, and
  // rendered at one fine enough to show its unevenness.
  zimageitem* uneven = rgbimage(4, 2, 100, 20, 0);
  uneven->corners[3].x += 0.1f;
  additemnode(&doc_, uneven, view_.workenv.node, nullptr);
  EXPECT_TRUE(has(save("even.ai", "8"), "[ 2.83465 0 0 2.83465 283.465 56.693 ] 4 2 0 Xh"));
  EXPECT_FALSE(has(save("fine.ai", "8,2400"), "[ 2.83465 0 0 2.83465 283.465 56.693 ] 4 2 0 Xh"));

  // In a painted group the image section clips: an image wholly outside it
  // is left out, one partly inside is clipped, one wholly inside needs no
  // clip.
  for (const float at : {40.0f, 28.0f, 10.0f}) {
    zitemtree* group = section(view_.workenv.node, "G", 1001, 10);
    square(section(group, "CLIP", 991, 0), 0, 0, 30, 30);
    additemnode(&doc_, rgbimage(4, 2, at, at == 28 ? 20 : at, 0), group, nullptr);
  }
  const std::string g = save("group.ai", "8");
  auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = g.find(what); at != std::string::npos; at = g.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("%AI5_BeginRaster"), 5u) << g;
  EXPECT_EQ(count("q\n*u\nu\n0 XR\n85.039 51.024 m\n85.039 56.693 L\n79.37 56.693 L\n79.37 51.024 L\nh\nW\nn\nU\n*U\n0 O\n0 g\n"
                  "%AI5_File:\n"), 1u) << g;
  EXPECT_EQ(count("/BBAccumRotation (0.000000) XT\nQ\n"), 1u);
  EXPECT_EQ(count("0 O\n0 g\n0 XR\n%AI5_File:"), 4u);
  EXPECT_FALSE(has(g, "113.386 113.386 ] 4 2 0 Xh"));
}

TEST_F(AiGroups, PicturesFromFilesAreWrittenAtTheAskedResolution) {
  write("IM.TUN", "#ExportTuning V1.0\n3 3 0 0 0 1 0 0 0 0 0\nall * * * * *\n0 * Cuts * 0 0 0 100\n");
  // Two pictures read from files: one upright at (100, 100), one turned by
  // 30 degrees at (100, 50); 1 mm pixels.
  for (const float y : {100.0f, 50.0f}) {
    zimageitem* im = rgbimage(4, 2, 100, y, y == 50 ? 30 : 0);
    im->sourcecode = 1;
    additemnode(&doc_, im, view_.workenv.node, nullptr);
  }
  const int16_t saved = gplot.resample;
  // Resampled only with a resolution given and resampling allowed; at 254
  // dots an inch (0.1 mm) the copies are upright and cover what the
  // pictures cover.
  const struct {
    const char* how;
    int16_t setting;
    bool resampled;
  } cases[] = {{"8", 1, false}, {"8,254", 0, false}, {"8,254", 1, true}};
  int n = 0;
  for (const auto& c : cases) {
    gplot.resample = c.setting;
    const std::string name = "rs" + std::to_string(++n) + ".ai";
    ASSERT_EQ(run("SAVE '" + name + "' EPSF " + c.how + " TUNE IM.TUN"), "      ");
    EXPECT_EQ(gplot.resample, c.setting) << c.how;
    const std::string ai = readfile(dir_ / name);
    EXPECT_EQ(has(ai, "[ 2.83465 0 0 2.83465 283.465 283.465 ] 4 2 0 Xh\n"), !c.resampled) << c.how;
    EXPECT_EQ(has(ai, "[ 0.28346 0 0 0.28346 283.465 283.465 ] 40 20 0 Xh\n"), c.resampled) << c.how;
    EXPECT_EQ(has(ai, "] 45 37 0 Xh\n"), c.resampled) << c.how;
    // The copy's first pixel is the picture's red one, in its own colour.
    EXPECT_EQ(has(ai, " 0 0 40 20 40 20 8 4 0 0 0 0\n%%BeginData: 4963\nXI\n%00ffff00"), c.resampled) << c.how;
  }
  // The command's window bounds the copies: grown by 1.5 mm on its sides
  // near the design's edge (high x and high y) to 100..103.5 by 98..100.5,
  // of the upright picture (98 to 100 high) the 3.5 by 2 millimetres
  // inside it; the turned one lies outside and is written as it is.
  gplot.resample = 1;
  ASSERT_EQ(run("SAVE 'rsw.ai' EPSF 8,254 WINDOW 100,98 102,99 TUNE IM.TUN"), "      ");
  const std::string windowed = readfile(dir_ / "rsw.ai");
  EXPECT_TRUE(has(windowed, "[ 0.28346 0 0 0.28346 283.465 283.465 ] 35 20 0 Xh\n")) << windowed;
  EXPECT_FALSE(has(windowed, "] 45 37 0 Xh\n"));
  gplot.resample = saved;
}

}  // namespace

// The box takes an arc as far as its sweep goes, not its whole circle.
TEST_F(AiWrite, TheBoundingBoxFollowsAnArcsSweep) {
  zlineitem* arc = newlinexy(108, 0, 72, 36);
  arc->typecode = 1;
  arc->geom.centrex = 72;
  arc->geom.centrey = 0;
  arc->geom.radius = 36;
  arc->geom.sweep = 1.5707964f;
  arc->geom.length = 56.548668f;
  additemnode(&doc_, arc, view_.workenv.node, nullptr);
  const std::string t = tuning("ARC.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 0 0 100");
  ASSERT_EQ(run("SAVE 'arc.ai' EPSF 8 TUNE " + t), "      ");
  const std::string ai = readfile(dir_ / "arc.ai");
  EXPECT_TRUE(has(ai, "%%BoundingBox: 0 0 306.142 102.047")) << ai;
}

// With a window the box is the window, its sides within 15 mm of the
// design's edge or beyond it moved out by 1.5 mm.
TEST_F(AiWrite, AWindowGivesTheBoxWithItsMarginsAtTheEdges) {
  const std::string t = tuning("W.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 0 0 100");
  ASSERT_EQ(run("SAVE 'w.ai' EPSF 8 TUNE " + t + " WINDOW 10,-5,50,25"), "      ");
  const std::string ai = readfile(dir_ / "w.ai");
  // Low x 10 and high y 25 lie within 15 mm of the design's edges (0 and
  // 36): moved; high x 50 lies farther inside (72): kept; low y -5 lies
  // beyond the edge: moved.
  EXPECT_TRUE(has(ai, "%%BoundingBox: 24.094 -18.425 141.732 75.118")) << ai;
}

// The prologue comes over line by line: carriage returns dropped, each
// line cut to 132 characters and ended by a newline, the last one too; a
// prologue that is missing leaves the file without it and no message.
TEST_F(AiWrite, ThePrologueIsCopiedInLinesOfAtMost132Characters) {
  const std::string longline(200, 'x');
  std::ofstream(dir_ / "OWNPROLOG", std::ios::binary) << "%first\r\n" << longline << "\n%last";
  setsettingoverride("AI3PROLOG", (dir_ / "OWNPROLOG").string().c_str());
  const std::string t = tuning("P.TUN", "3 3 0 0 0 1 0 1 0 0 0", "0 * Cuts * 0 0 0 100");
  ASSERT_EQ(run("SAVE 'p.ai' EPSF 8 TUNE " + t), "      ");
  const std::string ai = readfile(dir_ / "p.ai");
  EXPECT_TRUE(has(ai, "%%EndComments\n%first\n" + std::string(132, 'x') + "\n%last\n")) << ai.substr(0, 600);
  setsettingoverride("AI3PROLOG", (dir_ / "NOSUCHPROLOG").string().c_str());
  ASSERT_EQ(run("SAVE 'q.ai' EPSF 8 TUNE " + t), "      ");
  EXPECT_TRUE(has(readfile(dir_ / "q.ai"), "%%EndComments\n"));
  setsettingoverride("AI3PROLOG", (std::string(QB_DATA_DIR "/") + "AI3PROLOG").c_str());
}

// Layers come in the order the tuning names them, whatever the drawing
// meets first, each with the flag of the first record that names it.
TEST_F(AiWrite, LayersFollowTheTuningsOrder) {
  ASSERT_EQ(run("FROM 0,10 TO 72,10 TYPE 2"), "      ");
  std::ofstream(dir_ / "O.TUN") << "#ExportTuning V1.0\n3 3 0 0 0 1 0 0 0 0 0\n"
                                << "crease 2 * * * *\n0 * Creases * 0 0 0 100 1\n"
                                << "cut 1 * * * *\n0 * Cuts * 0 0 0 100 0\n"
                                << "all * * * * *\n0 * Creases * 0 0 0 100 0\n";
  ASSERT_EQ(run("SAVE 'o.ai' EPSF 8 TUNE O.TUN"), "      ");
  const std::string ai = readfile(dir_ / "o.ai");
  const size_t creases = ai.find("1 1 0 1 0 0 1 0 79 128 255 0 50 Lb\n(Creases) Ln\n");
  const size_t cuts = ai.find("1 1 1 1 0 0 1 1 79 128 255 0 50 Lb\n(Cuts) Ln\n");
  ASSERT_NE(creases, std::string::npos) << ai;
  ASSERT_NE(cuts, std::string::npos) << ai;
  EXPECT_LT(creases, cuts);
  // The crease is drawn on its own layer, the cuts on theirs.
  EXPECT_TRUE(has(ai.substr(creases, cuts - creases), "0 28.346 m\n204.094 28.346 L\n")) << ai;
  EXPECT_TRUE(has(ai.substr(cuts), "0 0 m\n204.094 0 L\n"));
}

// With a window only what lies in it is drawn: rules cut at its edges
// (grown by 1.5 mm where it meets the design's edge), texts outside left
// out, in Illustrator as in the die-maker formats.
TEST_F(AiWrite, AWindowCutsRulesAndLeavesOutTextsOutsideIt) {
  ASSERT_EQ(run("TEXT 'inside' POSITION 20,5 SIZE 3"), "      ");
  ASSERT_EQ(run("TEXT 'outside' POSITION 60,30 SIZE 3"), "      ");
  const std::string t = tuning("W.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 0 0 100");
  ASSERT_EQ(run("SAVE 'w.ai' EPSF 8 TUNE " + t + " WINDOW 10,-5,50,25"), "      ");
  const std::string ai = readfile(dir_ / "w.ai");
  EXPECT_TRUE(has(ai, "24.094 0 m\n141.732 0 L\n")) << ai;
  EXPECT_FALSE(has(ai, "204.094")) << ai;
  EXPECT_TRUE(has(ai, "(inside) Tx"));
  EXPECT_FALSE(has(ai, "(outside) Tx"));
  ASSERT_EQ(run("SAVE 'w.ds2' DDES2 WINDOW 10,-5,50,25"), "      ");
  const std::string ds = readfile(dir_ / "w.ds2");
  EXPECT_TRUE(has(ds, "inside")) << ds;
  EXPECT_FALSE(has(ds, "outside")) << ds;
}

// The title is the design's name as every exchange file gives it: blanks
// as "_" and the exchange extensions dropped.
TEST_F(AiWrite, TheTitleIsTheDesignsName) {
  const std::string t = tuning("T.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 0 0 100");
  ASSERT_EQ(run("SAVE 'my box.EPS' EPSF 8 TUNE " + t), "      ");
  EXPECT_TRUE(has(readfile(dir_ / "my box.EPS"), "%%Title: (my_box)\n"));
}

// Tuning number 1 gives the decimals of every coordinate, none too.
TEST_F(AiWrite, TuningOneGivesTheDecimals) {
  for (const auto& [decimals, end] : {std::pair<int, const char*>{0, "204 0 L\n"}, {2, "204.09 0 L\n"}}) {
    const std::string t = tuning("N" + std::to_string(decimals) + ".TUN",
                                 std::to_string(decimals) + " 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 0 0 100");
    const std::string file = "n" + std::to_string(decimals) + ".ai";
    ASSERT_EQ(run("SAVE '" + file + "' EPSF 8 TUNE " + t), "      ");
    EXPECT_TRUE(has(readfile(dir_ / file), end)) << readfile(dir_ / file);
  }
}

// A file that cannot be written whole (a full disk) is reported, and no
// half of it is left behind.
TEST_F(AiWrite, AFileThatCannotBeWrittenWholeIsReportedAndRemoved) {
  const std::string t = tuning("F.TUN", "3 3 0 0 0 1 0 0 0 0 0", "0 * Cuts * 0 0 0 100");
  for (const char* how : {"EPSF", "EPSF 8"}) {
    {
      zfilesizelimit limit(300);
      EXPECT_EQ(run(std::string("SAVE 'full.ai' ") + how + " TUNE " + t), "UIFWRT") << how;
    }
    EXPECT_FALSE(fs::exists(dir_ / "full.ai")) << how;
  }
  ASSERT_EQ(run("SAVE 'full.ai' EPSF TUNE " + t), "      ");
  EXPECT_NE(readfile(dir_ / "full.ai").find("%%EOF\n"), std::string::npos);
}
