// Vertex records in the rendering frame, the buffers made of them, and the
// vertices of boxes and face outlines.
#include <gtest/gtest.h>

// Must stand before the GL headers: glext.h declares glBindBuffer, glGetBufferSubData and the like
// as plain functions only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "3d/render/d3dpath.h"
#include "3d/render/glcontext.h"
#include "3d/render/renderstate.h"
#include "3d/render/vertexbuffers.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "tests/core/mfg/loopfixtures.h"
#include "tests/facility.h"

namespace {

// Copies four bytes out instead of casting the pointer, as a byte vector promises no float at that
// place. The offset is not checked: the caller keeps offset + 4 within the vector.
float floatat(const std::vector<uint8_t>& b, size_t offset) {
  float f;
  std::memcpy(&f, b.data() + offset, 4);
  return f;
}

// The vertices differ only in x (1, 2, 3), so a read x tells which vertex it came from. The scene
// normal (0, 0, 1) is stored as (0, 1, 0), which is why the layout tests look for a 1 in the
// normal's y.
std::vector<zvertex> threevertices() {
  std::vector<zvertex> v;
  for (int i = 0; i < 3; ++i) {
    const float p[3] = {1.0f + i, 2.0f, 3.0f}, n[3] = {0, 0, 1};
    v.push_back(scenevertex(p, n, 0.25f, 0.75f));
  }
  return v;
}

// The stored frame is (x, z, -y) of the scene: the point (1, 2, 3) becomes (1, 3, -2). Normals
// take the same turn, so (0, 1, 0) becomes (0, 0, -1).
TEST(VertexBuffers, ScenePointsAreStoredYUp) {
  const float p[3] = {1, 2, 3}, n[3] = {0, 1, 0};
  const zvertex v = scenevertex(p, n);
  EXPECT_FLOAT_EQ(v.x, 1);
  EXPECT_FLOAT_EQ(v.y, 3);
  EXPECT_FLOAT_EQ(v.z, -2);
  EXPECT_FLOAT_EQ(v.ny, 0);
  EXPECT_FLOAT_EQ(v.nz, -1);
}

TEST(VertexBuffers, StagedLayouts) {
  const std::vector<zvertex> v = threevertices();
  const int n = 3;
  // Blocks: positions, normals, texture coordinates.
  std::vector<uint8_t> b = stagevertices(v.data(), n, true, true);
  // With n = 3 the positions fill bytes 0 to 35, the normals 36 to 71 and the texture coordinates
  // 72 to 95. The first normal's y is therefore at 40 and the first v at 76.
  ASSERT_EQ(b.size(), static_cast<size_t>(12 * n + 12 * n + 8 * n));
  EXPECT_FLOAT_EQ(floatat(b, 12), 2.0f);           // second position's x
  EXPECT_FLOAT_EQ(floatat(b, 12 * n + 4), 1.0f);   // first normal, y-up
  EXPECT_FLOAT_EQ(floatat(b, 24 * n + 4), 0.75f);  // first v
  EXPECT_EQ(stagevertices(v.data(), n, false, true).size(), static_cast<size_t>(24 * n));
  // Interleaved: texture, normal, position.
  b = stagevertices(v.data(), n, true, false);
  // One vertex takes 32 bytes: texture at 0, normal at 8, position at 20. Without texture the
  // stride is 24 and the position starts at 12, so the second vertex's x is at 36.
  ASSERT_EQ(b.size(), static_cast<size_t>(32 * n));
  EXPECT_FLOAT_EQ(floatat(b, 0), 0.25f);
  EXPECT_FLOAT_EQ(floatat(b, 12), 1.0f);  // normal y
  EXPECT_FLOAT_EQ(floatat(b, 20), 1.0f);  // position x
  b = stagevertices(v.data(), n, false, false);
  EXPECT_FLOAT_EQ(floatat(b, 12 + 24), 2.0f);  // second vertex's position x
  EXPECT_TRUE(stagevertices(nullptr, 3, true, true).empty());
}

TEST(VertexBuffers, ClientMemoryAndBufferObjects) {
  const std::vector<zvertex> v = threevertices();
  const uint16_t idx[] = {0, 1, 2};
  const int keep = guseopengl;
  guseopengl = 0;  // the own drawing layer keeps everything in memory
  zvertexbuffer b;
  setVertexBuffer2(&b, v.data(), idx, false, 3, 3);
  EXPECT_EQ(b.kind, 0);
  EXPECT_EQ(b.vbo, 0u);
  EXPECT_EQ(b.vertices.size(), 72u);
  EXPECT_EQ(b.indices.size(), 3u);
  EXPECT_EQ(b.ntriangles, 1);
  // The same buffer is set again without being freed between: the new contents replace the old,
  // and 72 bytes become 3 * 32 = 96.
  setVertexBuffer2(&b, v.data(), idx, true, 3, 3);
  EXPECT_EQ(b.kind, 2);
  EXPECT_EQ(b.vertices.size(), 96u);
  freevertexbuffer(&b);
  EXPECT_EQ(b.nvertices, 0);
  // Put back before QB_NEED, so the global holds its old value even if the test goes no further.
  guseopengl = keep;

  QB_NEED(createglcontext() && makeglcurrent(), "an EGL display (Mesa)");
  setVertexBuffer2(&b, v.data(), idx, true, 3, 3);
  ASSERT_NE(b.vbo, 0u);
  ASSERT_NE(b.ibo, 0u);
  // Once the data is in a buffer object, no copy stays in client memory.
  EXPECT_TRUE(b.vertices.empty());
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  GLint size = 0;
  glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_EQ(size, 12 * 3 + 12 * 3 + 8 * 3);
  freevertexbuffer(&b);
  EXPECT_EQ(b.vbo, 0u);
}

// Freed buffer objects are kept and handed out again: a kept name holds
// the new data at the new size, large buffers are not kept, and the kept
// names go with the context.
TEST(VertexBuffers, FreedBuffersAreReusedWithTheirNewData) {
  QB_NEED(createglcontext() && makeglcurrent(), "an EGL display (Mesa)");
  // Asks GL for the size instead of trusting the record, so a reused name that kept its former
  // storage would show up as a wrong length.
  auto stored = [](uint32_t name, std::vector<uint8_t>* out) {
    glBindBuffer(GL_ARRAY_BUFFER, name);
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    out->assign(static_cast<size_t>(size), 0);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, size, out->data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  };
  const std::vector<zvertex> three = threevertices();
  std::vector<zvertex> four = three;
  const float p[3] = {7, 8, 9}, n[3] = {1, 0, 0};
  four.push_back(scenevertex(p, n));
  // Moves each x away from the first buffer's values, so old contents left under a reused name
  // cannot pass for the new.
  for (zvertex& v : four) v.x += 10.0f;
  const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
  // Empties the pool first, since the counts below are absolute.
  releasebufferpool(true);
  zvertexbuffer a;
  setVertexBuffer2(&a, three.data(), idx, false, 3, 3);
  // Noted before the free, which sets the record's names to 0.
  const uint32_t names[2] = {a.vbo, a.ibo};
  freevertexbuffer(&a);
  EXPECT_EQ(pooledbuffers(), 2);
  // Four textured vertices: no kept name has their size.
  zvertexbuffer b;
  // The kept names hold 72 and 6 bytes, while this needs 4 * 32 = 128 and 6 * 2 = 12. Both are
  // taken all the same and given new storage. Either may serve for vertices or indices, hence the
  // two accepted pairings.
  setVertexBuffer2(&b, four.data(), idx, true, 4, 6);
  EXPECT_EQ(pooledbuffers(), 0);
  EXPECT_TRUE((b.vbo == names[0] && b.ibo == names[1]) || (b.vbo == names[1] && b.ibo == names[0]));
  std::vector<uint8_t> got;
  stored(b.vbo, &got);
  EXPECT_EQ(got, stagevertices(four.data(), 4, true, true));
  stored(b.ibo, &got);
  ASSERT_EQ(got.size(), 12u);
  EXPECT_EQ(std::memcmp(got.data(), idx, 12), 0);
  freevertexbuffer(&b);
  // Past a megabyte a buffer is deleted, not kept.
  const int kept = pooledbuffers();
  // 50000 * 24 = 1200000 bytes, above the 1048576 of a megabyte. With no indices only one name is
  // taken from the pool, and freeing it does not bring the count back up.
  std::vector<zvertex> many(50000, three[0]);
  zvertexbuffer big;
  setVertexBuffer2(&big, many.data(), nullptr, false, 50000, 0);
  const uint32_t bigname = big.vbo;
  EXPECT_EQ(pooledbuffers(), kept - 1);
  freevertexbuffer(&big);
  EXPECT_EQ(pooledbuffers(), kept - 1);
  EXPECT_FALSE(glIsBuffer(bigname));
  // Buffer names belong to their context, so the pool has to be emptied with it; a name kept past
  // this point would mean nothing in the next context.
  releaseglcontext(nullptr);
  EXPECT_EQ(pooledbuffers(), 0);
  ASSERT_TRUE(createglcontext());
  setVertexBuffer2(&a, three.data(), idx, false, 3, 3);
  stored(a.vbo, &got);
  EXPECT_EQ(got, stagevertices(three.data(), 3, false, true));
  freevertexbuffer(&a);
}

TEST(VertexBuffers, TheDirect3DSettingKeepsWholeRecords) {
  const std::vector<zvertex> v = threevertices();
  const uint16_t idx[] = {0, 1, 2};
  // A record is position at 0, normal at 12 and texture at 24, 32 bytes in all, or 24 without
  // texture.
  const std::vector<uint8_t> r = stagerecords(v.data(), 3, true);
  ASSERT_EQ(r.size(), 96u);
  EXPECT_FLOAT_EQ(floatat(r, 32), 2.0f);      // second position's x
  EXPECT_FLOAT_EQ(floatat(r, 16), 1.0f);      // first normal, y-up
  EXPECT_FLOAT_EQ(floatat(r, 28), 0.75f);     // first v
  EXPECT_EQ(stagerecords(v.data(), 3, false).size(), 72u);
  const int keep = guseopengl;
  guseopengl = 0;
  // No device: in memory, still whole records.
  zvertexbuffer b;
  setVertexBuffer2(&b, v.data(), idx, false, 3, 3);
  EXPECT_EQ(b.records, 1);
  EXPECT_EQ(b.vbo, 0u);
  ASSERT_EQ(b.vertices.size(), 72u);
  // This tells records from blocks: at byte 24 a block layout would have the third position's x,
  // 3, not the second's 2.
  EXPECT_FLOAT_EQ(floatat(b.vertices, 24), 2.0f);
  EXPECT_EQ(drawvertexrecords(b), 0);  // nothing to draw on
  int window = 0;
  // The setting and the buffer are put back by hand here, before QB_NEED reports the lack of a
  // display.
  if (!createglcontext() || !prepared3ddevice(nullptr, &window, false, 2, 64, 64) || !makeglcurrent()) {
    freevertexbuffer(&b);
    guseopengl = keep;
    QB_NEED(false, "an EGL display (Mesa)");
  }
  setVertexBuffer2(&b, v.data(), idx, true, 3, 3);
  EXPECT_EQ(b.kind, 2);
  EXPECT_EQ(b.locked, 0);
  ASSERT_NE(b.vbo, 0u);
  ASSERT_NE(b.ibo, 0u);
  std::vector<uint8_t> stored(96);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, 96, stored.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  EXPECT_EQ(stored, r);
  EXPECT_EQ(drawvertexrecords(b), 1);
  // The buffer goes before the device it was made on, and the setting is restored last.
  freevertexbuffer(&b);
  releasedirect3d();
  guseopengl = keep;
}

TEST(VertexBuffers, TheTextureCoordinateArrayIsSwitchedOnlyWhenItChanges) {
  QB_NEED(createglcontext() && makeglcurrent(), "an EGL display (Mesa)");
  zglrenderstate& s = renderstate();
  // Starts from a known state, and before the count is read, so this call cannot add to it.
  enableGLtextCoordArray(false);
  const int64_t before = s.texcoordswitches;
  const bool sequence[] = {true, true, false, false, true, false};
  for (bool on : sequence) {
    enableGLtextCoordArray(on);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_COORD_ARRAY) == GL_TRUE, on);
  }
  // Off at the start, the sequence changes at its first, third, fifth and sixth entries; the two
  // repeats cost nothing.
  EXPECT_EQ(s.texcoordswitches - before, 4);
  // Textured records leave the array on for the next textured draw.
  const std::vector<zvertex> v = threevertices();
  const uint16_t idx[] = {0, 1, 2};
  zvertexbuffer b;
  setVertexBuffer2(&b, v.data(), idx, true, 3, 3);
  const int64_t drawn = s.texcoordswitches;
  for (int k = 0; k < 3; ++k) drawvertexrecords(b);
  // The first draw switches the array on, and the other two find it on already.
  EXPECT_EQ(s.texcoordswitches - drawn, 1);
  enableGLtextCoordArray(false);
  freevertexbuffer(&b);
}

