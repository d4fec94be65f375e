// The conversion report: every design file of QB_FOLD_REPORT_DIR (else a
// few designs made here) is turned into a new 3D document, and what came of
// it is written beside the file as NAME.txt, one line per result, error
// item, design, face, fold and face section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "convertreport.h"
#include "core/fold/boardsection.h"
#include "core/fold/boardtexture.h"
#include "core/fold/conversion3d.h"
#include "core/fold/foldcorners.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/facefills.h"
#include "core/fold/foldrecords.h"
#include "core/fold/longitems.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/surfaces3d.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

#ifndef QB_CORE_TEST_OUTPUT_DIR
// Used when the build names no output directory; being relative, it then lies under the directory
// the test is run from.
#define QB_CORE_TEST_OUTPUT_DIR "test-output"
#endif

namespace fs = std::filesystem;

namespace {

using convreport::convertreport;

// The record is zeroed before initdoc, and a root section is made if initdoc left none, because
// builder adds its items under rootsection. The record comes from calloc, so it goes back through
// freeflat and not through delete.
zdoc_tag* newflat() {
  zdoc_tag* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(d);
  d->loaded = 1;
  if (d->rootsection == nullptr) d->rootsection = newnamedtreenode("");
  return d;
}

// freedoc gets the record while it still exists; the record itself is then released by free, to
// match the calloc in newflat.
void freeflat(zdoc_tag* d) {
  freedoc(d);
  std::free(d);
}

// Draws into the root section of one document, which it does not own. Lines and art sections draw
// their numbers from the one counter, 100 apart, so numbers rise in drawing order. The 16-bit item
// number holds 655 such steps (65500) before it would wrap.
struct builder {
  zdoc_tag* doc;
  int next = 100;
  void rule(float x0, float y0, float x1, float y1, int16_t code = 1) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(next);
    next += 100;
    additemnode(doc, l, doc->rootsection, nullptr);
  }
  // Joins neighbouring points, so n points give n - 1 lines and an outline closes only if the
  // caller repeats its first point. An empty list draws nothing: i + 1 < size() avoids subtracting
  // from an unsigned zero.
  void path(std::vector<std::pair<float, float>> p, int16_t code = 1) {
    for (size_t i = 0; i + 1 < p.size(); ++i) rule(p[i].first, p[i].second, p[i + 1].first, p[i + 1].second, code);
  }
  // A print colour section holding a filled rectangle.
  void art(const char* name, int cls, float x0, float y0, float x1, float y1) {
    // The section takes its number from the shared counter, but the four lines inside it are
    // numbered 100 to 103 afresh. cls is the number that the report's fill lines end with, such as
    // 1003.
    zitemtree* sec = addsubsection(doc, doc->rootsection, name, next, cls);
    next += 100;
    sec->header->stroke = 10;
    const std::vector<std::pair<float, float>> p{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      zlineitem* l = newlinexy(p[i].first, p[i].second, p[i + 1].first, p[i + 1].second);
      l->typecode = 3;
      l->itemnum = static_cast<uint16_t>(100 + i);
      additemnode(doc, l, sec, nullptr);
    }
  }
};

