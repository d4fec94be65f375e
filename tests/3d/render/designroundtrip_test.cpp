// A 3D document saved to its workspace file and opened again comes back with
// the same designs in the same poses: faces, folds and their angles, the
// placement of the base face, masters, board and colours, and the same
// animations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../foldedbox.h"
#include "../renderfixture.h"
#include "3d/render/animtimeline.h"
#include "3d/scene/designset.h"
#include "3d/scene/selection.h"
#include "3d/render/foldrestore.h"
#include "3d/render/foldsave.h"
#include "core/fold/measure3d.h"
#include "core/lang/varstore.h"
#include "core/fold/designrecords.h"
#include "core/fold/faceparts.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldservices.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/fold/unfolded.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

namespace fs = std::filesystem;

class DesignRoundTrip : public RenderDocTest {
 protected:
  void TearDown() override {
    if (reopened_ != nullptr) {
      reopened_.reset();
      again_ = nullptr;
    }
    if (again_ != nullptr) {
      setcurdoc(again_);
      close3dcontextfor(again_);
      freedoc(again_);
      std::free(again_);
    }
    if (!file_.empty()) fs::remove(file_);
    RenderDocTest::TearDown();
  }
  // Places the base face and poses the design through its folds again.
  void place(zfolddesign* d, float x, float y, float z) {
    d->basefacep = d->facelist;
    d->baseface = 1;
    zmatrix3d t = kIdentity3d;
    t.m[9] = x;
    t.m[10] = y;
    t.m[11] = z;
    d->facelist->facetransform = t;
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      if (f->excluded != 0) f->secondface->facetransform = kIdentity3d;
      else calcft(doc_, d, f, true);
    }
  }
  // Saves the document and opens the file as a document of its own with
  // its designs rebuilt.
  z3dstate* saveandopen() {
    flatsections(doc_);
    reopened_ = std::make_unique<ReopenedDoc>(doc_, "roundtrip");
    again_ = reopened_->doc();
    return again_->foldmodel;
  }
  static std::vector<zfolddesign*> designs(z3dstate* s) {
    std::vector<zfolddesign*> v;
    for (zfolddesign* d = s != nullptr ? s->designlist : nullptr; d != nullptr; d = d->next) v.push_back(d);
    return v;
  }
  static void expectsamepose(const zfolddesign* a, const zfolddesign* b) {
    std::vector<const zfoldface*> fa, fb;
    for (const zfoldface* f = a->facelist; f != nullptr; f = f->next) fa.push_back(f);
    for (const zfoldface* f = b->facelist; f != nullptr; f = f->next) fb.push_back(f);
    ASSERT_EQ(fa.size(), fb.size());
    for (size_t i = 0; i < fa.size(); ++i)
      for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(fa[i]->facetransform.m[k], fb[i]->facetransform.m[k], 1e-3f) << "face " << i + 1 << " cell " << k;
    const zfold* x = a->foldlist;
    const zfold* y = b->foldlist;
    for (; x != nullptr && y != nullptr; x = x->masterlink, y = y->masterlink) {
      EXPECT_FLOAT_EQ(x->angle, y->angle);
      EXPECT_EQ(x->number, y->number);
      EXPECT_EQ(x->excluded, y->excluded);
      EXPECT_EQ(getfacenumber(a, x->firstface), getfacenumber(b, y->firstface));
      EXPECT_EQ(getfacenumber(a, x->secondface), getfacenumber(b, y->secondface));
      for (int k = 0; k < 2; ++k) {
        EXPECT_FLOAT_EQ(x->start[k], y->start[k]);
        EXPECT_FLOAT_EQ(x->end[k], y->end[k]);
      }
    }
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(y, nullptr);
    EXPECT_EQ(getfacenumber(a, a->basefacep), getfacenumber(b, b->basefacep));
  }
  std::unique_ptr<ReopenedDoc> reopened_;
  zdoc_tag* again_ = nullptr;  // the reopened document
  fs::path file_;              // a file opened without the helper
};

