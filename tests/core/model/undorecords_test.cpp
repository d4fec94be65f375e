/*
 * Exercises the undo recorder at two levels. The first fixture keeps an undo step open over a
 * section of six lines, so its tests can call the recording functions directly and read the before
 * and after lists of the newest record. A second fixture on top of it fills the command state and
 * runs the NEWITEMS and OLDITEMS commands against the same record. The last fixture makes real
 * edits as closed steps, renames sections in place, and checks that the paths and texts kept in
 * those steps are carried over to the new names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/vocabids.h"
#include "tests/core/model/undofixture.h"

namespace {

class UndoRecordsTest : public UndoDesignTest {
 protected:
  // The base fixture has to run first because it supplies the document. The step is opened last,
  // so building the section is not part of it, and it stays open because newest() reads through
  // doc.undo.undolist without a null check.
  void SetUp() override {
    UndoDesignTest::SetUp();
    addsection(doc.rootsection, "S", 100);
    // Item n lies at y = n, and the numbers 1 to 6 leave no gaps, so two numbers that differ by
    // one are neighbours in the section.
    for (int n = 1; n <= 6; ++n) addline(sec(":S"), n, float(n), 0, float(n) + 1, 0);
    clearcmdstate();
    beginundostep(&doc);
    openundostep(&doc);
  }
  void TearDown() override {
    endundostep(&doc);
    UndoDesignTest::TearDown();
  }
  const zundocmd* newest() const { return doc.undo.undolist->commands; }
  struct snap {
    int first;
    int last;
    int copies;
    bool operator==(const snap&) const = default;
  };
  // Flattens a snapshot list into values that can be compared, keeping the list's order. The
  // copies are counted along the item chain, so a copied section would count its contents and end
  // markers too; an after range carries no copies and gives 0.
  static std::vector<snap> snaps(const zundosnap* list) {
    std::vector<snap> out;
    for (; list != nullptr; list = list->next) {
      int copies = 0;
      for (const zitem* i = list->items; i != nullptr; i = i->next) ++copies;
      out.push_back({list->first, list->last, copies});
    }
    return out;
  }
};

TEST_F(UndoRecordsTest, NeighbouringItemsGrowOneSnapshot) {
  const zenviron e = env(":S");
  struct Case {
    std::vector<int> saved;   // undosaveitem, in this order
    std::vector<snap> expect; // newest first
  };
  // Growth depends on the neighbour, not on the section alone: 4 follows 3 and joins its snapshot
  // as 3..4 with two copies, while 2 and 4 have item 3 between them and stay apart, the later one
  // in front.
  const Case cases[] = {
      // The next item above 5 is 6: saving 5 again starts a new snapshot.
      {{5, 5}, {{5, 5, 1}, {5, 5, 1}}},
      {{3, 4}, {{3, 4, 2}}},
      // Nothing lies below item 1: its snapshot starts the section.
      {{1}, {{0, 1, 1}}},
      {{2, 4}, {{4, 4, 1}, {2, 2, 1}}},
  };
  for (const Case& c : cases) {
    // Gives each case a record of its own. The comparison covers the whole before list, so
    // snapshots from the previous case would make it fail.
    undocurrentrecord(&doc);
    for (int n : c.saved) undosaveitem(&doc, &e, n);
    EXPECT_EQ(snaps(newest()->before), c.expect) << c.saved.front();
  }
}

TEST_F(UndoRecordsTest, AfterRangesAreKeptInRecordingOrder) {
  const zenviron e = env(":S");
  undorecordenvitem(&doc, &e, 2);
  undorecordenvitem(&doc, &e, 3);
  // The bounds are given high to low and still come out as 5..6. Item 4 separates them from 2..3,
  // so they form a second range, placed after the first, whereas before snapshots are listed
  // newest first.
  undorecordrange(&doc, &e, 6, 5);
  EXPECT_EQ(snaps(newest()->after), (std::vector<snap>{{2, 3, 0}, {5, 6, 0}}));
  const std::string path = [&] {
    char text[64];
    int16_t n = 0;
    igettextstr_impl(newest()->after->path, text, &n);
    // The string is built from the returned length, so the check does not depend on a terminator
    // in the buffer.
    return std::string(text, static_cast<size_t>(n));
  }();
  EXPECT_EQ(path, ":S");
}

TEST_F(UndoRecordsTest, AlternatingSavesKeepEveryAfterRangeInOrder) {
  const zenviron e = env(":S");
  // A repair saves an item, then records it changed: each after range is
  // its own, appended at the end.
  for (int n : {1, 3, 5, 2, 4, 6}) {
    undosaveitem(&doc, &e, n);
    undorecordenvitem(&doc, &e, n);
  }
  EXPECT_EQ(snaps(newest()->after),
            (std::vector<snap>{{0, 1, 0}, {3, 3, 0}, {5, 5, 0}, {2, 2, 0}, {4, 4, 0}, {6, 6, 0}}));
  EXPECT_EQ(snaps(newest()->before).size(), 6u);
  // A list cut short, its end forgotten, or given another start, is walked
  // again from its start.
  auto* rec = const_cast<zundocmd*>(newest());
  // Keeps hold of the ranges 3, 5, 2, 4 and 6, which the next line cuts off the record and which
  // are hung back in further down.
  zundosnap* taken = rec->after->next;
  rec->after->next = nullptr;
  // The cut leaves the former last range on the detached part. An append that still went by that
  // end would land there and not behind 0..1.
  forgetafterend(rec);
  undorecordenvitem(&doc, &e, 4);
  EXPECT_EQ(snaps(newest()->after), (std::vector<snap>{{0, 1, 0}, {4, 4, 0}}));
  zundosnap* other = rec->after;
  // This time the end is not forgotten by hand: the changed start of the list has to be enough for
  // the next append to find 6..6. Item 1 is recorded without a save before it and comes out as
  // 1..1, where the loop above gave 0..1.
  rec->after = taken;
  undorecordenvitem(&doc, &e, 1);
  EXPECT_EQ(snaps(newest()->after), (std::vector<snap>{{3, 3, 0}, {5, 5, 0}, {2, 2, 0}, {4, 4, 0}, {6, 6, 0}, {1, 1, 0}}));
  // The record now owns the chain that starts at taken again, so the two ranges left in other can
  // be reached only from here and must be freed by the test.
  freeundosnaplist(&other);
}

TEST_F(UndoRecordsTest, WrappersRecordOnlyWhileRecording) {
  const zenviron e = env(":S");
  // The step itself stays open, so the empty lists below are due to this flag and not to a missing
  // record.
  doc.undo.recording = 0;
  undosaveitem(&doc, &e, 2);
  undorecordenvitem(&doc, &e, 3);
  EXPECT_EQ(newest()->before, nullptr);
  EXPECT_EQ(newest()->after, nullptr);
  // The core operation records whenever a step exists.
  undorecorditems(&doc, &e, 2, 2, true, true);
  EXPECT_NE(newest()->before, nullptr);
}

TEST_F(UndoRecordsTest, NestedSnapshotsCopySectionContentsWithEndMarkers) {
  addsection(sec(":S"), "T", 50);
  addline(sec(":S:T"), 100, 0, 0, 1, 1);
  addsection(sec(":S:T"), "U", 200);
  addline(sec(":S:T:U"), 100, 0, 0, 2, 2);
  const zenviron e = env(":S");
  undosaveitem(&doc, &e, 50);
  std::vector<int> types;
  for (const zitem* i = newest()->before->items; i != nullptr; i = i->next) types.push_back(i->type);
  // The copies form one flat chain: T, its line, U, its line, then the end of U and the end of T.
  // The end markers carry the nesting; without them an item after U's line could belong to either
  // section.
  EXPECT_EQ(types, (std::vector<int>{ITEM_SECTION, ITEM_LINE, ITEM_SECTION, ITEM_LINE, ITEM_SECEND, ITEM_SECEND}));
}

class NewItemsTest : public UndoRecordsTest {
 protected:
  // The parsed command: one text and two values per range.
  static void ranges(std::initializer_list<std::tuple<const char*, float, float>> list) {
    clearcmdstate();
    for (const auto& [path, a, b] : list) {
      pushcmdtext(path, static_cast<int>(std::strlen(path)));
      pushcmdvalue(a);
      pushcmdvalue(b);
    }
    // Closes the pushed texts and values under one key, so it has to follow the loop. The commands
    // read the ranges from there.
    closekeyword(kFreeValuesKey);
  }
};

TEST_F(NewItemsTest, NewAndOldItemsRecordTheirRanges) {
  // The values carry item numbers as hundredths: 0.02 to 0.03 means items 2 to 3. The first
  // command fills only the after list, and the second saves item 5 with its copy in the before
  // list.
  ranges({{":S", 0.02f, 0.03f}});
  cmdnewitems(&doc, 0);
  ASSERT_TRUE(msgok());
  ranges({{":S", 0.05f, 0.05f}});
  cmdolditems(&doc);
  ASSERT_TRUE(msgok());
  EXPECT_EQ(snaps(newest()->after), (std::vector<snap>{{2, 3, 0}}));
  EXPECT_EQ(snaps(newest()->before), (std::vector<snap>{{5, 5, 1}}));
  // OLDITEMS DELete drops the newest record.
  const zundocmd* dropped = newest();
  clearcmdstate();
  closekeyword(KEY_DELETE);
  cmdolditems(&doc);
  EXPECT_NE(newest(), dropped);
}

TEST_F(NewItemsTest, UnresolvedSectionSkipsItsRangeAndReportsIt) {
  // The bad range comes first on purpose: the second one must still be recorded as 4..4 although
  // the message is already set.
  ranges({{":Q", 0.01f, 0.01f}, {":S", 0.04f, 0.04f}});
  cmdnewitems(&doc, 0);
  EXPECT_EQ(code(), "USNNOT");
  clearmsg();
  EXPECT_EQ(snaps(newest()->after), (std::vector<snap>{{4, 4, 0}}));
}

TEST_F(NewItemsTest, WithoutAViewNothingIsRecorded) {
  setcurview(nullptr);
  ranges({{":S", 0.01f, 0.02f}});
  cmdnewitems(&doc, 0);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(newest()->after, nullptr);
  // Puts the fixture's view back before the teardown runs.
  setcurview(&view);
}


// Sections renamed in place between an edit and its undo: undo and redo put
// each item back into the section it came from, whatever it is called now.
class RenamedSectionsTest : public UndoDesignTest {
 protected:
  void SetUp() override {
    UndoDesignTest::SetUp();
    zitemtree* p = addsection(doc.rootsection, "P", 100);
    addsection(p, "A", 100);
    addsection(p, "B", 200);
    addsection(doc.rootsection, "Q", 200);
    // Each section gets a line numbered 1 at y = 0. The edits later move them to 1, 2 and 3, so
    // the y value alone tells which section a line was put back into.
    for (const char* s : {":P:A", ":P:B"}) addline(sec(s), 1, 0, 0, 10, 0);
    addline(sec(":Q"), 1, 0, 0, 10, 0);
  }
  // The name field is 10 characters, padded with blanks and without a terminator. Blanking it
  // first removes the rest of a longer name, and a new name may not exceed 10 characters.
  static void rename(zitemtree* n, const char* name) {
    std::memset(n->header->name, ' ', 10);
    std::memcpy(n->header->name, name, std::strlen(name));
  }
  static std::string text(const zlongstring* s) {
    std::string out(static_cast<size_t>(longstrlen(s)), '\0');
    int16_t n = 0;
    if (!out.empty()) igettextstr_impl(s, out.data(), &n);
    out.resize(static_cast<size_t>(n));
    return out;
  }
  // Returns -1 when item 1 is missing or is not a leaf, a value that no line in these tests has as
  // its y.
  static float liney(zitemtree* section) {
    zitemtree* node = nullptr;
    finditembynum(section, 1, &node);
    return node != nullptr && node->kind == TREE_LEAF ? asline(node->item)->geom.starty : -1.0f;
  }
};

TEST_F(RenamedSectionsTest, UndoAndRedoFollowTheSectionsByTheirNewNames) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> renames;  // path now, new name
  };
  const Case cases[] = {
      {"names exchanged", {{":P:A", "B"}, {":P:B", "A"}}},
      {"a section and the one holding it", {{":P:A", "A2"}, {":P", "P2"}}},
      {"one taking the name the other leaves", {{":P:B", "C"}, {":P:A", "B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts on a fresh document. The extra pair balances out, since the framework calls
    // SetUp before the body and TearDown after it.
    TearDown();
    SetUp();
    // The nodes are held by pointer because paths stop identifying them: once the names are
    // exchanged, :P:A leads to the other section.
    zitemtree* a = sec(":P:A");
    zitemtree* b = sec(":P:B");
    const std::string original = state();
    step([&] {
      replaceline(env(":P:A"), 1, 0, 1, 10, 1);
      replaceline(env(":P:B"), 1, 0, 2, 10, 2);
      replaceline(env(":Q"), 1, 0, 3, 10, 3);
    });
    // Renamed in place, as a numbering does: no tree edit, no undo step.
    std::vector<zitemtree*> nodes;
    std::string olds;
    // The paths are resolved before the first rename. In the exchange, renaming A to B leaves two
    // sections called B for a moment, and :P:B would no longer be clear.
    for (const auto& [path, name] : c.renames) nodes.push_back(sec(path));
    for (size_t k = 0; k < nodes.size(); ++k) {
      // The old names are packed without separators, 10 characters per node in node order, so the
      // name of node k starts at 10 * k.
      olds.append(nodes[k]->header->name, 10);
      rename(nodes[k], c.renames[k].second);
    }
    // Called after the renaming, with the nodes already under their new names and the old names
    // alongside. In the exchange, what was recorded for :P:A must now be found at :P:B.
    undosectionsrenamed(&doc, nodes.data(), olds.data(), static_cast<int>(nodes.size()));
    undosteps(&doc, false);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(liney(a), 0.0f);
    EXPECT_EQ(liney(b), 0.0f);
    EXPECT_EQ(liney(sec(":Q")), 0.0f);
    // The names go back while the step waits on the redo list, and the
    // tree is the one before the edit.
    std::string news;
    for (size_t k = 0; k < nodes.size(); ++k) {
      news.append(nodes[k]->header->name, 10);
      std::memcpy(nodes[k]->header->name, olds.data() + 10 * k, 10);
    }
    undosectionsrenamed(&doc, nodes.data(), news.data(), static_cast<int>(nodes.size()));
    EXPECT_EQ(state(), original);
    // Redo takes two calls here: redostep first, then feedredocmd, before the lines are looked at.
    redostep(&doc);
    uint8_t fed = 0;
    feedredocmd(&doc, &fed);
    ASSERT_TRUE(msgok()) << code();
    EXPECT_EQ(liney(a), 1.0f);
    EXPECT_EQ(liney(b), 2.0f);
    EXPECT_EQ(liney(sec(":Q")), 3.0f);
  }
}

// The texts a step keeps besides its snapshots (the view's section and the
// selection, both written against the working section, or whole paths)
// follow the renamed sections too.
TEST_F(RenamedSectionsTest, ViewSectionAndSelectionTextsFollowTheNewNames) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> renames;  // path now, new name
    const char* view;
    const char* selection;
  };
  // A bare name counts from the working section :P, so A follows a rename of A but is untouched
  // when P becomes P2, while the whole path :P:B turns into :P2:B. The entry (2) names no section
  // and stays as it is.
  const Case cases[] = {
      {"names exchanged", {{":P:A", "B"}, {":P:B", "A"}}, "B", "(B,1) (:P:A,1..) (:Q,1) (2)"},
      {"the working section renamed", {{":P", "P2"}}, "A", "(A,1) (:P2:B,1..) (:Q,1) (2)"},
      {"nothing of the texts renamed", {{":Q", "Q2"}}, "A", "(A,1) (:P:B,1..) (:Q2,1) (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const zenviron working = env(":P");
    // Set before the step is made, so that the bare A in the texts below stands for :P:A.
    icopyenviron_impl(&working, &doc.workenv);
    step([&] { replaceline(env(":P:A"), 1, 0, 1, 10, 1); });
    ASSERT_NE(doc.undo.undolist, nullptr);
    zundocmd* rec = doc.undo.undolist->commands;
    ASSERT_NE(rec, nullptr);
    // The record owns this string, so the old one is released before the field is overwritten.
    freelongstr(&rec->sectionpath);
    makelongstr("A", 1, &rec->sectionpath);
    isetUndoSelection1_impl(&doc, "(A,1) (:P:B,1..) (:Q,1) (2)");
    std::vector<zitemtree*> nodes;
    std::string olds;
    for (const auto& [path, name] : c.renames) nodes.push_back(sec(path));
    for (size_t k = 0; k < nodes.size(); ++k) {
      olds.append(nodes[k]->header->name, 10);
      rename(nodes[k], c.renames[k].second);
    }
    undosectionsrenamed(&doc, nodes.data(), olds.data(), static_cast<int>(nodes.size()));
    EXPECT_EQ(text(rec->sectionpath), c.view);
    ASSERT_NE(igetUndoSelection_impl(&doc), nullptr);
    EXPECT_EQ(text(igetUndoSelection_impl(&doc)->text), c.selection);
  }
}

}  // namespace
