// Deleting 3D designs: dense "D%d" sections, hand-over of a master's
// section and faces to its first copy, undo and off-stage designs.
#include "core/fold/deletedesigns.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fold/conlines3d.h"
#include "core/fold/contacts.h"
#include "core/fold/foldscene.h"
#include "core/fold/undo3d.h"
#include "core/lang/varstore.h"
#include "core/fold/unfolded.h"
#include "core/geom/primitives.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "../ws/oldwsfixture.h"
#include "foldfixture.h"

namespace {

class DeleteDesigns : public FoldDocTest {
 protected:
  // n designs of one face each, with sections D1 .. Dn at 10 n holding a
  // line that tells them apart (its start x is the design's first number).
  void make(int n) {
    zitemtree* u = findsubsection(doc_->rootsection, "UNFOLDED");
    clearmsg();
    if (u == nullptr) {
      u = newtreenode();
      addsectionnode(u, "UNFOLDED", 300, doc_->rootsection);
    }
    u_ = u;
    for (int k = 1; k <= n; ++k) {
      zfolddesign* d = design({foldtest::square(0, 0, 10)});
      d->masterp = d;
      designs_.push_back(d);
      zitemtree* sec = nullptr;
      treeadditems(doc_, newlinexy(static_cast<float>(k), 0, 5, 5), 0, &sec);
      char name[16];
      std::snprintf(name, sizeof name, "D%d", k);
      addsectionnode(sec, name, 10 * k, u);
      sec->header->parentnode = u;
    }
    updateancestors(u);
  }
  // The start x of the line in section Dn, or -1 (no section), 0 (empty).
  float tag(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "D%d", n);
    zitemtree* s = findsubsection(u_, name);
    clearmsg();
    if (s == nullptr) return -1.0f;
    float x = 0.0f;
    foreachsectionentry(s, [&](zitemtree* e) {
      if (e->kind == TREE_LEAF && e->item != nullptr) x = asline(e->item)->geom.startx;
    });
    return x;
  }
  int number(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "D%d", n);
    zitemtree* s = findsubsection(u_, name);
    clearmsg();
    return s != nullptr ? s->firstnum : -1;
  }
  void select(zfolddesign* d) {
    zselnode3d* n = newselnode();
    n->design = d;
    n->next = state()->designselection;
    state()->designselection = n;
  }
  zitemtree* u_ = nullptr;
  std::vector<zfolddesign*> designs_;
};

TEST_F(DeleteDesigns, EmptySelectionDeletesEveryDesign) {
  make(3);
  deletedesigns(doc_, nullptr);
  EXPECT_EQ(designcount(doc_), 0);
  EXPECT_EQ(state()->designlist, nullptr);
  EXPECT_EQ(tag(1), -1.0f);
  EXPECT_EQ(tag(2), -1.0f);
  EXPECT_EQ(tag(3), -1.0f);
}

// Clearing the document writes the first design's fold state back into the
// flat design it came from; deleting a selection of it only lets go.
TEST_F(DeleteDesigns, ClearingAllWritesTheFirstDesignBack) {
  for (bool selected : {false, true}) {
    olddoc flat;
    make(2);
    zfolddesign* d = designs_[0];
    d->basefacep = d->facelist;
    const float angle[2] = {2.0f, 1.25f};
    for (int k = 0; k < 2; ++k) {
      zfold* f = fold(d, d->facelist, nullptr, 0, 0, 10, 0, angle[k]);
      f->name = strdup(k == 0 ? "(S:U:U1:FACE1,0.10)" : "(S:U:U1:FACE1,0.20)");
    }
    state()->sourcedocument = flat.doc;
    if (selected) select(d);
    deletedesigns(doc_, nullptr);
    EXPECT_EQ(state()->sourcedocument, nullptr) << selected;
    float v = 0.0f;
    if (selected) {
      EXPECT_FALSE(varexists(flat.doc, "FOLDA.A1"));
      EXPECT_EQ(designcount(doc_), 1);
      deletedesigns(doc_, nullptr);
    } else {
      ASSERT_NE(getrealvarbyname(flat.doc, "FOLDA.A2", &v), 0);
      EXPECT_FLOAT_EQ(v, 1.25f);
      ASSERT_NE(getrealvarbyname(flat.doc, "FOLDA.NFOLDS", &v), 0);
      EXPECT_FLOAT_EQ(v, 2.0f);
    }
    designs_.clear();
    clearmsg();
  }
}

