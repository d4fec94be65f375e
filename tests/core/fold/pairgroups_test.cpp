// Paired lines: cut lines drawn with bridges on fold lines, and what the
// conversion makes of them by their fold class.
#include "core/fold/pairgroups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fold/docsetup3d.h"
#include "core/fold/surfaces3d.h"
#include "core/fold/unfolded.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

// Finds bridged cuts lying on fold lines and checks how the conversion treats them. Lines are
// drawn into flat_, a second document beside the fixture's doc_; buildpairgroups reads flat_ and
// returns groups, while iaddunfolded_impl turns flat_ into fold designs in doc_. The FOLDA lists
// written by list() refer to lines by item number, so the order in which rule() is called matters.
// The test owns groups_, errors_ and flat_, and TearDown releases them before the base fixture
// goes.
class PairGroups : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    flat_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
    setcurdoc(doc_);
  }
  void TearDown() override {
    freeitemgroups(groups_);
    idelitemlist_impl(&errors_);
    discardnewdesigns(doc_);
    freedoc(flat_);
    std::free(flat_);
    FoldDocTest::TearDown();
  }
  zlineitem* rule(float x0, float y0, float x1, float y1, int16_t code = 1, bool bridges = false) {
    zlineitem* l = newlinexy(x0, y0, x1, y1);
    l->typecode = code;
    l->itemnum = static_cast<uint16_t>(next_);
    // Numbers rise by 100 per line, so the fifth line drawn gets 500 and is named (,5.00) in the
    // fold lists. The field is a uint16_t, which has room for 655 lines before the numbers wrap.
    next_ += 100;
    if (bridges) {
      zbridgedata rec{};
      rec.kind = 3;
      rec.count = 2;
      rec.centres[0] = 20.0f;
      rec.centres[1] = 40.0f;
      rec.width = 3.0f;
      setitembridges(&rec, l);
      l->bridgekind = 3;
    }
    additemnode(flat_, l, flat_->rootsection, nullptr);
    return l;
  }
  void box() {
    rule(0, 0, 100, 0);
    rule(100, 0, 100, 60);
    rule(100, 60, 0, 60);
    rule(0, 60, 0, 0);
  }
  void list(const char* word, const char* name) {
    definevarbyname(flat_, "FOLDA.");
    definevarbyname(flat_, (std::string("FOLDA.") + word + ".").c_str());
    // For the word TEAR this sets FOLDA.NTEAR to 1 and FOLDA.TEAR.I1$ to the name, a list of one
    // entry.
    setrealvarbyname(flat_, (std::string("FOLDA.N") + word).c_str(), 1.0f);
    settextvarbyname(flat_, (std::string("FOLDA.") + word + ".I1$").c_str(), name);
  }
  static int count(const zfoldface* f) {
    int n = 0;
    for (; f != nullptr; f = f->next) ++n;
    return n;
  }
  static int count(const zfold* f) {
    int n = 0;
    // Folds are chained through masterlink, unlike faces, which use next.
    for (; f != nullptr; f = f->masterlink) ++n;
    return n;
  }
  zdoc_tag* flat_ = nullptr;
  int next_ = 100;
  zitemgroup* groups_ = nullptr;
  zitem* errors_ = nullptr;
};

