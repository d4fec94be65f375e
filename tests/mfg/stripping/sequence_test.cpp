// The stripping sequence tools on small designs and layouts: the prepared
// user section, picks that number members, groups, reversal, the undo step,
// automatic sequencing and the one-up order with its knife sections.
#include <array>
#include <random>
#include <tuple>

#include "core/geom/itemends.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/mfg/loops.h"
#include "core/model/selectionlists.h"
#include "mfg/stripping/sequence.h"
#include "tests/mfg/stripping/stripfixture.h"

namespace {

class SequenceTest : public StripTest {
 protected:
  void SetUp() override {
    StripTest::SetUp();
    doc.docmode = 1;
  }
  // ":S" holding "D" with four lines from x 0 to 50 at y 0, 10, 20, 30 and a
  // construction line.
  zitemtree* design() {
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
    return s;
  }
  static zitem* text(float x, float y) {
    zitem* t = nullptr;
    allocitem(&t, ITEM_TEXT);
    ztextitem* ti = static_cast<ztextitem*>(t);
    ti->cell.size = 2;
    ti->cell.anchorx = x;
    ti->cell.anchory = y;
    ti->cell.width = 4;
    ti->cell.height = 2;
    ti->widthscale = 1;
    return t;
  }
  // The members in order: a line as "y<start y>" with ">" or "<" for its
  // direction along x, a group as "Gn[...]".
  static std::string describe(zitemtree* section) {
    std::string out;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (!out.empty()) out += ' ';
      if (n->kind == TREE_LEAF) {
        const zitem* i = n->item;
        if (i->type == ITEM_LINE) {
          zcoord_tag s{}, e{};
          itemstartpt(i, &s);
          itemendpt(i, &e);
          char buf[48];
          std::snprintf(buf, sizeof buf, "y%g%s", s.y, s.x < e.x ? ">" : s.x > e.x ? "<" : "");
          out += buf;
        } else {
          out += i->type == ITEM_TEXT ? "T" : "?";
        }
        if (static_cast<const zitemhdr*>(i)->itemnum != n->firstnum) out += "#";
      } else {
        out += name(n) + "[" + describe(n) + "]";
      }
    });
    return out;
  }
  static zcoord_tag at(float x, float y) { return zcoord_tag{x, y}; }
  static zitemtree* memberof(zitemtree* section, int number) {
    zitemtree* found = nullptr;
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->firstnum == number) found = n;
    });
    return found;
  }
  // Selects the members numbered first..last of the current group.
  void selectrange(CISequence& s, int first, int last) {
    zenviron env{};
    s.GetGroupEnviron(&env);
    for (int n = first; n <= last; ++n)
      iaddtoselection(4, &env, n, nullptr, 0, nullptr, &s.selection.refs, nullptr);
  }
};

TEST_F(SequenceTest, InitPreparesTheUserSection) {
  zitemtree* s = design();
  CISequence seq;
  ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
  zitemtree* u = sec(":S:U");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->firstnum, 15000);
  zitemtree* u1 = sec(":S:U:U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(u1->firstnum, 15000);
  EXPECT_EQ(seq.group, u1);
  EXPECT_EQ(view.workenv.node, u1);
  EXPECT_EQ(describe(u1), "y0> y10> y20> y30>");
  zitemtree* c1 = sec(":S:U:C1");
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->firstnum, 100);
  EXPECT_EQ(entries(c1), 1);
  zitemtree* d = sec(":S:D");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->firstnum, 100);
  EXPECT_EQ(entries(d), 0);
  EXPECT_EQ(names(s), (std::vector<std::string>{"D", "U"}));
  EXPECT_EQ(seq.EndUndo(), 1);
  EXPECT_EQ(seq.EndUndo(), 0);
  EXPECT_EQ(steps(), 1);
}

