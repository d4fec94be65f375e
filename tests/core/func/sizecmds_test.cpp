#include "core/func/sizecmds.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/func/handlers.h"
#include "core/lang/longstr.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/undo.h"
#include "exprfixture.h"

namespace {

class SizeCmdsTest : public ExprDocTest {
 protected:
  // A layout whose one-up layer measures 400 by 300 millimetres.
  void design400by300() {
    layout();
    zitemtree* l1 = section(root(), "L1", 200);
    line(l1, 100, 0, 0, 400, 0);
    line(l1, 200, 400, 0, 400, 300);
  }
  // DSIZE with a value and keywords as the compiler leaves them.
  void dsize(float value, std::initializer_list<std::pair<int, float>> keys) {
    clearcmdstate();
    pushcmdvalue(value);
    closekeyword(kFreeValuesKey);
    for (const auto& [key, v] : keys) {
      pushcmdvalue(v);
      closekeyword(key);
    }
    cmddsize(&doc_);
  }
};

TEST_F(SizeCmdsTest, SizeVerbsSetTheirVariables) {
  ASSERT_EQ(run("ASIZE 3;TSIZE 2.5;DSIZE 5"), 1) << msg_;
  EXPECT_EQ(var("ASIZE"), 3.0f);
  EXPECT_EQ(var("TSIZE"), 2.5f);
  EXPECT_EQ(var("DSIZE"), 5.0f);
  // Size-following off: the size as given is the scaled one, and an
  // extension gap not given keeps its scaled value as the value given.
  EXPECT_EQ(doc_.dimsize, 5.0f);
  EXPECT_EQ(doc_.dimsizescaled, 5.0f);
  doc_.extgapscaled = 0.7f;
  dsize(5, {});
  EXPECT_EQ(doc_.extgap, 0.7f);
  useinch();
  dsize(0.25f, {{KEY_EXTGAP, 0.1f}});
  ASSERT_TRUE(msgok());
  EXPECT_FLOAT_EQ(doc_.dimsize, 6.35f);
  EXPECT_FLOAT_EQ(doc_.extgap, 2.54f);
}

TEST_F(SizeCmdsTest, DimensionSizesFollowTheDesignSize) {
  design400by300();
  float scaled = 0;
  EXPECT_EQ(icalcmsize_impl(&doc_, 6, &scaled), 1);
  EXPECT_FLOAT_EQ(scaled, 15.0f);
  EXPECT_EQ(icalcmsize_impl(&doc_, -1, &scaled), 0);
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_EQ(icalcmsize_impl(nullptr, 6, &scaled), 0);
  doc_.reldimsize = 1;
  doc_.extlenscaled = 5.0f;
  dsize(6, {{KEY_EXTGAP, 2.0f}});
  ASSERT_TRUE(msgok());
  EXPECT_FLOAT_EQ(doc_.dimsizescaled, 15.0f);
  EXPECT_FLOAT_EQ(doc_.extgap, 2.0f);
  EXPECT_FLOAT_EQ(doc_.extgapscaled, 5.0f);   // times 15 / 6
  EXPECT_FLOAT_EQ(doc_.extlen, 2.0f);         // 5 / (1000 / 400)
}

TEST_F(SizeCmdsTest, RebuildSectionsAndPastedItemsAreDeleted) {
  root();
  EXPECT_EQ(idelpastesec_impl(&doc_, 0), 0);
  EXPECT_TRUE(msgok());
  zitemtree* paste = section(root(), "PASTE", 29100);
  line(paste, 300, 0, 0, 1, 1);
  section(root(), "REBUILD", 29000);
  EXPECT_EQ(idelpastesec_impl(&doc_, 400), 0);
  EXPECT_EQ(idelpastesec_impl(&doc_, 300), 1);
  EXPECT_EQ(idelpastesec_impl(&doc_, 300), 0);
  idelrebuildsecs_impl(&doc_);
  EXPECT_EQ(run("SET ZZ = SECEXISTS(':REBUILD')+SECEXISTS(':PASTE')"), 1) << msg_;
  EXPECT_EQ(var("ZZ"), 0.0f);
  EXPECT_TRUE(msgok());
}

TEST_F(SizeCmdsTest, LastItemReferencesOfTheNewestStep) {
  zitemtree* r = root();
  section(r, "L1", 200);
  zitemtree* s = section(r, "S", 300);
  section(s, "U", 100);
  section(r, "D", 400);
  doc_.undo.undoon = 1;
  doc_.undo.maxundosteps = 10;
  newundostep(&doc_);
  setcmdtext("LINE");
  addundocmd(&doc_, 4);
  struct Snap {
    const char* path;
    int first, last;
  } snaps[] = {{":L1", 100, 500}, {":S:U", 300, 300}, {":S:U", 0, 100}, {":S:U", 100, 200},
               {":D", 200, 200}, {":NOSUCH", 100, 100}};
  zundocmd* rec = doc_.undo.undolist->commands;
  zundosnap** tail = &rec->after;
  for (const Snap& p : snaps) {
    zundosnap* n = allocundosnap();
    makelongstr(p.path, static_cast<int>(std::strlen(p.path)), &n->path);
    n->first = static_cast<int16_t>(p.first);
    n->last = static_cast<uint16_t>(p.last);
    *tail = n;
    tail = &n->next;
  }
  char text[kLastItemRefsSize];
  EXPECT_EQ(igetlastitemrefs_impl(&doc_, text), 3);
  EXPECT_STREQ(text, "(:L1,1..5) (:S:U,3) (:S:U,1)");
  EXPECT_TRUE(msgok());
}

}  // namespace
