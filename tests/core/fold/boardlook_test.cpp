// The board look in "BRD." variables, shared solids of a selection and the
// off-stage flags of tear groups.
#include "core/fold/boardlook.h"

#include <string>

#include "../ws/oldwsfixture.h"
#include "core/fold/foldrecords.h"
#include "core/lang/varstore.h"
#include "foldfixture.h"

namespace {

using foldtest::square;

class BoardLook : public FoldDocTest {};

TEST_F(BoardLook, ColoursAreWrittenAsRealsAndImagesLeftAlone) {
  olddoc flat;
  definevarbyname(flat.doc, "BRD.");
  settextvarbyname(flat.doc, "BRD.OIMG$", "kept.png");
  // The colours show how the record stores them: 13158600 is 0xC8C8C8 and 3947580 is 0x3C3C3C.
  // Both lie below 2^24, so a float holds them exactly and the checks can use plain equality.
  zfolddesign* d = design({square(0, 0, 10)});
  d->outside.diffuse = 13158600u;
  d->outside.ambient = 3947580u;
  d->inside.diffuse = 255u;
  d->board.outimh = 12.5f;
  writeboardappearance(doc_, flat.doc, d);
  // The renderer cannot tell the textures yet and says so; the colours are
  // written all the same.
  EXPECT_TRUE(msgok() || msgis("NOTIMP"));
  clearmsg();
  // One variable serves all the reads. Each expected value differs from the one before it, so a
  // read that left v untouched would still fail its check.
  float v = 0;
  ASSERT_NE(getrealvarbyname(flat.doc, "BRD.OCOL", &v), 0);
  EXPECT_EQ(v, 13158600.0f);
  getrealvarbyname(flat.doc, "BRD.OAMB", &v);
  EXPECT_EQ(v, 3947580.0f);
  getrealvarbyname(flat.doc, "BRD.ICOL", &v);
  EXPECT_EQ(v, 255.0f);
  getrealvarbyname(flat.doc, "BRD.OIMH", &v);
  EXPECT_EQ(v, 12.5f);
  char name[300] = {};
  gettextvarbyname(flat.doc, "BRD.OIMG$", name, sizeof name);
  EXPECT_STREQ(name, "kept.png");
  // Nothing is written for the edge but its image.
  EXPECT_FALSE(varexists(flat.doc, "BRD.ECOL"));
}

TEST_F(BoardLook, AFreshDesignGetsItsBoardRecord) {
  olddoc flat;
  // No "BRD." variable is defined here, unlike in the test above, so the write itself has to
  // create the record.
  ASSERT_FALSE(varexists(flat.doc, "BRD.OCOL"));
  zfolddesign* d = design({square(0, 0, 10)});
  d->outside.diffuse = 13158600u;
  writeboardappearance(doc_, flat.doc, d);
  clearmsg();
  float v = 0;
  ASSERT_NE(getrealvarbyname(flat.doc, "BRD.OCOL", &v), 0);
  EXPECT_EQ(v, 13158600.0f);
  // Writing again keeps what the record held besides.
  setrealvarbyname(flat.doc, "BRD.CAL", 0.4f);
  writeboardappearance(doc_, flat.doc, d);
  clearmsg();
  ASSERT_NE(getrealvarbyname(flat.doc, "BRD.CAL", &v), 0);
  EXPECT_FLOAT_EQ(v, 0.4f);
}

TEST_F(BoardLook, SelectionsShareASolidOrNot) {
  zfolddesign* a = design({square(0, 0, 10)});
  zfolddesign* b = design({square(0, 0, 10)});
  zfolddesign* c = design({square(0, 0, 10)});
  int solid1 = 0, solid2 = 0;
  // Addresses of two local ints stand in for solids: a and b get the same one, c another.
  a->vertexdata = reinterpret_cast<zvertexrecord*>(&solid1);
  b->vertexdata = reinterpret_cast<zvertexrecord*>(&solid1);
  c->vertexdata = reinterpret_cast<zvertexrecord*>(&solid2);
  zfolddesign* out = nullptr;
  void* part = nullptr;
  // With nothing selected the answer is 0.
  EXPECT_EQ(selectionsharessolid(doc_, &out, &part), 0);
  auto select = [&](zfolddesign* d) {
    zselnode3d* n = newselnode();
    *n = zselnode3d{};
    n->design = d;
    // Each node goes in at the head, so after the first two calls the list runs b, a. The design
    // handed back below is a, the one selected first, not the head of the list.
    n->next = state()->designselection;
    state()->designselection = n;
  };
  select(a);
  select(b);
  EXPECT_EQ(selectionsharessolid(doc_, &out, &part), 1);
  EXPECT_EQ(out, a);
  select(c);
  // One design with another solid turns the answer from 1 to 2, although a and b still share
  // theirs.
  EXPECT_EQ(selectionsharessolid(doc_, &out, &part), 2);
  // The ints live on this stack frame, so the pointers are cleared before the designs can outlive
  // them.
  a->vertexdata = b->vertexdata = c->vertexdata = nullptr;
}

TEST_F(BoardLook, GroupStageFollowsTheWholeDesign) {
  zfolddesign* whole = design({square(0, 0, 10)});
  whole->tearparts = 2;
  whole->teargroup = 3;
  zfolddesign* p1 = design({square(0, 0, 5)});
  zfolddesign* p2 = design({square(5, 0, 5)});
  for (zfolddesign* p : {p1, p2}) {
    p->teargroup = 3;
    p->tearpart = p == p1 ? 1 : 2;
  }
  // The two pieces start out disagreeing, so the first sync has to change p2 from 1 to 0 and leave
  // p1 alone. The pieces take the opposite of the whole design's flag: 1 on the whole gives 0 on
  // both.
  p1->invisible = 0;
  p2->invisible = 1;
  whole->invisible = 1;
  syncgroupstage(doc_);
  EXPECT_EQ(p1->invisible, 0);
  EXPECT_EQ(p2->invisible, 0);
  // The whole design shown: every piece off stage.
  whole->invisible = 0;
  syncgroupstage(doc_);
  EXPECT_EQ(p1->invisible, 1);
  EXPECT_EQ(p2->invisible, 1);
}

}  // namespace