TEST_F(DesignRoundTrip, DesignsComeBackInTheirPoses) {
  zfolddesign* box = carton();
  place(box, 30.0f, -20.0f, 5.0f);
  std::snprintf(box->flutecode, sizeof box->flutecode, "%s", "B");
  std::snprintf(box->boarddesc, sizeof box->boarddesc, "%s", "white lined chipboard");
  zfolddesign* lid = tube({50, 50, 50}, 30, 2.0f, 0.8f, 0x00306090u);
  // One fold is broken: kept, numbered, and not folded through.
  lid->foldlist->masterlink->excluded = 1;
  lid->foldlist->number = 7;
  place(lid, -200.0f, 0.0f, 40.0f);
  clearmsg();
  z3dstate* s = saveandopen();
  ASSERT_NE(s, nullptr);
  const std::vector<zfolddesign*> back = designs(s);
  ASSERT_EQ(back.size(), 2u);
  expectsamepose(box, back[0]);
  expectsamepose(lid, back[1]);
  EXPECT_FLOAT_EQ(back[1]->caliper(), 0.8f);
  EXPECT_STREQ(back[0]->flutecode, "B");
  EXPECT_EQ(back[0]->fluteflag, 1);
  EXPECT_STREQ(back[0]->boarddesc, "white lined chipboard");
  EXPECT_EQ(back[0]->outside.diffuse, 0x00A05020u);
  EXPECT_EQ(back[1]->outside.diffuse, 0x00306090u);
  EXPECT_EQ(back[1]->foldlist->number, 7);
  EXPECT_EQ(back[1]->foldlist->masterlink->excluded, 1);
  EXPECT_EQ(back[0]->masterp, back[0]);
  EXPECT_EQ(back[1]->masterp, back[1]);
  // Each design owns its section, made empty where the file had none.
  EXPECT_NE(findsubsection(findunfoldedsec(again_), "D2"), nullptr);
  // The records were taken over: a second restore finds nothing to add.
  EXPECT_TRUE(s->scene.designs.empty());
  EXPECT_TRUE(msgok());
}

// A design saved without a base face, as a conversion may leave it, opens
// folded as it was saved, and every face takes its outline back from its
// section, so the reopened scene has the extent of the saved one.
TEST_F(DesignRoundTrip, ADesignWithoutABaseFaceComesBackFoldedWithItsOutlines) {
  zfolddesign* box = carton();
  ASSERT_EQ(box->basefacep, nullptr);
  float saved[6];
  ASSERT_TRUE(designsextent3d(doc_, saved));
  z3dstate* s = saveandopen();
  ASSERT_NE(s, nullptr);
  const std::vector<zfolddesign*> back = designs(s);
  ASSERT_EQ(back.size(), 1u);
  expectsamepose(box, back[0]);
  const zfoldface* f = box->facelist;
  const zfoldface* g = back[0]->facelist;
  for (int k = 1; f != nullptr && g != nullptr; f = f->next, g = g->next, ++k) {
    ASSERT_NE(g->outlineitems, nullptr) << "face " << k;
    EXPECT_NE(g->outlineitems, f->outlineitems);
    int a = 0, b = 0;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) ++a;
    for (const zitem* i = g->outlineitems; i != nullptr; i = i->next) ++b;
    EXPECT_EQ(a, b) << "face " << k;
    const std::pair<float, float> x = itemsxrange(f->outlineitems), y = itemsxrange(g->outlineitems);
    EXPECT_FLOAT_EQ(x.first, y.first) << "face " << k;
    EXPECT_FLOAT_EQ(x.second, y.second) << "face " << k;
    EXPECT_EQ(g->multiloop, 1) << "face " << k;
  }
  setcurdoc(again_);
  float opened[6];
  const bool drawn = designsextent3d(again_, opened);
  setcurdoc(doc_);
  ASSERT_TRUE(drawn);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(opened[k], saved[k], 1e-3f) << k;
  EXPECT_TRUE(msgok());
}