// A tuck-end carton: a glue flap, four panels, tucks on the front and back
// panels and dust flaps on the sides; creases of rule type 2.
void tuckend(builder& b) {
  // With these sizes the vertical creases stand at x = 15, 75, 115 and 175 and the carton ends at
  // x = 215.
  const float w = 60, dp = 40, h = 120, glue = 15, tuck = 35, dust = 25;
  const float x0 = 0, x1 = glue, x2 = x1 + w, x3 = x2 + dp, x4 = x3 + w, x5 = x4 + dp;
  // Bottom edge.
  b.path({{x1, 0}, {x0, 5}, {x0, h - 5}, {x1, h}});                      // glue flap
  // Runs (15,0), (15,-30), (20,-35), (70,-35), (75,-30), (75,0): a flap 35 deep with its corners
  // cut by 5. The edge at y = 0 is left out, since the crease drawn below closes it.
  b.path({{x1, 0}, {x1, -tuck + 5}, {x1 + 5, -tuck}, {x2 - 5, -tuck}, {x2, -tuck + 5}, {x2, 0}});  // bottom tuck
  b.path({{x2, 0}, {x2 + 3, -dust}, {x3 - 3, -dust}, {x3, 0}});          // dust flap
  // The third panel has its tuck at the top only, so its bottom edge is a plain cut, as is the top
  // edge of the first panel.
  b.path({{x3, 0}, {x4, 0}});
  b.path({{x4, 0}, {x4 + 3, -dust}, {x5 - 3, -dust}, {x5, 0}});
  b.path({{x5, 0}, {x5, h}});
  b.path({{x4, h}, {x4 + 3, h + dust}, {x5 - 3, h + dust}, {x5, h}});
  b.path({{x3, h}, {x3, h + tuck - 5}, {x3 + 5, h + tuck}, {x4 - 5, h + tuck}, {x4, h + tuck - 5}, {x4, h}});
  b.path({{x2, h}, {x2 + 3, h + dust}, {x3 - 3, h + dust}, {x3, h}});
  b.path({{x1, h}, {x2, h}});
  // Creases.
  b.rule(x1, 0, x1, h, 2);
  b.rule(x2, 0, x2, h, 2);
  b.rule(x3, 0, x3, h, 2);
  b.rule(x4, 0, x4, h, 2);
  // Six horizontal creases follow, one for each tuck and dust flap. Each is the only line between
  // its flap and the panel.
  b.rule(x1, 0, x2, 0, 2);
  b.rule(x2, 0, x3, 0, 2);
  b.rule(x4, 0, x5, 0, 2);
  b.rule(x2, h, x3, h, 2);
  b.rule(x3, h, x4, h, 2);
  b.rule(x4, h, x5, h, 2);
}

