// The release of a design's derived 3D data, and the fold frame on a face.
#include <gtest/gtest.h>

#include "core/fold/displaydata.h"
#include "core/fold/facebends.h"
#include "core/fold/foldrecords.h"
#include "core/fold/gluegroups.h"
#include "core/fold/release3d.h"
#include "core/fold/sharedgroups.h"
#include "displayfixture.h"

namespace {

class Release3d : public FoldDocTest {
 protected:
  zfolddesign* bent() {
    zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
    zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 2.0f);
    d->facelist->facebend = newfacebend();
    f->bend = newbend();
    d->bendsvalid = 1;
    return d;
  }
};

TEST_F(Release3d, AMasterClearsItsFacesAndFoldsACopyOnlyItsDisplayData) {
  const int32_t bends0 = livebends(), tables0 = livefacebends(), meshes0 = facemeshesonfree();
  zfolddesign* master = bent();
  // A mate fold bent like the fold it stands for: its bend is derived too.
  zfold* mate = newfold();
  mate->firstface = master->facelist;
  mate->bend = newbend();
  master->matefolds = mate;
  makeref(doc_, master, master->facelist, 0);
  ASSERT_NE(master->facelist->mesh, nullptr);
  zfolddesign* copy = bent();
  copy->masterp = master;
  master->masterp = master;
  copy->sharedgroups = new zsharedgroup[1];
  copy->sharedgroups[0].members = new zsharedmember[2];
  copy->nsharedgroups = 1;
  // A glued body is merged from the meshes: it goes, its group stays.
  zgluegroup group;
  group.designs = {master, copy};
  group.body = new zgluebody;
  master->gluegroup = &group;
  copy->gluegroup = &group;
  // A copy: its groups go, its master's bends stay.
  EXPECT_EQ(freedesign3ddata(doc_, copy), copy);
  EXPECT_EQ(copy->sharedgroups, nullptr);
  EXPECT_NE(master->facelist->facebend, nullptr);
  EXPECT_EQ(master->bendsvalid, 1);
  EXPECT_NE(copy->facelist->facebend, nullptr);
  EXPECT_EQ(group.body, nullptr);
  EXPECT_EQ(master->gluegroup, &group);
  master->gluegroup = nullptr;
  copy->gluegroup = nullptr;
  // The master: its own faces and folds and its copies' are cleared.
  freedesign3ddata(doc_, master);
  for (zfolddesign* d : {master, copy}) {
    EXPECT_EQ(d->facelist->facebend, nullptr);
    EXPECT_EQ(d->foldlist->bend, nullptr);
    EXPECT_EQ(d->bendsvalid, 0);
  }
  EXPECT_EQ(mate->bend, nullptr);
  ASSERT_NE(master->facelist->mesh, nullptr);
  EXPECT_EQ(master->facelist->mesh->points, nullptr);
  EXPECT_EQ(master->facelist->curnode, nullptr);
  EXPECT_EQ(livebends(), bends0);
  EXPECT_EQ(livefacebends(), tables0);
  releasemasterdisplay(doc_, master);
  EXPECT_GE(facemeshesonfree(), meshes0);
  // Nothing to free, or no design at all, is no fault.
  EXPECT_EQ(freedesign3ddata(doc_, master), master);
  EXPECT_EQ(freedesign3ddata(doc_, nullptr), nullptr);
}

TEST_F(Release3d, TheFoldFrameOnAFlatFaceIsTheIdentity) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(10, 0, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 10, 0, 10, 10, 2.0f);
  zlineitem* l = newlinexy(10, 0, 10, 10);
  l->typecode = 2;
  f->items = l;
  zmatrix3d m{};
  for (int code : {2, 101}) {
    l->typecode = static_cast<int16_t>(code);
    curvefoldframe(d, d->facelist, f, &m);
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(m.m[k], kIdentity3d.m[k], 1e-6) << code << " " << k;
  }
  // A fold without items gives the identity as well.
  zfold* empty = fold(d, d->facelist, nullptr, 0, 0, 0, 0, 2.0f);
  curvefoldframe(d, d->facelist, empty, &m);
  EXPECT_FLOAT_EQ(m.m[0], 1.0f);
}

}  // namespace
