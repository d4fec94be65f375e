// The 3D areas of workspace files: a hand-built scene saved and restored,
// the layouts of older file versions, the fold subset of a picture save,
// the animation and extension keys, and damaged areas.
#include "core/ws/ws3d.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

namespace fs = std::filesystem;

// Saves 3D scenes to workspace files, restores them and compares, in places after changing single
// bytes of the file. A test fills the scene of a document from threed, writes it with save, and
// may read the file with bytesof, find an area through areas, patch it with put16 and store it
// with writebytes before restore loads it into a new document. Numbers in the file have their high
// byte first, and the table of contents leads to the areas. The fixture owns the documents and
// also resets the layout setting, the message and the current document, which are global.
std::vector<uint8_t> bytesof(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
// Replaces the whole file. The stream is a temporary, so it is closed at the end of the statement
// and a restore that follows sees all the bytes.
void writebytes(const std::string& p, const std::vector<uint8_t>& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
// The cast to 16 bits keeps the sign, so 0xFFFF reads as -1 and not as 65535.
int get16(const std::vector<uint8_t>& b, size_t at) { return static_cast<int16_t>((b[at] << 8) | b[at + 1]); }
// Each shifted byte is made unsigned first, because a top byte of 0x80 or more moved up by 24 bits
// would not fit in a signed int.
int32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>((uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3]);
}
// Writes the low 16 bits of the value over two bytes; the position must lie inside the file, as
// nothing here checks it.
void put16(std::vector<uint8_t>* b, size_t at, int v) {
  (*b)[at] = static_cast<uint8_t>(v >> 8);
  (*b)[at + 1] = static_cast<uint8_t>(v);
}

// The main design's table of contents: key -> (file offset of the area,
// length, file offset of the entry).
struct zarea {
  size_t start;
  size_t length;
  size_t entry;
};
// Offsets in the file are 1024 higher than the position in it. An entry takes 10 bytes: a 16-bit
// key, then the start and the end of the area in 32 bits each. A start of 2024 and an end of 2100
// thus give position 1000 and length 76. The table ends at the first key outside 1 to 32 or at the
// end of the file.
std::map<int, zarea> areas(const std::vector<uint8_t>& b) {
  std::map<int, zarea> out;
  size_t toc = static_cast<size_t>(get32(b, 20)) - 1024;
  for (size_t e = toc; e + 10 <= b.size(); e += 10) {
    const int key = get16(b, e);
    if (key <= 0 || key > 32) break;
    const int32_t s = get32(b, e + 2), t = get32(b, e + 6);
    out[key] = {static_cast<size_t>(s - 1024), static_cast<size_t>(t - s), e};
  }
  return out;
}

zcolourrec colour(uint32_t base) {
  zcolourrec c{};
  c.cmyk[0] = 10;
  c.cmyk[3] = 5;
  c.base = base;
  setmaterialcolors(&c, 40.0f);
  return c;
}

// Builds a fan of triangles round vertex 0. Four vertices give the indices 0 1 2 0 2 3 and the
// offsets 0 3 6, the last offset being the number of indices. Texture coordinates, two per vertex,
// are there only with a texture number other than 0, and vectors, three values per vertex, only on
// request.
z3dmesh mesh(int vertices, int16_t texture, bool vectors) {
  z3dmesh m;
  for (int i = 0; i < vertices; ++i) {
    m.vertices.insert(m.vertices.end(), {float(i), float(i) * 2, float(i) * 3});
    if (texture != 0) m.texcoords.insert(m.texcoords.end(), {float(i) / 10, 0.5f});
    if (vectors) m.vectors.insert(m.vectors.end(), {0, 0, float(i)});
  }
  for (int i = 0; i + 2 < vertices; ++i) m.indices.insert(m.indices.end(), {0, i + 1, i + 2});
  m.offsets.push_back(0);
  for (int i = 0; i + 2 < vertices; ++i) m.offsets.push_back(3 * (i + 1));
  m.colour = colour(0x112233);
  m.specular = 40;
  m.value1 = 1.5f;
  m.texture = texture;
  m.hasvectors = vectors ? 1 : 0;
  return m;
}

// Each fold joins faces 1 and 2, counted from 1, so a design with folds needs at least two faces.
// Folds are numbered from 1 in their order, and several tests overwrite those numbers.
zfolddesign folded(int faces, int folds) {
  zfolddesign d;
  d.thickness = 0.4f;
  d.thickness2 = 0.3f;
  d.byte1 = 1;
  d.byte2 = 2;
  d.byte3 = 3;
  d.value = 2.5f;
  d.baseface = 1;
  d.faces.resize(static_cast<size_t>(faces));
  for (int i = 0; i < folds; ++i) {
    zfold f;
    f.line[2] = 10.0f * (i + 1);
    f.value = 1.2f;
    f.face1 = 1;
    f.face2 = 2;
    f.number = static_cast<int16_t>(i + 1);
    d.folds.push_back(f);
  }
  d.colour1 = colour(0xA9E6FE);
  d.colour2 = colour(0xC8C8C8);
  d.specular1 = 40;
  d.text1 = "E";
  d.text2 = "board";
  return d;
}

// Documents made by newdoc are kept in docs_ until TearDown, so the pointers that threed and
// restore hand out stay valid for the whole test.
class Ws3d : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = getcurdoc();
    clearmsg();
    dir_ = fs::path(::testing::TempDir()) / ("ws3d_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Two directories let the same file name be saved twice in one test.
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
  }
  void TearDown() override {
    // Done here too, so that a layout set by a test that stopped early does not carry over into
    // the next one.
    setws3dlayout(0, 0);
    for (zdoc_tag* d : docs_) {
      freedoc(d);
      std::free(d);
    }
    // The current document may be one of those just freed, so the one that was current before the
    // test is set again.
    setcurdoc(saved_);
    clearmsg();
    fs::remove_all(dir_);
  }
  zdoc_tag* newdoc() {
    // The structure comes zeroed from calloc, so TearDown has to follow freedoc with free and not
    // with delete.
    auto* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(d);
    docs_.push_back(d);
    return d;
  }
  zdoc_tag* threed() {
    zdoc_tag* d = newdoc();
    newfolddocument(d, true);
    return d;
  }
  // A failed save is recorded with its message code but does not stop the test, and the path is
  // returned either way.
  std::string save(zdoc_tag* d, const std::string& name, int revision = 0) {
    const std::string p = (dir_ / name).string();
    EXPECT_EQ(savedesignfile(d, p.c_str(), revision), 1) << std::string(gwork->messagecode, 6);
    clearmsg();
    return p;
  }
  // Restores a file; the message code ("      " on success).
  std::string restore(const std::string& p, zdoc_tag** out, int* status = nullptr) {
    // A new document for each restore: nothing of the scene that was saved can then pass for
    // something read back.
    zdoc_tag* d = newdoc();
    int st = 0;
    char text[kRestoreTextSize + 1] = {0};
    restorefile(d, p.c_str(), 0, kRestoreInto, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, text, &st, nullptr);
    // The code has to be copied before clearmsg wipes it. The pending code is blanked as well, so
    // that a refused restore does not affect the next one in the same test.
    const std::string code = msgok() ? "      " : std::string(gwork->messagecode, 6);
    clearmsg();
    gwork->pendingcode[0] = ' ';
    if (status != nullptr) *status = st;
    *out = d;
    return code;
  }
  // Needs a document that has a fold model. After a refused restore foldmodel can be null and must
  // be tested first.
  static z3dscene& scene(zdoc_tag* d) { return d->foldmodel->scene; }

  fs::path dir_;
  std::vector<zdoc_tag*> docs_;
  zdoc_tag* saved_ = nullptr;
};