// Writes each design to dir and returns the paths in the order saved. The drawings are passed as
// plain function pointers, so the lambdas below must not capture anything.
std::vector<fs::path> fixtures(const fs::path& dir) {
  fs::create_directories(dir);
  std::vector<fs::path> out;
  auto save = [&](const char* name, void (*fill)(builder&)) {
    zdoc_tag* d = newflat();
    builder b{d};
    fill(b);
    const fs::path p = dir / name;
    std::snprintf(d->docfilename, sizeof d->docfilename, "%s", p.string().c_str());
    // A failed save is reported with the six characters of its message code, but the run goes on
    // and the path is still listed.
    EXPECT_EQ(savedesignfile(d, p.string().c_str(), 0), 1) << std::string(gwork->messagecode, 6);
    clearmsg();
    freeflat(d);
    out.push_back(p);
  };
  save("TUCKEND.QRD", tuckend);
  save("PLAIN.QRD", [](builder& b) { b.path({{0, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 0}}); });
  save("TWO.QRD", [](builder& b) {
    b.path({{0, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 0}});
    b.path({{200, 0}, {260, 0}, {260, 50}, {200, 50}, {200, 0}});
  });
  // The last line stops at y = 2.5, which leaves the left side open by 2.5 at the corner (0,0).
  // The test expects result 10 and no design.
  save("GAP.QRD", [](builder& b) { b.path({{0, 0}, {80, 0}, {80, 50}, {0, 50}, {0, 2.5f}}); });
  // One crease and no cut line, so there is no outline to make a design from; the test expects
  // result 6.
  save("EMPTY.QRD", [](builder& b) { b.rule(0, 0, 10, 0, 2); });
  // Print art across the crease of two panels, and a background.
  save("PRINTED.QRD", [](builder& b) {
    b.path({{0, 0}, {160, 0}, {160, 60}, {0, 60}, {0, 0}});
    b.rule(80, 0, 80, 60, 2);
    // The background overhangs the 160 x 60 sheet by 10 on every side, while the logo below spans
    // x = 40 to 120 and so puts 40 of its width on either side of the crease at 80.
    b.art("BG", 1005, -10, -10, 170, 70);
    b.art("LOGO", 1003, 40, 10, 120, 50);
  });
  // A mate label on the second panel.
  save("LABEL.QRD", [](builder& b) {
    b.path({{0, 0}, {160, 0}, {160, 60}, {0, 60}, {0, 0}});
    b.rule(80, 0, 80, 60, 2);
    // The mate's section is numbered 5000, which the report shows as 50.00, just as item 100 shows
    // as 1.00. The outline in L1 spans x = 100 to 120, wholly to the right of the crease at 80.
    zitemtree* m = addsubsection(b.doc, b.doc->rootsection, "MATE1", 5000, 907);
    zitemtree* l = addsubsection(b.doc, m, "L1", 100, 0);
    const float p[4][2] = {{100, 20}, {120, 20}, {120, 40}, {100, 40}};
    for (int k = 0; k < 4; ++k) {
      zlineitem* e = newlinexy(p[k][0], p[k][1], p[(k + 1) % 4][0], p[(k + 1) % 4][1]);
      e->typecode = 1;
      e->itemnum = static_cast<uint16_t>(100 + k);
      additemnode(b.doc, e, l, nullptr);
    }
    addsubsection(b.doc, m, "NAME1", 300, 0);
    addsubsection(b.doc, m, "SIDE0", 400, 0);
    addsubsection(b.doc, m, "TEXTA", 500, 0);
  });
  // A cut drawn over part of a crease, its ends free.
  save("CUTOVER.QRD", [](builder& b) {
    b.path({{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}});
    b.rule(50, 0, 50, 60, 2);
    // Stops 10 short of the crease at both ends, so it touches no other cut and must not count as
    // part of either panel's outline.
    b.rule(50, 10, 50, 50, 1);
  });
  // Two creases crossing in the middle of a rectangle: four folds meet there.
  save("CROSS.QRD", [](builder& b) {
    b.path({{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}});
    b.rule(50, 0, 50, 60, 2);
    b.rule(0, 30, 100, 30, 2);
  });
  // Single-wall board named by its flute only, with a dimple percentage.
  save("BOARD.QRD", [](builder& b) {
    b.path({{0, 0}, {160, 0}, {160, 60}, {0, 60}, {0, 0}});
    b.rule(80, 0, 80, 60, 2);
    setrealvarbyname(b.doc, "CAL", 4.0f);
    settextvarbyname(b.doc, "FLU$", "B");
    setrealvarbyname(b.doc, "DIMPLE", 37.9f);
    // Drops whatever the variable setters left, so that a code printed for a failed save belongs
    // to the save.
    clearmsg();
  });
  // Two creased outlines drawn in one design, each printed.
  save("TWOPRINT.QRD", [](builder& b) {
    b.path({{0, 0}, {160, 0}, {160, 60}, {0, 60}, {0, 0}});
    b.rule(80, 0, 80, 60, 2);
    b.path({{300, 0}, {460, 0}, {460, 60}, {300, 60}, {300, 0}});
    b.rule(380, 0, 380, 60, 2);
    b.art("LOGO", 1003, 10, 10, 150, 50);
    // Lies within x = 310 to 330, on the left panel of the second outline only, whereas the logo
    // above covers both panels of the first.
    b.art("MARK", 1004, 310, 10, 330, 50);
  });
  return out;
}