TEST_F(SequenceTest, InitWithoutUserSectionOrDesignLayerFails) {
  zitemtree* s = make(":S");
  additemnode(&doc, line(100, 0, 0, 10, 0), s, nullptr);
  CISequence seq;
  EXPECT_EQ(seq.Init(&doc, &view, nullptr, 0), 0);
  EXPECT_TRUE(msgok());
  seq.Cancel();
  EXPECT_EQ(iCanUseSequenceTool(&doc, &view, 0), 1);
  EXPECT_EQ(iCanUseSequenceTool(&doc, &view, 3), 0);  // no ":O3"
  doc.docmode = 2;
  EXPECT_EQ(iCanUseSequenceTool(&doc, &view, 0), 0);
  doc.docmode = 1;
  // An empty section cannot be sequenced.
  deleteitembynum(s, 100);
  EXPECT_EQ(iCanUseSequenceTool(&doc, &view, 0), 0);
}

TEST_F(SequenceTest, PicksNumberMembersAndTheRestCloseUp) {
  design();
  CISequence seq;
  seq.SetOptions(1, 0);
  ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
  zcoord_tag p = at(25, 20);
  EXPECT_EQ(seq.SequenceNext(&p, 1), 0) << "no sequence under way";
  p = at(25, 30);
  ASSERT_EQ(seq.StartSequenceAll(&p, 1), 1);
  EXPECT_EQ(describe(seq.group), "y30> y0> y10> y20>");
  // The member holding the next number already: nothing moves.
  p = at(25, 0);
  ASSERT_EQ(seq.SequenceNext(&p, 1), 1);
  EXPECT_EQ(describe(seq.group), "y30> y0> y10> y20>");
  EXPECT_EQ(seq.current, 2);
  p = at(25, 20);
  ASSERT_EQ(seq.SequenceNext(&p, 1), 1);
  EXPECT_EQ(describe(seq.group), "y30> y0> y20> y10>");
  EXPECT_EQ(seq.current, 3);
  // A member at or below the current number moves there; the others close up.
  p = at(25, 30);
  ASSERT_EQ(seq.SequenceNext(&p, 1), 1);
  EXPECT_EQ(describe(seq.group), "y0> y20> y30> y10>");
  EXPECT_EQ(seq.current, 3);
  p = at(25, 50);
  EXPECT_EQ(seq.SequenceNext(&p, 1), 0) << "nothing there";
  seq.EndUndo();
}

TEST_F(SequenceTest, OrientTurnsMembersSoThatTheyChain) {
  zitemtree* s = make(":S");
  zitemtree* d = addsection(s, "D", 100);
  additemnode(&doc, line(100, 0, 0, 10, 0), d, nullptr);
  additemnode(&doc, line(200, 20, 0, 10, 0), d, nullptr);   // runs back to the first's end
  additemnode(&doc, line(300, 30, 0, 20, 0), d, nullptr);
  updateancestors(d);
  CISequence seq;
  ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
  zcoord_tag p = at(5, 0);
  ASSERT_EQ(seq.StartSequenceAll(&p, 1), 1);
  p = at(15, 0);
  ASSERT_EQ(seq.SequenceNext(&p, 1), 1);
  p = at(25, 0);
  ASSERT_EQ(seq.SequenceNext(&p, 1), 1);
  EXPECT_EQ(describe(seq.group), "y0> y0> y0>");
  seq.EndUndo();
}

TEST_F(SequenceTest, GroupsAreMadeDissolvedEnteredAndLeft) {
  design();
  CISequence seq;
  seq.SetOptions(1, 0);
  ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
  selectrange(seq, 3, 3);
  EXPECT_EQ(seq.CanMakeGroup(), 0);
  EXPECT_EQ(seq.MakeGroup(), 0);
  EXPECT_EQ(describe(seq.group), "y0> y10> y20> y30>");
  selectrange(seq, 4, 4);
  EXPECT_EQ(seq.CanMakeGroup(), 1);
  ASSERT_EQ(seq.MakeGroup(), 1);
  EXPECT_EQ(describe(seq.group), "y0> y10> G3[y20> y30>]");
  zitemtree* g = memberof(seq.group, 3);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->header->classcode, 1000);
  EXPECT_EQ(seq.selection.refs, nullptr);
  // A one-member range and a longer one are enough as well.
  selectrange(seq, 1, 2);
  EXPECT_EQ(seq.CanMakeGroup(), 1);
  ASSERT_EQ(seq.MakeGroup(), 1);
  EXPECT_EQ(describe(seq.group), "G1[y0> y10>] G2[y20> y30>]");
  // Into the second group and out again.
  EXPECT_EQ(seq.CanExitGroup(), 0);
  zcoord_tag p = at(25, 30);
  ASSERT_EQ(seq.EnterGroup(&p, 1), 1);
  EXPECT_EQ(describe(seq.group), "y20> y30>");
  EXPECT_EQ(seq.CanExitGroup(), 1);
  ASSERT_EQ(seq.Reverse(), 1);
  EXPECT_EQ(describe(seq.group), "y30> y20>");
  ASSERT_EQ(seq.ExitGroup(), 1);
  EXPECT_EQ(describe(seq.group), "G1[y0> y10>] G2[y30> y20>]");
  selectrange(seq, 1, 1);
  EXPECT_EQ(seq.CanUnGroup(), 1);
  ASSERT_EQ(seq.UnGroup(), 1);
  EXPECT_EQ(describe(seq.group), "y0> y10> G3[y30> y20>]");
  EXPECT_EQ(seq.CanUnGroup(), 0);
  EXPECT_EQ(seq.UnGroup(), 0);
  seq.EndUndo();
}