TEST_F(DesignRoundTrip, FaceBendRecordsAndFoldOffsetsComeBack) {
  zfolddesign* box = tube({40, 40, 40}, 30, 2.0f);
  place(box, 0, 0, 0);
  // A bent face with all five values, one whose B and C are too small to
  // be written (they come back flat), and a fold with an offset and layer.
  zfoldface* bent = box->facelist->next;
  bent->bendrecord = static_cast<float*>(std::malloc(5 * sizeof(float)));
  const float values[5] = {1.5f, 2.5f, 0.75f, 3.0f, 2.0f};
  std::memcpy(bent->bendrecord, values, sizeof values);
  zfoldface* small = bent->next;
  small->bendrecord = static_cast<float*>(std::calloc(5, sizeof(float)));
  small->bendrecord[2] = 1.25f;
  box->foldlist->angle2 = 0.4f;
  box->foldlist->value3 = -2.0f;
  z3dstate* s = saveandopen();
  ASSERT_NE(s, nullptr);
  const std::vector<zfolddesign*> back = designs(s);
  ASSERT_EQ(back.size(), 1u);
  const zfoldface* f = back[0]->facelist;
  EXPECT_EQ(f->bendrecord, nullptr);
  ASSERT_NE(f->next->bendrecord, nullptr);
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(f->next->bendrecord[k], values[k]) << k;
  ASSERT_NE(f->next->next->bendrecord, nullptr);
  const float flat[5] = {0, 0, 1.25f, 3.14159265f, 3.14159265f};
  for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(f->next->next->bendrecord[k], flat[k]) << k;
  EXPECT_FLOAT_EQ(back[0]->foldlist->angle2, 0.4f);
  EXPECT_FLOAT_EQ(back[0]->foldlist->value3, -2.0f);
  EXPECT_FLOAT_EQ(back[0]->foldlist->masterlink->angle2, 0.0f);
}

TEST_F(DesignRoundTrip, ACopyKeepsItsMasterAndAFarPlacementIsDropped) {
  zfolddesign* a = tube({40, 40}, 20, 1.5707964f);
  place(a, 0, 0, 0);
  zfolddesign* b = tube({40, 40}, 20, 1.5707964f);
  place(b, 100, 0, 0);
  b->masterp = a;
  clearmsg();
  storedesignrecords(doc_);
  ASSERT_EQ(state()->scene.designs.size(), 2u);
  EXPECT_EQ(state()->scene.designs[1].master, 1);
  EXPECT_EQ(state()->scene.designs[1].faces.size(), 2u);
  EXPECT_FLOAT_EQ(state()->scene.designs[1].transform.m[9], 100.0f);
  // A record whose base face stands beyond any scene opens unmoved.
  zfolddesign record = state()->scene.designs[0];
  for (int i = 9; i < 12; ++i) record.transform.m[i] = 5e9f;
  zfolddesign* far = designfromrecord(record);
  ASSERT_NE(far->basefacep, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(far->basefacep->facetransform.m[i], kIdentity3d.m[i]);
  // Face numbers past the design's faces link nothing.
  record.folds[0].face2 = 9;
  zfolddesign* odd = designfromrecord(record);
  EXPECT_EQ(odd->foldlist->secondface, nullptr);
  far->next = odd;
  zfolddesign* loose = far;
  freedesignlist(&loose, 0);
  state()->scene.designs.clear();
  z3dstate* s = saveandopen();
  const std::vector<zfolddesign*> back = designs(s);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1]->masterp, back[0]);
  EXPECT_EQ(back[1]->designnumber, 1);
  expectsamepose(b, back[1]);
  EXPECT_TRUE(msgok());
}