TEST_F(Ws3d, HandBuiltSceneRestoresIdentical) {
  zdoc_tag* d = threed();
  z3dscene& s = scene(d);
  z3dmodel m1;
  m1.id = 4;
  m1.value2 = 9;
  m1.name = "PALLET";
  m1.meshes.push_back(mesh(5, 1, true));
  m1.meshes.push_back(mesh(4, 2, false));
  m1.meshes.push_back(mesh(3, 0, true));
  m1.entries.push_back({7, {1, 2, 3, 4, 5}});
  m1.transform.m[9] = 100.0f;
  s.models.push_back(m1);
  z3dmodel unused;   // no design uses it: not written
  unused.id = 99;
  s.models.push_back(unused);

  zfolddesign a = folded(3, 2);
  a.isbase = 1;
  a.faces[1].marker = 1;
  a.faces[1].hasparams = 1;
  a.faces[1].params[0] = 0.7f;
  a.faces[1].params[2] = 1.1f;
  a.folds[0].ext[0] = 0.5f;
  a.folds[1].ext[2] = 0.01f;
  a.labels1 = {{1.5f, 3, "L1"}, {2.5f, 4, ""}};
  a.labels2 = {{3.5f, 5, "L2"}};
  a.labels4 = {{1, 2, "L4"}};
  a.haslabel3 = 1;
  a.label3 = {9, 9, "THREE"};
  a.labelvalues[1] = 4.0f;
  a.haslines = 1;
  a.linevalue = 12;
  a.lines = {{0, 0, 5, 5}, {5, 5, 9, 0}};
  a.lengthvalue = 33.0f;
  a.fflag = 1;
  a.ovalue = 2;
  a.qvalues[0] = 3;
  a.qreal = 0.25f;
  zlinegroup g;
  g.face = 2;
  g.value = 77;
  g.name = "GRP";
  g.lines = {{1, 1, 2, 2}};
  a.groups.push_back(g);
  a.text3 = std::string(200, 'x');
  s.designs.push_back(a);
  zfolddesign placed;
  // Models are counted from 1, so this places PALLET. The master of the third design and the pair
  // 1, 3 count the designs in the same way.
  placed.model = 1;
  placed.rflag = 1;   // not written for a placed model
  placed.transform.m[10] = 5.0f;
  placed.colour1 = colour(1);
  placed.colour2 = colour(2);
  s.designs.push_back(placed);
  zfolddesign copy = folded(3, 2);
  copy.master = 1;
  copy.rflag = 1;
  s.designs.push_back(copy);
  s.pairs.push_back({1, 3});
  zfoldbase base;
  base.points[4] = 3.0f;
  base.word = 6;
  base.kind = 2;
  base.name = "BASE1";
  base.marker = 1;
  base.jvalues[2] = 8.0f;
  s.bases.push_back(base);
  zanimation anim;
  anim.name = "OPEN";
  anim.value = 2.0f;
  anim.frames = {{1, "start"}, {2, ""}, {3, "end"}};
  zanimgroup ga;
  ga.value = 1.0f;
  ga.folds.push_back({1, 2, 0.9f, 0.2f, 0.0f});
  ga.faces.push_back({3, 1, {0.1f, 0.5f, 0.0f, 2.0f, 1.0f}});
  ga.places.push_back({2, kIdentity3d, 7});
  anim.groups1.push_back(ga);
  anim.groups2.push_back(zanimgroup{});
  s.animations.push_back(anim);
  zanimation still;   // one frame: not written
  still.frames = {{1, ""}};
  s.animations.push_back(still);
  s.listm.push_back({3, 2, 4, {1, 2, 3, 4}});
  s.listn.push_back({1, 1, 1, {0, 0, 0, 1}});
  s.extent[0] = -5.0f;
  s.extent[3] = 5.0f;

  // From here on m1 and a serve as the expected values; the scene holds copies of them.
  const std::string first = save(d, "a/S.Q3D");
  zdoc_tag* r = nullptr;
  ASSERT_EQ(restore(first, &r), "      ");
  ASSERT_NE(r->foldmodel, nullptr);
  EXPECT_EQ(r->docmode, 2);
  const z3dscene& t = scene(r);
  ASSERT_EQ(t.models.size(), 1u);
  EXPECT_EQ(t.models[0].name, "PALLET");
  ASSERT_EQ(t.models[0].meshes.size(), 3u);
  EXPECT_EQ(t.models[0].meshes[0].vectors, m1.meshes[0].vectors);
  EXPECT_EQ(t.models[0].meshes[0].texcoords, m1.meshes[0].texcoords);
  EXPECT_EQ(t.models[0].meshes[1].hasvectors, 0);
  EXPECT_EQ(t.models[0].meshes[2].vectors, m1.meshes[2].vectors);
  ASSERT_EQ(t.designs.size(), 3u);
  EXPECT_EQ(t.designs[1].model, 1);
  // The flag was set on both later designs. The placed model comes back without it, and the copy
  // of design 1 keeps it.
  EXPECT_EQ(t.designs[1].rflag, 0);
  EXPECT_EQ(t.designs[2].master, 1);
  EXPECT_EQ(t.designs[2].rflag, 1);
  EXPECT_EQ(t.designs[0].text3, a.text3);
  EXPECT_EQ(t.designs[0].label3.text, "THREE");
  EXPECT_EQ(t.designs[0].lines.size(), 2u);
  // Compared exactly, without a tolerance: a float has to come through the file with its bits
  // unchanged.
  EXPECT_EQ(t.designs[0].faces[1].params[0], 0.7f);
  EXPECT_EQ(t.designs[0].folds[0].ext[0], 0.5f);
  EXPECT_EQ(t.designs[0].folds[1].ext[2], 0.01f);
  ASSERT_EQ(t.animations.size(), 1u);
  EXPECT_EQ(t.animations[0].frames[2].text, "end");
  EXPECT_EQ(t.animations[0].groups1[0].folds[0].value2, 0.2f);
  EXPECT_EQ(t.bases[0].name, "BASE1");
  EXPECT_EQ(t.bases[0].jvalues[2], 8.0f);
  EXPECT_EQ(t.extent[0], -5.0f);

  // Saved again, the restored scene gives the same file.
  const std::string second = save(r, "b/S.Q3D");
  // Comparing whole files also covers the fields not checked one by one above. A value lost on the
  // way in would be missing from the second file, while the unused model and the single-frame
  // animation are already absent from the first.
  EXPECT_EQ(bytesof(first), bytesof(second));
}

