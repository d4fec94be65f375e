// The face of a design lying under the largest print-area panel of its
// flat document that was made for the main side: the face the design
// stands on when it is made without saved folds.
#include "core/fold/sourcedocs3d.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "../ws/oldwsfixture.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "foldfixture.h"

namespace {

class LayoutRefFace : public FoldDocTest {
 protected:
  void TearDown() override {
    for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next)
      for (zfoldface* f = d->facelist; f != nullptr; f = f->next) ideletetree_impl(&f->outlinesection);
    FoldDocTest::TearDown();
  }
  // Faces side by side, each with its outline in a section of its own.
  zfolddesign* faces(std::initializer_list<float> lefts) {
    zfolddesign* d = design({});
    zfoldface** slot = &d->facelist;
    for (float x : lefts) {
      zfoldface* f = newfoldface();
      f->outlinesection = newnamedtreenode("OUTSIDE");
      addlines(doc_, f->outlinesection, foldtest::square(x, 0, 10));
      *slot = f;
      slot = &f->next;
    }
    return d;
  }
  void addlines(zdoc_tag* doc, zitemtree* section, zitem* list) {
    int number = 100;
    for (zitem* it = list; it != nullptr;) {
      zitem* next = it->next;
      it->next = nullptr;
      ashdr(it)->itemnum = static_cast<uint16_t>(number);
      number += 10;
      additemnode(doc, it, section, nullptr);
      it = next;
    }
  }
  // A panel as the panel command writes it: the print area, and a label
  // section naming the area code (none below 0).
  void panel(int number, const char* area, float x, float y, float size, int code) {
    zitemtree* p = newnamedtreenode("P");
    p->header->classcode = 908;
    p->firstnum = p->lastnum = static_cast<int16_t>(number);
    ijointree_impl(p, flat_.doc->rootsection);
    if (area != nullptr) {
      zitemtree* l = newnamedtreenode(area);
      addsectionnode(l, area, 100, p);
      addlines(flat_.doc, l, foldtest::square(x, y, size));
    }
    if (code >= 0) {
      char name[16];
      std::snprintf(name, sizeof name, "T%d", code);
      zitemtree* t = newnamedtreenode(name);
      addsectionnode(t, name, 200, p);
    }
  }
  olddoc flat_;
};

TEST_F(LayoutRefFace, TheLargestMainSidePanelNamesTheFace) {
  zfolddesign* d = faces({0, 10, 20});
  const zfoldface* second = d->facelist->next;
  const zfoldface* third = second->next;
  // None yet: no panel at all.
  EXPECT_EQ(faceunderlayoutref(flat_.doc, d), nullptr);
  // A small main-side panel over the second face, a larger one of another
  // side over the first, a main-side one without a label and one without
  // a print area over the third.
  panel(100, "L", 12, 2, 6, 5);
  panel(200, "L", 0.5f, 0.5f, 9, 3);
  panel(300, "L", 20.5f, 0.5f, 9, -1);
  panel(400, nullptr, 0, 0, 0, 5);
  EXPECT_EQ(faceunderlayoutref(flat_.doc, d), second);
  EXPECT_TRUE(msgok());
  // A larger main-side panel, its area named "L1", wins.
  panel(500, "L1", 21, 1, 8, 5);
  EXPECT_EQ(faceunderlayoutref(flat_.doc, d), third);
}

}  // namespace