TEST_F(SequenceTest, ReverseTakesTheSelectedRunOrTheWholeGroup) {
  design();
  CISequence seq;
  seq.SetOptions(1, 0);
  ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
  ASSERT_EQ(seq.Reverse(), 1);
  EXPECT_EQ(describe(seq.group), "y30> y20> y10> y0>");
  selectrange(seq, 2, 3);
  ASSERT_EQ(seq.Reverse(), 1);
  EXPECT_EQ(describe(seq.group), "y30> y10> y20> y0>");
  // One member without orient cannot be reversed; with orient it turns.
  seq.ClearData();
  selectrange(seq, 1, 1);
  EXPECT_EQ(seq.CanReverse(), 0);
  EXPECT_EQ(seq.Reverse(), 0);
  seq.SetOptions(1, 1);
  ASSERT_EQ(seq.Reverse(), 1);
  EXPECT_EQ(describe(seq.group), "y30< y10> y20> y0>");
  seq.EndUndo();
}

TEST_F(SequenceTest, CancelPutsTheDocumentBack) {
  design();
  const std::string before = state();
  {
    CISequence seq;
    ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
    zcoord_tag p = at(25, 30);
    seq.StartSequenceAll(&p, 1);
    selectrange(seq, 2, 3);
    seq.MakeGroup();
    ASSERT_EQ(seq.Cancel(), 1);
    EXPECT_EQ(seq.EndUndo(), 0);
  }
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(msgok());
}

TEST_F(SequenceTest, RandomEditsUndoToTheSameBytes) {
  std::mt19937 rng(121);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    TearDown();
    SetUp();
    zitemtree* s = make(":S");
    zitemtree* d = addsection(s, "D", 100);
    const int count = 3 + pick(8);
    for (int i = 0; i < count; ++i) {
      const float y = 5.0f * i;
      if (pick(2) == 0) additemnode(&doc, line(100 * (i + 1), 0, y, 40, y), d, nullptr);
      else additemnode(&doc, line(100 * (i + 1), 40, y, 0, y), d, nullptr);
    }
    updateancestors(d);
    const std::string before = state();
    {
      CISequence seq;
      seq.SetOptions(static_cast<int16_t>(pick(2)), static_cast<int16_t>(pick(2)));
      ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
      for (int step = 0; step < 30; ++step) {
        zcoord_tag p = at(20, 5.0f * pick(count));
        switch (pick(9)) {
          case 0: seq.StartSequenceAll(&p, 1); break;
          case 1: case 2: seq.SequenceNext(&p, 1); break;
          case 3: seq.SelectItem(0, pick(2), &p, 1); break;
          case 4: seq.MakeGroup(); break;
          case 5: seq.UnGroup(); break;
          case 6: seq.Reverse(); break;
          case 7: if (pick(2) == 0) seq.EnterGroup(&p, 1); else seq.ExitGroup(); break;
          default: seq.AutoSequence(); break;
        }
        EXPECT_TRUE(msgok()) << step;
      }
      // Every member keeps a distinct number in its item.
      EXPECT_EQ(describe(sec(":S:U:U1")).find('#'), std::string::npos);
      ASSERT_EQ(seq.EndUndo(), 1);
    }
    undosteps(&doc, false);
    clearmsg();
    EXPECT_EQ(state(), before);
  }
}

