// The layer list of OVERLAYRD reads the overlay names of each design file
// from the file itself, in the order they are stored.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "../geom/geomcmdfixture.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/ws/wssave.h"
#include "core/ws/wsvarlist.h"

namespace {

class OverlayList : public GeomCommandTest {
 protected:
  void SetUp() override {
    GeomCommandTest::SetUp();
    char tmpl[] = "/tmp/overlayrdXXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    GeomCommandTest::TearDown();
  }
  // A design file with two overlays, and a record whose member is named as
  // an overlay name would be.
  std::string savedesign(const char* name) {
    zdoc_tag file{};
    initdoc(&file);
    file.loaded = 1;
    file.rootsection = newnamedtreenode("");
    addsection(file.rootsection, "S", 100);
    initenviron(&file, file.rootsection, &file.workenv);
    setrealvarbyname(&file, "ZNOL", 2);
    settextvarbyname(&file, "O1N$", "PRINT");
    settextvarbyname(&file, "O2N$", "VARNISH");
    definevarbyname(&file, "AB.");
    definevarbyname(&file, "AB.O3N$");
    settextvarbyname(&file, "AB.O3N$", "MEMBER");
    EXPECT_TRUE(msgok()) << code();
    const std::string path = dir + "/" + name;
    pushdocview(&file, nullptr);
    EXPECT_EQ(savedesignfile(&file, path.c_str(), 0), 1) << code();
    popdocview();
    freedoc(&file);
    return path;
  }
  void layoutfile(int n, const std::string& name, const std::string& full) {
    const std::string r = "LAY.FIL" + std::to_string(n) + ".";
    definevarbyname(&doc, r.c_str());
    definevarbyname(&doc, (r + "NAME$").c_str());
    definevarbyname(&doc, (r + "ONAME$").c_str());
    settextvarbyname(&doc, (r + "NAME$").c_str(), name.c_str());
    settextvarbyname(&doc, (r + "ONAME$").c_str(), full.c_str());
  }
  std::string dir;
};

TEST_F(OverlayList, OverlayNamesComeFromTheDesignFile) {
  const std::string path = savedesign("D.QRD");
  // The walk sees the top-level variables in stored order, members passed
  // over.
  std::string seen;
  EXPECT_TRUE(walkwsfilevars(path.c_str(), false, [&](const char* name, int kind, const char*, int, float) {
    seen += std::string(name) + (kind == 1 ? "t " : "r ");
    return true;
  }));
  EXPECT_EQ(seen.find("O3N$"), std::string::npos) << seen;
  EXPECT_LT(seen.find("O1N$t"), seen.find("O2N$t")) << seen;
  EXPECT_NE(seen.find("ZNOLr"), std::string::npos) << seen;
  EXPECT_FALSE(walkwsfilevars((dir + "/NONE.QRD").c_str(), false, [](const char*, int, const char*, int, float) { return true; }));
  EXPECT_TRUE(msgok());

  definevarbyname(&doc, "LAY.");
  setrealvarbyname(&doc, "LAY.N1UPS", 2);
  layoutfile(1, "D.QRD", path);
  layoutfile(2, "GONE.QRD", dir + "/GONE.QRD");
  EXPECT_EQ(exec("OVERLAYRD OV."), "      ");
  // Two files (the first with its two overlays), no layout overlays, the
  // eight manufacturing layers and the single knives.
  EXPECT_EQ(var("OV.NOVER"), 1 + 2 + 1 + 8 + 1);
  const struct {
    const char* entry;
    const char* name;
    const char* section;
    const char* oneup;
  } rows[] = {
      {"OV.O1.", "D.QRD: Main design", "S", "D.QRD"},
      {"OV.O2.", "D.QRD: PRINT", "O1", "D.QRD"},
      {"OV.O3.", "D.QRD: VARNISH", "O2", "D.QRD"},
      {"OV.O4.", "GONE.QRD: Main design", "S", "GONE.QRD"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.entry);
    const std::string e = r.entry;
    EXPECT_EQ(textvar((e + "NAME$").c_str()), r.name);
    EXPECT_EQ(textvar((e + "SEC$").c_str()), r.section);
    EXPECT_EQ(textvar((e + "ONEUP$").c_str()), r.oneup);
    EXPECT_EQ(var((e + "ON").c_str()), 1);
  }
  EXPECT_EQ(textvar("OV.O5.ONEUP$"), "");
}

}  // namespace