TEST_F(DesignRoundTrip, EveryStoredDesignComesBackWhateverTheCountSays) {
  for (int i = 0; i < 3; ++i) place(carton(), 200.0f * i, 0, 0);
  clearmsg();
  file_ = fs::temp_directory_path() / ("roundtrip-count-" + std::to_string(::getpid()) + ".Q3D");
  flatsections(doc_);
  ASSERT_EQ(savedesignfile(doc_, file_.string().c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  clearmsg();
  again_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(again_);
  ASSERT_EQ(restoredesignfile(again_, file_.string().c_str()), 1) << std::string(gwork->messagecode, 6);
  clearmsg();
  definevarbyname(again_, "FOLD.");
  setrealvarbyname(again_, "FOLD.NBASES", 1);
  ASSERT_TRUE(varexists(again_, "FOLD.NBASES"));
  setcurdoc(again_);
  rebuild3dstate();
  clearmsg();
  setcurdoc(doc_);
  EXPECT_EQ(designs(again_->foldmodel).size(), 3u);
}

TEST_F(DesignRoundTrip, DimensionsComeBackMeasuredAgain) {
  zfolddesign* box = carton();
  place(box, 0, 0, 0);
  auto dim = [&](float x0, float x1, const char* text, char format) {
    z3ddim* d = new z3ddim;
    d->twoln = 1;
    d->exts[0] = x0;
    d->exte[0] = x1;
    d->start[0] = x0;
    d->start[1] = d->end[1] = 12.5f;
    d->end[0] = x1;
    d->divfac = 0.25f;
    d->size = 4.0f;
    d->dimtyp = 2;
    d->ndec = 3;
    d->formt = format;
    std::snprintf(d->text, sizeof d->text, "%s", text);
    d->number = static_cast<int16_t>(state()->dims3d.size() + 1);
    d->value = 999;  // stale: measured again on opening
    state()->dims3d.push_back(d);
  };
  dim(0, 100, "", 'F');
  dim(-20, 10, "\xb3\xa4 <>", 'D');
  EXPECT_EQ(savefoldvars(0), 1);
  clearmsg();
  z3dstate* s = saveandopen();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->dims3d.size(), 2u);
  const z3ddim* a = s->dims3d[0];
  const z3ddim* b = s->dims3d[1];
  EXPECT_FLOAT_EQ(a->value, 100.0f);
  EXPECT_FLOAT_EQ(b->value, 30.0f);
  EXPECT_FLOAT_EQ(b->start[0], -20.0f);
  EXPECT_FLOAT_EQ(b->end[1], 12.5f);
  EXPECT_FLOAT_EQ(b->exte[0], 10.0f);
  EXPECT_FLOAT_EQ(b->divfac, 0.25f);
  EXPECT_FLOAT_EQ(b->size, 4.0f);
  EXPECT_EQ(b->twoln, 1);
  EXPECT_EQ(b->dimtyp, 2);
  EXPECT_EQ(b->ndec, 3);
  EXPECT_EQ(b->formt, 'D');
  EXPECT_STREQ(b->text, "\xb3\xa4 <>");
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(b->number, 2);
  EXPECT_EQ(b->hsize, 3);
  EXPECT_EQ(b->autor, 1);
  // Rebuilding a state whose dimensions are live adds none.
  setcurdoc(again_);
  rebuild3dstate();
  clearmsg();
  setcurdoc(doc_);
  EXPECT_EQ(again_->foldmodel->dims3d.size(), 2u);
  EXPECT_TRUE(msgok());
}

TEST_F(DesignRoundTrip, DimensionRecordsThatCannotBeReadAreSkipped) {
  z3dstate* s = state();
  definevarbyname(doc_, "FOLD.DIM.");
  setrealvarbyname(doc_, "FOLD.DIM.NDIMS", 3);
  // The first record lacks its extension line's z; the third is absent.
  definevarbyname(doc_, "FOLD.DIM.D1.");
  setrealvarbyname(doc_, "FOLD.DIM.D1.ENDX", 5);
  definevarbyname(doc_, "FOLD.DIM.D2.");
  setrealvarbyname(doc_, "FOLD.DIM.D2.EXTSZ", 0);
  setrealvarbyname(doc_, "FOLD.DIM.D2.ENDX", 40);
  clearmsg();
  readdims3d(doc_, doc_);
  ASSERT_EQ(s->dims3d.size(), 1u);
  EXPECT_FLOAT_EQ(s->dims3d[0]->value, 40.0f);
  EXPECT_FLOAT_EQ(s->dims3d[0]->divfac, 0.5f);
  EXPECT_EQ(s->dims3d[0]->formt, s->dimformat);
  EXPECT_TRUE(msgok());
}

// A copy that comes before its master, and a copy of that copy: on
// opening, the first design takes the master's flat faces under its own
// section and is the master of all three.
TEST_F(DesignRoundTrip, ACopyBeforeItsMasterBecomesTheMaster) {
  zfolddesign* a = tube({40, 40}, 20, 1.5707964f);
  zfolddesign* b = tube({40, 40}, 20, 1.5707964f);
  zfolddesign* c = tube({40, 40}, 20, 1.5707964f);
  place(b, 100, 0, 0);
  place(c, 200, 0, 0);
  a->masterp = b;
  c->masterp = a;
  clearmsg();
  z3dstate* s = saveandopen();
  const std::vector<zfolddesign*> back = designs(s);
  ASSERT_EQ(back.size(), 3u);
  for (zfolddesign* d : back) {
    EXPECT_EQ(d->masterp, back[0]);
    EXPECT_EQ(d->designnumber, 1);
  }
  zitemtree* u = findunfoldedsec(again_);
  zitemtree* one = findsubsection(u, "D1");
  zitemtree* two = findsubsection(u, "D2");
  clearmsg();
  EXPECT_FALSE(treenodeempty(one));
  EXPECT_TRUE(treenodeempty(two));
  EXPECT_EQ(back[1]->facesection, one);
  EXPECT_NE(back[1]->facelist->facesection, nullptr);
  expectsamepose(b, back[1]);
  EXPECT_TRUE(msgok());
}

// A stored design without faces cannot stand: it is left out, and the
// copy after it keeps its master under the master's place.
TEST_F(DesignRoundTrip, ADesignWithoutFacesIsLeftOutAndTheCopiesAfterItKeepTheirMaster) {
  zfolddesign* a = tube({40, 40}, 20, 1.5707964f);
  appenddesign(state(), newfolddesign());
  zfolddesign* c = tube({40, 40}, 20, 1.5707964f);
  place(c, 100, 0, 0);
  c->masterp = a;
  clearmsg();
  z3dstate* s = saveandopen();
  const std::vector<zfolddesign*> back = designs(s);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1]->masterp, back[0]);
  EXPECT_EQ(back[1]->designnumber, 1);
  EXPECT_EQ(back[1]->master, 1);
  EXPECT_NE(back[1]->facelist->facesection, nullptr);
  zitemtree* u = findunfoldedsec(again_);
  EXPECT_EQ(findsubsection(u, "D3"), nullptr);
  clearmsg();
  expectsamepose(c, back[1]);
}