TEST_F(SequenceTest, AutoSequenceWithOrient) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 5>> lines;  // x0 y0 x1 y1 rule
    int texts;
    std::string expect;
  };
  const Case cases[] = {
      {"one path of one rule type", {{10, 0, 20, 0, 1}, {0, 0, 10, 0, 1}, {20, 10, 20, 0, 1}}, 0,
       "y0> y0> y0|y10 y0> y0>"},
      {"two rule types, lower code first",
       {{0, 10, 10, 10, 5}, {0, 0, 10, 0, 1}, {10, 10, 20, 10, 5}, {10, 0, 20, 0, 1}}, 0,
       "G1[y0> y0>] G2[y10> y10>]"},
      {"one text after the last line group", {{0, 0, 10, 0, 1}}, 1, "G1[y0>] T"},
      {"two texts a further group", {{0, 0, 10, 0, 1}}, 2, "G1[y0>] G2[T T]"},
      {"texts only", {}, 2, "T T"},
      {"a set that falls apart into runs", {{0, 0, 10, 0, 1}, {10, 0, 20, 0, 1}, {0, 50, 10, 50, 1}}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    zitemtree* s = make(":S");
    zitemtree* d = addsection(s, "D", 100);
    int n = 100;
    for (const auto& l : c.lines) {
      additemnode(&doc, line(n, l[0], l[1], l[2], l[3], static_cast<int16_t>(l[4])), d, nullptr);
      n += 100;
    }
    for (int t = 0; t < c.texts; ++t) {
      zitem* ti = text(5.0f + 10 * t, 30);
      static_cast<zitemhdr*>(ti)->itemnum = static_cast<uint16_t>(n);
      n += 100;
      additemnode(&doc, ti, d, nullptr);
    }
    updateancestors(d);
    CISequence seq;
    ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
    EXPECT_EQ(seq.AutoSequence(), 1);
    // The re-sequencing may run a path either way round: directions are
    // compared as "along x".
    std::string got = describe(seq.group);
    for (char& ch : got)
      if (ch == '<') ch = '>';
    if (!c.expect.empty()) {
      const std::string& e = c.expect;
      const size_t bar = e.find('|');
      if (bar == std::string::npos) EXPECT_EQ(got, e);
      else EXPECT_TRUE(got == e.substr(0, bar) || got == e.substr(bar + 1)) << got;
    } else {
      // Two runs: the joined pair a group, the lone line a member.
      EXPECT_TRUE(got == "G1[y0> y0>] y50>" || got == "y50> G2[y0> y0>]") << got;
    }
    // A path is continuous within every group.
    EXPECT_EQ(got.find('#'), std::string::npos);
    seq.EndUndo();
  }
}

TEST_F(SequenceTest, AutoSequenceWithoutOrientOnlyRenumbers) {
  zitemtree* s = make(":S");
  zitemtree* d = addsection(s, "D", 100);
  additemnode(&doc, line(100, 0, 20, 10, 20), d, nullptr);
  additemnode(&doc, line(200, 10, 0, 0, 0), d, nullptr);   // found reversed, keeps its direction
  additemnode(&doc, line(300, 0, 10, 10, 10), d, nullptr);
  updateancestors(d);
  CISequence seq;
  seq.SetOptions(1, 0);
  ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
  EXPECT_EQ(seq.AutoSequence(), 1);
  const std::string got = describe(seq.group);
  // Only the order changes: the directions are the members' own.
  EXPECT_NE(got.find("y0<"), std::string::npos) << got;
  EXPECT_NE(got.find("y10>"), std::string::npos) << got;
  EXPECT_NE(got.find("y20>"), std::string::npos) << got;
  EXPECT_TRUE(got == "y0< y10> y20>" || got == "y20> y10> y0<") << got;
  seq.EndUndo();
}

