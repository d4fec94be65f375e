// A rectangle drawn and saved by the korvid console and turned into a 3D
// design: it names its four sides as long items, its long sides first; a cut
// drawn over part of a crease does not split the panels.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "../core/fold/foldfixture.h"
#include "core/fold/docsetup3d.h"
#include "core/fold/longitems.h"
#include "core/fold/surfaces3d.h"
#include "core/ws/wsrestore.h"

namespace {

namespace fs = std::filesystem;

// Runs drawing commands through the console, opens the saved file in this process and converts it
// to a folded design, whose long items and faces the tests examine. The flat document and the
// error list stay in the fixture until TearDown, because the converted design is discarded before
// them.
class ConsoleLongItems : public FoldDocTest {
 protected:
  std::string slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Draws the commands with the console, saves, opens and converts.
  zfolddesign* convert(const std::string& name, const std::string& commands) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("korvidlong_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / (name + ".cmd")) << commands;
    const fs::path file = dir / (name + ".QRD");
    // The shell changes into the directory first, so the command file, out and err can be given by
    // bare name.
    const std::string cmd = "cd '" + dir.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' --save '" +
                            file.string() + "' " + name + ".cmd >out 2>err";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << slurp(dir / "err");
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    EXPECT_EQ(restoredesignfile(flat_, file.string().c_str()), 1);
    // The files can go now: the design has been read into flat_, and the console's error text was
    // needed only by the check above.
    fs::remove_all(dir);
    // The conversion adds to the fixture's document, so that one is made current again after the
    // flat design was opened, and old messages are cleared.
    setcurdoc(doc_);
    clearmsg();
    float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
    int images = 0;
    char partflag = 0;
    zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code_, &errors_,
                                       nullptr, nullptr, &partflag, &images);
    return d;
  }
  // The new designs are discarded while the flat document still exists, and the base fixture is
  // torn down last because it owns doc_. The null check covers a test that ended before convert()
  // made a document.
  void TearDown() override {
    idelitemlist_impl(&errors_);
    discardnewdesigns(doc_);
    if (flat_ != nullptr) {
      freedoc(flat_);
      std::free(flat_);
    }
    FoldDocTest::TearDown();
  }
  zdoc_tag* flat_ = nullptr;
  zitem* errors_ = nullptr;
  // Starts at -1 so that a 0 seen by a test was really set by the conversion.
  int code_ = -1;
};

TEST_F(ConsoleLongItems, RectangleNamesItsSidesLongOnesFirst) {
  zfolddesign* d = convert("rect", "FROM 0,0 TO 100,0\nFROM 100,0 TO 100,60\nFROM 100,60 TO 0,60\nFROM 0,60 TO 0,0\n");
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  std::vector<std::string> texts;
  for (const zitem* l = d->longitems; l != nullptr; l = l->next) texts.push_back(gettextitemstr(l));
  ASSERT_EQ(texts.size(), 4u);
  // The size is compared first, since subtracting a longer tail from a shorter text would wrap
  // around.
  auto ends = [](const std::string& t, const char* tail) {
    return t.size() >= std::string(tail).size() && t.compare(t.size() - std::string(tail).size(), std::string::npos, tail) == 0;
  };
  // The console numbers its items 100, 200, ...: the two long sides, in
  // either order, then the short ones.
  EXPECT_TRUE((ends(texts[0], ",1.00)") && ends(texts[1], ",3.00)")) ||
              (ends(texts[0], ",3.00)") && ends(texts[1], ",1.00)")))
      << texts[0] << ' ' << texts[1];
  // The sides of 60 follow the sides of 100; items 2 and 4 are equally long, so either may come
  // first.
  EXPECT_TRUE(ends(texts[2], ",2.00)") || ends(texts[2], ",4.00)")) << texts[2];
  EXPECT_TRUE(ends(texts[3], ",2.00)") || ends(texts[3], ",4.00)")) << texts[3];
}

// The crease at x=50 divides the 100 by 60 sheet into two panels of 50 by 60, and the cut covers
// its middle from y=10 to y=50.
TEST_F(ConsoleLongItems, CutOverACreaseLeavesTwoFacesOfFourItems) {
  zfolddesign* d = convert("over",
                           "FROM 0,0 TO 100,0\nFROM 100,0 TO 100,60\nFROM 100,60 TO 0,60\nFROM 0,60 TO 0,0\n"
                           "FROM 50,0 TO 50,60 TYPE 2\nFROM 50,10 TO 50,50\n");
  ASSERT_EQ(code_, 0);
  ASSERT_NE(d, nullptr);
  int faces = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
    ++faces;
    // Half of the bottom, an outer side, half of the top and the whole crease make four. A crease
    // broken up at the ends of the cut would raise the count.
    EXPECT_EQ(countlist(f->outlineitems), 4);
  }
  EXPECT_EQ(faces, 2);
}

}  // namespace
