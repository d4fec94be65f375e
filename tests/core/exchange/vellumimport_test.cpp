// The Vellum import: its configuration, the conversion of objects, and
// drawings restored into designs with their overlays.
#include "buildpaths.h"
#include "core/exchange/vellumimport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/dimfields.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "tests/core/exchange/vellumfixture.h"
#include "tests/core/scratchdir.h"

namespace {

std::string tmp(const std::string& name) { return scratchdir("vellumimport") + "/" + name; }

std::string xmlfile(const std::string& name, const std::string& text) {
  const std::string path = tmp(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

struct imported {
  zdoc_tag* doc;
  std::string code;
  imported(const std::string& drawing, const std::string& config = "",
           const std::function<void(zdoc_tag*)>& before = nullptr) {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    if (before) before(doc);
    std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", drawing.c_str());
    clearmsg();
    char c[7];
    importvellumdrawing(doc, config.c_str(), c);
    code.assign(c, 6);
    clearmsg();
  }
  ~imported() {
    freedoc(doc);
    std::free(doc);
  }
  zitemtree* section(const char* path) {
    if (doc->rootsection == nullptr) return nullptr;
    zitemtree* s = findsection(doc, doc->rootsection, path);
    clearmsg();
    return s;
  }
  // The entries of a section: number and item (none for a section).
  std::vector<std::pair<int, zitem*>> entries(const char* path) {
    std::vector<std::pair<int, zitem*>> out;
    zitemtree* s = section(path);
    if (s == nullptr) return out;
    foreachsectionentry(s, [&](zitemtree* n) {
      out.push_back({n->firstnum, n->kind == TREE_LEAF ? n->item : nullptr});
    });
    return out;
  }
  float real(const char* name, float fallback = -99) {
    if (!varexists(doc, name)) return fallback;
    float v = fallback;
    getrealvarbyname(doc, name, &v);
    clearmsg();
    return v;
  }
  std::string text(const char* name) {
    char buf[256] = "";
    gettextvarbyname(doc, name, buf, 255);
    clearmsg();
    return buf;
  }
  int16_t classof(const char* path) {
    zitemtree* s = section(path);
    return s != nullptr && s->header != nullptr ? s->header->classcode : -1;
  }
};

std::string writedrawing(vellumdrawing& d, const std::string& name) {
  const std::string path = tmp(name);
  EXPECT_EQ(d.write(path), 0);
  return path;
}

TEST(VellumTuning, FileAndBuiltIn) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m1 = d.model("First");
  d.model("Model 1");
  vtlLine* plain = d.line(m1, 0, 0, 1, 0);
  vtlLine* typed = d.line(m1, 0, 0, 1, 0);
  vtlPropSetLinetype(&typed->props, "102");
  vtlLine* own = d.line(m1, 0, 0, 1, 0);
  vtlPropSet(&own->props, ".pointage", "3");

  vellumtuning t;
  ASSERT_TRUE(readvellumtuning(&t, xmlfile("root.xml", "<TARNIX/>").c_str()));
  EXPECT_EQ(t.dimlayer, "Dimension");
  ASSERT_EQ(t.hatches.size(), 1u);
  EXPECT_EQ(t.hatches[0].name, "*");
  EXPECT_EQ(t.hatches[0].angle, 45.0f);
  EXPECT_EQ(t.hatches[0].spacing, 5.0f);
  EXPECT_TRUE(t.sidefromfile && t.grainfromfile);
  int rule = -1, pointage = -1, aux = -1;
  EXPECT_FALSE(maplinetype(&t, plain, &rule, &pointage, &aux));
  EXPECT_EQ(rule, 0);
  EXPECT_EQ(pointage, 2);
  maplinetype(&t, own, &rule, &pointage, &aux);
  EXPECT_EQ(pointage, 3);
  EXPECT_EQ(findmainmodel(&t, d.doc), m1);

  vellumtuning u;
  ASSERT_TRUE(readvellumtuning(&u, xmlfile("map.xml", R"(<TARNIX>
  <LINE_TYPE_MAPPING><LINE_TYPE_MAP><IN_ATTS type="102"/><OUT_ATTS type="2" pointage="1.5"/></LINE_TYPE_MAP></LINE_TYPE_MAPPING>
  <FONT_MAPPING><FONT_MAP name="arial" newname="Helvetica"/></FONT_MAPPING>
  <MAIN_MODEL><MODEL_SEARCH_LIST><MODEL name="Model 1"/></MODEL_SEARCH_LIST>
    <MAIN_DIMENSION_LAYER_NAME name="Dims"/></MAIN_MODEL>
  <DESIGN_SIDE use_value_from_file="0"/>
</TARNIX>)").c_str()));
  EXPECT_TRUE(maplinetype(&u, typed, &rule, &pointage, &aux));
  EXPECT_EQ(rule, 2);
  EXPECT_EQ(pointage, 255);
  EXPECT_EQ(mapfont(&u, "Arial"), "Helvetica");
  EXPECT_EQ(mapfont(&u, "Courier"), "Courier");
  EXPECT_EQ(u.dimlayer, "Dims");
  EXPECT_FALSE(u.sidefromfile);
  EXPECT_EQ(findmainmodel(&u, d.doc), d.models[1]);

  vellumtuning b;
  defaultvellumtuning(&b);
  EXPECT_EQ(b.linetypes.size(), 49u);
  EXPECT_TRUE(islayerskipped(&b, "Foldup"));
  maplinetype(&b, typed, &rule, &pointage, &aux);
  EXPECT_EQ(rule, 2);
  plain->style = 1;
  maplinetype(&b, plain, &rule, &pointage, &aux);
  EXPECT_EQ(rule, 34);
  // The sheet "Full-Current" shows the second model.
  d.sheet("Full-Current", "Top", 1);
  EXPECT_EQ(findmainmodel(&b, d.doc), d.models[1]);

  vellumtuning broken;
  EXPECT_FALSE(readvellumtuning(&broken, xmlfile("broken.xml", "<TARNIX><MAIN_MODEL></TARNIX>").c_str()));
}

TEST(VellumConvert, LinesArrowsAndBridges) {
  vellumtuning t;
  vellumdrawing d;
  vtlLine* l = d.line(nullptr, 0, 0, 3, 4);
  zitem* item = convertlinearc(&t, l, 100, true, 1.0);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->type, ITEM_LINE);
  EXPECT_FLOAT_EQ(asline(item)->geom.length, 5.0f);
  EXPECT_EQ(asline(item)->geom.radius, -1.0f);
  EXPECT_EQ(asline(item)->geom.sweep, 0.0f);
  ideleteitem_impl(&item);

  l->endmark = 1;
  l->markkind = 1;
  l->marksize = 10;
  item = convertlinearc(&t, l, 100, true, 25.4);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->type, ITEM_ARROW);
  const zarrowitem* a = asarrow(item);
  EXPECT_FLOAT_EQ(a->end.x, 76.2f);
  EXPECT_FLOAT_EQ(a->end.y, 101.6f);
  EXPECT_EQ(a->start.x, 0.0f);
  EXPECT_FLOAT_EQ(a->headsize, 182.88f);
  EXPECT_FLOAT_EQ(a->width, 15.24f);
  EXPECT_EQ(a->headflags, 11);
  EXPECT_EQ(a->typecode, 20);
  ideleteitem_impl(&item);

  vtlArc* q = d.arc(nullptr, 0, 0, 2, 0, 90);
  item = convertlinearc(&t, q, 100, true, 1.0);
  ASSERT_NE(item, nullptr);
  EXPECT_NEAR(asline(item)->geom.sweep, 3.14159265f / 2, 1e-6);
  EXPECT_NEAR(asline(item)->geom.length, 3.14159265f, 1e-5);
  ideleteitem_impl(&item);

  const struct {
    const char* text;
    bool ok;
    int kind, count;
    float width;
    std::vector<float> positions;
  } bridges[] = {{"!3;0.25", true, 1, 3, 0.25f, {}},
                 {"D;0.5;2", true, 3, 0, 2.0f, {49.0f, 51.005f}},
                 {"C;0.25;1;L;0.5;3", true, 3, 0, 1.0f, {25.0f, 49.5f}},
                 {"X;0.5;2", false, 0, 0, 0, {}},
                 {"!0;1", false, 0, 0, 0, {}},
                 {"C;1.5;1", false, 0, 0, 0, {}}};
  for (const auto& c : bridges) {
    vtlLine* b = d.line(nullptr, 0, 0, 100, 0);
    vtlPropSet(&b->props, ".bridge", c.text);
    vellumbridges out;
    EXPECT_EQ(parsebridges(b, &out, 1.0, 100.0), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(out.kind, c.kind) << c.text;
    EXPECT_EQ(out.count, c.count) << c.text;
    EXPECT_FLOAT_EQ(out.width, c.width) << c.text;
    ASSERT_EQ(out.positions.size(), c.positions.size()) << c.text;
    for (size_t i = 0; i < c.positions.size(); ++i) EXPECT_FLOAT_EQ(out.positions[i], c.positions[i]) << c.text;
  }

  vtlLine* fold = d.line(nullptr, 0, 0, 1, 0);
  EXPECT_FLOAT_EQ(vellumfoldangle(fold), 3.14159265f / 2);
  vtlPropSet(&fold->props, "FoldAngle", "90");
  EXPECT_FLOAT_EQ(vellumfoldangle(fold), 3.14159265f / 2);
  vtlPropSet(&fold->props, "FoldAngle", "0;45");
  EXPECT_NEAR(vellumfoldangle(fold), 135 * 3.14159265 / 180, 1e-6);
}

TEST(VellumImport, InchLineAndSkeleton) {
  vellumdrawing d(false);
  d.layer("0");
  d.layer("Foldup");
  vtlModel* m = d.model("Model 1");
  d.line(m, 0, 0, 1, 0, 0);
  d.line(m, 0, 0, 5, 0, 1);  // on the skipped layer
  d.drawinginfo("designview", "Inside");
  imported im(writedrawing(d, "inch.vc"));
  EXPECT_EQ(im.code, "      ");
  auto items = im.entries("S:U:U1");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, 100);
  ASSERT_NE(items[0].second, nullptr);
  EXPECT_NEAR(asline(items[0].second)->geom.length, 25.4f, 1e-5);
  EXPECT_NE(im.section("S:D"), nullptr);
  EXPECT_EQ(im.real("SIDE"), 1.0f);
  EXPECT_EQ(im.text("UNI$"), "M");
  EXPECT_EQ(im.entries("").size() >= 3, true);  // the two construction lines and S
  EXPECT_EQ(im.doc->fileformat, kVellumFileFormat);
}

TEST(VellumImport, TheFileIsFoundByTheCoresName) {
  vellumdrawing d;
  d.layer("0");
  d.line(d.model("Model 1"), 0, 0, 1, 0);
  const std::string path = writedrawing(d, "CaseName.vc");
  // A statement's name in capitals, with Windows separators.
  std::string upper = path;
  for (char& c : upper) {
    if (c == '/') c = '\\';
  }
  const size_t base = upper.rfind('\\') + 1;
  upper.replace(base, std::string::npos, "CASENAME.VC");
  imported byname(upper);
  EXPECT_EQ(byname.code, "      ");
  EXPECT_EQ(byname.entries("S:U:U1").size(), 1u);
  // A name in the core's code page is the file of that name in UTF-8.
  const std::string utf8 = writedrawing(d, "\xE7\x9B\x92.vc");
  imported gbk(utf8.substr(0, utf8.size() - 6) + "\xBA\xD0.vc");
  EXPECT_EQ(gbk.code, "      ");
  EXPECT_EQ(gbk.entries("S:U:U1").size(), 1u);
}

TEST(VellumImport, SidesOverlaysAndNumbering) {
  {
    vellumdrawing d;
    d.layer("0");
    d.line(d.model("Model 1"), 0, 0, 1, 0);
    d.drawinginfo("designview", "Outside");
    imported im(writedrawing(d, "out.vc"));
    EXPECT_EQ(im.real("SIDE"), -1.0f);
  }
  {
    vellumdrawing d;
    d.layer("0");
    vtlModel* m = d.model("Model 1");
    for (int i = 0; i < 300; ++i) d.line(m, 0, i, 10, i);
    // Two marked lines go to one "Dimension" overlay.
    d.line(m, 0, 0, 5, 5)->endmark = 1;
    d.line(m, 0, 0, 5, 6)->startmark = 1;
    imported im(writedrawing(d, "many.vc"));
    ASSERT_EQ(im.code, "      ");
    auto u1 = im.entries("S:U:U1");
    ASSERT_EQ(u1.size(), 295u);
    EXPECT_EQ(u1.front().first, 100);
    EXPECT_EQ(u1.back().first, 29500);
    EXPECT_EQ(im.entries("S:U:U2").size(), 5u);
    EXPECT_EQ(im.real("ZNOL"), 1.0f);
    EXPECT_EQ(im.text("O1N$"), "Dimension");
    EXPECT_EQ(im.classof("O1"), 3);
    auto o1 = im.entries("O1:U1");
    ASSERT_EQ(o1.size(), 2u);
    EXPECT_EQ(o1[0].second->type, ITEM_ARROW);
  }
  {
    // Other models: an overlay per model and layer with objects.
    vellumdrawing d;
    d.layer("A");
    d.layer("Dimension");
    d.layer("Empty");
    d.line(d.model("Model 1"), 0, 0, 1, 0, 0);
    vtlModel* m2 = d.model("Model 2");
    d.line(m2, 0, 0, 2, 0, 0);
    // A point converts to nothing and still takes its number in the overlay.
    auto* point = static_cast<vtlPointObj*>(vtlNewObject(VT_POINT));
    vellumdrawing::append(&m2->objects, point);
    d.line(m2, 0, 0, 4, 0, 0);
    d.line(m2, 0, 0, 3, 0, 1);
    imported im(writedrawing(d, "models.vc"),
                xmlfile("other.xml", "<T><OTHER_MODELS/><MAIN_MODEL><MODEL_SEARCH_LIST><MODEL name=\"Model 1\"/>"
                                     "</MODEL_SEARCH_LIST></MAIN_MODEL></T>"));
    ASSERT_EQ(im.code, "      ");
    EXPECT_EQ(im.real("ZNOL"), 2.0f);
    EXPECT_EQ(im.text("O1N$"), "Model 2 - A");
    EXPECT_EQ(im.classof("O1"), 5);
    EXPECT_EQ(im.text("O2N$"), "Model 2 - Dimension");
    EXPECT_EQ(im.classof("O2"), 3);
    const auto o1 = im.entries("O1:U1");
    ASSERT_EQ(o1.size(), 2u);
    EXPECT_EQ(o1[0].first, 100);
    EXPECT_EQ(o1[1].first, 300);
  }
}

TEST(VellumImport, GroupsAndLargeClumps) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  auto* clump = static_cast<vtlGroup*>(vtlNewObject(VT_CLUMP));
  for (int i = 0; i < 30000; ++i) vellumdrawing::append(&clump->members, d.line(nullptr, 0, i, 1, i));
  vellumdrawing::append(&m->objects, clump);
  auto* small = static_cast<vtlGroup*>(vtlNewObject(VT_CLUMP));
  for (int i = 0; i < 3; ++i) vellumdrawing::append(&small->members, d.line(nullptr, 0, i, 1, i));
  vellumdrawing::append(&m->objects, small);
  imported im(writedrawing(d, "clump.vc"));
  ASSERT_EQ(im.code, "      ");
  auto top = im.entries("S:U:U1");
  ASSERT_EQ(top.size(), 2u);
  auto subs = im.entries("S:U:U1:G1");
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(im.entries("S:U:U1:G1:G1").size(), 29401u);  // 100 ... 29500
  EXPECT_EQ(im.entries("S:U:U1:G1:G2").size(), 599u);
  auto three = im.entries("S:U:U1:G2");
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].first, 100);
}