// Con-lines, the selections and contact segments never outlive the design
// or face they name.
TEST_F(DeleteDesigns, ConLinesAndContactsGoWithTheirDesign) {
  make(2);
  z3dstate* s = state();
  auto line = [&](int list, zfolddesign* d) {
    auto* l = new z3dconlinerec;
    l->design = d;
    l->face = d->facelist;
    l->next = s->conlines[list];
    s->conlines[list] = l;
    return l;
  };
  z3dconlinerec* gone1 = line(0, designs_[0]);
  line(1, designs_[0]);
  z3dconlinerec* other = line(0, designs_[1]);
  zselnode3d* n = newselnode();
  n->second = gone1;
  s->conlinesel[0] = n;
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  s->contacts = newcontactseg(a, b, designs_[0]->facelist);
  s->contacts->next = newcontactseg(a, b, designs_[1]->facelist);
  // The drop of the front end's delete takes the first list alone.
  dropdesignconlines(doc_, designs_[0], nullptr);
  EXPECT_EQ(s->conlines[0], other);
  EXPECT_EQ(other->next, nullptr);
  EXPECT_EQ(s->conlinesel[0], nullptr);
  ASSERT_NE(s->conlines[1], nullptr);
  ASSERT_NE(s->contacts, nullptr);
  EXPECT_EQ(s->contacts->face, designs_[1]->facelist);
  EXPECT_EQ(s->contacts->next, nullptr);
  // A design freed without an undo step takes the rest.
  line(1, designs_[1]);
  for (zfolddesign* d : {designs_[1], designs_[0]}) {
    zselnode3d* f = newselnode();
    f->design = d;
    f->next = s->foldselection;
    s->foldselection = f;
    s->bendselection.push_back({d->facelist, d, 1});
  }
  deletedesign(doc_, designs_[1], nullptr);
  ASSERT_NE(s->foldselection, nullptr);
  EXPECT_EQ(s->foldselection->design, designs_[0]);
  EXPECT_EQ(s->foldselection->next, nullptr);
  ASSERT_EQ(s->bendselection.size(), 1u);
  EXPECT_EQ(s->bendselection[0].design, designs_[0]);
  EXPECT_EQ(s->conlines[0], nullptr);
  ASSERT_NE(s->conlines[1], nullptr);
  EXPECT_EQ(s->conlines[1]->design, designs_[0]);
  EXPECT_EQ(s->conlines[1]->next, nullptr);
  EXPECT_EQ(s->contacts, nullptr);
}

TEST_F(DeleteDesigns, DeletingTheMiddleDesignRenumbersTheLast) {
  make(3);
  deletedesign(doc_, designs_[1], nullptr);
  ASSERT_EQ(designcount(doc_), 2);
  EXPECT_EQ(state()->designlist, designs_[0]);
  EXPECT_EQ(state()->designlist->next, designs_[2]);
  EXPECT_EQ(tag(1), 1.0f);
  EXPECT_EQ(tag(2), 3.0f);
  EXPECT_EQ(tag(3), -1.0f);
  EXPECT_EQ(number(2), 2 * unfoldednumstep(doc_));
  EXPECT_EQ(designs_[2]->facesection, findsubsection(u_, "D2"));
  EXPECT_EQ(designs_[2]->designnumber, 2);
}

TEST_F(DeleteDesigns, AMastersCopiesTakeItsSectionAndFaces) {
  make(3);
  // Designs 2 and 3 copy design 1: empty sections and no faces of their own.
  for (int k : {1, 2}) {
    zfolddesign* c = designs_[k];
    c->masterp = designs_[0];
    zfoldface* f = c->facelist;
    c->facelist = nullptr;
    freefoldface(f);
    char name[16];
    std::snprintf(name, sizeof name, "D%d", k + 1);
    cleartreenode(findsubsection(u_, name));
  }
  zfoldface* faces = designs_[0]->facelist;
  deletedesign(doc_, designs_[0], nullptr);
  ASSERT_EQ(designcount(doc_), 2);
  EXPECT_EQ(tag(1), 1.0f);
  EXPECT_EQ(tag(2), 0.0f);
  EXPECT_EQ(designs_[1]->masterp, designs_[1]);
  EXPECT_EQ(designs_[2]->masterp, designs_[1]);
  EXPECT_EQ(designs_[1]->facelist, faces);
  EXPECT_EQ(designs_[2]->master, designs_[1]->designnumber);
}

