// The stripping tools on show: a design sequenced by hand and saved, and a
// text of what the even-chop and one-up tools produce.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "core/geom/itemends.h"
#include "core/mfg/loops.h"
#include "core/ws/wssave.h"
#include "core/model/selectionlists.h"
#include "mfg/stripping/sequence.h"
#include "mfg/stripping/stripcom.h"
#include "mfg/stripping/striprules.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace fs = std::filesystem;

namespace {

class StripToolsShowcase : public StripTest {
 protected:
  static fs::path outdir() {
    const fs::path out = QB_TEST_OUTPUT_DIR;
    fs::create_directories(out);
    return out;
  }
  static std::string values(const std::vector<float>& v) {
    std::string out;
    char buf[32];
    for (float f : v) {
      std::snprintf(buf, sizeof buf, "%s%.6f", out.empty() ? "" : " ", f);
      out += buf;
    }
    return out;
  }
  // The offsets of the chop rules from the first line at y 0.
  std::vector<float> chopoffsets(bool secondline, float to) {
    TearDown();
    SetUp();
    box(make(":SHEET"), 0, -20, 100, 40);
    box(make(":L1"), 200, 200, 210, 210);
    zitemtree* die = make(":DIE");
    additemnode(&doc, line(100, 0, 0, 100, 0), die, nullptr);
    if (secondline) additemnode(&doc, line(200, 0, to, 100, to), die, nullptr);
    updateancestors(die);
    CIEvenChop chop;
    zcoord_tag p{50, 0};
    std::vector<float> out;
    if (chop.SelectFirstLine(&doc, &p, 0.5f) != 1) return out;
    chop.spacing = 3;
    p = {50, to};
    zitem* rules = nullptr;
    int count = 0;
    float distance = 0;
    chop.SecondClick(&p, 0.5f, &distance, &count, &rules);
    // One offset per rule: a rule's further pieces go on from its end.
    zcoord_tag end{1e30f, 1e30f};
    for (const zitem* r = rules; r != nullptr; r = r->next) {
      zcoord_tag s{};
      itemstartpt(r, &s);
      if (std::hypot(s.x - end.x, s.y - end.y) > 0.005f) out.push_back(s.y);
      itemendpt(r, &end);
    }
    idelitemlist_impl(&rules);
    return out;
  }
};

TEST_F(StripToolsShowcase, SequenceAndToolResults) {
  const fs::path out = outdir();
  // The hand-sequenced design.
  {
    doc.docmode = 1;
    zitemtree* s = make(":S");
    zitemtree* d = addsection(s, "D", 100);
    for (int i = 0; i < 4; ++i) additemnode(&doc, line(100 * (i + 1), 0, 10.0f * i, 50, 10.0f * i), d, nullptr);
    zitem* con = nullptr;
    allocitem(&con, ITEM_CONLINE);
    ascon(con)->itemnum = 500;
    ascon(con)->point = {0, 40};
    ascon(con)->vector = {1, 0};
    additemnode(&doc, con, d, nullptr);
    updateancestors(d);
    CISequence seq;
    ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
    zcoord_tag p{25, 30};
    ASSERT_EQ(seq.StartSequenceAll(&p, 1), 1);
    for (float y : {20.0f, 10.0f, 0.0f}) {
      p = {25, y};
      ASSERT_EQ(seq.SequenceNext(&p, 1), 1);
    }
    zenviron env{};
    seq.GetGroupEnviron(&env);
    iaddtoselection(4, &env, 3, nullptr, 0, nullptr, &seq.selection.refs, nullptr);
    iaddtoselection(4, &env, 4, nullptr, 0, nullptr, &seq.selection.refs, nullptr);
    ASSERT_EQ(seq.MakeGroup(), 1);
    ASSERT_EQ(seq.EndUndo(), 1);
    const fs::path file = out / "sequence.QRD";
    fs::remove(file);
    ASSERT_EQ(savedesignfile(&doc, file.string().c_str(), 0), 1) << code();
    ASSERT_TRUE(fs::exists(file));
  }
  std::ofstream text(out / "striptools.txt");
  const std::vector<float> between = chopoffsets(true, 10);
  const std::vector<float> free = chopoffsets(false, 10);
  EXPECT_EQ(between.size(), 3u);
  EXPECT_EQ(free.size(), 4u);
  // Both cases' offsets on the one line, as any other list of values.
  text << "evenchop\t" << values(between) << " " << values(free) << "\n";
  // The one-ups of a 3 x 2 layout ordered from the top right.
  {
    TearDown();
    SetUp();
    doc.docmode = 3;
    zdoc_tag* boxdoc = addembeddoc(&doc, "BOX.QRD");
    boxdoc->loaded = 1;
    boxdoc->rootsection = newnamedtreenode("");
    initenviron(boxdoc, boxdoc->rootsection, &boxdoc->workenv);
    int n = 100;
    for (zitem* i = makerectitems(0, 0, 10, 10, 1); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(n);
      n += 100;
      additemnode(boxdoc, i, boxdoc->rootsection, nullptr);
      i = next;
    }
    zitemtree* l1 = addsection(doc.rootsection, "L1", 100);
    for (int k = 0; k < 6; ++k) {
      const ztransform_tag shift{(k % 3) * 12.0f, (k / 3) * 12.0f, 1.0f, 0.0f, 0.0f, 1.0f};
      zitemtree* oneup = newtreenode();
      oneup->kind = TREE_INCLUDE;
      makeincludeplacement(oneup, "BOX.QRD", &shift, &doc);
      oneup->firstnum = oneup->lastnum = static_cast<int16_t>(100 * (k + 1));
      includeextent(boxdoc, oneup, oneup->header->placement);
      ijointree_impl(oneup, l1);
    }
    CISequenceOneups tool;
    ASSERT_EQ(tool.Init(&doc, &view, nullptr), 1);
    ASSERT_EQ(tool.AutoSequence(4, 3), 1);
    tool.CloseUndo();
    // Rows from the top, each left to right (nodes are found again by their
    // placement: a tree may move its records while it grows).
    std::vector<float> numbers;
    for (int row : {1, 0})
      for (int col = 0; col < 3; ++col)
        foreachsectionentry(l1, [&](zitemtree* n) {
          if (n->header == nullptr || n->header->placement == nullptr) return;
          const ztransform_tag& t = n->header->placement->transform;
          if (t.tx == col * 12.0f && t.ty == row * 12.0f) numbers.push_back(n->firstnum);
        });
    EXPECT_EQ(numbers, (std::vector<float>{300, 200, 100, 400, 500, 600}));
    text << "oneups\t" << values(numbers) << "\n";
  }
  // A pin copied in mode 3 beside a parent whose highest number is 7, and
  // the angle of a reference line drawn right to left, picked at its left.
  {
    TearDown();
    SetUp();
    zitemtree* m = make(":MSTRIP");
    for (int number : {3, 7}) {
      zitemtree* s = addsection(m, ("PIN" + std::to_string(number)).c_str(), number, 701);
      box(s, 10.0f * number, 0, 10.0f * number + 4, 4, 190);
      additemnode(&doc, line(lastitemnum(s) + 1, 10.0f * number + 4, 0, 10.0f * number, 0, 203), s, nullptr);
      updateancestors(s);
    }
    char ref[kComponentRefSize] = {};
    zcoord_tag by{0, 10};
    ASSERT_EQ(StripComMove(&doc, &view, "(:MSTRIP,0.03)", 0, 3, &by, 0.0, 0, ref), 1);
    EXPECT_STREQ(ref, "(:MSTRIP,0.08)");
    zcoord_tag left{30.2f, 0};
    const double angle = StripComAngle(&doc, "(:MSTRIP,0.03)", &left);
    EXPECT_NEAR(angle, 0.0, 1e-4);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", angle);
    text << "stripcom\t" << ref << " " << buf << "\n";
  }
  text.close();
  // Every line is a name, a tab and values separated by single blanks.
  std::ifstream back(out / "striptools.txt");
  const std::regex form(R"(^[a-z]+\t[^ \t|]+( [^ \t|]+)*$)");
  std::vector<std::string> names;
  for (std::string l; std::getline(back, l);) {
    EXPECT_TRUE(std::regex_match(l, form)) << l;
    names.push_back(l.substr(0, l.find('\t')));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"evenchop", "oneups", "stripcom"}));
}

}  // namespace