TEST_F(Ws3d, OlderLayoutsByFileVersionAndKey) {
  auto build = [&]() {
    zdoc_tag* d = threed();
    zfolddesign a = folded(2, 1);
    // The second thickness is 0.3 from folded, so a 1.0 read back can only be half of this 2.0,
    // worked out because the old record does not hold the value. With the older key the 0.3
    // survives, but its short fold records have no number and give 0.
    a.thickness = 2.0f;
    scene(d).designs.push_back(a);
    zfolddesign thin = folded(2, 1);
    thin.thickness = 0.05f;
    scene(d).designs.push_back(thin);
    return d;
  };
  struct Case {
    int version;
    int key;
    float thickness2;   // the second thickness read back
    int foldnumber;     // the fold word read back
  } cases[] = {
      {10500, kWsKey3d4, 1.0f, 1},    // 140-byte design records: half the thickness
      {32000, kWsKey3d2, 0.3f, 0},    // key 24: 26-byte fold records
      {10012, kWsKey3d4, 1.0f, 1},    // the old layout of revision 5 saves
  };
  for (const Case& c : cases) {
    // Makes the save write the old records. Changing the version and key alone would leave records
    // of the current layout under an old label.
    setws3dlayout(c.version, c.key == kWsKey3d2 ? 2 : 4);
    const std::string p = save(build(), "a/V.Q3D");
    // Reset before the restore, which has to recognise the layout from the file itself.
    setws3dlayout(0, 0);
    std::vector<uint8_t> b = bytesof(p);
    // The file version is the 16-bit number at byte 10. The key is changed in the table of
    // contents, at the entry position noted before the change.
    put16(&b, 10, c.version);
    auto at = areas(b);
    ASSERT_TRUE(at.count(kWsKey3d4));
    put16(&b, at[kWsKey3d4].entry, c.key);
    writebytes(p, b);
    zdoc_tag* r = nullptr;
    ASSERT_EQ(restore(p, &r), "      ") << c.version;
    ASSERT_EQ(scene(r).designs.size(), 2u) << c.version;
    EXPECT_EQ(scene(r).designs[0].thickness2, c.thickness2) << c.version;
    EXPECT_EQ(scene(r).designs[0].folds[0].number, c.foldnumber) << c.version;
    // A design with faces is never thinner than 0.1.
    EXPECT_EQ(scene(r).designs[1].thickness, 0.1f) << c.version;
  }
}

