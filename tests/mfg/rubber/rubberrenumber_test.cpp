// Renumbering uses what it found last for a type section only while nothing
// below the section changed: whatever edit reaches a piece between two
// numberings, in place or not, the names and records are those a numbering
// from scratch gives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/geom/transform.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/model/handlers.h"
#include "core/model/itemlist.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "rubberfixture.h"

namespace {

constexpr int kSplit = 500;  // item number of a piece's split line

class RubberRenumber : public RubberTest {
 protected:
  // RT1: four pieces, each a box of 10 split across at half height; RT2:
  // three boxes of 6. Every piece of a type is like its first.
  void build() {
    doc.docmode = 3;
    zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 100);
    zitemtree* rt1 = addsection(rubber, "RT1", 100);
    zitemtree* rt2 = addsection(rubber, "RT2", 200);
    for (int k = 1; k <= 4; ++k) {
      const float x = 20.0f * static_cast<float>(k);
      zitemtree* e = element(rt1, ("R" + std::to_string(k)).c_str(), 10 * k, box(10, 10), x, 0);
      additemnode(&doc, line(kSplit, x + 2, 5, x + 8, 5, 221), e, nullptr);
    }
    for (int k = 1; k <= 3; ++k)
      element(rt2, ("R" + std::to_string(k)).c_str(), 10 * k, box(6, 6), 20.0f * static_cast<float>(k), 40);
    real("RUBT.NTYPES", 2);
    renamerubberelmts(&doc, -1, false);
  }

 public:
  // Piece k of RT1, its environment and its item of that number.
  zitemtree* piece(int k) { return at(sec(":RUBBER:RT1"), 10 * k); }
  zenviron envof(int k) {
    zenviron e;
    initenviron(&doc, piece(k), &e);
    return e;
  }
  zitemtree* leaf(int k, int number) {
    zitemtree* node = nullptr;
    finditembynum(piece(k), number, &node);
    return node;
  }
  // The split line of piece k as it would be lower down by dy.
  zitem* splitlower(int k, float dy) {
    zitem* copy = icopyitem_impl(leaf(k, kSplit)->item);
    copy->next = nullptr;
    const ztransform_tag down{0, -dy, 1, 0, 0, 1};
    itranspitem_impl(&down, copy);
    return copy;
  }


 protected:
  // A numbering: every record and the names it leaves.
  std::string numbering() {
    int count = 0;
    zRubberElmt* records = igetRubberElmts_impl(&doc, &count);
    std::string out;
    for (int j = 0; j < count; ++j) {
      char text[96];
      std::snprintf(text, sizeof text, "[%d %s x%d %.2fx%.2f g%d]", records[j].rtindex,
                    name(records[j].elmt).c_str(), records[j].count, records[j].dx, records[j].dy, records[j].group);
      out += text;
    }
    freerubberelmts(&records);
    for (const char* t : {":RUBBER:RT1", ":RUBBER:RT2"}) {
      out += std::string("\n") + t + ":";
      for (const std::string& n : names(sec(t))) out += " " + n;
    }
    return out;
  }
  std::string fresh() {
    forgetrubberruns();
    return numbering();
  }
};

struct zedit {
  const char* what;
  bool renames;  // the edit changes what a numbering from scratch gives
  std::function<void(RubberRenumber*, int)> apply;
};