// The box the console draws, folded and saved, opened as a 3D document,
// copied twice and saved: each save opened again gives the same three
// designs where they were, the copies sharing the first one's faces, one
// section "D<h>" for each design with the flat box in the first, and no
// picture left in "FOLDED". So too when grouping has put a copy before the
// box: the first design then stands as the master of the others.
TEST_F(DesignRoundTrip, TheConsoleBoxAndItsCopiesOpenAlikeSaveAfterSave) {
  std::string why;
  const fs::path box = qbtest::makefoldedbox(fs::path(QB_TEST_OUTPUT_DIR) / "roundtrip-box", QB_KORVID_PROGRAM, &why);
  ASSERT_FALSE(box.empty()) << why;
  auto check = [](zdoc_tag* d, const std::vector<float>& xs, const std::string& when) {
    const std::vector<zfolddesign*> all = designs(d->foldmodel);
    ASSERT_EQ(all.size(), xs.size()) << when;
    EXPECT_EQ(d->foldmodel->nbases, static_cast<int>(xs.size())) << when;
    for (size_t k = 0; k < all.size(); ++k) {
      EXPECT_EQ(all[k]->masterp, all[0]) << when << " design " << k + 1;
      EXPECT_EQ(all[k]->master, 1) << when << " design " << k + 1;
      int faces = 0, outlined = 0;
      for (const zfoldface* f = all[k]->facelist; f != nullptr; f = f->next, ++faces)
        if (f->facesection != nullptr) ++outlined;
      EXPECT_EQ(faces, 5) << when << " design " << k + 1;
      EXPECT_EQ(outlined, 5) << when << " design " << k + 1;
      for (const zfold* f = all[k]->foldlist; f != nullptr; f = f->masterlink) {
        EXPECT_EQ(f->excluded, 0) << when << " design " << k + 1;
        EXPECT_NEAR(f->angle, 1.5707964f, 1e-5f) << when << " design " << k + 1;
      }
      EXPECT_NEAR(all[k]->facelist->facetransform.m[9] - all[0]->facelist->facetransform.m[9], xs[k] - xs[0], 1e-2f)
          << when << " design " << k + 1;
    }
    zitemtree* u = findunfoldedsec(d);
    clearmsg();
    ASSERT_NE(u, nullptr) << when;
    std::vector<int> seen(xs.size() + 3, 0);
    foreachsectionentry(u, [&](zitemtree* e) {
      int h = 0;
      if (e->header != nullptr && std::sscanf(e->header->name, "D%d", &h) == 1 && h >= 0 &&
          static_cast<size_t>(h) < seen.size())
        ++seen[static_cast<size_t>(h)];
    });
    for (size_t h = 1; h < seen.size(); ++h) EXPECT_EQ(seen[h], h <= xs.size() ? 1 : 0) << when << " D" << h;
    zitemtree* one = findsubsection(u, "D1");
    clearmsg();
    EXPECT_FALSE(treenodeempty(one)) << when;
    zitemtree* folded = findsubsection(d->rootsection, "FOLDED");
    clearmsg();
    EXPECT_TRUE(folded == nullptr || treenodeempty(folded)) << when;
  };
  for (const bool grouped : {false, true}) {
    const std::string how = grouped ? "grouped, " : "";
    zdoc_tag* opened = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(opened);
    ASSERT_EQ(restoredesignfile(opened, box.string().c_str()), 1) << std::string(gwork->messagecode, 6);
    clearmsg();
    setcurdoc(opened);
    rebuild3dstate();
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    ASSERT_NE(opened->foldmodel, nullptr);
    ASSERT_EQ(designs(opened->foldmodel).size(), 1u);
    toggle3ddesign(opened, opened->foldmodel->designlist);
    EXPECT_EQ(copyselection3d(opened, 2, 150, 0, 0), 2);
    std::vector<float> xs = {0, 150, 300};
    if (grouped) {
      // The box and its first copy go to the end of the list.
      std::vector<zfolddesign*> all = designs(opened->foldmodel);
      for (size_t k = 0; k < all.size(); ++k)
        if (design3dselected(opened->foldmodel, all[k]) != (k < 2)) toggle3ddesign(opened, all[k]);
      EXPECT_TRUE(groupselection3d(opened));
      xs = {300, 0, 150};
    }
    clearmsg();
    setcurdoc(doc_);
    {
      ReopenedDoc once(opened, "roundtrip-box-once");
      check(once.doc(), xs, how + "first save");
      ReopenedDoc twice(once.doc(), "roundtrip-box-twice");
      check(twice.doc(), xs, how + "second save");
    }
    setcurdoc(opened);
    close3dcontextfor(opened);
    freedoc(opened);
    std::free(opened);
    setcurdoc(doc_);
  }
  fs::remove_all(box.parent_path());
}

}  // namespace