TEST(VellumImport, FailuresLeaveTheDocumentAlone) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  for (int i = 0; i < 20; ++i) d.line(m, 0, i, 10, i);
  const std::string good = writedrawing(d, "good.vc");
  {
    imported im(good, xmlfile("bad.xml", "<T><MAIN_MODEL></T>"));
    EXPECT_EQ(im.code, "BADTUN");
    EXPECT_EQ(im.doc->rootsection, nullptr);
  }
  std::vector<uint8_t> bytes = filebytes(good);
  const std::string bad = tmp("cut.vc");
  for (size_t n : {size_t(10), size_t(64), bytes.size() / 2}) {
    putfilebytes(bad, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
    imported im(bad);
    EXPECT_EQ(im.code, "FFAOPN") << n;
    EXPECT_EQ(im.doc->rootsection, nullptr) << n;
  }
  // Through the restore: the design in the document stays as it was.
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  clearmsg();
  char text[kRestoreTextSize + 1] = {0};
  int status = 0, oldformat = 0;
  zdoc_tag* prev = getcurdoc();
  setcurdoc(doc);
  restorefile(doc, good.c_str(), 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr, 0, 0, 0, text, &status,
              nullptr);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  zitemtree* root = doc->rootsection;
  ASSERT_NE(root, nullptr);
  clearmsg();
  bytes[bytes.size() / 2] ^= 0x55;
  bytes.resize(bytes.size() - 3);
  putfilebytes(bad, bytes);
  restorefile(doc, bad.c_str(), 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr, 0, 0, 0, text, &status,
              nullptr);
  EXPECT_TRUE(msgis("FFAOPN")) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(doc->rootsection, root);
  clearmsg();
  setcurdoc(prev);
  freedoc(doc);
  std::free(doc);
}