TEST_F(DeleteDesigns, ADeletedModelsDesignHandsItsSectionToAnotherPlacingTheModel) {
  make(4);
  state()->scene.models.resize(2);
  // Designs 1, 3 and 4 place model 1, design 2 model 2; each is its own
  // master, and only design 1 holds the model's section content.
  for (int k : {0, 1, 2, 3}) designs_[static_cast<size_t>(k)]->model = k == 1 ? 2 : 1;
  for (const char* name : {"D2", "D3", "D4"}) cleartreenode(findsubsection(u_, name));
  deletedesign(doc_, designs_[0], nullptr);
  ASSERT_EQ(designcount(doc_), 3);
  EXPECT_EQ(tag(1), 0.0f);  // another model's design takes nothing
  EXPECT_EQ(tag(2), 1.0f);  // the first placing the same model
  EXPECT_EQ(tag(3), 0.0f);
  EXPECT_EQ(designs_[2]->masterp, designs_[2]);
}

TEST_F(DeleteDesigns, UndoKeepsTheDeletedDesignsAndOffStageOnesGo) {
  make(3);
  designs_[0]->invisible = 1;
  designs_[2]->invisible = 1;
  z3dundostep* undo = push3dundo(state(), 1);
  ASSERT_NE(undo, nullptr);
  // A con-line of a deleted design, selected, goes into the step with it.
  auto* line = new z3dconlinerec;
  line->design = designs_[0];
  line->face = designs_[0]->facelist;
  state()->conlines[1] = line;
  zselnode3d* picked = newselnode();
  picked->second = line;
  state()->conlinesel[1] = picked;
  // Its contact segments go; those of the design that stays are kept.
  const float a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
  state()->contacts = newcontactseg(a, b, designs_[0]->facelist);
  state()->contacts->next = newcontactseg(a, b, designs_[1]->facelist);
  // The step keeps the 3D dimensions as they stood.
  auto* dim = new z3ddim;
  dim->number = 4;
  dim->value = 12.5f;
  state()->dims3d.push_back(dim);
  EXPECT_EQ(deleteoffstagedesigns(doc_, undo), 2);
  ASSERT_FALSE(undo->dims.empty());
  EXPECT_EQ(undo->dims[0].kind, 3);
  EXPECT_EQ(undo->dims[0].dim.number, 4);
  EXPECT_FLOAT_EQ(undo->dims[0].dim.value, 12.5f);
  EXPECT_EQ(state()->conlines[1], nullptr);
  EXPECT_EQ(state()->conlinesel[1], nullptr);
  ASSERT_EQ(undo->conlines.size(), 1u);
  EXPECT_EQ(undo->conlines[0].line, line);
  ASSERT_NE(state()->contacts, nullptr);
  EXPECT_EQ(state()->contacts->face, designs_[1]->facelist);
  EXPECT_EQ(state()->contacts->next, nullptr);
  ASSERT_EQ(designcount(doc_), 1);
  EXPECT_EQ(state()->designlist, designs_[1]);
  EXPECT_EQ(tag(1), 2.0f);
  EXPECT_EQ(undo->removed, designs_[0]);
  ASSERT_NE(undo->removed->next, nullptr);
  EXPECT_EQ(undo->removed->next, designs_[2]);
  EXPECT_EQ(deleteoffstagedesigns(doc_, undo), 0);
  EXPECT_EQ(designcount(doc_), 1);
  // Designs taken off stage are deleted whatever else was selected, and
  // the selection goes with them.
  select(designs_[1]);
  zfolddesign* more = design({foldtest::square(0, 0, 10)});
  (void)more;
  EXPECT_EQ(designcount(doc_), 2);
  state()->designlist->next->invisible = 1;
  EXPECT_EQ(deleteoffstagedesigns(doc_, undo), 1);
  EXPECT_EQ(designcount(doc_), 1);
  EXPECT_EQ(state()->designselection, nullptr);
}