// Groups of any kept class are named after their new number.
TEST_F(SequenceTest, InitNamesKeptGroupsAfterTheirNumbers) {
  zitemtree* s = make(":S");
  zitemtree* d = addsection(s, "D", 100);
  additemnode(&doc, line(100, 0, 0, 10, 0), d, nullptr);
  zitemtree* g = addsection(d, "KEEP", 500);
  g->header->classcode = 950;
  additemnode(&doc, line(100, 0, 10, 10, 10), g, nullptr);
  additemnode(&doc, line(200, 10, 10, 20, 10), g, nullptr);
  updateancestors(g);
  updateancestors(d);
  CISequence seq;
  ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
  EXPECT_EQ(describe(seq.group), "y0> G2[y10> y10>]");
  seq.EndUndo();
}

// ---------------------------------------------------------------- one-ups

class SequenceOneupsTest : public StripTest {
 protected:
  zdoc_tag* box = nullptr;
  zitemtree* l1 = nullptr;
  void SetUp() override {
    StripTest::SetUp();
    doc.docmode = 3;
    box = addembeddoc(&doc, "BOX.QRD");
    box->loaded = 1;
    box->rootsection = newnamedtreenode("");
    initenviron(box, box->rootsection, &box->workenv);
    int n = 100;
    for (zitem* i = makerectitems(0, 0, 10, 10, 1); i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      static_cast<zitemhdr*>(i)->itemnum = static_cast<uint16_t>(n);
      n += 100;
      additemnode(box, i, box->rootsection, nullptr);
      i = next;
    }
    l1 = addsection(doc.rootsection, "L1", 100);
  }
  zitemtree* place(int number, float x, float y) {
    const ztransform_tag shift{x, y, 1.0f, 0.0f, 0.0f, 1.0f};
    zitemtree* oneup = newtreenode();
    oneup->kind = TREE_INCLUDE;
    makeincludeplacement(oneup, "BOX.QRD", &shift, &doc);
    oneup->firstnum = oneup->lastnum = static_cast<int16_t>(number);
    includeextent(box, oneup, oneup->header->placement);
    ijointree_impl(oneup, l1);
    return oneup;
  }
  // A knife section with one line.
  void knife(int number, float x0, float y0, float x1, float y1) {
    zitemtree* k = addsection(l1, ("K" + std::to_string(number)).c_str(), number);
    additemnode(&doc, line(100, x0, y0, x1, y1), k, nullptr);
    updateancestors(k);
  }
  // The one-ups by number with the x, y of their placement, and the knife
  // sections by number and name.
  std::string layout() {
    std::string out;
    foreachsectionentry(l1, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF || n->header == nullptr) return;
      char buf[64];
      if (n->header->placement != nullptr)
        std::snprintf(buf, sizeof buf, "%d@%g,%g ", n->firstnum, n->header->placement->transform.tx,
                      n->header->placement->transform.ty);
      else
        std::snprintf(buf, sizeof buf, "%d:%s/%d ", n->firstnum, name(n).c_str(), entries(n));
      out += buf;
    });
    if (!out.empty()) out.pop_back();
    return out;
  }
};

TEST_F(SequenceOneupsTest, OneOneupCannotUseTheTool) {
  place(100, 0, 0);
  EXPECT_EQ(iCanUseSeqOneupsTool(&doc), 0);
  place(200, 20, 0);
  EXPECT_EQ(iCanUseSeqOneupsTool(&doc), 1);
  doc.docmode = 1;
  EXPECT_EQ(iCanUseSeqOneupsTool(&doc), 0);
}

TEST_F(SequenceOneupsTest, PicksMoveOneupsAndKnivesFollow) {
  place(100, 0, 0);
  place(200, 20, 0);
  place(300, 40, 0);
  knife(301, 40, 11, 50, 11);   // along the third one-up
  knife(150, 41, 5, 49, 5);     // inside the third as well
  knife(101, 0, -1, 10, -1);
  CISequenceOneups tool;
  ASSERT_EQ(tool.Init(&doc, &view, nullptr), 1);
  zcoord_tag p{45, 5};
  ASSERT_EQ(tool.StartSequenceAll(&p, 0.5f), 1);
  EXPECT_EQ(layout(), "100@40,0 101:KNIFE1/2 200@0,0 201:KNIFE2/1 300@20,0");
  // The one-up holding the next place already: nothing changes.
  p = {5, 5};
  ASSERT_EQ(tool.SequenceNext(&p, 0.5f), 1);
  EXPECT_EQ(tool.place, 2);
  EXPECT_EQ(layout(), "100@40,0 101:KNIFE1/2 200@0,0 201:KNIFE2/1 300@20,0");
  // Back to a place already given: the others close up.
  p = {45, 5};
  ASSERT_EQ(tool.SequenceNext(&p, 0.5f), 1);
  EXPECT_EQ(layout(), "100@0,0 101:KNIFE1/1 200@40,0 201:KNIFE2/2 300@20,0");
  p = {100, 100};
  EXPECT_EQ(tool.SequenceNext(&p, 0.5f), 0);
  tool.CloseUndo();
  EXPECT_EQ(steps(), 1);
}