// Drawings for trying the import by hand and from the console tests.
TEST(VellumImport, WritesSampleDrawings) {
  const std::string dir = std::string(QB_CORE_TEST_OUTPUT_DIR) + "/exchange";
  std::filesystem::create_directories(dir);
  {
    vellumdrawing d(false);
    d.layer("0");
    d.line(d.model("Model 1"), 0, 0, 1, 0);
    ASSERT_EQ(d.write(dir + "/inchline.vc"), 0);
  }
  {
    vellumdrawing d(true);
    d.layer("0");
    vtlModel* m = d.model("Model 1");
    d.line(m, 0, 0, 100, 0);
    d.line(m, 100, 0, 100, 50);
    d.line(m, 100, 50, 0, 50);
    d.line(m, 0, 50, 0, 0);
    ASSERT_EQ(d.write(dir + "/rect.vc"), 0);
  }
  imported im(dir + "/rect.vc");
  EXPECT_EQ(im.entries("S:U:U1").size(), 4u);
}

}  // namespace

namespace {

// A drawing with a record of every kind the library writes, variables,
// symbols, sheets and properties.
void buildfull(vellumdrawing& d) {
  d.layer("0");
  d.layer("Dimension");
  vtlModel* m = d.model("Model 1");
  vtlLine* l = d.line(m, 0, 0, 10, 0);
  l->style = 5;
  vtlPropSetLinetype(&l->props, "102");
  vtlPropSet(&l->props, ".bridge", "D;0.5;1");
  d.line(m, 0, 0, 5, 5, 1)->endmark = 1;
  for (int type : {VT_ARC, VT_ARCTAN, VT_ARCCTR, VT_ARC3PT, VT_BRARC}) {
    vtlArc* a = d.arc(m, 0, 0, 3, 10, 80);
    a->type = static_cast<int16_t>(type);
  }
  auto* p = static_cast<vtlPointObj*>(vtlNewObject(VT_POINT));
  vellumdrawing::append(&m->objects, p);
  auto* e = static_cast<vtlEllipse*>(vtlNewObject(VT_ELLIPSE));
  e->axis1[0] = 5;
  e->axis2[1] = 3;
  e->t1 = 6.28;
  vellumdrawing::append(&m->objects, e);
  auto* sp = static_cast<vtlSpline*>(vtlNewObject(VT_SPLINE));
  sp->order = 4;
  sp->dim = 3;
  sp->count = sp->cap = 4;
  sp->flags = 2;
  sp->points = static_cast<double*>(vtlAlloc(sizeof(double) * 16));
  sp->knots = static_cast<double*>(vtlAlloc(sizeof(double) * 8));
  for (int i = 0; i < 4; ++i) sp->points[i * 4] = i;
  sp->companion = vtlBezierToSpline(static_cast<vtlBezier*>(vtlNewObject(VT_BEZIER)));
  vellumdrawing::append(&m->objects, sp);
  auto* clump = static_cast<vtlGroup*>(vtlNewObject(VT_CLUMP));
  vellumdrawing::append(&clump->members, d.line(nullptr, 1, 1, 2, 2));
  vellumdrawing::append(&m->objects, clump);
  auto* panel = static_cast<vtlGroup*>(vtlNewObject(VT_PANEL));
  vellumdrawing::append(&panel->members, d.line(nullptr, 1, 1, 2, 3));
  vellumdrawing::append(&m->objects, panel);
  auto* style = static_cast<vtlStyle*>(vtlNewObject(VT_STYLE));
  style->kind = 20;
  style->families = 1;
  style->familydata = static_cast<float*>(vtlAlloc(sizeof(float) * 19));
  auto* hatch = static_cast<vtlHatch*>(vtlNewObject(VT_HATCH));
  hatch->pattern = style;
  vellumdrawing::append(&hatch->boundary, d.line(nullptr, 0, 0, 4, 0));
  vellumdrawing::append(&hatch->boundary, d.line(nullptr, 4, 0, 0, 4));
  vellumdrawing::append(&m->objects, hatch);
  auto* fill = static_cast<vtlHatch*>(vtlNewObject(VT_FILL));
  fill->type = VT_FILL;
  vellumdrawing::append(&fill->boundary, d.line(nullptr, 0, 0, 4, 0));
  vellumdrawing::append(&m->objects, fill);
  auto* font = static_cast<vtlStyle*>(vtlNewObject(VT_STYLE));
  font->kind = 17;
  font->size = 12;
  font->name = d.text("Arial");
  auto* para = static_cast<vtlStyle*>(vtlNewObject(VT_STYLE));
  para->kind = 19;
  para->align = 1;
  auto* text = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  text->base = para;
  auto* run = static_cast<vtlTextRun*>(vtlAlloc(sizeof(vtlTextRun)));
  run->para = para;
  run->formats = 1;
  run->fonts = static_cast<vtlObj**>(vtlAlloc(sizeof(vtlObj*)));
  run->fonts[0] = font;
  run->fontpos = static_cast<int32_t*>(vtlAlloc(sizeof(int32_t)));
  run->text = d.text("90\xB0 fold");
  text->runs = run;
  vellumdrawing::append(&m->objects, text);
  auto* reg = static_cast<vtlRegData*>(vtlNewObject(VT_REGDATA));
  reg->t1 = d.text("reg");
  vellumdrawing::append(&m->objects, reg);
  for (int type : {VT_DIMEN, VT_LDIMEN, VT_ADIMEN, VT_ARCLENDI, VT_RDIMEN, VT_RADDIMEN, VT_DIADIMEN, VT_VOLUME})
    vellumdrawing::append(&m->objects, vtlNewObject(type));
  auto* ld = static_cast<vtlDim*>(vtlNewObject(VT_LDIMEN));
  ld->text = d.text("#");
  ld->textobj = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  ld->p[1][0] = 50;
  vellumdrawing::append(&m->objects, ld);
  auto* bal = static_cast<vtlBalloon*>(vtlNewObject(VT_BALLOON));
  bal->content = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  vellumdrawing::append(&m->objects, bal);
  auto* gdt = static_cast<vtlGdt*>(vtlNewObject(VT_GDT));
  gdt->frame.cells = 1;
  gdt->frame.cellv = static_cast<vtlFrame::cell*>(vtlAlloc(sizeof(vtlFrame::cell)));
  gdt->frame.cellv[0].value = 1;
  gdt->frame.cellv[0].count = 2;
  gdt->frame.cellv[0].codes = static_cast<int8_t*>(vtlAlloc(2));
  vellumdrawing::append(&m->objects, gdt);
  vellumdrawing::append(&m->objects, vtlNewObject(VT_LABEL));
  auto* wall = static_cast<vtlWall*>(vtlNewObject(VT_WALL));
  vellumdrawing::append(&wall->members, d.line(nullptr, 0, 0, 3, 0));
  vellumdrawing::append(&m->objects, wall);
  auto* pic = static_cast<vtlPicture*>(vtlNewObject(VT_BITMAP));
  pic->count = 4;
  pic->bytes = static_cast<uint8_t*>(vtlAlloc(4));
  vellumdrawing::append(&m->objects, pic);
  auto* meta = static_cast<vtlPicture*>(vtlNewObject(VT_META));
  vellumdrawing::append(&m->objects, meta);
  auto* clone = static_cast<vtlClone*>(vtlNewObject(VT_CLONE));
  clone->name = d.text("c");
  vellumdrawing::append(&m->objects, clone);
  d.doc->symbols = static_cast<vtlSymbol*>(vtlAlloc(sizeof(vtlSymbol) * 2));
  d.doc->symbolcount = d.doc->symbolcap = 2;
  d.doc->symbols[0].name = d.text("S0");
  d.doc->symbols[1].name = d.text("S1");
  vellumdrawing::append(&d.doc->symbols[1].objects, d.line(nullptr, 0, 0, 1, 1));
  auto* inst = static_cast<vtlInstance*>(vtlNewObject(VT_INSTANC2));
  inst->ref.master = 1;
  vellumdrawing::append(&m->objects, inst);
  vtlModel* m2 = d.model("Model 2");
  d.line(m2, 0, 0, 7, 7);
  d.sheet("Full-Current", "Top", 0);
  d.drawinginfo("designview", "Inside");
  d.var("$PENWEIGHTS", {});
  d.doc->pencount = 2;
  d.doc->pens[0] = 0.25;
  d.doc->pens[1] = 0.5;
  d.var("gCorrugationDirection", {0x02, 0x01});
  auto* frame = static_cast<vtlNamedFrame*>(vtlAlloc(sizeof(vtlNamedFrame)));
  frame->name = d.text("Front");
  frame->a[0] = 1;
  d.doc->frames = frame;
  d.doc->colourtabcount = 1;
  d.doc->colourtab = static_cast<vtlColourEntry*>(vtlAlloc(sizeof(vtlColourEntry)));
  d.doc->colourtab[0].rgb[0] = 255;
}

}  // namespace