TEST_F(PairGroups, ABridgedCutOnAFoldLinePairsUpAndOthersDoNot) {
  box();
  rule(50, 0, 50, 60, 2);
  rule(50, 0, 50, 60, 1, true);   // on the crease: a pair
  rule(70, 0, 70, 60, 1, true);   // bridged, but over no fold
  rule(50, 10, 50, 30, 1);        // on the crease, without bridges
  groups_ = buildpairgroups(flat_, flat_->rootsection, nullptr, nullptr);
  // Of the three cuts only the first is both bridged and on the crease; each of the other two
  // fails one of these conditions.
  ASSERT_EQ(countitemgroups(groups_), 1);
  const zitem* first = groups_->items;
  ASSERT_NE(first, nullptr);
  // The group puts the cut first and the crease it lies on second.
  EXPECT_EQ(static_cast<const zitemhdr*>(first)->typecode, 1);
  EXPECT_NE(asline(first)->bridge, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(static_cast<const zitemhdr*>(first->next)->typecode, 2);

  // The pair test looks at the item's middle against the group's lines.
  zlineitem* on = newlinexy(50, 40, 50, 58);
  zlineitem* beyond = newlinexy(50, 70, 50, 90);
  zlineitem* off = newlinexy(51, 0, 51, 60);
  // The middles are (50, 49), (50, 80) and (51, 30). Only the first lies on the crease, which runs
  // from y = 0 to 60 at x = 50.
  EXPECT_TRUE(isongroupline(groups_, on));
  EXPECT_FALSE(isongroupline(groups_, beyond));
  EXPECT_FALSE(isongroupline(groups_, off));
  EXPECT_FALSE(isongroupline(nullptr, on));
  zitem* all = on;
  // The three probes belong to no document, so they are chained together and freed in one call.
  on->next = beyond;
  beyond->next = off;
  idelitemlist_impl(&all);

  // Layouts have no pairs; a side transform moves the group's lines.
  freeitemgroups(groups_);
  flat_->docmode = 3;
  groups_ = buildpairgroups(flat_, flat_->rootsection, nullptr, nullptr);
  EXPECT_EQ(groups_, nullptr);
  flat_->docmode = 1;
  // The transform negates x and keeps y, so the pair at x = 50 turns up at -50, in its lines and
  // in the group's extent alike.
  const ztransform_tag mirror{0, 0, -1, 0, 0, 1};
  groups_ = buildpairgroups(flat_, flat_->rootsection, &mirror, nullptr);
  ASSERT_EQ(countitemgroups(groups_), 1);
  EXPECT_NEAR(asline(groups_->items)->geom.startx, -50.0f, 1e-4f);
  EXPECT_NEAR(groups_->extent.xmin, -50.0f, 0.01f);
  EXPECT_TRUE(msgok());
}

TEST_F(PairGroups, DamagedLinesPairWithNothingAndManyPairsAreFound) {
  const float nan = std::nanf("");
  rule(0, 0, 100, 0, 2);
  rule(nan, 0, 10, 0, 1, true);
  rule(0, nan, 100, nan, 2);
  // The cuts are 0.1 long and start 0.15 apart, so gaps keep them separate. The last ends near
  // 89.95, still on the crease from 0 to 100.
  for (int k = 0; k < 600; ++k) rule(k * 0.15f, 0, k * 0.15f + 0.1f, 0, 1, true);
  groups_ = buildpairgroups(flat_, flat_->rootsection, nullptr, nullptr);
  // One crease can serve many cuts, and each cut forms a group of its own. The two lines with NaN
  // coordinates add none.
  EXPECT_EQ(countitemgroups(groups_), 600);
  clearmsg();
}

TEST_F(PairGroups, APairedCutFoldsByItsClassAndCutsWithout) {
  // The crease under the cut tears (it leaves the folds); the cut, listed
  // as a normal crease, folds in its place: two faces; unlisted it cuts the
  // panel into two pieces of one face each.
  struct Case {
    bool listed;
    int designs, faces, folds;
  };
  for (const Case c : {Case{true, 1, 2, 1}, Case{false, 2, 1, 0}}) {
    // The designs of the previous case go first, then flat_ is emptied and set up again in the
    // same memory, so no lines or fold lists carry over.
    discardnewdesigns(doc_);
    freedoc(flat_);
    std::memset(flat_, 0, sizeof(zdoc_tag));
    initdoc(flat_);
    flat_->loaded = 1;
    flat_->unitscale = 1.0f;
    if (flat_->rootsection == nullptr) flat_->rootsection = newnamedtreenode("");
    // Numbering has to restart with each case, or the crease and the cut would no longer be 500
    // and 600, the numbers the lists below refer to.
    next_ = 100;
    box();
    rule(50, 0, 50, 60, 2);        // (,5.00)
    rule(50, 0, 50, 60, 1, true);  // (,6.00)
    list("TEAR", "(,5.00)");
    if (c.listed) list("NORMC", "(,6.00)");
    float settings[4] = {1.5625f, 3.5625f, 8.0f, 0.5f};
    // Starting at -1 makes the later check for 0 prove that the call has set the code.
    int code = -1;
    char partflag = 0;
    int images = 0;
    zfolddesign* d = iaddunfolded_impl(doc_, nullptr, nullptr, 1, 0, flat_, 0, 0, 0.0f, settings, &code, &errors_,
                                       nullptr, nullptr, &partflag, &images);
    ASSERT_EQ(code, 0) << c.listed;
    ASSERT_NE(d, nullptr);
    int designs = 0;
    // The pieces of a design that tears apart are not counted.
    for (zfolddesign* e = d; e != nullptr; e = e->next)
      if (e->tearpart == 0) ++designs;
    EXPECT_EQ(designs, c.designs) << c.listed << " faces " << count(d->facelist) << " folds " << count(d->foldlist);
    // Faces and folds are counted in the returned design alone. Listed, the cut folds it into two
    // faces; unlisted, the panel becomes two designs, and this one has a single face and no fold.
    EXPECT_EQ(count(d->facelist), c.faces) << c.listed;
    EXPECT_EQ(count(d->foldlist), c.folds) << c.listed;
    clearmsg();
  }
}

}  // namespace