namespace {

// An animation written out by design, fold and face number, so that two
// documents' animations compare as text.
std::string describeanimations(const z3dstate* s) {
  std::vector<const zfolddesign*> order;
  for (const zfolddesign* d = s->designlist; d != nullptr; d = d->next) order.push_back(d);
  auto number = [&](const zfolddesign* d) {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == d) return static_cast<int>(i + 1);
    return 0;
  };
  auto foldat = [](const zfolddesign* d, const zfold* f) {
    int n = 1;
    for (const zfold* x = d->foldlist; x != nullptr; x = x->masterlink, ++n)
      if (x == f) return n;
    return 0;
  };
  std::string out;
  char b[160];
  for (const z3danimation* a = s->animlist; a != nullptr; a = a->next) {
    std::snprintf(b, sizeof b, "anim '%s' frames %d first %.4g%s\n", a->name, a->framecount, a->firstduration,
                  a == s->curanim ? " current" : "");
    out += b;
    for (int k = 1; a->frametable != nullptr && k <= a->framecount; ++k) {
      std::snprintf(b, sizeof b, " frame %d fit %d '%s'\n", k, a->frametable[k].scaletofit,
                    a->frametable[k].title != nullptr ? a->frametable[k].title : "");
      out += b;
    }
    for (const z3dchange* list : {a->behind, a->ahead}) {
      out += list == a->behind ? " behind\n" : " ahead\n";
      for (const z3dchange* r = list; r != nullptr; r = r->next) {
        std::snprintf(b, sizeof b, "  record %.4g\n", r->duration);
        out += b;
        for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next) {
          std::snprintf(b, sizeof b, "   fold %d.%d %.5g %.5g %.5g\n", number(e->design), foldat(e->design, e->fold),
                        e->values[0], e->values[1], e->values[2]);
          out += b;
        }
        for (const z3dchangecurve* e = r->curves; e != nullptr; e = e->next) {
          std::snprintf(b, sizeof b, "   bend %d.%d %.5g %.5g %.5g %.5g %.5g\n", number(e->design),
                        getfacenumber(e->design, e->face), e->bend[0], e->bend[1], e->bend[2], e->bend[3], e->bend[4]);
          out += b;
        }
        for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) {
          std::snprintf(b, sizeof b, "   pose %d hidden %d", number(e->design), e->invisible);
          out += b;
          for (float v : e->placement.m) {
            std::snprintf(b, sizeof b, " %.5g", v);
            out += b;
          }
          out += "\n";
        }
      }
    }
  }
  return out;
}

}  // namespace