// Seeds of the reader's fuzz target: drawings of every record kind written
// by the library, and hand-made headers of the container's edge cases.
// QB_WRITE_FUZZ_SEEDS=1 writes them anew; either way the drawings kept
// there must read.
TEST(VellumImport, FuzzSeedsRead) {
  const std::string dir = std::string(QB_SOURCE_DIR) + "/tests/fuzz/corpus/vellumread_fuzz";
  if (std::getenv("QB_WRITE_FUZZ_SEEDS") != nullptr) {
    std::filesystem::create_directories(dir);
    {
      vellumdrawing d(false);
      buildfull(d);
      ASSERT_EQ(d.write(dir + "/full.vc"), 0);
    }
    {
      vellumdrawing d(true, 100);
      buildfull(d);
      ASSERT_EQ(d.write(dir + "/old.vc", 1), 0);
    }
    {
      vellumdrawing d(true, 700);
      buildfull(d);
      ASSERT_EQ(d.write(dir + "/new.vc", 7), 0);
    }
    std::vector<uint8_t> h(64, 0);
    h[1] = 0xAB;
    h[2] = 0xCD;
    h[3] = 0xE1;
    h[11] = 64;
    h.push_back(0xFF);
    h.push_back(0xFF);
    putfilebytes(dir + "/empty.vc", h);
    std::vector<uint8_t> b = h;
    b[3] = 0xF0;
    putfilebytes(dir + "/badmagic.vc", b);
    b = h;
    b[7] = 8;
    putfilebytes(dir + "/version8.vc", b);
    b = h;
    b[35] = 67;
    putfilebytes(dir + "/pastend.vc", b);
  }
  for (const char* name : {"full.vc", "old.vc", "new.vc"}) {
    const std::string path = dir + "/" + name;
    ASSERT_FALSE(filebytes(path).empty()) << path;
    vtlDocument* r = vtlReadDocument(path.c_str());
    ASSERT_NE(r, nullptr) << name;
    int n = 0;
    for (vtlObj* o = r->models->objects; o != nullptr; o = o->next) ++n;
    EXPECT_EQ(n, 33) << name;
    // Header version 1 has no variable segment.
    EXPECT_EQ(vtlDesignView(r), r->headerversion >= 3 ? 0 : -1) << name;
    EXPECT_EQ(vtlCorrugationDirection(r), r->headerversion >= 3 ? 1 : -1) << name;
    vtlReleaseDocument(r);
  }
  imported im(dir + "/full.vc");
  EXPECT_EQ(im.code, "      ");
  EXPECT_EQ(im.real("SIDE"), 1.0f);
  EXPECT_EQ(im.real("GRAIN"), 1.0f);
}

TEST(VellumImport, Texts) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  auto* para = static_cast<vtlStyle*>(vtlNewObject(VT_STYLE));
  para->kind = 19;
  para->align = 1;
  para->reals[0] = 1;
  para->reals[2] = 2;
  para->reals[3] = 3;
  auto* font = static_cast<vtlStyle*>(vtlNewObject(VT_STYLE));
  font->kind = 17;
  font->size = 10;
  font->name = d.text("Arial");
  auto* text = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  text->xf[3] = 10;
  text->xf[7] = 20;
  text->boxwidth = 30;
  text->base = para;
  for (const char* words : {"Hello", "", "90\xB0"}) {
    auto* run = static_cast<vtlTextRun*>(vtlAlloc(sizeof(vtlTextRun)));
    run->para = para;
    run->formats = 1;
    run->fonts = static_cast<vtlObj**>(vtlAlloc(sizeof(vtlObj*)));
    run->fonts[0] = font;
    run->fontpos = static_cast<int32_t*>(vtlAlloc(sizeof(int32_t)));
    run->text = d.text(words);
    vtlTextRun** tail = &text->runs;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = run;
  }
  vellumdrawing::append(&m->objects, text);
  auto* empty = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  vellumdrawing::append(&m->objects, empty);
  imported im(writedrawing(d, "text.vc"));
  ASSERT_EQ(im.code, "      ");
  auto items = im.entries("S:U:U1");
  ASSERT_EQ(items.size(), 1u);  // the text without runs gives nothing
  ASSERT_EQ(items[0].second->type, ITEM_TEXT);
  const ztextitem* t = astext(items[0].second);
  EXPECT_EQ(t->justify, 2);
  EXPECT_FLOAT_EQ(t->cell.size, 7.2f);
  EXPECT_FLOAT_EQ(t->cell.anchorx, 40.0f - 3.0f + 7.2f / 4);
  EXPECT_FLOAT_EQ(t->cell.anchory, 19.0f);
  EXPECT_EQ(t->cell.angle, 0.0f);
  char buf[64] = {0};
  const int n = copylongtext(t->text, buf, 63);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)).substr(0, 9), "Hello{NL}");
}

