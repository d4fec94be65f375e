// Adding the folded designs of another 3D document: copies in their poses
// with their design sections, the source left as it was, one undo step;
// nothing added and no step when the source has no designs.
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../renderfixture.h"
#include "3d/render/drawdesigns.h"
#include "3d/scene/selection.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/fold/undo3d.h"
#include "core/fold/unfolded.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"
#include "korvid/channels.h"

namespace {

namespace fs = std::filesystem;

class AddFolded : public RenderDocTest {
 protected:
  void SetUp() override {
    RenderDocTest::SetUp();
    other_ = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(other_);
    newfolddocument(other_, false);
    new3dstate(&other_->foldmodel);
    setcurdoc(doc_);
    savedview_ = getcurview();
    setcurview(view_);
    clearmsg();
  }
  void TearDown() override {
    // The view goes with the fixture: it is current no longer.
    setcurview(savedview_);
    freedoc(other_);
    std::free(other_);
    RenderDocTest::TearDown();
  }
  int designs(zdoc_tag* d) {
    int n = 0;
    for (const zfolddesign* x = d->foldmodel->designlist; x != nullptr; x = x->next) ++n;
    return n;
  }
  int steps() {
    int n = 0;
    for (const z3dundostep* u = state()->undohead; u != nullptr; u = u->next) ++n;
    return n;
  }
  // A tube of two panels in the other document, standing on its first face.
  zfolddesign* sourcetube() {
    zdoc_tag* keep = doc_;
    doc_ = other_;
    zfolddesign* src = tube({30, 30}, 20, 1.2f);
    src->basefacep = src->facelist;
    src->baseface = 1;
    doc_ = keep;
    return src;
  }
  // Two frames ahead of the current one; the second moves the scene by the
  // offset given.
  z3danimation* frames(float dx) {
    z3danimation* a = newanimation(doc_, 0);
    z3dchange* second = newchange();
    second->frameoffset[0] = dx;
    a->ahead = newchange();
    a->ahead->next = second;
    a->framecount = 3;
    state()->curanim = a;
    return a;
  }
  // The design entries the frames hold for the design.
  static int entries(const z3danimation* a, const zfolddesign* d) {
    int n = 0;
    for (const z3dchange* r = a->ahead; r != nullptr; r = r->next)
      for (const z3dchangedesign* e = r->designs; e != nullptr; e = e->next) n += e->design == d ? 1 : 0;
    return n;
  }
  zdoc_tag* other_ = nullptr;
  zview_tag* savedview_ = nullptr;
};

TEST_F(AddFolded, CopiesComeInTheirPosesAndTheSourceKeepsItsDesigns) {
  carton();
  // The source: a tube built in the other document.
  zdoc_tag* keep = doc_;
  doc_ = other_;
  zfolddesign* src = tube({30, 30, 30}, 20, 1.2f);
  src->basefacep = src->facelist;
  src->baseface = 1;
  // A placed model of the source's second model.
  other_->foldmodel->scene.models.resize(2);
  other_->foldmodel->scene.models[1].name = "BOTTLE";
  zfolddesign* placed = newfolddesign();
  placed->model = 2;
  placed->transform.m[9] = 70.0f;
  appenddesign(other_->foldmodel, placed);
  doc_ = keep;
  clearmsg();
  const int before = steps();
  iaddfolded_impl(reinterpret_cast<z3daddrec*>(other_));
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(designs(doc_), 3);
  EXPECT_EQ(designs(other_), 2);
  // The model comes along: the copy names it among the target's models.
  const zfolddesign* model = state()->designlist->next->next;
  ASSERT_EQ(model->model, 1);
  ASSERT_EQ(state()->scene.models.size(), 1u);
  EXPECT_EQ(state()->scene.models[0].name, "BOTTLE");
  EXPECT_FLOAT_EQ(model->transform.m[9], 70.0f);
  EXPECT_EQ(model->facelist, nullptr);
  EXPECT_EQ(steps(), before + 1);
  const zfolddesign* copy = state()->designlist->next;
  EXPECT_EQ(copy->masterp, copy);
  const zfoldface* x = src->facelist;
  const zfoldface* y = copy->facelist;
  for (; x != nullptr && y != nullptr; x = x->next, y = y->next)
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(x->facetransform.m[k], y->facetransform.m[k], 1e-4f);
  EXPECT_EQ(x, nullptr);
  EXPECT_EQ(y, nullptr);
  // The copy owns a design section of its own after the target's designs.
  EXPECT_NE(findsubsection(findunfoldedsec(doc_), "D2"), nullptr);
  clearmsg();
  // Undone, the copy goes and the source is untouched.
  apply3dundo(0);
  clearmsg();
  EXPECT_EQ(designs(doc_), 1);
  EXPECT_EQ(designs(other_), 2);
  // Redone, it stands where it stood, in a section of its own again.
  apply3dundo(1);
  clearmsg();
  ASSERT_EQ(designs(doc_), 3);
  EXPECT_NE(findsubsection(findunfoldedsec(doc_), "D2"), nullptr);
  EXPECT_NEAR(state()->designlist->next->facelist->facetransform.m[9], src->facelist->facetransform.m[9], 1e-4f);
  clearmsg();
}

// The view takes in the scene with what was added at once: a fitted view
// is refitted at a paint only when its window or document changes.
TEST_F(AddFolded, TheViewTakesInTheAddedDesigns) {
  carton();
  sourcetube();
  clearmsg();
  window800();
  for (float& t : view_->camera.target) t = 5000.0f;
  view_->camera.distance = 1.0f;
  view_->fitstate = 0;
  iaddfolded_impl(reinterpret_cast<z3daddrec*>(other_));
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(designs(doc_), 2);
  float box[6];
  ASSERT_TRUE(designsextent3d(doc_, box));
  for (int k = 0; k < 3; ++k) {
    EXPECT_GE(view_->camera.target[k], box[k] - 1.0f) << k;
    EXPECT_LE(view_->camera.target[k], box[k + 3] + 1.0f) << k;
  }
  EXPECT_GT(view_->camera.distance, 10.0f);
  EXPECT_EQ(view_->fitstate, 1);
}

TEST_F(AddFolded, AnEmptySourceAddsNothingAndLeavesNoStep) {
  carton();
  const int before = steps();
  iaddfolded_impl(reinterpret_cast<z3daddrec*>(other_));
  EXPECT_EQ(designs(doc_), 1);
  EXPECT_EQ(steps(), before);
  iaddfolded_impl(nullptr);
  iaddfolded_impl(reinterpret_cast<z3daddrec*>(doc_));
  EXPECT_EQ(designs(doc_), 1);
  EXPECT_EQ(steps(), before);
  EXPECT_TRUE(msgok());
}

// A target already holding as many designs as a document takes gets none of
// the source's: the sections made for them go again, each once, and the
// target's own sections stay, each reached once from "UNFOLDED".
TEST_F(AddFolded, AnAddBeyondTheDesignLimitTakesItsSectionsBackWhole) {
  carton();
  for (int i = 1; i < 2990; ++i) appenddesign(state(), newfolddesign());
  for (int i = 0; i < 5; ++i) sourcetube();
  zitemtree* u = findunfoldedsec(doc_);
  clearmsg();
  ASSERT_NE(u, nullptr);
  auto names = [&] {
    std::vector<std::string> v;
    foreachsectionentry(u, [&](zitemtree* e) {
      if (e->header != nullptr && e->header->name[0] == 'D') v.emplace_back(e->header->name);
    });
    std::sort(v.begin(), v.end());
    return v;
  };
  const std::vector<std::string> before = names();
  const int steps0 = steps();
  iaddfolded_impl(reinterpret_cast<z3daddrec*>(other_));
  clearmsg();
  EXPECT_EQ(designs(doc_), 2990);
  EXPECT_EQ(steps(), steps0);
  EXPECT_EQ(names(), before);
  for (int h = 2991; h <= 2995; ++h) {
    EXPECT_EQ(findsubsection(u, ("D" + std::to_string(h)).c_str()), nullptr) << h;
    clearmsg();
  }
}

// The clipboard as the front end hands it over: read callbacks over the
// bytes of a saved 3D document.
std::vector<char> gclip;
long gclipat = 0;
int clipread(int32_t, int32_t, char* buffer, int count) {
  int n = 0;
  for (; n < count && gclipat + n < static_cast<long>(gclip.size()); ++n) buffer[n] = gclip[static_cast<size_t>(gclipat + n)];
  gclipat += n;
  return n;
}
int clipwrite(int32_t, int32_t, const char*, int) { return 0; }
int clipseek(int32_t, int32_t, int32_t position, int) {
  gclipat = position;
  return 0;
}

// The source document saved as a file would be and put on the clipboard;
// the target made current again.
bool toclipboard(zdoc_tag* source, zdoc_tag* target, const char* stem) {
  const fs::path file = fs::temp_directory_path() / (stem + std::to_string(::getpid()) + ".Q3D");
  flatsections(source);
  const bool saved = savedesignfile(source, file.string().c_str(), 0) == 1;
  setcurdoc(target);
  clearmsg();
  {
    std::ifstream in(file, std::ios::binary);
    gclip.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::remove(file);
  gclipat = 0;
  return saved;
}

TEST_F(AddFolded, APastedDocumentAddsItsDesignsSelected) {
  carton();
  // The clipboard: a 3D document of one tube, saved as a file would be.
  zfolddesign* src = sourcetube();
  ASSERT_TRUE(toclipboard(other_, doc_, "paste-"));
  zfileiofns_tag fns{clipread, clipwrite, clipseek};
  state()->selchanged = 0;
  EXPECT_EQ(iDo3dPaste_impl(doc_, view_, &fns), 1);
  ASSERT_EQ(designs(doc_), 2);
  EXPECT_EQ(state()->selchanged, 1);
  const zfolddesign* pasted = state()->designlist->next;
  EXPECT_TRUE(design3dselected(state(), pasted));
  EXPECT_FALSE(design3dselected(state(), state()->designlist));
  EXPECT_NEAR(pasted->facelist->next->facetransform.m[9], src->facelist->next->facetransform.m[9], 1e-4f);
  EXPECT_EQ(getcurdoc(), doc_);
  // Nothing readable on the clipboard: nothing pasted.
  gclip.assign(10, 'x');
  gclipat = 0;
  EXPECT_EQ(iDo3dPaste_impl(doc_, view_, &fns), 0);
  EXPECT_EQ(iDo3dPaste_impl(doc_, view_, nullptr), 0);
  EXPECT_EQ(designs(doc_), 2);
  EXPECT_TRUE(msgok());
}

// Frames that move the scene give an added design a pose in every frame,
// its anchor carried by each frame's offset; frames that keep the scene
// still give it none. A paste drops such poses and the pending edits.
TEST_F(AddFolded, AddedDesignsArePosedInFramesThatMoveTheSceneAndPastedOnesAreNot) {
  carton();
  sourcetube();
  z3danimation* a = frames(40.0f);
  iaddfolded_impl(reinterpret_cast<z3daddrec*>(other_));
  ASSERT_EQ(designs(doc_), 2);
  const zfolddesign* added = state()->designlist->next;
  EXPECT_EQ(entries(a, added), 2);
  EXPECT_EQ(entries(a, state()->designlist), 0);
  const z3dchangedesign* far = a->ahead->next->designs;
  const z3dchangedesign* near = a->ahead->designs;
  ASSERT_NE(far, nullptr);
  ASSERT_NE(near, nullptr);
  EXPECT_EQ(far->offsetfilled, 1);
  EXPECT_NEAR(far->refpoint[0] - near->refpoint[0], 40.0f, 1e-3f);
  EXPECT_NEAR(far->placement.m[9], near->placement.m[9], 1e-5f);
  // Added again with frames that stand still: no poses.
  a->ahead->next->frameoffset[0] = 0.005f;
  iaddfolded_impl(reinterpret_cast<z3daddrec*>(other_));
  ASSERT_EQ(designs(doc_), 3);
  EXPECT_EQ(entries(a, state()->designlist->next->next), 0);

  // The same through the clipboard.
  a->ahead->next->frameoffset[0] = 40.0f;
  ASSERT_TRUE(toclipboard(other_, doc_, "poses-"));
  // Pending edits of its own (the adds before joined theirs into it).
  freechange(&state()->pending);
  state()->pending = newchange();
  zfileiofns_tag fns{clipread, clipwrite, clipseek};
  ASSERT_EQ(iDo3dPaste_impl(doc_, view_, &fns), 1);
  ASSERT_EQ(designs(doc_), 4);
  zfolddesign* pasted = state()->designlist;
  while (pasted->next != nullptr) pasted = pasted->next;
  EXPECT_EQ(entries(a, pasted), 0);
  EXPECT_EQ(entries(a, added), 2);
  EXPECT_EQ(state()->pending, nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