TEST_F(Ws3d, RevisionFiveSaveReadsBack) {
  zdoc_tag* d = threed();
  z3dmodel m;
  m.meshes.push_back(mesh(4, 0, false));
  scene(d).models.push_back(m);
  zfolddesign placed;
  placed.model = 1;
  scene(d).designs.push_back(placed);
  scene(d).designs.push_back(folded(2, 2));
  const std::string p = save(d, "a/R5.Q3D", 5);
  const std::vector<uint8_t> b = bytesof(p);
  EXPECT_EQ(get16(b, 10), kWsOldFileVersion);
  zdoc_tag* r = nullptr;
  ASSERT_EQ(restore(p, &r), "      ");
  ASSERT_EQ(scene(r).designs.size(), 2u);
  EXPECT_EQ(scene(r).designs[0].model, 1);
  EXPECT_EQ(scene(r).designs[1].folds.size(), 2u);
  EXPECT_EQ(scene(r).models[0].meshes[0].vertices, m.meshes[0].vertices);
}

TEST_F(Ws3d, DamagedAndNewerAreasRefuseTheRestore) {
  zdoc_tag* d = threed();
  z3dmodel m;
  m.meshes.push_back(mesh(4, 0, false));
  scene(d).models.push_back(m);
  zfolddesign placed;
  placed.model = 1;
  scene(d).designs.push_back(placed);
  zanimation anim;
  // An animation with a single frame is not written, so two are needed to get the area damaged
  // below.
  anim.frames.resize(2);
  anim.groups1.push_back({0.0f, {}, {}, {{1, kIdentity3d, 0}}});
  scene(d).animations.push_back(anim);
  const std::string p = save(d, "a/D.Q3D");
  const std::vector<uint8_t> good = bytesof(p);
  const auto at = areas(good);
  ASSERT_TRUE(at.count(kWsKeyAnim));
  // Positions count from the start of an area. In the animation area the 4 bytes of header are
  // followed by the number of frames at 4 and of groups at 6. After the 12-byte animation record
  // and 4 bytes for two frames without text comes the group, with its number of placements at 4 +
  // 12 + 4 + 2 = 22.
  struct Case {
    size_t offset;
    int value;
    const char* code;
  } cases[] = {
      {at.at(kWsKey3d4).start + 10, 2, "UWSPCE"},      // record version 2
      {at.at(kWsKeyAnim).start + 2, 3, "UWSPCE"},      // animation form 3
      // An animation area cut short: its frames, groups or placements run
      // past its end.
      {at.at(kWsKeyAnim).start + 4, 0x7FFF, "CICODE"},
      {at.at(kWsKeyAnim).start + 4 + 2, 0x7FFF, "CICODE"},
      {at.at(kWsKeyAnim).start + 4 + 12 + 4 + 2, 2, "CICODE"},
      {at.at(kWsKey3d4).start + 12 + 11, 0x7FFF, "CICODE"},  // vertex count beyond the area
  };
  for (const Case& c : cases) {
    // Starts from the undamaged bytes each time, so a row tests its own damage and nothing left
    // from the row before.
    std::vector<uint8_t> b = good;
    put16(&b, c.offset, c.value);
    writebytes(p, b);
    zdoc_tag* r = nullptr;
    int status = 0;
    EXPECT_EQ(restore(p, &r, &status), c.code) << c.offset;
    EXPECT_EQ(status, 20);
    // A refused restore must not leave part of a scene behind: there is either no fold model or
    // one without designs.
    EXPECT_EQ(r->foldmodel == nullptr || scene(r).designs.empty(), true);
  }
}