TEST(VellumImport, FoldAngles) {
  vellumdrawing d;
  d.layer("0");
  const int foldup = d.layer("Foldup");
  vtlModel* m = d.model("Model 1");
  for (int i = 0; i < 2; ++i) vtlPropSetLinetype(&d.line(m, 0, 10 * i, 100, 10 * i)->props, "102");
  vtlLine* f1 = d.line(m, 100, 0, 0, 0, foldup);  // the first crease, reversed
  vtlPropSetLinetype(&f1->props, "102");
  vtlPropSet(&f1->props, "FoldAngle", "90");
  vtlLine* f2 = d.line(m, 0, 10, 100, 10, foldup);
  vtlPropSetLinetype(&f2->props, "103");
  vtlPropSet(&f2->props, "FoldAngle", "0;45");
  vtlPropSetLinetype(&d.line(m, 0, 50, 100, 50, foldup)->props, "102");  // no crease there
  auto* panel = static_cast<vtlGroup*>(vtlNewObject(VT_PANEL));
  panel->layer = static_cast<int16_t>(foldup);
  vtlPropSet(&panel->props, "PanelLevel", "1");
  vellumdrawing::append(&panel->members, d.line(nullptr, 0, 10, 100, 10));
  vtlPropSetLinetype(&panel->members->props, "102");
  vellumdrawing::append(&m->objects, panel);
  const std::string config = xmlfile("folds.xml", R"(<T>
  <LINE_TYPE_MAPPING><LINE_TYPE_MAP><IN_ATTS type="102"/><OUT_ATTS type="2"/></LINE_TYPE_MAP>
    <LINE_TYPE_MAP><IN_ATTS type="103"/><OUT_ATTS type="3"/></LINE_TYPE_MAP></LINE_TYPE_MAPPING>
  <MAIN_MODEL><LAYER_SKIP_LIST><LAYER name="Foldup"/></LAYER_SKIP_LIST></MAIN_MODEL>
  <FOLDUP><FOLDUP_SEARCH model="Nothing" layer="Foldup"/><FOLDUP_SEARCH model="Model 1" layer="Foldup"/></FOLDUP>
</T>)");
  imported im(writedrawing(d, "folds.vc"), config);
  ASSERT_EQ(im.code, "      ");
  EXPECT_EQ(im.entries("S:U:U1").size(), 2u);
  EXPECT_EQ(im.real("FOLDA.NFOLDS"), 2.0f);
  EXPECT_FLOAT_EQ(im.real("FOLDA.A1"), 3.14159265f / 2);
  EXPECT_EQ(im.text("FOLDA.I1$"), "(S:U:U1,1.00)");
  EXPECT_NEAR(im.real("FOLDA.A2"), 135 * 3.14159265 / 180, 1e-6);
  EXPECT_EQ(im.text("FOLDA.I2$"), "(S:U:U1,2.00)");
  EXPECT_EQ(im.text("FOLDA.BASEF$"), "2");
}

TEST(VellumImport, Dimensions) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  // Coincident points: length 0, the first extension origin 2.2 x the text
  // size to the side.
  auto* l = static_cast<vtlDim*>(vtlNewObject(VT_LDIMEN));
  l->p[0][0] = l->p[1][0] = 5;
  l->p[2][0] = 5;
  l->p[4][0] = 1;  // measured along x
  l->text = d.text("#");
  l->textobj = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  l->textobj->real2 = 2;
  vellumdrawing::append(&m->objects, l);
  auto* dia = static_cast<vtlDim*>(vtlNewObject(VT_DIADIMEN));
  dia->p[1][0] = 10;  // radius 10 about the origin
  dia->p[2][0] = 30;  // text outside
  dia->text = d.text("\xD8 #");
  vellumdrawing::append(&m->objects, dia);
  auto* dia2 = static_cast<vtlDim*>(vtlNewObject(VT_DIADIMEN));
  dia2->p[1][0] = 10;
  dia2->p[2][0] = 30;
  dia2->text = d.text("Dia #");
  vellumdrawing::append(&m->objects, dia2);
  // A radius whose text lies 0.05 from the centre (a tiny text): the radius
  // turns towards the text, and the layout stops there.
  auto* rad = static_cast<vtlDim*>(vtlNewObject(VT_RADDIMEN));
  rad->p[1][0] = 10;
  rad->byte1 = 1;
  rad->textobj = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  rad->textobj->real2 = 0.01;
  rad->textobj->origin[1] = 0.05;
  vellumdrawing::append(&m->objects, rad);
  // The document's own dimension settings: rounding and line width.
  imported im(writedrawing(d, "dims.vc"), "", [](zdoc_tag* doc) {
    doc->propdefaults.dim.rndval = 16;
    doc->propdefaults.dim.mwidth = 0.35f;
    doc->propdefaults.dim.width = 0.5f;
  });
  ASSERT_EQ(im.code, "      ");
  auto dims = im.entries("O1:U1");
  ASSERT_EQ(dims.size(), 4u);
  for (const auto& e : dims) {
    EXPECT_EQ(dimrounding(asdim(e.second)), 16);
    EXPECT_FLOAT_EQ(dimswidth(asdim(e.second)), 0.35f);
  }
  EXPECT_EQ(im.text("O1N$"), "Dimension");
  const zdimitem* ld = asdim(dims[0].second);
  EXPECT_EQ(ld->pts.kind, ITEM_DIM1);
  EXPECT_EQ(ld->value, 0.0f);
  EXPECT_NEAR(ld->pts.g.y - ld->pts.a.y, 2.2f * 2, 0.01f);
  const zdimitem* dd = asdim(dims[1].second);
  EXPECT_EQ(dd->pts.kind, ITEM_DIM4);
  EXPECT_FLOAT_EQ(dd->value, 20.0f);
  EXPECT_EQ(dd->vals[4], 1);
  EXPECT_EQ(dd->textlen, 0);
  const zdimitem* d2 = asdim(dims[2].second);
  EXPECT_EQ(std::string(d2->text, static_cast<size_t>(d2->textlen)), "Dia {V}");
  const zdimitem* rd = asdim(dims[3].second);
  EXPECT_EQ(rd->pts.kind, ITEM_DIM3);
  EXPECT_NEAR(rd->pts.b.x, 0.0f, 1e-5);
  EXPECT_NEAR(rd->pts.b.y, 10.0f, 1e-5);
  EXPECT_EQ(rd->pts.e1, 0.0f);
  EXPECT_EQ(rd->pts.e2, 0.0f);
}

