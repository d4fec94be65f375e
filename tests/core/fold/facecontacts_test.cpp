// The lines along which faces meet, and the extend tool's pick.
#include "core/fold/facecontacts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/fold/conlines3d.h"
#include "core/fold/contacts.h"
#include "core/fold/modelediting.h"
#include "core/fold/picture3d.h"
#include "core/model/view.h"
#include "foldfixture.h"

namespace {

class FaceContacts : public FoldDocTest {
 protected:
  // The caliper is written to reals3[1] after the design exists, so a test has to take its solids
  // or contacts from the plate after this returns.
  zfolddesign* plate(float caliper) {
    zfolddesign* d = design({foldtest::square(0, 0, 40)});
    d->reals3[1] = caliper;
    return d;
  }
  // A wall standing on the plate's edge x = 40, leaning by the angle (0
  // upright) away from the plate about that edge.
  zfolddesign* wall(float lean) {
    // The pose is written into the face's own transform through a reference, so it must be in
    // place before makefacesolid reads the face.
    zfolddesign* d = plate(1.0f);
    zmatrix3d& t = d->facelist->facetransform;
    // The rows below are the images of flat x, flat y and the normal, then the origin. At lean 0
    // these are (0, 1, 0), (0, 0, 1) and (1, 0, 0) at (40, 0, 0). Towards pi/2 flat y turns to +x,
    // and the wall lies level beyond the edge.
    const float c = std::cos(lean), s = std::sin(lean);
    // Flat x runs along y, flat y up the wall.
    t = {{0, 1, 0, s, 0, c, c, 0, -s, 40, 0, 0}};
    return d;
  }
};

TEST_F(FaceContacts, AWallOnAnEdgeMeetsItAlongTheEdge) {
  zfolddesign* floor = plate(1.0f);
  zfolddesign* w = wall(0.0f);
  zfacesolid a = makefacesolid(floor, floor->facelist);
  zfacesolid b = makefacesolid(w, w->facelist);
  zcontactseg* head = nullptr;
  zcontactseg* tail = nullptr;
  ASSERT_GT(facecontact(&a, &b, false, &head, &tail), 0);
  for (zcontactseg* s = head; s != nullptr; s = s->next) {
    // The contact must cover the edge's full 40 in y. The slack of 1 here and 1.5 in x leaves room
    // for boards that are 1 thick.
    EXPECT_NEAR(std::fabs(s->end[1] - s->start[1]), 40.0f, 1.0f);
    EXPECT_NEAR(s->start[0], 40.0f, 1.5f);
    EXPECT_EQ(s->face2, w->facelist);
  }
  freecontacts(&head);
  std::vector<zfacesolid> solids{a, b};
  freefacesolids(&solids);
}

TEST_F(FaceContacts, FacesUnderThreeDegreesApartNeverMeetAlongALine) {
  zfolddesign* floor = plate(1.0f);
  for (float lean : {1.5f, 1.55f}) {
    zfolddesign* w = wall(lean);  // nearly lying on the plate
    zfacesolid a = makefacesolid(floor, floor->facelist);
    zfacesolid b = makefacesolid(w, w->facelist);
    zcontactseg* head = nullptr;
    zcontactseg* tail = nullptr;
    // This is the sine of the angle between the two planes, with 0.05 as the limit, about 2.9
    // degrees. Lean 1.5 gives 0.071 and must find a contact; lean 1.55 gives 0.021 and must find
    // none.
    const float cross = std::sin(1.5707964f - lean);
    EXPECT_EQ(facecontact(&a, &b, false, &head, &tail) == 0, cross < 0.05f) << lean;
    freecontacts(&head);
    std::vector<zfacesolid> solids{a, b};
    freefacesolids(&solids);
  }
}

TEST_F(FaceContacts, FlapCutsNeverBecomeContacts) {
  zfolddesign* d = plate(1.0f);
  // The top edge is a closure flap cut.
  zitem* top = d->facelist->outlineitems->next->next;
  asline(top)->typecode = 101;
  ASSERT_GT(findcontacts(doc_, d, d->facelist, d->facelist), 0);
  // Both ends are tested because a contact along the left or right side may rightly have one end
  // at y = 40; only one with both ends there lies on the flap cut.
  for (zcontactseg* s = state()->contacts; s != nullptr; s = s->next)
    EXPECT_FALSE(std::fabs(s->start[1] - 40.0f) < 0.01f && std::fabs(s->end[1] - 40.0f) < 0.01f);
}

TEST_F(FaceContacts, ExtendingNeedsAPickedDesignWithFolds) {
  zview_tag view{};
  z3dcamera& c = view.camera;
  c.words[0] = c.words[1] = 400;
  c.distance = 300.0f;
  c.viewangle = 1.0f;
  c.elevation = 1.2f;
  const float dir[3] = {0.0f, std::cos(1.2f), -std::sin(1.2f)};
  for (int i = 0; i < 3; ++i) c.eye[i] = 20.0f - dir[i] * c.distance;
  // The loop aimed at 20 on all three axes. Rewriting z aims the camera at (20, 20, 0) on the
  // board, with the eye near (20, -88.7, 279.6).
  c.eye[2] = -dir[2] * c.distance;
  setviewmatrix(&c);
  const float centre[3] = {20, 10, 0};
  float s[2];
  projectpoint3d(&c, centre, s);
  const int x = static_cast<int>(s[0]), y = static_cast<int>(s[1]);
  EXPECT_EQ(iExtend3dDesign2_impl(doc_, &view, nullptr, 0, x, y, 3.0f), 0);
  zfolddesign* d = design({foldtest::square(0, 0, 40), foldtest::square(0, 40, 40)});
  d->reals3[1] = 1.0f;
  EXPECT_EQ(iExtend3dDesign2_impl(doc_, &view, nullptr, 0, x, y, 3.0f), 0);
  fold(d, d->facelist, d->facelist->next, 0, 40, 40, 40, 0.0f);
  // The con-lines of the extended face go; those of the other face stay.
  z3dconlinerec* lines[2];
  // Each record goes in at the front, so lines[1] ends up as the head. Once the first face's
  // record is gone, the head must still be lines[1], with nothing after it.
  for (int k = 0; k < 2; ++k) {
    lines[k] = new z3dconlinerec;
    lines[k]->design = d;
    lines[k]->face = k == 0 ? d->facelist : d->facelist->next;
    lines[k]->next = state()->conlines[0];
    state()->conlines[0] = lines[k];
  }
  EXPECT_EQ(iExtend3dDesign2_impl(doc_, &view, nullptr, 1, x, y, 3.0f), 1);
  EXPECT_NE(state()->contacts, nullptr);
  ASSERT_EQ(state()->conlines[0], lines[1]);
  EXPECT_EQ(lines[1]->next, nullptr);
  EXPECT_TRUE(msgok());
}

}  // namespace