// A file that cannot be opened gives an empty string, so the searches for expected text fail with
// a message instead of stopping the run.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FoldReport, ConvertsEveryDesignAndWritesItsReport) {
  // Remembered here and put back after the loop, before the early return, so later tests find the
  // same current document.
  zdoc_tag* saved = getcurdoc();
  std::vector<fs::path> files;
  const char* env = std::getenv("QB_FOLD_REPORT_DIR");
  // An empty variable counts as unset. Only the designs made here have known results; for a given
  // directory the reports are written and their content is not checked.
  const bool own = env == nullptr || *env == '\0';
  if (own) {
    files = fixtures(fs::path(QB_CORE_TEST_OUTPUT_DIR) / "foldreport");
  } else {
    for (const auto& e : fs::directory_iterator(env)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".QRD" || ext == ".qrd") files.push_back(e.path());
    }
  }
  for (const fs::path& p : files) {
    zdoc_tag* flat = newflat();
    std::string report;
    if (restoredesignfile(flat, p.string().c_str()) == 1) {
      report = convertreport(flat);
    } else {
      // A design that cannot be read still gets a report, in the form of the usual result line.
      report = "result -1 designs 0 partflag 0\n";
    }
    clearmsg();
    freeflat(flat);
    fs::path out = p;
    out.replace_extension(".txt");
    // The stream is a temporary that closes at the end of this statement, so the report is
    // complete on disk before slurp reads it.
    std::ofstream(out) << report;
  }
  setcurdoc(saved);
  if (!own) return;
  const fs::path dir = fs::path(QB_CORE_TEST_OUTPUT_DIR) / "foldreport";
  const std::string tuck = slurp(dir / "TUCKEND.txt");
  EXPECT_NE(tuck.find("result 0 designs 1 partflag 1\n"), std::string::npos) << tuck;
  // Eleven faces are the glue flap, four panels, two tucks and four dust flaps; ten folds are the
  // four vertical and six horizontal creases.
  EXPECT_NE(tuck.find("design 1 faces 11 folds 10 nofolds 0"), std::string::npos) << tuck;
  EXPECT_NE(tuck.find("name \"(,"), std::string::npos) << tuck;
  EXPECT_NE(tuck.find("section UNFOLDED:D1:FACE11:OUTSIDE 100"), std::string::npos) << tuck;
  // Every fold parts two faces and is flat.
  std::istringstream lines(tuck);
  std::string line;
  double area = 0.0;
  while (std::getline(lines, line)) {
    // rfind from position 0 matches at the start of the line only. 3.1416 is pi, the angle of a
    // fold lying flat.
    if (line.rfind("fold ", 0) == 0) {
      EXPECT_NE(line.find(" angle 3.1416 "), std::string::npos) << line;
      EXPECT_EQ(line.find(" faces 0"), std::string::npos) << line;
    }
    if (line.rfind("face ", 0) == 0) area += std::atof(line.c_str() + line.find(" area ") + 6);
  }
  EXPECT_GT(area, 0.0);
  const std::string plain = slurp(dir / "PLAIN.txt");
  EXPECT_NE(plain.find("result 0 designs 1 partflag 0\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("folds 0 nofolds 1"), std::string::npos) << plain;
  EXPECT_NE(plain.find("area 4000.0000"), std::string::npos) << plain;
  // A crease-free rectangle names its four sides, the long ones first.
  const size_t first = plain.find("long \"(,");
  // Must stop the test here, because substr throws when given npos.
  ASSERT_NE(first, std::string::npos) << plain;
  // The four names have equal length, so four times one 15-character line cuts out exactly the
  // four lines.
  const std::string longs = plain.substr(first, 4 * std::string("long \"(,1.00)\"\n").size());
  // Items 1.00 and 3.00 are the sides of 80 and the other two are those of 50. Equal lengths may
  // come in either order, so both are accepted.
  EXPECT_TRUE(longs.rfind("long \"(,1.00)\"\nlong \"(,3.00)\"\n", 0) == 0 ||
              longs.rfind("long \"(,3.00)\"\nlong \"(,1.00)\"\n", 0) == 0)
      << plain;
  EXPECT_NE(longs.find("(,2.00)"), std::string::npos) << plain;
  EXPECT_NE(longs.find("(,4.00)"), std::string::npos) << plain;
  EXPECT_NE(plain.find("outside C8C8C8 inside B3BFC6"), std::string::npos) << plain;
  EXPECT_NE(slurp(dir / "TWO.txt").find("result 0 designs 2"), std::string::npos);
  const std::string gap = slurp(dir / "GAP.txt");
  EXPECT_NE(gap.find("result 10 designs 0"), std::string::npos) << gap;
  EXPECT_NE(gap.find("error r3 3 "), std::string::npos) << gap;
  EXPECT_NE(slurp(dir / "EMPTY.txt").find("result 6 designs 0"), std::string::npos);
  // The art over the crease is filled on both faces, the background not at
  // all; the face's own outline comes after the art.
  const std::string printed = slurp(dir / "PRINTED.txt");
  EXPECT_NE(printed.find("fill 1 print F1 100 1003\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("fill 2 print F1 100 1003\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("fill 1 print F2 999 "), std::string::npos) << printed;
  EXPECT_EQ(printed.find(" 1005\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("section UNFOLDED:D1:FACE1:PRINT:F1 100"), std::string::npos) << printed;
  // Four folds meet at the crossing, +y first, then counter-clockwise.
  const std::string cross = slurp(dir / "CROSS.txt");
  EXPECT_NE(cross.find("vertices 1\n"), std::string::npos) << cross;
  // The crossing is at (50,30). 1.5708 is a quarter turn, the +y direction; the list goes on round
  // to -1.5708 and ends with 0, the +x direction.
  EXPECT_NE(cross.find("vertex 4 4 50.0000 30.0000 1.5708 "), std::string::npos) << cross;
  EXPECT_NE(cross.find(" -1.5708 0.0000\n"), std::string::npos) << cross;
  EXPECT_NE(tuck.find("dimple 0 get -1\n"), std::string::npos) << tuck;
  EXPECT_NE(tuck.find("closure 0 0\n"), std::string::npos) << tuck;
  const std::string board = slurp(dir / "BOARD.txt");
  EXPECT_NE(board.find("crosssection liners 2 0.3083 0.3083 mediums 1 0.2409 flutes 4.0000 10.0000 sections MR0 MW0 L0 L1\n"),
            std::string::npos)
      << board;
  // The 37.9 set in the design is reported as 37: the fraction is dropped, not rounded.
  EXPECT_NE(board.find("dimple 37 get -1\n"), std::string::npos) << board;
  const std::string label = slurp(dir / "LABEL.txt");
  EXPECT_NE(label.find("label 2 1 0 \"(MATE1,50.00)\"\n"), std::string::npos) << label;
  // The stray cut is gone: two faces of four items, one fold between them.
  const std::string over = slurp(dir / "CUTOVER.txt");
  EXPECT_NE(over.find("design 1 faces 2 folds 1 "), std::string::npos) << over;
  // Each half is 50 x 60, so its area is 3000 and its outline 2 x (50 + 60) = 220. Four items show
  // that the stray cut did not split the crease edge.
  EXPECT_NE(over.find("face 1 area 3000.0000 length 220.0000 items 4 "), std::string::npos) << over;
  EXPECT_NE(over.find("face 2 area 3000.0000 length 220.0000 items 4 "), std::string::npos) << over;
  // Two outlines: two complete designs, each with its fold, faces and art.
  const std::string two = slurp(dir / "TWOPRINT.txt");
  EXPECT_NE(two.find("result 0 designs 2"), std::string::npos) << two;
  EXPECT_NE(two.find("design 1 faces 2 folds 1 "), std::string::npos) << two;
  EXPECT_NE(two.find("design 2 faces 2 folds 1 "), std::string::npos) << two;
  EXPECT_NE(two.find("section UNFOLDED:D1 10\n"), std::string::npos) << two;
  EXPECT_NE(two.find("section UNFOLDED:D2 20\n"), std::string::npos) << two;
  EXPECT_NE(two.find("fill 1 print F1 100 1003\n"), std::string::npos) << two;
  EXPECT_NE(two.find("fill 2 print F1 100 1003\n"), std::string::npos) << two;
  // Faces are numbered afresh in each design: this is the mark on face 1 of the second one.
  EXPECT_NE(two.find("fill 1 print F1 100 1004\n"), std::string::npos) << two;
}

}  // namespace