TEST(VellumImport, Hatches) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  auto* hatch = static_cast<vtlHatch*>(vtlNewObject(VT_HATCH));
  const double c[5][2] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}};
  for (int i = 0; i < 4; ++i) {
    vtlLine* l = d.line(nullptr, c[i][0], c[i][1], c[i + 1][0], c[i + 1][1]);
    vtlPropSetLinetype(&l->props, "102");
    vellumdrawing::append(&hatch->boundary, l);
  }
  vellumdrawing::append(&m->objects, hatch);
  imported im(writedrawing(d, "hatch.vc"));
  ASSERT_EQ(im.code, "      ");
  EXPECT_EQ(im.classof("S:U:U1:HAT1"), 903);
  EXPECT_EQ(im.entries("S:U:U1:HAT1:OL").size(), 4u);
  // Lines at 45 degrees, 5 apart, over a 50 by 50 square, with the
  // boundary's rule.
  auto lines = im.entries("S:U:U1:HAT1:IL");
  EXPECT_GE(lines.size(), 12u);
  EXPECT_LE(lines.size(), 16u);
  ASSERT_FALSE(lines.empty());
  ASSERT_NE(lines[0].second, nullptr);
  EXPECT_EQ(asline(lines[0].second)->typecode, 2);

  vellumtuning t;
  ASSERT_TRUE(readvellumtuning(&t, xmlfile("hatch.xml", R"(<T><CROSS_HATCH_MAPPING>
  <CROSS_HATCH_MAP name="*" angle="30" width="2"/><CROSS_HATCH_MAP name="brick" angle="0" width="1" crossangle="90" type="5"/>
</CROSS_HATCH_MAPPING></T>)").c_str()));
  const hatchparams h = maphatch(&t, "BRICK");
  EXPECT_NEAR(h.angle, 30 * 0.01745329f, 1e-6);  // the first match wins
  EXPECT_TRUE(h.boundaryrule);
  vellumtuning none;
  const hatchparams f = maphatch(&none, "x");
  EXPECT_NEAR(f.angle, 45 * 0.01745329f, 1e-6);
  EXPECT_EQ(f.spacing, 5.0f);
  EXPECT_TRUE(f.boundaryrule);
}

// A fill is laid however large its boundary: a long narrow strip along its
// length, and a boundary of more members than numbers 100 apart can hold.
TEST(VellumImport, LongHatchesAlongTheirLength) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  auto* hatch = static_cast<vtlHatch*>(vtlNewObject(VT_HATCH));
  const double c[5][2] = {{0, 0}, {400000, 0}, {400000, 2}, {0, 2}, {0, 0}};
  for (int i = 0; i < 4; ++i)
    vellumdrawing::append(&hatch->boundary, d.line(nullptr, c[i][0], c[i][1], c[i + 1][0], c[i + 1][1]));
  vellumdrawing::append(&m->objects, hatch);
  const std::string config = xmlfile("strip.xml", R"(<T><CROSS_HATCH_MAPPING>
  <CROSS_HATCH_MAP name="*" angle="0" width="0.5"/></CROSS_HATCH_MAPPING></T>)");
  imported im(writedrawing(d, "strip.vc"), config);
  ASSERT_EQ(im.code, "      ");
  const auto lines = im.entries("S:U:U1:HAT1:IL");
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) {
    ASSERT_NE(l.second, nullptr);
    EXPECT_NEAR(std::fabs(asline(l.second)->geom.endx - asline(l.second)->geom.startx), 400000.0f, 1.0f);
  }

  vellumdrawing many;
  many.layer("0");
  vtlModel* mm = many.model("Model 1");
  auto* fine = static_cast<vtlHatch*>(vtlNewObject(VT_HATCH));
  for (int i = 0; i < 397; ++i)
    vellumdrawing::append(&fine->boundary, many.line(nullptr, i * 50.0 / 397, 0, (i + 1) * 50.0 / 397, 0));
  const double r[4][2] = {{50, 0}, {50, 50}, {0, 50}, {0, 0}};
  for (int i = 0; i < 3; ++i)
    vellumdrawing::append(&fine->boundary, many.line(nullptr, r[i][0], r[i][1], r[i + 1][0], r[i + 1][1]));
  vellumdrawing::append(&mm->objects, fine);
  imported big(writedrawing(many, "fine.vc"));
  ASSERT_EQ(big.code, "      ");
  EXPECT_EQ(big.entries("S:U:U1:HAT1:OL").size(), 400u);
  EXPECT_GE(big.entries("S:U:U1:HAT1:IL").size(), 12u);
}

TEST(VellumImport, BalloonsAndFrames) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  auto* bal = static_cast<vtlBalloon*>(vtlNewObject(VT_BALLOON));
  bal->p[0][0] = 0;    // the leader's end
  bal->p[1][0] = 20;
  bal->p[2][0] = 30;   // the text
  bal->reals[1] = 8;
  bal->reals[2] = 5;
  auto* text = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  auto* run = static_cast<vtlTextRun*>(vtlAlloc(sizeof(vtlTextRun)));
  run->text = d.text("12");
  text->runs = run;
  bal->content = text;
  vellumdrawing::append(&m->objects, bal);
  auto* empty = static_cast<vtlBalloon*>(vtlNewObject(VT_BALLOON));
  empty->content = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  vellumdrawing::append(&m->objects, empty);
  auto* gdt = static_cast<vtlGdt*>(vtlNewObject(VT_GDT));
  gdt->frame.cells = 1;
  gdt->frame.size = 10;
  gdt->frame.pos[0] = 5;
  gdt->frame.cellv = static_cast<vtlFrame::cell*>(vtlAlloc(sizeof(vtlFrame::cell)));
  gdt->frame.cellv[0].value = 1;
  gdt->frame.cellv[0].count = 3;
  gdt->frame.cellv[0].codes = static_cast<int8_t*>(vtlAlloc(3));
  std::memcpy(gdt->frame.cellv[0].codes, "A12", 3);
  vellumdrawing::append(&m->objects, gdt);
  imported im(writedrawing(d, "balloons.vc"));
  ASSERT_EQ(im.code, "      ");
  auto o = im.entries("O1:U1");
  ASSERT_EQ(o.size(), 2u);  // the balloon without text gives nothing
  EXPECT_EQ(im.classof("O1:U1:LTL1"), 906);
  EXPECT_FALSE(im.entries("O1:U1:LTL1").empty());
  auto frame = im.entries("O1:U1:G2");
  ASSERT_EQ(frame.size(), 1u);
  const ztextitem* t = astext(frame[0].second);
  EXPECT_EQ(t->justify, 6);
  EXPECT_FLOAT_EQ(t->cell.size, 10 * 0.72f * 1.5f);
  EXPECT_FLOAT_EQ(t->cell.anchorx, 5.0f);
  EXPECT_FLOAT_EQ(t->cell.anchory, -4.0f);
}

TEST(VellumImport, BreaksOverlayLimitsAndConstruction) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  for (int i = 0; i < 3; ++i) d.line(m, 0, i, 10, i);
  d.line(m, 0, 0, 5, 5)->endmark = 1;
  vtlLine* con = d.line(m, 0, 0, 0, 9);
  con->style = 1;  // the built-in map gives it the construction rule
  const std::string path = writedrawing(d, "limits.vc");
  {
    // A user break after the first object keeps that object.
    imported im(path, "", [](zdoc_tag*) { gwork->stopflag = 1; });
    gwork->stopflag = 0;
    EXPECT_EQ(im.code, "ZZSTOP");
    EXPECT_EQ(im.entries("S:U:U1").size(), 1u);
  }
  {
    // The break is seen on a layer that holds none of the model's objects:
    // they are all on the skipped layer "Foldup".
    vellumdrawing f;
    f.layer("0");
    const int foldup = f.layer("Foldup");
    vtlModel* fm = f.model("Model 1");
    f.line(fm, 0, 0, 10, 0, foldup);
    imported im(writedrawing(f, "skipped.vc"), "", [](zdoc_tag*) { gwork->stopflag = 1; });
    gwork->stopflag = 0;
    EXPECT_EQ(im.code, "ZZSTOP");
    EXPECT_TRUE(im.entries("S:U:U1").empty());
  }
  {
    // With 99 overlays in use none can be made: the marked line stays in
    // the main design.
    imported im(path, "", [](zdoc_tag* doc) {
      doc->loaded = 1;
      setrealvarbyname(doc, "ZNOL", 99.0f);
      clearmsg();
    });
    ASSERT_EQ(im.code, "      ");
    EXPECT_EQ(im.real("ZNOL"), 99.0f);
    auto u1 = im.entries("S:U:U1");
    ASSERT_EQ(u1.size(), 5u);
    EXPECT_EQ(u1[3].second->type, ITEM_ARROW);
    EXPECT_EQ(u1[4].second->type, ITEM_CONLINE);
  }
  {
    // Nor for another model's layer: its objects join the main design,
    // numbered on from its last item.
    vellumdrawing o;
    o.layer("0");
    o.line(o.model("Model 1"), 0, 0, 10, 0);
    o.line(o.model("Model 2"), 0, 0, 20, 0);
    imported im(writedrawing(o, "fullother.vc"),
                xmlfile("fullother.xml", "<T><OTHER_MODELS/><MAIN_MODEL><MODEL_SEARCH_LIST><MODEL name=\"Model 1\"/>"
                                         "</MODEL_SEARCH_LIST></MAIN_MODEL></T>"),
                [](zdoc_tag* doc) {
                  doc->loaded = 1;
                  setrealvarbyname(doc, "ZNOL", 99.0f);
                  clearmsg();
                });
    ASSERT_EQ(im.code, "      ");
    const auto u1 = im.entries("S:U:U1");
    ASSERT_EQ(u1.size(), 2u);
    EXPECT_EQ(u1[0].first, 100);
    EXPECT_EQ(u1[1].first, 200);
    EXPECT_FLOAT_EQ(asline(u1[1].second)->geom.endx, 20);
  }
  {
    // A construction layer named by the configuration takes the
    // construction lines.
    imported im(path, xmlfile("con.xml", R"(<T><LINE_TYPE_MAPPING><LINE_TYPE_MAP><IN_ATTS style="1"/>
      <OUT_ATTS type="34"/></LINE_TYPE_MAP></LINE_TYPE_MAPPING>
      <MAIN_MODEL><MAIN_CONSTRUCTION_LAYER_NAME name="Construction"/></MAIN_MODEL></T>)"));
    ASSERT_EQ(im.code, "      ");
    EXPECT_EQ(im.text("O1N$"), "Dimension");
    EXPECT_EQ(im.text("O2N$"), "Construction");
    EXPECT_EQ(im.classof("O2"), 5);
    auto o2 = im.entries("O2:U1");
    ASSERT_EQ(o2.size(), 1u);
    EXPECT_EQ(o2[0].second->type, ITEM_CONLINE);
  }
}