// The program's ways of changing a piece, each on a piece that is its
// element's first and on one that is not.
TEST_F(RubberRenumber, EditsBetweenNumberingsGiveTheNamesOfAFreshNumbering) {
  const zedit edits[] = {
      {"nothing", false, [](RubberRenumber*, int) {}},
      {"a line moved in place", true,
       [](RubberRenumber* t, int k) {
         zitemtree* node = t->leaf(k, kSplit);
         const ztransform_tag down{0, -2, 1, 0, 0, 1};
         itranspitem_impl(&down, node->item);
         updateancestors(node);
       }},
      {"a line moved by a copy put back", true,
       [](RubberRenumber* t, int k) {
         const zenviron e = t->envof(k);
         replaceitem(t->splitlower(k, 2), &e);
       }},
      {"a piece's items mapped in place", true,
       [](RubberRenumber* t, int k) {
         // A half turn of the whole piece about its centre keeps its box.
         const float cx = 20.0f * static_cast<float>(k) + 5, cy = 5;
         const ztransform_tag turn{2 * cx, 2 * cy, -1, 0, 0, -1};
         transformsectiontree(&turn, t->piece(k));
         // ... and the split line moves off the middle afterwards.
         const zenviron e = t->envof(k);
         replaceitem(t->splitlower(k, 1), &e);
       }},
      {"a rule type changed", false,
       [](RubberRenumber* t, int k) {
         zitem* copy = icopyitem_impl(t->leaf(k, 100)->item);
         copy->next = nullptr;
         static_cast<zlineitem*>(copy)->typecode = 1;
         const zenviron e = t->envof(k);
         replaceitem(copy, &e);
       }},
      {"a line deleted", true, [](RubberRenumber* t, int k) { deleteitembynum(t->piece(k), kSplit); }},
      {"a name written in place", true,
       [](RubberRenumber* t, int k) {
         // A group letter given by a hand that touches no tree.
         char* name = t->piece(k)->header->name;
         const int last = static_cast<int>(std::string(name, 10).find_last_not_of(' '));
         name[last + 1] = 'C';
       }},
  };
  for (const zedit& edit : edits) {
    for (int k : {1, 3}) {
      SCOPED_TRACE(std::string(edit.what) + " on piece " + std::to_string(k));
      build();
      const std::string before = numbering();
      ASSERT_EQ(numbering(), before);
      edit.apply(this, k);
      const std::string got = numbering();
      const std::string want = fresh();
      EXPECT_EQ(got, want);
      if (edit.renames) { EXPECT_NE(want, before); }
      fresh();  // what is remembered belongs to this document alone
      TearDown();
      SetUp();
    }
  }
}

// Undo puts back nodes of its own: the numbering after it is the one from
// scratch, and the one before the edit.
TEST_F(RubberRenumber, UndoneEditsGiveTheNamesOfAFreshNumbering) {
  for (int k : {1, 3}) {
    SCOPED_TRACE(k);
    build();
    const std::string before = numbering();
    const zenviron e = envof(k);
    const float x = 20.0f * static_cast<float>(k);
    step([&] { replaceline(e, kSplit, x + 2, 2, x + 8, 2); });
    undosteps(&doc, false);
    ASSERT_NEAR(asline(leaf(k, kSplit)->item)->geom.starty, 5.0f, 1e-6f);
    const std::string undone = numbering();
    EXPECT_EQ(undone, fresh());
    EXPECT_EQ(undone, before);
    fresh();
    TearDown();
    SetUp();
  }
}


// A numbering between an edit and its undo renames the edited piece (it is
// no longer like the others): undo still gives the item back to that piece,
// and redo takes it away again, whatever the piece is called by then.
TEST_F(RubberRenumber, UndoAndRedoReachAPieceTheNumberingRenamed) {
  for (int k : {1, 3}) {
    SCOPED_TRACE(k);
    build();
    const std::string before = numbering();
    const std::string tree = state();
    zitemtree* edited = piece(k);
    const zenviron e = envof(k);
    const float x = 20.0f * static_cast<float>(k);
    step([&] { replaceline(e, kSplit, x + 2, 2, x + 8, 2); });
    const std::string renumbered = numbering();
    ASSERT_NE(renumbered, before);
    const std::string changed = state();
    undosteps(&doc, false);
    ASSERT_TRUE(msgok()) << code();
    ASSERT_EQ(piece(k), edited);
    EXPECT_NEAR(asline(leaf(k, kSplit)->item)->geom.starty, 5.0f, 1e-6f);
    EXPECT_EQ(numbering(), before);
    EXPECT_EQ(state(), tree);
    redostep(&doc);
    uint8_t fed = 0;
    feedredocmd(&doc, &fed);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_NEAR(asline(leaf(k, kSplit)->item)->geom.starty, 2.0f, 1e-6f);
    EXPECT_EQ(numbering(), renumbered);
    EXPECT_EQ(state(), changed);
    fresh();
    TearDown();
    SetUp();
  }
}

}  // namespace
