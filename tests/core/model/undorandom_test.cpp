// Undo must never lose a design: a few hundred random edits recorded the way
// command handlers record them, then undone, redone and both interleaved;
// after every UNDO and REDO the design equals the one of that point.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/model/search.h"
#include "core/model/selitems.h"
#include "tests/core/model/undofixture.h"

namespace {

constexpr unsigned kSeed = 20240611u;
constexpr int kEdits = 300;
constexpr int kInterleaved = 300;

class UndoRandomTest : public UndoDesignTest {
 protected:
  void SetUp() override {
    UndoDesignTest::SetUp();
    steps0_ = undorecordsinuse(0);
    cmds0_ = undorecordsinuse(1);
    snaps0_ = undorecordsinuse(2);
    sel0_ = selnodesinuse();
    // The placed design: a root with two lines and a sub-section.
    part = addembeddoc(&doc, "PART.QRD");
    zitem* root = newsectionitem();
    part->rootsection = makeitemnode(part, &root);
    part->loaded = 1;
    initenviron(part, part->rootsection, &part->workenv);
    additemnode(part, line(100, 0, 0, 1, 0), part->rootsection, nullptr);
    additemnode(part, line(200, 1, 0, 1, 1), part->rootsection, nullptr);
    addsection(part->rootsection, "Q", 300);
    additemnode(part, line(100, 2, 2, 3, 3), findsection(part, part->rootsection, "Q"), nullptr);
    // The design: nested sections, the include, variables.
    addsection(doc.rootsection, "S", 100);
    addsection(doc.rootsection, "T", 200);
    for (int n = 1; n <= 8; ++n) addline(sec(":S"), n * 100, float(n), 0, float(n), 5);
    addsection(sec(":S"), "A", 5000);
    addsection(sec(":S:A"), "B", 100);
    for (int n = 1; n <= 3; ++n) addline(sec(":S:A:B"), n * 10, 0, float(n), 5, float(n));
    addline(sec(":T"), 100, -5, -5, 5, 5);
    zitem* inc = newsectionitem();
    zsectionitem* si = assection(inc);
    std::memcpy(si->name, "INC       ", 10);
    si->itemnum = 8000;
    si->include = 1;
    std::snprintf(si->u.filename, sizeof si->u.filename, "%s", "PART.QRD");
    si->placement = ztransform_tag{100.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    addincludenode(inc, part, sec(":S"));
    ideleteitem_impl(&inc);
    partuses = part->usecount;
    setrealvarbyname(&doc, "A", 1.0f);
    settextvarbyname(&doc, "N$", "FIRST");
    definevarbyname(&doc, "R.");
    setrealvarbyname(&doc, "R.X", 1.0f);
    paths = {":S", ":S:A", ":S:A:B", ":T", ":S:INC", ":S:INC:Q", ""};
    ASSERT_TRUE(msgok());
  }

  // Everything a design holds: the dump's items and variables, and the item
  // numbers and names that the dump does not show.
  std::string design() { return state() + numbersof(doc.rootsection, 0); }
  std::string numbersof(zitemtree* section, int depth) {
    std::string out;
    int n = 0;
    for (nextitemnum(section, 0, &n); n <= kMaxItemNumber; nextitemnum(section, n + 1, &n)) {
      zitemtree* node = nullptr;
      finditembynum(section, n, &node);
      out += std::string(static_cast<size_t>(depth), ' ') + std::to_string(n);
      if (node != nullptr && node->header != nullptr) {
        out += " " + std::string(node->header->name, 10) + " " + std::to_string(node->header->classcode) + "\n";
        if (node->header->placement == nullptr) {
          out += numbersof(node, depth + 1);
        } else if (node->header->placement->document != nullptr) {
          out += numbersof(node->header->placement->document->rootsection, depth + 1);
        }
      } else {
        out += "\n";
      }
    }
    return out;
  }

  float coord() { return float(std::uniform_int_distribution<int>(-500, 500)(rng)) / 10.0f; }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }

  // A section of the design by one of the known paths; false when it is gone.
  bool target(zenviron* e) {
    const std::string& p = paths[static_cast<size_t>(pick(static_cast<int>(paths.size())))];
    char code[6];
    zenviron from;
    initenviron(&doc, doc.rootsection, &from);
    lookupsection(static_cast<int>(p.size()), p.data(), &from, e, code);
    clearmsg();
    return code[0] == ' ' && e->node != nullptr;
  }
  std::vector<int> members(zitemtree* section, bool leavesonly) {
    std::vector<int> out;
    int n = 0;
    for (nextitemnum(section, 0, &n); n <= kMaxItemNumber; nextitemnum(section, n + 1, &n)) {
      zitemtree* node = nullptr;
      finditembynum(section, n, &node);
      if (!leavesonly || (node != nullptr && node->header == nullptr)) out.push_back(n);
    }
    return out;
  }
  int freenumber(zitemtree* section) {
    for (;;) {
      const int n = 1 + pick(kMaxItemNumber);
      if (nextitemnum(section, n, nullptr) != n) return n;
    }
  }
  zitem* randomline(int number) { return line(number, coord(), coord(), coord(), coord()); }

  // One handler's change, recorded as handlers record it.
  void edit() {
    zenviron e;
    if (!target(&e)) return;
    zdoc_tag* holder = e.document != nullptr ? e.document : &doc;
    const std::vector<int> leaves = members(e.node, true);
    const std::vector<int> all = members(e.node, false);
    switch (pick(7)) {
      case 0: {  // add
        const int n = freenumber(e.node);
        additemnode(holder, randomline(n), e.node, nullptr);
        undorecordenvitem(&doc, &e, n);
        break;
      }
      case 1:  // change
        if (!leaves.empty()) {
          const int n = leaves[static_cast<size_t>(pick(static_cast<int>(leaves.size())))];
          undosaveitem(&doc, &e, n);
          deleteitembynum(e.node, n);
          additemnode(holder, randomline(n), e.node, nullptr);
          undorecordenvitem(&doc, &e, n);
        }
        break;
      case 2:  // move to another number
        if (!leaves.empty()) {
          const int n = leaves[static_cast<size_t>(pick(static_cast<int>(leaves.size())))];
          const int m = freenumber(e.node);
          undosaveitem(&doc, &e, n);
          deleteitembynum(e.node, n);
          additemnode(holder, randomline(m), e.node, nullptr);
          undorecordenvitem(&doc, &e, m);
        }
        break;
      case 3:  // delete an item or a whole sub-section (or the include)
        if (!all.empty()) {
          const int n = all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
          undosaveitem(&doc, &e, n);
          deleteitembynum(e.node, n);
        }
        break;
      case 4: {  // a new sub-section with two lines
        const int n = freenumber(e.node);
        const std::string name = "C" + std::to_string(++sections_);
        addsectionnode(newtreenode(), name.c_str(), n, e.node);
        zitemtree* made = nullptr;
        finditembynum(e.node, n, &made);
        additemnode(holder, randomline(100), made, nullptr);
        finditembynum(e.node, n, &made);
        additemnode(holder, randomline(200), made, nullptr);
        undorecordenvitem(&doc, &e, n);
        char path[4096];
        getenvironpath(&e, path, sizeof path);
        paths.push_back(std::string(path[1] == '\0' ? "" : path) + ":" + name);
        break;
      }
      case 5:  // renumber a run of items one by one
        if (leaves.size() >= 2) {
          const size_t at = static_cast<size_t>(pick(static_cast<int>(leaves.size()) - 1));
          const int lo = leaves[at];
          const int hi = leaves[at + 1];
          undosaverange(&doc, &e, lo, hi);
          deleteitembynum(e.node, lo);
          deleteitembynum(e.node, hi);
          const int a = freenumber(e.node);
          additemnode(holder, randomline(a), e.node, nullptr);
          const int b = freenumber(e.node);
          additemnode(holder, randomline(b), e.node, nullptr);
          undorecordenvitem(&doc, &e, a < b ? a : b);
          undorecordenvitem(&doc, &e, a < b ? b : a);
        }
        break;
      default: {  // a variable saved and changed inside a geometry step
        zvarname a{};
        savecmdline("A", 1);
        parsevarpath(1, 1, &a);
        restorecmdline();
        saveundovar(&doc, &a);
        // Only a variable that was saved may change: a new one is not undone.
        if (msgok()) setrealvarbyname(&doc, "A", coord());
        clearmsg();
        const int n = freenumber(e.node);
        additemnode(holder, randomline(n), e.node, nullptr);
        undorecordenvitem(&doc, &e, n);
        break;
      }
    }
  }
  // A step that saves variables only (OLDVAR), then changes or deletes one.
  void varstep() {
    static const char* const names[] = {"A", "N$", "R."};
    const char* name = names[pick(3)];
    zvarname v{};
    savecmdline(name, static_cast<int>(std::strlen(name)));
    parsevarpath(1, static_cast<int>(std::strlen(name)), &v);
    restorecmdline();
    clearcmdstate();
    beginundostep(&doc);
    saveundovar(&doc, &v);
    // A variable that is gone is not saved, and so not made anew here.
    const bool saved = msgok();
    clearmsg();
    switch (saved ? pick(2) : 2) {
      case 0:
        if (name[0] == 'A') setrealvarbyname(&doc, "A", coord());
        else if (name[0] == 'N') settextvarbyname(&doc, "N$", std::to_string(pick(1000)).c_str());
        else setrealvarbyname(&doc, ("R.M" + std::to_string(pick(5))).c_str(), coord());
        break;
      case 1: deletevarbyname(&doc, name); break;
      default: break;
    }
    clearmsg();
    endundostep(&doc);
  }