TEST(VellumImport, Ellipses) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  auto* circle = static_cast<vtlEllipse*>(vtlNewObject(VT_ELLIPSE));
  circle->axis1[0] = 10;
  circle->axis2[1] = 10;
  circle->centre[0] = 50;
  circle->t1 = 2 * 3.14159265358979;
  vellumdrawing::append(&m->objects, circle);
  auto* flat = static_cast<vtlEllipse*>(vtlNewObject(VT_ELLIPSE));
  flat->axis1[0] = 20;
  flat->axis2[1] = 5;
  flat->t1 = 3.14159265358979;
  vellumdrawing::append(&m->objects, flat);
  // A long thin one needs more pieces than numbers 100 apart can hold.
  auto* needle = static_cast<vtlEllipse*>(vtlNewObject(VT_ELLIPSE));
  needle->axis1[0] = 5000;
  needle->axis2[1] = 1;
  needle->t1 = 2 * 3.14159265358979;
  vellumdrawing::append(&m->objects, needle);
  vtlPropSet(&circle->props, ".bridge", "!4;1");
  imported im(writedrawing(d, "ellipse.vc"));
  ASSERT_EQ(im.code, "      ");
  auto pieces = im.entries("S:U:U1:EL1");
  ASSERT_FALSE(pieces.empty());
  float total = 0;
  for (const auto& p : pieces) {
    ASSERT_EQ(p.second->type, ITEM_LINE);
    EXPECT_NEAR(asline(p.second)->geom.radius, 10.0f, 1e-3);
    EXPECT_NEAR(asline(p.second)->geom.centrex, 50.0f, 1e-3);
    total += asline(p.second)->geom.length;
  }
  EXPECT_NEAR(total, 2 * 3.14159265f * 10, 0.01);
  // Four bridges spread along the whole ellipse.
  int bridges = 0;
  for (const auto& p : pieces) {
    zbridgedata b;
    if (igetbridgedata_impl(p.second, &b) == 1 && b.kind == 3) bridges += b.count;
  }
  EXPECT_EQ(bridges, 4);
  auto half = im.entries("S:U:U1:EL2");
  ASSERT_GT(half.size(), 1u);
  const zlineitem* first = asline(half.front().second);
  const zlineitem* last = asline(half.back().second);
  EXPECT_NEAR(first->geom.startx, 20.0f, 1e-3);
  EXPECT_NEAR(last->geom.endx, -20.0f, 1e-3);
  // Every piece is kept: the outline closes.
  auto long_ = im.entries("S:U:U1:EL3");
  ASSERT_GT(long_.size(), 299u);
  for (size_t k = 1; k < long_.size(); ++k) {
    const zgeomline& a = asline(long_[k - 1].second)->geom;
    const zgeomline& b = asline(long_[k].second)->geom;
    ASSERT_NEAR(a.endx, b.startx, 0.01f) << k;
    ASSERT_NEAR(a.endy, b.starty, 0.01f) << k;
  }
  EXPECT_NEAR(asline(long_.back().second)->geom.endx, asline(long_.front().second)->geom.startx, 0.01f);
  EXPECT_NEAR(asline(long_.back().second)->geom.endy, asline(long_.front().second)->geom.starty, 0.01f);
}

TEST(VellumTuning, SpecialRulesAreDefinedAndMapped) {
  vellumtuning t;
  ASSERT_TRUE(readvellumtuning(&t, xmlfile("special.xml", R"(<T><SPECIAL_RULE_LIST>
  <SPECIAL_RULE name="Zip" gentype="-1" label="Z" defstring1="3 1 0.5 0.25" defstring2="0.1 0.2 1 0.5 0"
    defstring3="23.8 0 0 0"/>
  <SPECIAL_RULE name="Short" gentype="3" defstring1="1 2"/><SPECIAL_RULE name="NoType"/>
</SPECIAL_RULE_LIST><LINE_TYPE_MAPPING>
  <LINE_TYPE_MAP><IN_ATTS type="120"/><OUT_ATTS type="1" spname="Zip"/></LINE_TYPE_MAP>
  <LINE_TYPE_MAP><IN_ATTS type="121"/><OUT_ATTS type="1" spname="Short"/></LINE_TYPE_MAP>
  <LINE_TYPE_MAP><IN_ATTS type="122"/><OUT_ATTS type="1" spname="zip"/></LINE_TYPE_MAP>
</LINE_TYPE_MAPPING></T>)").c_str()));
  ASSERT_EQ(t.specials.size(), 2u);  // no general type: no record
  EXPECT_EQ(t.specials[0].label, "Z");
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  clearmsg();
  definetuningspecialrules(&t, doc);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(t.linetypes[0].outtype, 41);
  EXPECT_EQ(t.linetypes[1].outtype, 1);  // a value word missing: the record is skipped
  EXPECT_EQ(t.linetypes[2].outtype, 1);  // names compare case and all
  auto real = [&](const char* name) {
    float v = -99;
    getrealvarbyname(doc, name, &v);
    clearmsg();
    return v;
  };
  char name[64] = "", label[64] = "";
  gettextvarbyname(doc, "TYPES.TP1.NAME$", name, 63);
  gettextvarbyname(doc, "TYPES.TP1.LABEL$", label, 63);
  clearmsg();
  EXPECT_STREQ(name, "Zip");
  EXPECT_STREQ(label, "Z");
  EXPECT_EQ(real("TYPES.TP1.TCODE"), 41.0f);
  EXPECT_EQ(real("TYPES.TP1.ZIPPER"), 3.0f);
  EXPECT_EQ(real("TYPES.TP1.GENTP"), 13.0f);
  EXPECT_FLOAT_EQ(real("TYPES.TP1.WIDTH"), 0.5f);
  EXPECT_FLOAT_EQ(real("TYPES.TP1.RULHT"), 23.8f);
  // Defining the same names again replaces the entries in place.
  definetuningspecialrules(&t, doc);
  EXPECT_EQ(real("TYPES.NTYPE"), 2.0f);
  freedoc(doc);
  std::free(doc);

  // Only the first 39 records are defined.
  vellumtuning many;
  for (int i = 0; i < 41; ++i) {
    specialrulerecord r;
    r.name = "R" + std::to_string(i);
    r.gentype = 1;
    r.def1 = "1 2 3 4 5";
    many.specials.push_back(r);
  }
  doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  clearmsg();
  definetuningspecialrules(&many, doc);
  EXPECT_EQ(real("TYPES.NTYPE"), 39.0f);
  freedoc(doc);
  std::free(doc);
}

TEST(VellumImport, LinesTakeTheSpecialRulesOfTheConfiguration) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  vtlPropSetLinetype(&d.line(m, 0, 0, 100, 0)->props, "120");
  const std::string config = xmlfile("specialimport.xml", R"(<T><SPECIAL_RULE_LIST>
  <SPECIAL_RULE name="Wave 3" gentype="-2" defstring1="3 1 0.7 0" defstring2="0.5"/></SPECIAL_RULE_LIST>
  <LINE_TYPE_MAPPING><LINE_TYPE_MAP><IN_ATTS type="120"/><OUT_ATTS type="1" spname="Wave 3"/></LINE_TYPE_MAP>
  </LINE_TYPE_MAPPING></T>)");
  imported im(writedrawing(d, "special.vc"), config);
  ASSERT_EQ(im.code, "      ");
  auto items = im.entries("S:U:U1");
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0].second->type, ITEM_LINE);
  EXPECT_EQ(asline(items[0].second)->typecode, 41);
  EXPECT_EQ(im.text("TYPES.TP1.NAME$"), "Wave 3");
  EXPECT_EQ(im.real("TYPES.TP1.WAVE"), 3.0f);
  EXPECT_EQ(im.real("TYPES.TP1.NICKW"), 0.5f);
}