namespace {

class OverlayListLayout : public GeomCommandTest {};

// The layout's own overlays and the manufacturing layers are listed on when
// they hold items; the update gives the references and extent of the layers
// left on, construction lines not counting towards it.
TEST_F(OverlayListLayout, UpdateGivesTheExtentOfTheLayersLeftOn) {
  zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
  addsection(l1, "KNIFE1", 100);
  zitemtree* overlay = addsection(doc.rootsection, "L1O1", 200);
  additemnode(&doc, line(100, 2, 3, 12, 8), overlay, nullptr);
  zconitem* con = nullptr;
  allocitem(reinterpret_cast<zitem**>(&con), ITEM_CONLINE);
  con->itemnum = 200;
  con->vector = {1, 0};
  additemnode(&doc, con, overlay, nullptr);
  zitemtree* die = addsection(doc.rootsection, "DIE", 300);
  addsection(die, "FIXED", 100);
  zitemtree* strip = addsection(doc.rootsection, "STRIP", 400);
  additemnode(&doc, line(100, -5, -6, 0, 0), strip, nullptr);
  for (const char* r : {"OLAY.", "OLAY.SHT1.", "OLAY.SHT1.O1."}) definevarbyname(&doc, r);
  setrealvarbyname(&doc, "OLAY.SHT1.N", 1);
  definevarbyname(&doc, "OLAY.SHT1.O1.NAME$");
  settextvarbyname(&doc, "OLAY.SHT1.O1.NAME$", "CUTS");
  ASSERT_TRUE(msgok()) << code();
  ASSERT_EQ(exec("OVERLAYRD OV."), "      ");
  EXPECT_EQ(var("OV.NOVER"), 1 + 8 + 1);
  EXPECT_EQ(textvar("OV.O1.NAME$"), "CUTS");
  EXPECT_EQ(textvar("OV.O1.SEC$"), ":L1O1");
  EXPECT_EQ(textvar("OV.O1.ONEUP$"), "");
  EXPECT_EQ(var("OV.O1.ON"), 1);
  const struct {
    int entry;
    const char* name;
    const char* section;
    int on;
  } rows[] = {{2, "Die edge", ":DIE:FIXED", 0},   {4, "Stripping rules", ":STRIP", 1},
              {9, "Chase registration", ":DIE:RHOLE", 0}, {10, "Oneup single knife", "SINGLE KNIFE", 1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.entry);
    const std::string e = "OV.O" + std::to_string(r.entry) + ".";
    EXPECT_EQ(textvar((e + "NAME$").c_str()), r.name);
    EXPECT_EQ(textvar((e + "SEC$").c_str()), r.section);
    EXPECT_EQ(var((e + "ON").c_str()), r.on);
  }

  // Only the layout overlay left on.
  setrealvarbyname(&doc, "OV.O4.ON", 0);
  setrealvarbyname(&doc, "OV.O10.ON", 0.4f);
  definevarbyname(&doc, "OV.UPDATE");
  setrealvarbyname(&doc, "OV.UPDATE", 1);
  ASSERT_EQ(exec("OVERLAYRD OV."), "      ");
  EXPECT_NE(textvar("OV.IREFS$"), "");
  const float unit = doc.unitscale > 0 ? doc.unitscale : 1.0f;
  EXPECT_FLOAT_EQ(var("OV.MINX") * unit, 2);
  EXPECT_FLOAT_EQ(var("OV.MINY") * unit, 3);
  EXPECT_FLOAT_EQ(var("OV.MAXX") * unit, 12);
  EXPECT_FLOAT_EQ(var("OV.MAXY") * unit, 8);

  // Everything off: no references, the empty extent.
  setrealvarbyname(&doc, "OV.O1.ON", 0);
  ASSERT_EQ(exec("OVERLAYRD OV."), "      ");
  EXPECT_EQ(textvar("OV.IREFS$"), "");
  EXPECT_FLOAT_EQ(var("OV.MINX") * unit, 1e11f);
  EXPECT_FLOAT_EQ(var("OV.MAXY") * unit, -1e11f);

  EXPECT_EQ(exec("OVERLAYRD OV"), "NOCREC");
}

}  // namespace