TEST_F(DeleteDesigns, ManyDesignsDeletedOneByOne) {
  make(300);
  for (int k = 0; k < 300; ++k) deletedesign(doc_, state()->designlist, nullptr);
  EXPECT_EQ(designcount(doc_), 0);
  EXPECT_EQ(tag(1), -1.0f);
  deletedesigns(doc_, nullptr);
  deletedesign(doc_, nullptr, nullptr);
}

}  // namespace

namespace {

TEST_F(DeleteDesigns, TheFirstDesignTakesTheOverlaysWithIt) {
  make(2);
  for (int n : {1, 2, 4}) {
    char name[16];
    std::snprintf(name, sizeof name, "O%d", n);
    zitemtree* o = newtreenode();
    addsectionnode(o, name, 1000 + n, doc_->rootsection);
    std::snprintf(name, sizeof name, "O%dN$", n);
    settextvarbyname(doc_, name, "Graphics");
  }
  // The second design leaves them.
  deletedesign(doc_, designs_[1], nullptr);
  EXPECT_NE(findsubsection(doc_->rootsection, "O1"), nullptr);
  clearmsg();
  deletedesign(doc_, designs_[0], nullptr);
  EXPECT_EQ(designcount(doc_), 0);
  for (const char* gone : {"O1", "O2"}) {
    EXPECT_EQ(findsubsection(doc_->rootsection, gone), nullptr) << gone;
    clearmsg();
  }
  EXPECT_FALSE(varexists(doc_, "O1N$"));
  EXPECT_FALSE(varexists(doc_, "O2N$"));
  // The first missing number ends the overlays.
  EXPECT_NE(findsubsection(doc_->rootsection, "O4"), nullptr);
  EXPECT_TRUE(varexists(doc_, "O4N$"));
  clearmsg();
}

// The overlays belong to the fold document that is current, which is not
// always the 3D document whose designs are deleted.
TEST_F(DeleteDesigns, TheOverlaysGoFromTheCurrentFoldDocument) {
  make(1);
  zdoc_tag* flat = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(flat);
  newfolddocument(flat, false);
  zitemtree* o = newtreenode();
  addsectionnode(o, "O1", 1001, flat->rootsection);
  settextvarbyname(flat, "O1N$", "Graphics");
  ASSERT_NE(findsubsection(flat->rootsection, "O1"), nullptr);
  ASSERT_TRUE(varexists(flat, "O1N$"));
  zdoc_tag* saved = getcurdoc();
  setcurdoc(flat);
  deletedesign(doc_, designs_[0], nullptr);
  setcurdoc(saved);
  EXPECT_EQ(designcount(doc_), 0);
  EXPECT_EQ(findsubsection(flat->rootsection, "O1"), nullptr);
  clearmsg();
  EXPECT_FALSE(varexists(flat, "O1N$"));
  destroydoc(flat);
  std::free(flat);
}

TEST_F(DeleteDesigns, AModelGoesOnlyWithoutPartsAndTakesItsDesigns) {
  make(3);
  std::vector<z3dmodel>& models = state()->scene.models;
  models.resize(2);
  models[0].meshes.resize(1);
  designs_[0]->model = 1;
  designs_[1]->model = 2;
  designs_[2]->model = 2;
  EXPECT_FALSE(deletesolid(doc_, 1));
  EXPECT_FALSE(deletesolid(doc_, 3));
  EXPECT_EQ(designcount(doc_), 3);
  models.push_back(z3dmodel{});
  designs_[2]->model = 3;
  ASSERT_TRUE(deletesolid(doc_, 2));
  ASSERT_EQ(designcount(doc_), 2);
  EXPECT_EQ(models.size(), 2u);
  EXPECT_EQ(designs_[0]->model, 1);
  EXPECT_EQ(designs_[2]->model, 2);
}

}  // namespace