TEST(VellumImport, LinearDimensionLayout) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  auto add = [&](double length, double textx, double texty) {
    auto* l = static_cast<vtlDim*>(vtlNewObject(VT_LDIMEN));
    l->p[1][0] = length;
    l->p[2][0] = textx;
    l->p[2][1] = texty;
    l->p[4][0] = 1;
    l->textobj = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
    l->textobj->real2 = 2.5;
    vellumdrawing::append(&m->objects, l);
  };
  add(100, 50, 10);   // room for the text between the arrows
  add(3, 0, 10);      // the text over the first arrow point
  imported im(writedrawing(d, "ldims.vc"));
  ASSERT_EQ(im.code, "      ");
  auto dims = im.entries("O1:U1");
  ASSERT_EQ(dims.size(), 2u);
  const zdimitem* wide = asdim(dims[0].second);
  EXPECT_FLOAT_EQ(wide->value, 100.0f);
  EXPECT_FLOAT_EQ(wide->pts.a.y, 10.0f);  // the dimension line at the text's offset
  EXPECT_GT(wide->pts.e1, 0.0f);
  EXPECT_GT(wide->pts.e2, 0.0f);
  EXPECT_NEAR(wide->pts.e1 + wide->pts.e2 + wide->cell.width, 100.0f, 1.0f);
  const zdimitem* narrow = asdim(dims[1].second);
  EXPECT_FLOAT_EQ(narrow->pts.e1, -2.2f * 2.5f);
  EXPECT_FLOAT_EQ(narrow->pts.e2, -2.2f * 2.5f);
  EXPECT_LT(narrow->cell.anchorx, 0.0f);  // moved beyond the nearer end
}

TEST(VellumImport, AngularDimensionLayout) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  // Legs along x and y from the origin; the text at the given polar place.
  auto add = [&](double r, double degrees) {
    auto* a = static_cast<vtlDim*>(vtlNewObject(VT_ADIMEN));
    a->p[0][0] = r * std::cos(degrees * 3.14159265358979 / 180);
    a->p[0][1] = r * std::sin(degrees * 3.14159265358979 / 180);
    a->p[3][0] = 10;  // A1
    a->p[1][0] = 20;  // B1
    a->p[4][1] = 10;  // A2
    a->p[2][1] = 20;  // B2
    a->text = d.text("#");
    a->textobj = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
    a->textobj->real2 = 2.5;
    vellumdrawing::append(&m->objects, a);
  };
  add(30, 45);  // on the bisector, room on both sides
  add(3, 45);   // nearer the vertex than 1.6 x the text height
  imported im(writedrawing(d, "adims.vc"));
  ASSERT_EQ(im.code, "      ");
  auto dims = im.entries("O1:U1");
  ASSERT_EQ(dims.size(), 2u);
  const zdimitem* on = asdim(dims[0].second);
  EXPECT_EQ(on->pts.kind, ITEM_DIM2);
  EXPECT_FLOAT_EQ(on->value, 90.0f);
  // The arrows go onto the arc through the text.
  EXPECT_NEAR(on->pts.a.x, 30.0f, 1e-4);
  EXPECT_NEAR(on->pts.a.y, 0.0f, 1e-4);
  EXPECT_NEAR(on->pts.b.x, 0.0f, 1e-4);
  EXPECT_NEAR(on->pts.b.y, 30.0f, 1e-4);
  // The legs run along the arc from each arrow up to the text's box.
  const double W = on->cell.width, H = on->cell.height, tx = on->cell.anchorx, ty = on->cell.anchory;
  ASSERT_GT(W, 0.0);
  auto inbox = [&](double phi) {
    return std::fabs(30 * std::cos(phi) - tx) <= W / 2 && std::fabs(30 * std::sin(phi) - ty) <= H / 2;
  };
  double enter = -1, leave = -1;
  for (int i = 0; i <= 200000; ++i) {
    const double phi = 3.14159265358979 / 2 * i / 200000;
    if (inbox(phi)) {
      if (enter < 0) enter = phi;
      leave = phi;
    }
  }
  ASSERT_GE(enter, 0.0);
  EXPECT_NEAR(on->pts.e1, 30 * enter, 0.01);
  EXPECT_NEAR(on->pts.e2, 30 * (3.14159265358979 / 2 - leave), 0.01);
  EXPECT_GE(on->pts.e1, 1.6f * 2.5f);
  const zdimitem* near = asdim(dims[1].second);
  EXPECT_FLOAT_EQ(near->value, 90.0f);
  EXPECT_FLOAT_EQ(near->pts.a.x, 10.0f);  // the first placement kept
  EXPECT_FLOAT_EQ(near->pts.b.y, 10.0f);
}

TEST(VellumImport, RadiusTextInsideTheCircle) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  auto add = [&](double radius, double textx, double texty) {
    auto* r = static_cast<vtlDim*>(vtlNewObject(VT_RADDIMEN));
    r->p[1][0] = radius;
    r->byte1 = 1;  // the leader starts at the centre
    r->text = d.text("#");
    r->textobj = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
    r->textobj->real2 = 2.5;
    r->textobj->origin[0] = textx;
    r->textobj->origin[1] = texty;
    vellumdrawing::append(&m->objects, r);
  };
  add(50, 0, 20);  // room: the radius turns towards the text
  add(8, 4, 0);    // the text covers the arrow's room
  imported im(writedrawing(d, "rdims.vc"));
  ASSERT_EQ(im.code, "      ");
  auto dims = im.entries("O1:U1");
  ASSERT_EQ(dims.size(), 2u);
  const zdimitem* wide = asdim(dims[0].second);
  EXPECT_EQ(wide->pts.kind, ITEM_DIM3);
  EXPECT_FLOAT_EQ(wide->value, 50.0f);
  EXPECT_NEAR(wide->pts.b.x, 0.0f, 1e-4);
  EXPECT_NEAR(wide->pts.b.y, 50.0f, 1e-4);
  // The arrow end half a text height short of the centre, the legs either
  // side of the text along the radius.
  EXPECT_NEAR(wide->pts.a.y, 1.25f, 1e-4);
  const float half = wide->cell.height / 2;
  EXPECT_NEAR(wide->pts.e1, 48.75f - 30.0f - half, 1e-3);
  EXPECT_NEAR(wide->pts.e2, 30.0f - half, 1e-3);
  const zdimitem* small = asdim(dims[1].second);
  EXPECT_EQ(small->pts.e1, 0.0f);
  EXPECT_EQ(small->pts.e2, 0.0f);
}

TEST(VellumImport, NotANumberGivesNothing) {
  vellumdrawing d;
  d.layer("0");
  vtlModel* m = d.model("Model 1");
  d.line(m, 0, 0, std::nan(""), 0);
  d.arc(m, 0, 0, std::numeric_limits<double>::infinity(), 0, 90);
  d.line(m, 0, 0, 1e30, 0);
  d.line(m, 0, 0, 1, 0);
  imported im(writedrawing(d, "nan.vc"));
  ASSERT_EQ(im.code, "      ");
  auto items = im.entries("S:U:U1");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, 100);
}