// Frames recorded in the 3D view (a fold turned, a face bent, a design moved
// and hidden) are in the reopened document, and playing them poses its
// designs as they pose the saved ones.
TEST_F(DesignRoundTrip, RecordedAnimationsComeBackAndPlayTheSame) {
  zfolddesign* box = carton();
  place(box, 0, 0, 0);
  zfolddesign* lid = tube({50, 50, 50}, 30, 2.0f);
  place(lid, -200.0f, 0.0f, 40.0f);
  zfoldface* bent = lid->facelist->next;
  newfaceangles(bent);
  ASSERT_EQ(addframe3d(doc_), 2);  // the start frame
  // Frame 2: a fold of the box turns and a face of the lid bends; each
  // entry holds the value before, as every record leads back.
  z3dchange* r = newchange();
  zfold* turned = box->foldlist->masterlink;
  addfoldchange(r, box, turned, turned->angle, turned->angle2, turned->value3);
  turned->angle = 0.5f;
  turned->angle2 = 0.25f;
  place(box, 0, 0, 0);
  addcurvechange(r, lid, bent, bent->bendrecord);
  const float bend[5] = {1.5f, 2.5f, 0.75f, 3.0f, 2.0f};
  std::memcpy(bent->bendrecord, bend, sizeof bend);
  state()->pending = r;
  ASSERT_EQ(addframe3d(doc_), 1);
  // Frame 3: the lid moves and is hidden.
  r = newchange();
  adddesignchange(r, lid);
  place(lid, -150.0f, 20.0f, 10.0f);
  lid->invisible = 1;
  state()->pending = r;
  ASSERT_EQ(addframe3d(doc_), 1);
  z3danimation* a = state()->curanim;
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->framecount, 3);
  a->behind->duration = 1.5f;
  zframeinfo* table = frametable(a);
  table[2].scaletofit = 1;
  table[3].title = strdup("lid off");
  // One frame behind the current one and one ahead: both lists are kept.
  ASSERT_EQ(gotoframe(doc_, 2), 2);
  const std::string saved = describeanimations(state());
  ASSERT_NE(saved.find("fold 1.2"), std::string::npos) << saved;
  ASSERT_NE(saved.find("bend 2.2"), std::string::npos) << saved;
  ASSERT_NE(saved.find("pose 2"), std::string::npos) << saved;
  z3dstate* s = saveandopen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(describeanimations(s), saved);
  // Each pose entry names its design's base face.
  ASSERT_NE(s->curanim, nullptr);
  ASSERT_NE(s->curanim->ahead, nullptr);
  ASSERT_NE(s->curanim->ahead->designs, nullptr);
  EXPECT_EQ(s->curanim->ahead->designs->basefacenumber, 1);
  EXPECT_TRUE(s->scene.animations.empty());
  const std::vector<zfolddesign*> back = designs(s);
  ASSERT_EQ(back.size(), 2u);
  // Played to the end and back to the start, both documents pose alike.
  for (float t : {100.0f, 0.0f, 2.0f}) {
    setcurdoc(doc_);
    iGotoAnimationTime_impl(doc_, nullptr, t);
    setcurdoc(again_);
    iGotoAnimationTime_impl(again_, nullptr, t);
    setcurdoc(doc_);
    SCOPED_TRACE(t);
    EXPECT_EQ(currentframe(s->curanim), currentframe(state()->curanim));
    expectsamepose(box, back[0]);
    expectsamepose(lid, back[1]);
    EXPECT_EQ(back[1]->invisible, lid->invisible) << t;
    ASSERT_NE(back[1]->facelist->next->bendrecord, nullptr);
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(back[1]->facelist->next->bendrecord[k], bent->bendrecord[k]) << t;
  }
  EXPECT_TRUE(msgok());
}

// A document without animations, or with a start frame only, writes none
// and opens with none.
TEST_F(DesignRoundTrip, NoAnimationIsWrittenWhereThereIsNone) {
  place(carton(), 0, 0, 0);
  for (int frames : {0, 1}) {
    if (frames == 1) addframe3d(doc_);
    z3dstate* s = saveandopen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->animlist, nullptr) << frames;
    EXPECT_EQ(s->curanim, nullptr) << frames;
    EXPECT_TRUE(state()->scene.animations.empty()) << frames;
    reopened_.reset();
    again_ = nullptr;
  }
}