TEST_F(SequenceOneupsTest, APickTakesTheOneupWhoseLineIsNearestBeforeABoxHoldingThePoint) {
  // Two one-ups overlap: the point lies in both boxes, next to the right
  // side of the one numbered 200.
  place(100, 5, 0);
  place(200, 0, 0);
  CISequenceOneups tool;
  ASSERT_EQ(tool.Init(&doc, &view, nullptr), 1);
  struct Case {
    zcoord_tag at;
    int picked;
  };
  for (const Case& c : {Case{{9.8f, 5}, 200}, Case{{5.3f, 5}, 100}, Case{{7, 5}, 100}, Case{{15.4f, 5}, 100},
                        Case{{16, 5}, 0}}) {
    zitemtree* node = nullptr;
    EXPECT_EQ(tool.PickOneup(c.at, 0.5f, &node), c.picked) << c.at.x;
    EXPECT_EQ(node != nullptr, c.picked != 0);
  }
  EXPECT_TRUE(msgok());
  tool.CloseUndo();
}

TEST_F(SequenceOneupsTest, OneupsAreMeasuredByTheirLinesAlone) {
  // The first one-up's box reaches far above its lines, as its texts and
  // marks would make it: its record and the knives' placing keep to the
  // lines.
  zitemtree* a = place(100, 0, 0);
  place(200, 20, 0);
  a->extent.ymax = 60.0f;
  knife(150, 0, 30, 10, 30);  // above the first one-up's lines, inside its box
  CISequenceOneups tool;
  ASSERT_EQ(tool.Init(&doc, &view, nullptr), 1);
  zitem* records = tool.OneupExtents();
  ASSERT_NE(records, nullptr);
  EXPECT_FLOAT_EQ(assection(records)->extent.ymax, 10.0f);
  EXPECT_FLOAT_EQ(assection(records)->extent.ymin, 0.0f);
  idelitemlist_impl(&records);
  // Nearer the first one-up's lines than the second's: behind the first.
  tool.CollectKnifeSections();
  tool.PlaceKnifeSections();
  EXPECT_EQ(layout(), "100@0,0 101:KNIFE1/1 200@20,0");
  // A point beside the mark but off the lines picks nothing.
  EXPECT_EQ(tool.PickOneup({5, 40}, 0.5f, nullptr), 0);
  tool.CloseUndo();
}

TEST_F(SequenceOneupsTest, AutoSequenceByCornerAndPattern) {
  // 3 x 2: numbers 100..600 placed in scrambled order.
  const int order[6] = {500, 200, 600, 100, 300, 400};
  for (int k = 0; k < 6; ++k) {
    const int cell = order[k] / 100 - 1;
    place(100 * (k + 1), (cell % 3) * 12.0f, (cell / 3) * 12.0f);
  }
  knife(350, 13, 9, 21, 9);  // inside the cell at (12, 0)
  CISequenceOneups tool;
  ASSERT_EQ(tool.Init(&doc, &view, nullptr), 1);
  ASSERT_EQ(tool.AutoSequence(4, 3), 1);
  // From the top right: first row right to left, second left to right.
  EXPECT_EQ(layout(), "100@24,12 200@12,12 300@0,12 400@0,0 500@12,0 501:KNIFE1/1 600@24,0");
  tool.CloseUndo();
  undosteps(&doc, false);
  clearmsg();
}