TEST_F(Ws3d, LabelCountsBeyondWhatADesignHoldsAreDamage) {
  zdoc_tag* d = threed();
  zfolddesign a = folded(2, 0);
  // Texts and folds are left out so that the fixed position below reaches the two label counts.
  a.text1.clear();
  a.text2.clear();
  scene(d).designs.push_back(a);
  const std::string p = save(d, "a/L.Q3D");
  std::vector<uint8_t> b = bytesof(p);
  const size_t label = areas(b).at(kWsKey3d4).start + 12 + 146;
  for (int which : {0, 1}) {
    std::vector<uint8_t> c = b;
    // One count is spoilt at a time, to 6 in the first byte or 5 in the second, with the other
    // left as saved.
    c[label + static_cast<size_t>(which)] = which == 0 ? 6 : 5;
    writebytes(p, c);
    zdoc_tag* r = nullptr;
    int status = 0;
    EXPECT_EQ(restore(p, &r, &status), "CICODE") << which;
    EXPECT_EQ(status, 20);
  }
}

TEST_F(Ws3d, MoreCopyPairsThanTheTableHoldsAreRefused) {
  zdoc_tag* d = threed();
  // Each round adds a base and a copy of the same model, which makes one pair. That gives 21
  // pairs, one more than the table takes.
  for (int m = 1; m <= 21; ++m) {
    scene(d).models.push_back(z3dmodel{});
    zfolddesign copy;
    copy.model = m;
    zfolddesign base;
    base.model = m;
    base.isbase = 1;
    scene(d).designs.push_back(copy);
    scene(d).designs.push_back(base);
  }
  const std::string p = (dir_ / "a/C.Q3D").string();
  // The save below is given no file name and takes it from the document.
  std::snprintf(d->docfilename, sizeof d->docfilename, "%s", p.c_str());
  setcurdoc(d);
  saveworkspace(d, nullptr, 0, kSaveFold, 0, nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(msgis("UWSCPY"));
  clearmsg();
  // The refusal has to come before the file is created, so that no partial file is left.
  EXPECT_FALSE(fs::exists(p));
  // Twenty pairs fit.
  scene(d).designs.resize(40);
  // The design list was cut from 42 to 40 entries, which removes the last base and copy. The same
  // document can be saved after the refusal.
  saveworkspace(d, nullptr, 0, kSaveFold, 0, nullptr, nullptr, nullptr, 0);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  clearmsg();
}

TEST_F(Ws3d, AnimationKeyFollowsItsEntries) {
  // Saves an animation with or without a fold entry, checks that it reads back, and returns the
  // key used and the size of the group record.
  auto keysof = [&](bool foldentry) {
    zdoc_tag* d = threed();
    scene(d).designs.push_back(folded(2, 1));
    zanimation anim;
    anim.frames.resize(2);
    zanimgroup g;
    g.places.push_back({1, kIdentity3d, 0});
    if (foldentry) g.folds.push_back({1, 1, 0.3f, 0, 0});
    anim.groups1.push_back(g);
    scene(d).animations.push_back(anim);
    const std::string p = save(d, foldentry ? "a/K29.Q3D" : "a/K27.Q3D");
    const std::vector<uint8_t> b = bytesof(p);
    auto at = areas(b);
    zdoc_tag* r = nullptr;
    EXPECT_EQ(restore(p, &r), "      ");
    EXPECT_EQ(scene(r).animations.size(), 1u);
    EXPECT_EQ(scene(r).animations[0].groups1[0].folds.size(), foldentry ? 1u : 0u);
    // Header 4, animation 12, two frame bytes and two text lengths, then
    // the group record and one 51-byte placement.
    const int key = at.count(kWsKeyAnimExt) ? kWsKeyAnimExt : kWsKeyAnim;
    // What is left is the group record. Without a fold entry the area has 79 bytes, and 79 - 71 =
    // 8. With one it has 89, of which the entry itself takes 8, and 89 - 79 = 10: the extended
    // form has two bytes more in each group.
    return std::make_pair(key, static_cast<int>(at[key].length) - 4 - 12 - 4 - 51 - (foldentry ? 8 : 0));
  };
  EXPECT_EQ(keysof(false), std::make_pair(int(kWsKeyAnim), 8));
  EXPECT_EQ(keysof(true), std::make_pair(int(kWsKeyAnimExt), 10));
}

TEST_F(Ws3d, AnimationFoldEntriesFindTheirFoldsByNumber) {
  zdoc_tag* d = threed();
  // Folds 1 and 2 share the fold number 5, fold 3 has none (its position
  // goes into the file), fold 4 is numbered 9 but marked by its second byte.
  zfolddesign a = folded(2, 4);
  a.folds[0].number = 5;
  a.folds[1].number = 5;
  a.folds[2].number = 0;
  a.folds[3].number = 9;
  a.folds[3].byte2 = 1;
  scene(d).designs.push_back(a);
  zanimation anim;
  anim.frames.resize(2);
  zanimgroup g;
  // The value goes with the fold, 0.1 for fold 1 and 0.3 for fold 3, so it shows below which entry
  // was kept. The entry written for fold 1 comes back on fold 2, the last one numbered 5.
  for (int16_t fold : {1, 1, 3, 4}) g.folds.push_back({1, fold, 0.1f * fold, 0, 0});
  anim.groups1.push_back(g);
  // The same group twice: if repeats were dropped across groups, the second would come back
  // without its entries.
  anim.groups1.push_back(g);
  scene(d).animations.push_back(anim);
  zdoc_tag* r = nullptr;
  ASSERT_EQ(restore(save(d, "a/FOLDS.Q3D"), &r), "      ");
  ASSERT_EQ(scene(r).animations.size(), 1u);
  // Number 5 is the last unmarked fold of that number; a repeat of it within
  // a group is dropped, and so is number 9, which no unmarked fold has and
  // which lies beyond the design's folds. Each group keeps its own first.
  for (const zanimgroup& back : scene(r).animations[0].groups1) {
    ASSERT_EQ(back.folds.size(), 2u);
    EXPECT_EQ(back.folds[0].fold, 2);
    EXPECT_FLOAT_EQ(back.folds[0].value, 0.1f);
    EXPECT_EQ(back.folds[1].fold, 3);
    EXPECT_FLOAT_EQ(back.folds[1].value, 0.3f);
  }
}

TEST_F(Ws3d, ExtensionRecordsAndUnknownTags) {
  zdoc_tag* d = threed();
  zfolddesign a = folded(2, 4);
  // Three folds set one ext value each, every time a different one, and the fourth sets none. With
  // fflag and ovalue that makes five records.
  for (zfold& f : a.folds) f.number = 0;
  a.folds[0].ext[0] = 0.5f;
  a.folds[1].ext[1] = 0.2f;
  a.folds[2].ext[2] = 0.01f;
  a.fflag = 1;
  a.ovalue = 4;
  scene(d).designs.push_back(a);
  const std::string p = save(d, "a/T.Q3D");
  std::vector<uint8_t> b = bytesof(p);
  const auto at = areas(b);
  ASSERT_TRUE(at.count(kWsKeyTaggedExt));
  // The tags in order: "f", "k", "w", "s", "o".
  std::string tags;
  size_t f = 0;
  // A record is a tag byte, a length byte and that many bytes of data, so the next one starts 2
  // plus the length further on.
  for (size_t i = at.at(kWsKeyTaggedExt).start; i + 1 < at.at(kWsKeyTaggedExt).start + at.at(kWsKeyTaggedExt).length;) {
    if (b[i] == 'f') f = i;
    tags.push_back(static_cast<char>(b[i]));
    i += 2 + b[i + 1];
  }
  EXPECT_EQ(tags, "fkwso");
  zdoc_tag* r = nullptr;
  ASSERT_EQ(restore(p, &r), "      ");
  EXPECT_EQ(scene(r).designs[0].folds[1].ext[1], 0.2f);
  // The fold without a record of its own reads back as 0.
  EXPECT_EQ(scene(r).designs[0].folds[3].ext[0], 0.0f);
  // An unknown tag is skipped by its length; the records after it are read.
  b[f] = 'Z';
  writebytes(p, b);
  ASSERT_EQ(restore(p, &r), "      ");
  // The flag belonged to the record whose tag was changed, so it falls back to 0, while the
  // records behind it still arrive.
  EXPECT_EQ(scene(r).designs[0].fflag, 0);
  EXPECT_EQ(scene(r).designs[0].folds[0].ext[0], 0.5f);
  EXPECT_EQ(scene(r).designs[0].ovalue, 4);
}

TEST_F(Ws3d, MeshVectorsStopAtAMismatchedCount) {
  zdoc_tag* d = threed();
  z3dmodel m;
  m.meshes.push_back(mesh(3, 0, true));
  m.meshes.push_back(mesh(4, 0, true));
  scene(d).models.push_back(m);
  zfolddesign placed;
  placed.model = 1;
  scene(d).designs.push_back(placed);
  const std::string p = save(d, "a/M.Q3D");
  std::vector<uint8_t> b = bytesof(p);
  const auto at = areas(b);
  ASSERT_TRUE(at.count(kWsKeyMeshVectors));
  // The second record follows the first's three vectors.
  const size_t second = at.at(kWsKeyMeshVectors).start + 10 + 36;
  // The mesh number is 2 bytes into the record. Reading 2 here confirms that the position is right
  // before the count at 8 is overwritten.
  ASSERT_EQ(get32(b, second + 2), 2);
  put16(&b, second + 8, 99);
  writebytes(p, b);
  zdoc_tag* r = nullptr;
  // A count of 99 for a mesh with 4 vertices is not an error for the file as a whole. The restore
  // succeeds and only the vectors are given up from that record on; those of the first mesh were
  // already read.
  ASSERT_EQ(restore(p, &r), "      ");
  EXPECT_EQ(scene(r).models[0].meshes[0].hasvectors, 1);
  EXPECT_EQ(scene(r).models[0].meshes[1].hasvectors, 0);
}

// A part printed by one of its model's groups keeps its texture
// coordinates through a save, under its group's number; coordinates that
// nothing shows are not written.
TEST_F(Ws3d, PrintedPartsKeepTheirTextureCoordinates) {
  zdoc_tag* d = threed();
  z3dmodel m;
  m.meshes.push_back(mesh(4, 0, false));
  m.meshes.back().texcoords = {0, 0, 1, 0, 1, 1, 0, 1};
  m.meshes.back().printgroup = 2;
  m.meshes.push_back(mesh(3, 0, false));
  // This mesh has coordinates but neither a texture nor a print group, so they are expected to be
  // gone after the restore.
  m.meshes.back().texcoords = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  m.meshes.push_back(mesh(3, 1, false));
  scene(d).models.push_back(m);
  zfolddesign placed;
  placed.model = 1;
  scene(d).designs.push_back(placed);
  // Group numbers are not the textures 1, 2, 3 ... in mesh order.
  EXPECT_TRUE(texturenumbergap(d));
  zdoc_tag* r = nullptr;
  ASSERT_EQ(restore(save(d, "a/P.Q3D"), &r), "      ");
  const std::vector<z3dmesh>& got = scene(r).models.at(0).meshes;
  ASSERT_EQ(got.size(), 3u);
  // The print group's number 2 comes back as the texture number of the part, beside texture 1 of
  // the third mesh.
  EXPECT_EQ(got[0].texture, 2);
  EXPECT_EQ(got[0].texcoords, m.meshes[0].texcoords);
  EXPECT_EQ(got[0].vertices, m.meshes[0].vertices);
  EXPECT_EQ(got[1].texture, 0);
  EXPECT_TRUE(got[1].texcoords.empty());
  EXPECT_EQ(got[2].texture, 1);
  EXPECT_EQ(got[2].texcoords, m.meshes[2].texcoords);
  EXPECT_EQ(got[2].indices, m.meshes[2].indices);
}

TEST_F(Ws3d, FoldSubsetKeepsTheSavedDiagrams) {
  auto build = [&](std::vector<bool> bases) {
    zdoc_tag* d = threed();
    zitemtree* unfolded = findsection(d, d->rootsection, ":UNFOLDED");
    // A new 3D document already has a section D1 here. The sections under UNFOLDED are removed so
    // that the ones added below match the designs one for one.
    ideletetree_impl(&unfolded->left);
    unfolded->left = nullptr;
    for (size_t i = 0; i < bases.size(); ++i) {
      zfolddesign x = folded(2, 0);
      x.isbase = bases[i] ? 1 : 0;
      scene(d).designs.push_back(x);
      zitemtree* n = newnamedtreenode(("D" + std::to_string(i + 1)).c_str());
      // D1, D2 and D3 get the numbers 10, 20 and 30 and the codes 100, 200 and 300, so a
      // renumbered section can be told by its code.
      n->firstnum = n->lastnum = static_cast<int16_t>(10 * (i + 1));
      n->header->classcode = static_cast<int16_t>(100 * (i + 1));
      ijointree_impl(n, unfolded);
    }
    return d;
  };
  auto saved = [&](zdoc_tag* d, const char* name) {
    const std::string p = (dir_ / name).string();
    // The fold save finds its target in the document's own file name, and the document is made
    // current first.
    std::snprintf(d->docfilename, sizeof d->docfilename, "%s", p.c_str());
    setcurdoc(d);
    saveworkspace(d, nullptr, 0, kSaveFold, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
    clearmsg();
    return p;
  };
  zdoc_tag* three = build({true, true, true});
  zdoc_tag* r = nullptr;
  ASSERT_EQ(restore(saved(three, "a/F3.Q3D"), &r), "      ");
  float n = 0;
  // Read from the document that was saved and not from the restored one: the save itself sets the
  // number of bases there.
  EXPECT_EQ(getrealvarbyname(three, "FOLD.NBASES", &n), 1);
  EXPECT_EQ(n, 3.0f);
  for (const char* s : {":UNFOLDED:D1", ":UNFOLDED:D2", ":UNFOLDED:D3"})
    EXPECT_NE(findsection(r, r->rootsection, s), nullptr) << s;

  // The second design is no base and is left out. Two bases remain, and the third section moves up
  // to take the name D2.
  zdoc_tag* mixed = build({true, false, true});
  ASSERT_EQ(restore(saved(mixed, "a/F2.Q3D"), &r), "      ");
  EXPECT_EQ(getrealvarbyname(mixed, "FOLD.NBASES", &n), 1);
  EXPECT_EQ(n, 2.0f);
  EXPECT_NE(findsection(r, r->rootsection, ":UNFOLDED:D1"), nullptr);
  zitemtree* d2 = findsection(r, r->rootsection, ":UNFOLDED:D2");
  ASSERT_NE(d2, nullptr);
  // D3 became D2, its code scaled from 300 / 3 to 2.
  EXPECT_EQ(d2->header->classcode, 200);
  EXPECT_EQ(findsection(r, r->rootsection, ":UNFOLDED:D3"), nullptr);
  EXPECT_EQ(scene(r).designs.size(), 2u);
}

}  // namespace

namespace {

// The folded part read alone comes back under an unnamed top section as
// item 200, where a whole 3D document keeps it; the rest is not read.
TEST_F(Ws3d, FoldedOnlyRestoreKeepsTheFoldedSectionInItsPlace) {
  const std::string p = save(threed(), "a/FO.Q3D");
  zdoc_tag* d = newdoc();
  int status = 0;
  char text[kRestoreTextSize + 1] = {0};
  // The 1 before the text buffer asks for the folded part alone; the restore helper passes 0
  // there.
  restorefile(d, p.c_str(), 0, kRestoreInto, nullptr, nullptr, nullptr, nullptr, 0, 0, 1, text, &status, nullptr);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_NE(d->rootsection, nullptr);
  ASSERT_NE(d->rootsection->header, nullptr);
  // Names are padded with blanks to ten characters, so they are compared by length, and ten blanks
  // mean an unnamed section.
  EXPECT_EQ(std::string(d->rootsection->header->name, 10), std::string(10, ' '));
  zitemtree* folded = findsection(d, d->rootsection, ":FOLDED");
  ASSERT_NE(folded, nullptr);
  EXPECT_EQ(folded->firstnum, 200);
  EXPECT_EQ(findsection(d, d->rootsection, ":UNFOLDED"), nullptr);
  clearmsg();

  // With a section path the section read is the top, as asked.
  zdoc_tag* e = newdoc();
  restorefile(e, p.c_str(), 0, kRestoreInto, ":FOLDED", nullptr, nullptr, nullptr, 0, 0, 1, text, &status, nullptr);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_NE(e->rootsection, nullptr);
  EXPECT_EQ(std::string(e->rootsection->header->name, 10), "FOLDED    ");
  clearmsg();
}

}  // namespace