TEST(VertexBuffers, ABoxIsSixQuads) {
  const float c[8][3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0},
                         {0, 0, 5}, {10, 0, 5}, {10, 10, 5}, {0, 10, 5}};
  std::vector<zvertex> v;
  std::vector<uint16_t> idx;
  boxvertices(c, &v, &idx);
  // Each face has four corners of its own, since a corner shared by three faces needs three
  // normals: 6 * 4 vertices and 6 * 2 * 3 indices.
  ASSERT_EQ(v.size(), 24u);
  ASSERT_EQ(idx.size(), 36u);
  for (uint16_t i : idx) EXPECT_LT(i, 24);
  const uint16_t second[6] = {4, 5, 6, 4, 6, 7};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(idx[6 + k], second[k]);
  // The first quad faces along +z in the scene: -y in the stored frame...
  EXPECT_NEAR(std::fabs(v[0].ny), 1.0f, 1e-5f);
  // ...and the far end the other way.
  EXPECT_NEAR(v[0].ny, -v[4].ny, 1e-5f);
}

TEST(VertexBuffers, FaceOutlinesOfAnySizeAreTriangulated) {
  const float o[3] = {0, 0, 0}, a1[3] = {1, 0, 0}, a2[3] = {0, 0, 1}, n[3] = {0, -1, 0};
  std::vector<zvertex> v;
  std::vector<uint16_t> idx;
  for (int points : {4, 40, 250}) {
    zitem* ring = nullptr;
    // The last segment ends at a full turn, so it meets the first one's start only to within float
    // rounding.
    for (int i = 0; i < points; ++i) {
      const float t0 = 6.2831853f * i / points, t1 = 6.2831853f * (i + 1) / points;
      ring = loopfix::join(ring, loopfix::line(50 * std::cos(t0), 50 * std::sin(t0), 50 * std::cos(t1),
                                               50 * std::sin(t1)));
    }
    const int t = facevertices(ring, o, a1, a2, n, &v, &idx);
    // An outline of n corners gives n - 2 triangles: 2, 38 and 248 here. Vertices are not shared,
    // so 248 triangles take 744, and the indices simply count up. The vectors are not cleared
    // between rounds; each call replaces what they held.
    EXPECT_EQ(t, points - 2) << points;
    EXPECT_EQ(v.size(), static_cast<size_t>(3 * t));
    EXPECT_EQ(idx.size(), v.size());
    if (!idx.empty()) {
      EXPECT_EQ(idx.back(), idx.size() - 1);
    }
    // In the scene's x-z plane: the stored z (the scene's -y) is 0.
    for (const zvertex& p : v) EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    idelitemlist_impl(&ring);
  }
  // Two items make no triangle.
  zitem* two = loopfix::join(loopfix::line(0, 0, 10, 0), loopfix::line(10, 0, 10, 10));
  EXPECT_EQ(facevertices(two, o, a1, a2, n, &v, &idx), 0);
  // The last ring's vertices were still in the vectors, so a call that makes no triangle must
  // empty them too.
  EXPECT_TRUE(v.empty());
  idelitemlist_impl(&two);
  // A blank first character means that no message was raised, even for the outline that was too
  // short.
  EXPECT_EQ(gwork->messagecode[0], ' ');
}

}  // namespace