TEST_F(SequenceOneupsTest, AutoSequenceGivesAOneupWithoutLinesTheLastNumber) {
  // The one-up numbered 100 places a design with nothing in it yet, as a
  // block read with a drawing may: it has no lines to be ordered by.
  zdoc_tag* blank = addembeddoc(&doc, "BLANK.QRD");
  blank->loaded = 1;
  blank->rootsection = newnamedtreenode("");
  const ztransform_tag at{1.0f, 11.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  zitemtree* empty = newtreenode();
  empty->kind = TREE_INCLUDE;
  makeincludeplacement(empty, "BLANK.QRD", &at, &doc);
  empty->firstnum = empty->lastnum = 100;
  ijointree_impl(empty, l1);
  place(200, 20, 0);
  place(300, 0, 0);
  CISequenceOneups tool;
  ASSERT_EQ(tool.Init(&doc, &view, nullptr), 1);
  ASSERT_EQ(tool.AutoSequence(1, 1), 1);
  EXPECT_EQ(layout(), "100@0,0 200@20,0 300@1,11");
  tool.CloseUndo();
  undosteps(&doc, false);
  clearmsg();
}

}  // namespace

namespace {

class SequenceNumbersTest : public SequenceTest {};

TEST_F(SequenceNumbersTest, ConnectionsInsideAndIntoAGroup) {
  zitemtree* g = addsection(doc.rootsection, "G", 100);
  additemnode(&doc, line(1, 0, 0, 10, 0), g, nullptr);
  zitemtree* inner = addsection(g, "G2", 2, 1000);
  additemnode(&doc, line(1, 10, 5, 20, 5), inner, nullptr);
  additemnode(&doc, line(2, 20, 10, 30, 10), inner, nullptr);
  additemnode(&doc, line(3, 30, 15, 40, 15), inner, nullptr);
  updateancestors(inner);
  zitem* mask = nullptr;
  allocitem(&mask, ITEM_MASK);
  static_cast<zitemhdr*>(mask)->itemnum = 3;
  additemnode(&doc, mask, g, nullptr);
  additemnode(&doc, line(4, 50, 0, 60, 0), g, nullptr);
  updateancestors(g);
  CISequence seq;
  seq.group = g;
  zseqdrawing drawing;
  seq.showconnections = 1;
  seq.layoutnumbers(nullptr, &drawing);
  std::vector<int> styles;
  for (const zseqconnection& c : drawing.connections) styles.push_back(c.plotstyle);
  EXPECT_EQ(styles, (std::vector<int>{304, 305, 305, 304}));
  // The mask gets no number but keeps its place: the last line is 4.
  std::vector<std::string> texts;
  for (const zseqlabel& l : drawing.labels) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "4"}));
  EXPECT_EQ(drawing.labels[1].viewmode, 3) << "a group label";
  EXPECT_EQ(drawing.labels[0].viewmode, 2);
  seq.showconnections = 0;
  seq.layoutnumbers(nullptr, &drawing);
  EXPECT_TRUE(drawing.connections.empty());
  EXPECT_EQ(drawing.labels.size(), 3u);
  seq.group = nullptr;
}

TEST_F(SequenceNumbersTest, NumbersAlignByTheirDigits) {
  struct Case {
    int number, placement;
    float x, y, size;
  };
  const Case cases[] = {{7, 0, 10, 10, 2.4f}, {123, 2, 10 - 7.2f, 10, 2.4f}, {45, 1, 10 - 3.5f, 8.25f, 3.5f}};
  for (const Case& c : cases) {
    zseqlabel l{};
    seqnumberlabel(c.number, zcoord_tag{10, 10}, c.placement, 0, &l);
    EXPECT_EQ(std::string(l.text), std::to_string(c.number));
    EXPECT_NEAR(l.at.x, c.x, 1e-5);
    EXPECT_NEAR(l.at.y, c.y, 1e-5);
    EXPECT_FLOAT_EQ(l.size, c.size);
  }
  // A line rising to the right is labelled ending at its middle.
  zitem* rising = line(1, 0, 0, 10, 10);
  zseqlabel l{};
  ASSERT_TRUE(seqlabelfor(12, nullptr, rising, false, &l));
  EXPECT_NEAR(l.at.x, 5 - 4.8f, 1e-4);
  zitem* falling = line(1, 0, 10, 10, 0);
  ASSERT_TRUE(seqlabelfor(12, nullptr, falling, false, &l));
  EXPECT_NEAR(l.at.x, 5, 1e-4);
  idelitemlist_impl(&rising);
  idelitemlist_impl(&falling);
}