  // Undo or redo one step and check the design of that point.
  void undo() {
    undosteps(&doc, true);
    ASSERT_TRUE(msgok()) << code();
    ASSERT_EQ(design(), designs[doc.undo.undocount]) << "after UNDO to " << doc.undo.undocount;
  }
  void redo() {
    if (chance(50)) {
      ASSERT_TRUE(iexredogui_impl(&doc, &view, true, nullptr)) << code();
    } else {
      redostep(&doc);
      uint8_t fed = 0;
      do {
        feedredocmd(&doc, &fed);
        ASSERT_TRUE(msgok()) << code();
      } while (doc.undo.redorunning != 0);
    }
    ASSERT_EQ(design(), designs[doc.undo.undocount]) << "after REDO to " << doc.undo.undocount;
  }

  std::mt19937 rng{kSeed};
  zdoc_tag* part = nullptr;
  int partuses = 0;
  std::vector<std::string> paths;
  std::map<int, std::string> designs;   // by the undo count at that point
  int sections_ = 0;
  int steps0_ = 0, cmds0_ = 0, snaps0_ = 0, sel0_ = 0;
};

TEST_F(UndoRandomTest, UndoAndRedoNeverLoseADesign) {
  designs[0] = design();
  for (int i = 0; i < kEdits; ++i) {
    if (chance(15)) {
      varstep();
    } else {
      // CONTinue joins a step to the one before; the only step would be dropped.
      const bool cont = doc.undo.undocount >= 1 && chance(15);
      step([&] {
        edit();
        if (chance(20)) edit();
      },
           cont);
    }
    ASSERT_TRUE(msgok()) << code() << " at edit " << i;
    designs[doc.undo.undocount] = design();
  }
  const int steps = doc.undo.undocount;
  ASSERT_GT(steps, kEdits / 2);

  while (doc.undo.undocount > 0) ASSERT_NO_FATAL_FAILURE(undo());
  EXPECT_EQ(design(), designs[0]);
  EXPECT_EQ(part->usecount, partuses);

  while (doc.undo.redolist != nullptr) ASSERT_NO_FATAL_FAILURE(redo());
  EXPECT_EQ(doc.undo.undocount, steps);
  EXPECT_EQ(design(), designs[steps]);

  for (int i = 0; i < kInterleaved; ++i) {
    const bool canundo = doc.undo.undolist != nullptr;
    const bool canredo = doc.undo.redolist != nullptr;
    if (canundo && (!canredo || chance(50))) {
      ASSERT_NO_FATAL_FAILURE(undo());
    } else if (canredo) {
      ASSERT_NO_FATAL_FAILURE(redo());
    }
  }
  while (doc.undo.undocount > 0) ASSERT_NO_FATAL_FAILURE(undo());
  EXPECT_EQ(design(), designs[0]);
  EXPECT_EQ(part->usecount, partuses);

  // Every record goes back to its pool with the history.
  clearundoredo(&doc);
  EXPECT_EQ(undorecordsinuse(0), steps0_);
  EXPECT_EQ(undorecordsinuse(1), cmds0_);
  EXPECT_EQ(undorecordsinuse(2), snaps0_);
  EXPECT_EQ(selnodesinuse(), sel0_);
  EXPECT_EQ(livesearchstates(), 0);
}

}  // namespace