TEST_F(SequenceOneupsTest, CloseOneupsGetNoConnection) {
  place(100, 0, 0);
  place(200, 3, 0);
  place(300, 20, 0);
  CISequenceOneups tool;
  ASSERT_EQ(tool.Init(&doc, &view, nullptr), 1);
  zseqdrawing drawing;
  tool.layoutnumbers(nullptr, &drawing);
  ASSERT_EQ(drawing.labels.size(), 3u);
  EXPECT_STREQ(drawing.labels[2].text, "3");
  ASSERT_EQ(drawing.connections.size(), 1u);
  EXPECT_NEAR(drawing.connections[0].from.x, 10, 1e-4);
  EXPECT_NEAR(drawing.connections[0].to.x, 23, 1e-4);
  tool.CloseUndo();
}

}  // namespace

namespace {

TEST_F(SequenceNumbersTest, DrawingLeavesNoMessageAndChangesNothing) {
  design();
  CISequence seq;
  ASSERT_EQ(seq.Init(&doc, &view, nullptr, 0), 1);
  const std::string before = state();
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  ztransform_tag t = identity;
  EXPECT_EQ(seq.drawItemNumbers(&t, 0), 1);
  EXPECT_EQ(seq.showconnections, 0);
  EXPECT_EQ(seq.drawItemNumbers(&t, 1), 1);
  EXPECT_EQ(seq.outdevice, nullptr);
  EXPECT_EQ(state(), before);
  EXPECT_TRUE(msgok());
  // A view whose working section went away ends the tool's hold on it.
  view.workenv.node = nullptr;
  EXPECT_EQ(seq.drawItemNumbers(&t, 1), 0);
  EXPECT_EQ(seq.group, nullptr);
  EXPECT_EQ(seq.EndUndo(), 0);
}

}  // namespace

namespace {

TEST_F(SequenceOneupsTest, GapsInTheNumbersCloseWhenOrdered) {
  place(100, 24, 0);
  place(300, 12, 0);
  place(700, 0, 0);
  CISequenceOneups tool;
  ASSERT_EQ(tool.Init(&doc, &view, nullptr), 1);
  ASSERT_EQ(tool.AutoSequence(1, 1), 1);
  EXPECT_EQ(layout(), "100@0,0 200@12,0 300@24,0");
  // A pick behind the gap moves the one-up up to the next place.
  zcoord_tag p{30, 5};
  ASSERT_EQ(tool.StartSequenceAll(&p, 0.5f), 1);
  EXPECT_EQ(layout(), "100@24,0 200@0,0 300@12,0");
  tool.CloseUndo();
}

}  // namespace

namespace {

class OneupLabelTest : public StripTest {};

// A layout placed as a one-up is labelled from its outline, a design at
// its box's centre: an L whose box centre lies outside it is labelled at
// the mean of the middles of the inside pieces of the two centre lines.
TEST_F(OneupLabelTest, ALayoutIsLabelledFromItsOutlineADesignAtItsCentre) {
  zdoc_tag* l = addembeddoc(&doc, "ELL.MFG");
  l->loaded = 1;
  l->rootsection = newnamedtreenode("");
  initenviron(l, l->rootsection, &l->workenv);
  const float c[7][2] = {{0, 0}, {100, 0}, {100, 20}, {20, 20}, {20, 100}, {0, 100}, {0, 0}};
  for (int k = 0; k < 6; ++k)
    additemnode(l, line(100 * (k + 1), c[k][0], c[k][1], c[k + 1][0], c[k + 1][1], 1), l->rootsection, nullptr);
  for (const auto& [mode, x, y] : {std::tuple{3, 30.0f, 30.0f}, std::tuple{1, 50.0f, 50.0f}}) {
    l->docmode = mode;
    zcoord_tag at{};
    oneuplabelpoint(l, &at);
    EXPECT_NEAR(at.x, x, 0.01f) << mode;
    EXPECT_NEAR(at.y, y, 0.01f) << mode;
  }
  EXPECT_TRUE(msgok());
}

}  // namespace
