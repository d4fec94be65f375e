// The DXF reader on small hand-written drawings.
#include "core/exchange/dxfread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/curves.h"
#include "core/lang/consoleline.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "tests/core/scratchdir.h"

namespace {

std::string writefile(const std::string& name, const std::string& text) {
  const std::string path = scratchdir("dxfread") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Groups written as code and value lines.
std::string groups(std::initializer_list<std::pair<int, std::string>> list) {
  std::string s;
  for (const auto& [c, v] : list) s += std::to_string(c) + "\n" + v + "\n";
  return s;
}

std::string section(const std::string& name, const std::string& body) {
  return "0\nSECTION\n2\n" + name + "\n" + body + "0\nENDSEC\n";
}

std::string drawing(const std::string& entities, const std::string& before = "") {
  return before + section("ENTITIES", entities) + "0\nEOF\n";
}

std::string text(const zitem* item) {
  char buf[600];
  const int n = copylongtext(static_cast<const ztextitem*>(item)->text, buf, 599);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

struct result {
  std::unique_ptr<zimportdesign[]> table{new zimportdesign[kImportDesigns]()};
  int count = -1;
  zitem* attrs = nullptr;
  zitem* fonts = nullptr;
  float unit = 7.0f;
  std::string code;
  ~result() {
    for (int i = 0; i < kImportDesigns; ++i) freeimportitems(table[i].items);
    freeimportitems(attrs);
    freeimportitems(fonts);
  }
  std::vector<zitem*> items(int d = 0) const {
    std::vector<zitem*> v;
    for (zitem* i = table[d].items; i != nullptr; i = i->next) v.push_back(i);
    return v;
  }
  std::vector<std::string> attributes() const {
    std::vector<std::string> v;
    for (zitem* a = attrs; a != nullptr; a = a->next) v.push_back(text(a));
    return v;
  }
};

std::unique_ptr<result> read(const std::string& content, const std::string& tuning = "") {
  auto r = std::make_unique<result>();
  const std::string path = writefile("d.dxf", content);
  int flag = 0;
  readdxffile(path.c_str(), nullptr, tuning.c_str(), r->table.get(), &r->count, &flag, &r->attrs, &r->fonts,
              &r->unit);
  r->code = msgok() ? std::string(6, ' ') : std::string(gwork->messagecode, 6);
  clearmsg();
  return r;
}

std::string line(const char* layer, float x1, float y1, float x2, float y2, const std::string& extra = "") {
  char buf[256];
  std::snprintf(buf, sizeof buf, "0\nLINE\n8\n%s\n%s10\n%g\n20\n%g\n11\n%g\n21\n%g\n", layer, extra.c_str(), x1, y1, x2,
                y2);
  return buf;
}

const zgeomline& geom(const zitem* i) { return static_cast<const zlineitem*>(i)->geom; }

}  // namespace

TEST(DxfRead, GroupScannerHeaderAndSections) {
  // A code line holding a full stop is passed over.
  auto r = read(drawing("0\nLINE\n8\nA\n10.5\n10\n1\n20\n2\n11\n3\n21\n4\n"));
  EXPECT_EQ(r->code, "      ");
  ASSERT_EQ(r->count, 1);
  ASSERT_EQ(r->items().size(), 1u);
  EXPECT_FLOAT_EQ(geom(r->items()[0]).startx, 1);
  EXPECT_FLOAT_EQ(geom(r->items()[0]).endy, 4);
  EXPECT_FLOAT_EQ(r->unit, 7.0f);  // no HEADER: the caller's scale stays

  // An empty ENTITIES section is an empty drawing; none at all is UIMISF.
  r = read(drawing(""));
  EXPECT_EQ(r->code, "      ");
  EXPECT_EQ(r->count, 1);
  EXPECT_EQ(r->table[0].items, nullptr);
  r = read(section("HEADER", groups({{9, "$MEASUREMENT"}, {70, "1"}})) + "0\nEOF\n");
  EXPECT_EQ(r->code, "UIMISF");
  EXPECT_EQ(r->count, -1);

  r = read(drawing("", section("HEADER", groups({{9, "$MEASUREMENT"}, {70, "0"}}))));
  EXPECT_FLOAT_EQ(r->unit, 25.4f);
  r = read(drawing("", section("HEADER", groups({{9, "$ACADVER"}, {1, "AC1009"}}))));
  EXPECT_FLOAT_EQ(r->unit, -1.0f);

  // Tables after the entities are never read: the layer's colour is not known.
  const std::string layers = section("TABLES", "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nA\n70\n0\n62\n3\n6\nDASHED\n0\nENDTAB\n");
  r = read(section("HEADER", "") + section("ENTITIES", line("A", 0, 0, 1, 0)) + layers + "0\nEOF\n");
  ASSERT_EQ(r->attributes().size(), 1u);
  EXPECT_EQ(r->attributes()[0].substr(33, 10), "CONTINUOUS");
  EXPECT_EQ(r->attributes()[0].substr(67), "  7");
  r = read(drawing(line("A", 0, 0, 1, 0), layers));
  EXPECT_EQ(r->attributes()[0].substr(33, 6), "DASHED");
  EXPECT_EQ(r->attributes()[0].substr(67), "  3");
}

TEST(DxfRead, HeaderDimensionTextSize) {
  // $DIMASZ and $DIMTXT fill one field, the later wins, times $DIMSCALE.
  const std::string hdr =
      section("HEADER", groups({{9, "$DIMASZ"}, {40, "0.18"}, {9, "$DIMTXT"}, {40, "0.2"}, {9, "$DIMSCALE"}, {40, "2"}}));
  const std::string dim = groups({{0, "DIMENSION"}, {8, "0"}, {70, "0"}, {50, "0"}, {10, "0"}, {20, "20"},
                                  {11, "50"}, {21, "22"}, {13, "0"}, {23, "0"}, {14, "100"}, {24, "0"}});
  auto r = read(drawing(dim, hdr));
  ASSERT_EQ(r->items().size(), 1u);
  const zdimitem* d = static_cast<const zdimitem*>(r->items()[0]);
  EXPECT_EQ(d->type, ITEM_DIM1);
  EXPECT_NEAR(d->cell.size, 0.4f, 1e-6);
  EXPECT_FLOAT_EQ(d->pts.a.x, 0);
  EXPECT_FLOAT_EQ(d->pts.a.y, 20);
  EXPECT_FLOAT_EQ(d->pts.b.x, 100);
  EXPECT_FLOAT_EQ(d->pts.b.y, 20);
  EXPECT_EQ(d->textlen, 0);
  // "<>" shows the measured value: no text of its own.
  r = read(drawing(dim + "1\n<>\n"));
  EXPECT_EQ(static_cast<const zdimitem*>(r->items()[0])->textlen, 0);
}

TEST(DxfRead, TuningLine) {
  int hidden = -1, dimtext = -1, spare = -1;
  dxfreadtuning(writefile("t1", "0 0 0 0 0 0 0 0 1 1\n").c_str(), &hidden, &dimtext, &spare);
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(dimtext, 1);
  dxfreadtuning(writefile("t2", "0 0 0 0 0 0 0 0 1 1 0\n").c_str(), &hidden, &dimtext, &spare);
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(dimtext, 1);
  dxfreadtuning(writefile("t3", "").c_str(), &hidden, &dimtext, &spare);
  EXPECT_TRUE(msgis("ERROR!"));
  clearmsg();
  dxfreadtuning("/no/such/tuning", &hidden, &dimtext, &spare);
  EXPECT_FALSE(msgok());
  clearmsg();
}

TEST(DxfRead, LayersAttributesAndHiddenLayers) {
  const std::string tables = section(
      "TABLES", "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nOFF\n70\n0\n62\n-5\n6\nCONTINUOUS\n0\nLAYER\n2\nC3\n70\n0\n62\n3\n6\n"
                "CONTINUOUS\n0\nENDTAB\n");
  std::string longlayer(40, 'L');
  const std::string ents = line("OFF", 0, 0, 1, 0) + line("NOWHERE", 0, 0, 1, 0) +
                           line("C3", 0, 0, 1, 0, "6\nDASHED\n") + line("C3", 0, 0, 2, 0, "6\nDASHED\n") +
                           line(longlayer.c_str(), 0, 0, 1, 0) + line(longlayer.c_str(), 0, 0, 1, 0) +
                           line("%%d", 0, 0, 1, 0) + line("%%d", 0, 0, 1, 0) + line("C3", 0, 0, 1, 0, "62\n4\n");
  auto r = read(drawing(ents, tables));
  std::vector<std::string> a = r->attributes();
  ASSERT_EQ(a.size(), 6u);
  for (const std::string& s : a) EXPECT_EQ(s.size(), 70u);
  EXPECT_EQ(a[0].substr(67), "  5");
  EXPECT_EQ(a[1].substr(0, 8), "NOWHERE ");
  EXPECT_EQ(a[1].substr(33, 11), "CONTINUOUS ");
  EXPECT_EQ(a[1].substr(67), "  7");
  EXPECT_EQ(a[2].substr(33, 7), "DASHED ");
  EXPECT_EQ(a[2].substr(67), "  3");
  // A long or coded layer name finds its own stored entry again.
  EXPECT_EQ(a[3].substr(0, 33), longlayer.substr(0, 33));
  EXPECT_EQ(a[4].substr(0, 3), "{o}");
  EXPECT_EQ(a[5].substr(67), "  4");
  std::vector<zitem*> items = r->items();
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(ashdr(items[2])->typecode, 3);
  EXPECT_EQ(ashdr(items[3])->typecode, 3);
  EXPECT_EQ(ashdr(items[5])->typecode, 4);
  EXPECT_EQ(ashdr(items[0])->typecode, 1);

  // With the hidden-layer option the entities of the layer that is off go,
  // and its attribute entry is marked.
  const std::string tune = writefile("hide", "0 0 0 0 0 0 0 0 0 1\n");
  r = read(drawing(ents, tables), tune);
  EXPECT_EQ(r->items().size(), 8u);
  EXPECT_EQ(ashdr(r->attrs)->typecode, 0);
  setdxfhiddenlayeroption(0);
}

TEST(DxfRead, LinesArcsAndPolylines) {
  // A LINE without its 21 gives no item but keeps its attribute.
  auto r = read(drawing("0\nLINE\n8\nX\n10\n0\n20\n0\n11\n1\n"));
  EXPECT_TRUE(r->items().empty());
  EXPECT_EQ(r->attributes().size(), 1u);

  r = read(drawing(groups({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "-2"}, {50, "0"}, {51, "90"}}) +
                   groups({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {50, "350"}, {51, "10"}}) +
                   groups({{0, "ARC"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {40, "1"}, {50, "0"}, {51, "10"}})));
  std::vector<zitem*> items = r->items();
  ASSERT_EQ(items.size(), 2u);
  const zgeomline& a = geom(items[0]);
  EXPECT_FLOAT_EQ(a.radius, 2);
  EXPECT_NEAR(a.sweep, -270 * 3.1415927f / 180, 1e-5);
  EXPECT_NEAR(a.startx, 2, 1e-5);
  EXPECT_NEAR(a.endy, 2, 1e-5);
  EXPECT_NEAR(geom(items[1]).sweep, 20 * 3.1415927f / 180, 1e-5);

  // A closed LWPOLYLINE with bulge 1 on its first vertex, also in inches.
  const std::string lw = groups({{0, "LWPOLYLINE"}, {8, "0"}, {90, "4"}, {70, "1"}, {10, "0"}, {20, "0"},
                                 {42, "1"}, {10, "2"}, {20, "0"}, {10, "2"}, {20, "2"}, {10, "0"}, {20, "2"}});
  for (const char* tune : {"", "\x02"}) {
    r = read(drawing(lw), tune);
    items = r->items();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0]->type, ITEM_SECTION);
    EXPECT_EQ(std::string(assection(items[0])->name, 10), "PL1       ");
    EXPECT_EQ(items[5]->type, ITEM_SECEND);
    const float f = tune[0] != '\0' ? 25.4f : 1.0f;
    const zgeomline& half = geom(items[1]);
    EXPECT_NEAR(half.radius, 1 * f, 1e-3 * f);
    EXPECT_NEAR(std::fabs(half.sweep), 3.1415927f, 1e-4);
    EXPECT_NEAR(half.centrex, 1 * f, 1e-3 * f);
    EXPECT_FLOAT_EQ(geom(items[4]).endx, 0);
    EXPECT_FLOAT_EQ(geom(items[4]).starty, 2 * f);
  }

  // A POLYLINE whose SEQEND follows at once gives nothing; a closed one its
  // outline.
  r = read(drawing(groups({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {0, "SEQEND"}}) +
                   groups({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "1"}, {0, "VERTEX"}, {10, "0"}, {20, "0"},
                           {0, "VERTEX"}, {10, "1"}, {20, "0"}, {0, "VERTEX"}, {10, "1"}, {20, "1"}, {0, "SEQEND"}})));
  items = r->items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_FLOAT_EQ(geom(items[3]).endx, 0);
  EXPECT_FLOAT_EQ(geom(items[3]).starty, 1);
}

TEST(DxfRead, SolidsSplinesAndViewports) {
  // A SOLID's corners 1-2-4-3 go round the square; a triangle has three sides.
  auto r = read(drawing(groups({{0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"},
                                {22, "1"}, {13, "1"}, {23, "1"}}) +
                        groups({{0, "SOLID"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}})));
  std::vector<zitem*> items = r->items();
  ASSERT_EQ(items.size(), 11u);
  const float expect[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(geom(items[1 + k]).startx, expect[k][0]) << k;
    EXPECT_FLOAT_EQ(geom(items[1 + k]).starty, expect[k][1]) << k;
  }
  EXPECT_EQ(items[10]->type, ITEM_SECEND);

  // Seven control points of degree 3: two Beziers in a group "SP<n>", the
  // empty spans between them passed over.
  std::string sp = groups({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, "3"}, {72, "11"}, {73, "7"}});
  for (const char* k : {"0", "0", "0", "0", "1", "1", "1", "2", "2", "2", "2"}) sp += groups({{40, k}});
  for (int i = 0; i < 7; ++i)
    sp += groups({{10, std::to_string(i * 10)}, {20, std::to_string((i % 2) * 10)}, {30, "0"}});
  r = read(drawing(sp));
  items = r->items();
  ASSERT_EQ(items.size(), 4u);
  ASSERT_EQ(items[0]->type, ITEM_SECTION);
  EXPECT_EQ(std::string(assection(items[0])->name, 3), "SP1");
  EXPECT_EQ(items[1]->type, ITEM_BEZIER);
  EXPECT_NEAR(asbezier(items[1])->p[0].x, 0, 1e-3);
  EXPECT_NEAR(asbezier(items[2])->p[3].x, 60, 1e-3);
  EXPECT_NEAR(asbezier(items[1])->p[3].x, asbezier(items[2])->p[0].x, 1e-3);
  EXPECT_EQ(items[3]->type, ITEM_SECEND);
  // A knot count that does not fit the degree drops the spline.
  r = read(drawing(groups({{0, "SPLINE"}, {8, "0"}, {71, "3"}, {72, "5"}, {73, "4"}, {40, "0"}})));
  EXPECT_TRUE(r->items().empty());
  EXPECT_EQ(r->code, "      ");

  // Paper space moved by the viewport's view.
  const std::string vp1 = groups({{0, "VIEWPORT"}, {8, "0"}, {67, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
                                  {40, "10"}, {41, "10"}, {69, "1"}});
  const std::string vp2 =
      groups({{0, "VIEWPORT"}, {8, "0"}, {67, "1"}, {10, "50"}, {20, "50"}, {30, "0"}, {40, "100"}, {41, "100"},
              {69, "2"}, {1001, "ACAD"}, {1000, "MVIEW"}, {1002, "{"}, {1070, "16"}, {1010, "0"}, {1020, "0"},
              {1030, "0"}, {1010, "0"}, {1020, "0"}, {1030, "1"}, {1040, "0"}, {1040, "200"}, {1040, "10"},
              {1040, "10"}, {1002, "}"}});
  r = read(drawing(vp1 + vp2 + line("0", 0, 0, 1, 0, "67\n1\n") + line("0", 0, 0, 1, 0)));
  items = r->items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FLOAT_EQ(geom(items[0]).startx, -90);
  EXPECT_FLOAT_EQ(geom(items[0]).starty, -90);
  EXPECT_FLOAT_EQ(geom(items[0]).endx, -88);
  EXPECT_EQ(ashdr(items[0])->itemnum, 0);
  EXPECT_FLOAT_EQ(geom(items[1]).startx, 0);
}

namespace {

// A clamped spline of the degree over the control points, knots evenly
// spaced inside.
std::string clampedspline(int degree, const std::vector<std::pair<double, double>>& cps) {
  const int n = static_cast<int>(cps.size());
  std::string sp = groups({{0, "SPLINE"}, {8, "0"}, {70, "8"}, {71, std::to_string(degree)},
                           {72, std::to_string(n + degree + 1)}, {73, std::to_string(n)}});
  const int inner = n - degree - 1;
  for (int k = 0; k <= degree; ++k) sp += groups({{40, "0"}});
  for (int k = 1; k <= inner; ++k) sp += groups({{40, std::to_string(static_cast<double>(k) / (inner + 1))}});
  for (int k = 0; k <= degree; ++k) sp += groups({{40, "1"}});
  for (const auto& [x, y] : cps) sp += groups({{10, std::to_string(x)}, {20, std::to_string(y)}, {30, "0"}});
  return sp;
}

std::string secname(const zitem* item) {
  std::string s(assection(item)->name, 10);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

TEST(DxfRead, SplineConversionByDegree) {
  // A quadratic of one span: one Bezier reproducing the parabola.
  auto r = read(drawing(clampedspline(2, {{0, 0}, {10, 20}, {20, 0}})));
  std::vector<zitem*> items = r->items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(secname(items[0]), "SP1");
  ASSERT_EQ(items[1]->type, ITEM_BEZIER);
  const zbezieritem* b = asbezier(items[1]);
  // The cubic form of a quadratic: control points at 2/3 of the way to the
  // quadratic's middle point.
  EXPECT_NEAR(b->p[0].x, 0, 1e-4);
  EXPECT_NEAR(b->p[1].x, 20.0 / 3, 1e-4);
  EXPECT_NEAR(b->p[1].y, 40.0 / 3, 1e-4);
  EXPECT_NEAR(b->p[2].x, 40.0 / 3, 1e-4);
  EXPECT_NEAR(b->p[3].x, 20, 1e-4);

  // Degrees 4 to 7: a chain of arcs fitted to the curve, grouped under the
  // degree less one and the subdivisions used; it follows the curve within
  // the fit's tolerance at its ends.
  for (int degree = 4; degree <= 7; ++degree) {
    std::vector<std::pair<double, double>> cps;
    for (int i = 0; i <= degree + 2; ++i) cps.push_back({i * 10.0, (i % 2) * 10.0});
    r = read(drawing(clampedspline(degree, cps)));
    items = r->items();
    ASSERT_GE(items.size(), 3u) << degree;
    const std::string name = secname(items[0]);
    const std::string head = "S" + std::to_string(degree - 1) + "A";
    EXPECT_EQ(name.substr(0, 3), head) << name;
    const int subdiv = name[3] - '0';
    EXPECT_GE(subdiv, 2) << name;
    EXPECT_LE(subdiv, 5) << name;
    EXPECT_EQ(name[4], 'C') << name;
    EXPECT_EQ(items.back()->type, ITEM_SECEND);
    // Every group of four points makes one piece: 4 v (n - 1) steps over
    // the curve, the spans' shared end points taken by both.
    const int n = static_cast<int>(cps.size());
    const int steps = 4 * subdiv * (n - 1);
    const int pieces = static_cast<int>(items.size()) - 2;
    EXPECT_GE(pieces, steps / 4) << name;
    EXPECT_LE(pieces, (steps + (n - degree) - 1 + 3) / 4) << name;
    for (size_t k = 1; k + 1 < items.size(); ++k) ASSERT_EQ(items[k]->type, ITEM_LINE) << name;
    EXPECT_NEAR(asline(items[1])->geom.startx, 0, 1e-3);
    EXPECT_NEAR(asline(items[items.size() - 2])->geom.endx, cps.back().first, 1e-3);
    for (size_t k = 2; k + 1 < items.size(); ++k) {
      EXPECT_NEAR(asline(items[k])->geom.startx, asline(items[k - 1])->geom.endx, 1e-3) << name << k;
      EXPECT_NEAR(asline(items[k])->geom.starty, asline(items[k - 1])->geom.endy, 1e-3) << name << k;
    }
  }

  // A straight spline of degree 5 fits at once with two subdivisions, as
  // straight pieces.
  r = read(drawing(clampedspline(5, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}})));
  items = r->items();
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(secname(items[0]), "S4A2C1");
  for (size_t k = 1; k + 1 < items.size(); ++k) EXPECT_LT(asline(items[k])->geom.radius, 0.0f);

  // Degree 1 is its control polygon, one line per span; a repeated inner
  // knot leaves its side out, and weights change nothing.
  r = read(drawing(clampedspline(1, {{0, 0}, {10, 0}, {10, 10}})));
  items = r->items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(secname(items[0]), "SP1");
  EXPECT_FLOAT_EQ(geom(items[1]).endx, 10);
  EXPECT_FLOAT_EQ(geom(items[2]).starty, 0);
  EXPECT_FLOAT_EQ(geom(items[2]).endy, 10);
  EXPECT_EQ(r->code, "      ");
  {
    std::string sp = groups({{0, "SPLINE"}, {8, "0"}, {71, "1"}, {72, "6"}, {73, "4"}});
    for (const char* k : {"0", "0", "1", "1", "2", "2"}) sp += groups({{40, k}});
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {10, 0}, {20, 5}, {30, 5}})
      sp += groups({{10, std::to_string(x)}, {20, std::to_string(y)}, {30, "0"}});
    for (const char* w : {"1", "3", "1", "1"}) sp += groups({{41, w}});
    r = read(drawing(sp));
    items = r->items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FLOAT_EQ(geom(items[1]).startx, 0);
    EXPECT_FLOAT_EQ(geom(items[1]).endx, 10);
    EXPECT_FLOAT_EQ(geom(items[2]).startx, 20);
    EXPECT_FLOAT_EQ(geom(items[2]).endx, 30);
  }

  // A rational quarter circle follows the circle, grouped as "SP"; the
  // same with all weights alike is the plain parabola.
  for (const char* w : {"0.70710678", "1"}) {
    std::string sp = clampedspline(2, {{10, 0}, {10, 10}, {0, 10}});
    for (const char* v : {"1", w, "1"}) sp += groups({{41, v}});
    r = read(drawing(sp));
    items = r->items();
    ASSERT_EQ(items.size(), w[0] == '1' ? 3u : 6u) << w;
    EXPECT_EQ(secname(items[0]), "SP1");
    b = asbezier(items[1]);
    const float mx = (b->p[0].x + 3 * b->p[1].x + 3 * b->p[2].x + b->p[3].x) / 8;
    const float my = (b->p[0].y + 3 * b->p[1].y + 3 * b->p[2].y + b->p[3].y) / 8;
    EXPECT_NEAR(std::hypot(mx, my), w[0] == '1' ? std::hypot(7.5, 7.5) : 10.0, 1e-3) << w;
  }

  // A whole record whose knot count does not fit its degree gives nothing.
  std::string bad = groups({{0, "SPLINE"}, {8, "0"}, {71, "2"}, {72, "5"}, {73, "3"}});
  for (const char* k : {"0", "0", "1", "1", "1"}) bad += groups({{40, k}});
  for (int i = 0; i < 3; ++i) bad += groups({{10, std::to_string(i * 10)}, {20, "0"}, {30, "0"}});
  std::memset(gwork->pendingcode, ' ', sizeof gwork->pendingcode);
  r = read(drawing(bad + line("0", 0, 0, 1, 0)));
  items = r->items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->type, ITEM_LINE);
  EXPECT_EQ(r->code, "      ");
  // The import goes on and says so afterwards.
  EXPECT_EQ(std::string(gwork->pendingcode, 6), "IMERR4");
  // A degree above 7 comes in roughly, with its own warning; a good spline
  // leaves nothing pending.
  std::memset(gwork->pendingcode, ' ', sizeof gwork->pendingcode);
  std::vector<std::pair<double, double>> nine;
  for (int i = 0; i < 9; ++i) nine.emplace_back(i * 10.0, (i % 2) * 10.0);
  r = read(drawing(clampedspline(8, nine)));
  EXPECT_FALSE(r->items().empty());
  EXPECT_EQ(std::string(gwork->pendingcode, 6), "IMERR2");
  std::memset(gwork->pendingcode, ' ', sizeof gwork->pendingcode);
  r = read(drawing(clampedspline(3, {{0, 0}, {10, 10}, {20, 0}, {30, 10}})));
  EXPECT_FALSE(r->items().empty());
  EXPECT_EQ(std::string(gwork->pendingcode, 6), "      ");
}

// A SPLINE given only by the points it passes through (no knots, no control
// points, as many programs write it) becomes Beziers through those points.
TEST(DxfRead, SplinesByFitPoints) {
  struct Case {
    const char* what;
    std::string extra;  // groups after the fit points
    int degree;
  } cases[] = {
      {"free ends", "", 3},
      {"end tangents", groups({{12, "0"}, {22, "1"}, {32, "0"}, {13, "0"}, {23, "-1"}, {33, "0"}}), 3},
      {"degree 1", "", 1},
  };
  const double fit[4][2] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
  for (const Case& k : cases) {
    std::string sp = groups({{0, "SPLINE"}, {8, "0"}, {70, "0"}, {71, std::to_string(k.degree)}, {72, "0"},
                             {73, "0"}, {74, "5"}});
    for (int i = 0; i < 4; ++i)
      sp += groups({{11, std::to_string(fit[i][0])}, {21, std::to_string(fit[i][1])}, {31, "0"}});
    // A point that repeats the one before it adds no piece.
    sp += groups({{11, "30"}, {21, "10"}, {31, "0"}}) + k.extra;
    auto r = read(drawing(sp + line("0", 0, 0, 1, 0)));
    EXPECT_EQ(r->code, "      ") << k.what;
    std::vector<zitem*> items = r->items();
    ASSERT_EQ(items.size(), 4u) << k.what;  // three pieces and the line after them
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(items[i]->type, ITEM_BEZIER) << k.what;
      const zbezieritem* b = asbezier(items[i]);
      EXPECT_NEAR(b->p[0].x, fit[i][0], 1e-4) << k.what << i;
      EXPECT_NEAR(b->p[0].y, fit[i][1], 1e-4) << k.what << i;
      EXPECT_NEAR(b->p[3].x, fit[i + 1][0], 1e-4) << k.what << i;
      EXPECT_NEAR(b->p[3].y, fit[i + 1][1], 1e-4) << k.what << i;
      if (i > 0 && k.degree > 1) {
        // Smooth at the point: the control points on either side in line.
        const zbezieritem* a = asbezier(items[i - 1]);
        const double ux = a->p[3].x - a->p[2].x, uy = a->p[3].y - a->p[2].y;
        const double vx = b->p[1].x - b->p[0].x, vy = b->p[1].y - b->p[0].y;
        EXPECT_NEAR(ux * vy - uy * vx, 0.0, 1e-3) << k.what << i;
        EXPECT_GT(ux * vx + uy * vy, 0.0) << k.what << i;
      }
    }
    const zbezieritem* first = asbezier(items[0]);
    const zbezieritem* last = asbezier(items[2]);
    if (k.degree == 1) {
      EXPECT_NEAR(first->p[1].x, 10.0 / 3, 1e-4);
      EXPECT_NEAR(first->p[1].y, 10.0 / 3, 1e-4);
    } else if (!k.extra.empty()) {
      // The curve leaves straight up and arrives heading down.
      EXPECT_NEAR(first->p[1].x, 0, 1e-4);
      EXPECT_GT(first->p[1].y, 0);
      EXPECT_NEAR(last->p[2].x, 30, 1e-4);
      EXPECT_GT(last->p[2].y, 10);
    } else {
      // A free end leaves towards the next point.
      EXPECT_GT(first->p[1].x, 0);
      EXPECT_GT(first->p[1].y, 0);
    }
    EXPECT_EQ(items[3]->type, ITEM_LINE) << k.what;
  }
  // A fit-point spline of one point gives nothing, and the file reads on.
  auto r = read(drawing(groups({{0, "SPLINE"}, {8, "0"}, {71, "3"}, {72, "0"}, {73, "0"}, {74, "1"}, {11, "1"},
                                {21, "1"}, {31, "0"}}) +
                        line("0", 0, 0, 1, 0)));
  EXPECT_EQ(r->code, "      ");
  ASSERT_EQ(r->items().size(), 1u);
}

TEST(DxfRead, TextCodesAndItemHelpers) {
  struct {
    const char* in;
    const char* out;
    int change;
  } cases[] = {
      {"A\\PB", "A{nl}B", 2}, {"%%c25", "DIA25", 0}, {"100%%%", "100%", -2},
      {"%%uX%%o", "X", -6},   {"\\A1;T", "T", -4},  {"<>", "{V}", 1},
  };
  for (const auto& c : cases) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%s", c.in);
    EXPECT_EQ(dxftranslatetext(buf), c.change) << c.in;
    EXPECT_STREQ(buf, c.out);
  }
  char big[512];
  std::memset(big, '<', 510);
  big[510] = '>';
  big[511] = '\0';
  dxftranslatetext(big);
  EXPECT_LE(std::strlen(big), 511u);

  zitem* arc = nullptr;
  dxfnewlineitem(0, 0, 2, 0, 2, &arc, 5, 1.0f);
  EXPECT_NEAR(geom(arc).centrex, 1, 1e-5);
  EXPECT_NEAR(geom(arc).centrey, 0, 1e-5);
  EXPECT_NEAR(geom(arc).radius, 1, 1e-5);
  freeimportitems(arc);
  dxfnewlineitem(1, 1, 1, 1, 2, &arc, 5, 0.5f);
  EXPECT_FLOAT_EQ(geom(arc).radius, -1);
  EXPECT_FLOAT_EQ(geom(arc).length, 0);
  freeimportitems(arc);

  char name[300];
  dxfcleanname("*U12", name, sizeof name);
  EXPECT_STREQ(name, "U12");
  dxfcleanname("../../etc/passwd", name, sizeof name);
  EXPECT_STREQ(name, "passwd");
  dxfcleanname("..", name, sizeof name);
  EXPECT_STREQ(name, "BLOCK");
  char num[16] = "PL";
  dxfappendnumber(num, 100);
  EXPECT_STREQ(num, "PL100");
  char padded[8] = "ab";
  dxfpadtext(padded, 4);
  EXPECT_STREQ(padded, "ab  ");
  zmoduletag tag;
  dxfinittag(&tag);
  EXPECT_EQ(std::string(tag.id, 4), "DXFc");
  EXPECT_EQ(tag.zero, 0);
}

TEST(DxfRead, TextsAndFonts) {
  const std::string styles = section(
      "TABLES", "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nSTANDARD\n70\n0\n3\nromans.shx\n0\nSTYLE\n2\nCAPS\n70\n0\n3\n"
                "ROMANS.SHX\n0\nENDTAB\n");
  const std::string t1 = groups({{0, "TEXT"}, {8, "0"}, {1, "AB"}, {10, "0"}, {20, "0"}, {40, "2"}, {72, "1"},
                                 {73, "0"}, {11, "5"}, {21, "5"}, {41, "1"}});
  const std::string t2 = groups({{0, "TEXT"}, {8, "0"}, {1, "X"}, {7, "CAPS"}, {10, "0"}, {20, "0"}, {40, "2"}});
  const std::string blank = groups({{0, "TEXT"}, {8, "B"}, {1, "   "}, {10, "0"}, {20, "0"}, {40, "2"}});
  const std::string mt = groups({{0, "MTEXT"}, {8, "0"}, {1, "L1\\PL2"}, {10, "10"}, {20, "10"}, {40, "2"},
                                 {41, "50"}, {71, "1"}});
  auto r = read(drawing(t1 + t2 + blank + mt, styles));
  std::vector<zitem*> items = r->items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(r->attributes().size(), 2u);  // the blank text's layer counts
  const ztextitem* a = astext(items[0]);
  EXPECT_EQ(a->justify / 1000, 7);
  EXPECT_EQ(a->justify % 1000, 41);  // Helvetica
  EXPECT_FLOAT_EQ(a->cell.anchorx, 5);
  EXPECT_FLOAT_EQ(a->cell.anchory, 5 - 0.35f * 2);
  EXPECT_FLOAT_EQ(a->widthscale, 1.32f);
  // Capitals are no font file of the map.
  EXPECT_EQ(astext(items[1])->justify % 1000, 42);  // Courier
  const ztextitem* m = astext(items[2]);
  EXPECT_EQ(text(m), "L1{nl}L2");
  EXPECT_FLOAT_EQ(m->cell.anchorx, 10 - 0.31f * 2);
  EXPECT_FLOAT_EQ(m->cell.anchory, 10 - 0.35f * 2);
  EXPECT_EQ(text(r->fonts), "Helvetica");

  // Inline MTEXT fonts are added once.
  const std::string f = groups({{0, "MTEXT"}, {8, "0"}, {1, "{\\fArial|b1|i0|c0|p34;Hello}"}, {10, "0"}, {20, "0"},
                                {40, "2"}, {41, "9"}});
  r = read(drawing(f + f));
  items = r->items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(text(items[0]), "Hello");
  EXPECT_EQ(astext(items[0])->justify % 1000, 43);
  EXPECT_EQ(astext(items[1])->justify % 1000, 43);
  EXPECT_EQ(text(r->fonts->next->next), "Arial|b1|i0");

  // A TEXT's vertical justification is its group 73, an ATTRIB's its 74
  // (an ATTRIB's 73 is its field length): both top right here, code 2.
  const std::string tx = groups({{0, "TEXT"}, {8, "0"}, {1, "T"}, {10, "0"}, {20, "0"}, {40, "2"}, {72, "2"},
                                 {11, "5"}, {21, "5"}, {73, "3"}, {74, "1"}});
  const std::string at = groups({{0, "ATTRIB"}, {8, "0"}, {1, "A"}, {10, "0"}, {20, "0"}, {40, "2"}, {72, "2"},
                                 {11, "5"}, {21, "5"}, {74, "3"}, {73, "1"}, {2, "TAG"}});
  r = read(drawing(tx + at));
  items = r->items();
  ASSERT_EQ(items.size(), 2u);
  for (zitem* i : items) {
    EXPECT_EQ(astext(i)->justify / 1000, 2) << text(i);
    EXPECT_FLOAT_EQ(astext(i)->cell.anchory, 5 + 0.35f * 2.2f) << text(i);  // "txt": height 1.1
  }
}

TEST(DxfRead, BlocksInsertsAndLeaders) {
  const std::string blocks = section(
      "BLOCKS", groups({{0, "BLOCK"}, {8, "0"}, {2, "B1"}, {70, "0"}, {10, "10"}, {20, "10"}}) +
                    line("0", 10, 10, 20, 10) + "0\nENDBLK\n" +
                    groups({{0, "BLOCK"}, {8, "0"}, {2, "../up/EV*IL"}, {70, "0"}, {10, "0"}, {20, "0"}}) +
                    line("0", 0, 0, 1, 1) + "0\nENDBLK\n");
  const std::string ents =
      groups({{0, "INSERT"}, {8, "0"}, {2, "B1"}, {10, "5"}, {20, "5"}, {50, "90"}}) +
      groups({{0, "INSERT"}, {8, "0"}, {2, "B1"}, {10, "0"}, {20, "0"}, {41, "2"}, {42, "1"}}) +
      groups({{0, "INSERT"}, {8, "0"}, {2, "NOPE"}, {10, "1"}, {20, "2"}}) +
      groups({{0, "INSERT"}, {8, "0"}, {2, "../up/EV*IL"}, {10, "0"}, {20, "0"}}) +
      groups({{0, "LEADER"}, {8, "0"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}, {10, "1"}, {20, "1"}});
  auto r = read(drawing(ents, blocks));
  EXPECT_EQ(r->code, "      ");
  ASSERT_EQ(r->count, 3);
  EXPECT_STREQ(r->table[1].name, "B1");
  EXPECT_STREQ(r->table[2].name, "EVIL");
  std::vector<zitem*> blk = r->items(1);
  ASSERT_EQ(blk.size(), 1u);
  EXPECT_FLOAT_EQ(geom(blk[0]).startx, 0);
  EXPECT_FLOAT_EQ(geom(blk[0]).endx, 10);
  EXPECT_FLOAT_EQ(geom(blk[0]).endy, 0);
  std::vector<zitem*> items = r->items();
  ASSERT_EQ(items.size(), 8u);
  const zsectionitem* inc = assection(items[0]);
  EXPECT_EQ(inc->include, 1);
  EXPECT_STREQ(inc->u.filename, "B1");
  EXPECT_FLOAT_EQ(inc->placement.tx, 5);
  EXPECT_NEAR(inc->placement.m11, 0, 1e-6);
  EXPECT_NEAR(inc->placement.m12, -1, 1e-6);
  EXPECT_NEAR(inc->placement.m21, 1, 1e-6);
  EXPECT_EQ(std::string(assection(items[1])->name, 3), "BL2");
  EXPECT_FLOAT_EQ(geom(items[2]).endx, 20);  // the copy, scaled by 2
  EXPECT_EQ(items[3]->type, ITEM_SECEND);
  EXPECT_EQ(text(items[4]), "NOPE");
  EXPECT_STREQ(assection(items[5])->u.filename, "EVIL");
  // The leader: the last segment first, the head on the first vertex.
  EXPECT_EQ(items[6]->type, ITEM_ARROW);
  EXPECT_FLOAT_EQ(asarrow(items[6])->headsize, 0);
  EXPECT_FLOAT_EQ(asarrow(items[7])->headsize, 0.18f);
  EXPECT_FLOAT_EQ(asarrow(items[7])->end.x, 0);
}

TEST(DxfRead, TooManyBlocks) {
  std::string blocks, ents;
  for (int i = 0; i < kImportDesigns; ++i) {
    const std::string n = "K" + std::to_string(i);
    blocks += groups({{0, "BLOCK"}, {8, "0"}, {2, n}, {70, "0"}, {10, "0"}, {20, "0"}}) + line("0", 0, 0, 1, 0) +
              "0\nENDBLK\n";
    ents += groups({{0, "INSERT"}, {8, "0"}, {2, n}, {10, "0"}, {20, "0"}});
  }
  auto r = read(drawing(ents, section("BLOCKS", blocks)));
  EXPECT_EQ(r->code, "UIDTMB");
  EXPECT_EQ(r->count, kImportDesigns);
}

TEST(DxfRead, DamagedInput) {
  // Cut records, impossible numbers and huge counts: a code or nothing.
  const std::string cut = drawing(line("0", 0, 0, 1, 0)).substr(0, 45);
  auto r = read(cut);
  EXPECT_TRUE(r->code == "ERROR!" || r->code == "UIMISF") << r->code;
  r = read(drawing(groups({{0, "LINE"}, {8, "0"}, {10, "nan"}, {20, "1e999"}, {11, "1"}, {21, "1"}}) +
                   groups({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2147483648"}, {10, "0"}, {20, "0"}}) +
                   groups({{0, "CIRCLE"}, {8, "0"}, {10, "3e38"}, {20, "3e38"}, {40, "3e38"}}) +
                   groups({{0, "SPLINE"}, {8, "0"}, {71, "2147483647"}, {72, "3"}, {73, "3"}})));
  EXPECT_EQ(r->code, "      ");
  for (zitem* i : r->items()) {
    if (i->type == ITEM_LINE) {
      EXPECT_TRUE(std::isfinite(geom(i).startx));
    }
  }
  std::string longline(100000, 'x');
  r = read(drawing("0\nTEXT\n8\n0\n1\n" + longline + "\n10\n0\n20\n0\n40\n1\n"));
  EXPECT_EQ(r->code, "      ");
  ASSERT_EQ(r->items().size(), 1u);
  EXPECT_LE(text(r->items()[0]).size(), 511u);
  r = read("");
  EXPECT_EQ(r->code, "UIMISF");
}

TEST(DxfRead, BlockRingsAndRunawayCopies) {
  // Two blocks placing each other: the ring is broken, each stays a design.
  const std::string ring = section(
      "BLOCKS", groups({{0, "BLOCK"}, {8, "0"}, {2, "A"}, {70, "0"}, {10, "0"}, {20, "0"}}) + line("0", 0, 0, 1, 0) +
                    groups({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}) + "0\nENDBLK\n" +
                    groups({{0, "BLOCK"}, {8, "0"}, {2, "B"}, {70, "0"}, {10, "0"}, {20, "0"}}) + line("0", 0, 0, 1, 0) +
                    groups({{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "0"}, {20, "0"}}) +
                    groups({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}}) + "0\nENDBLK\n");
  auto r = read(drawing(groups({{0, "INSERT"}, {8, "0"}, {2, "A"}, {10, "0"}, {20, "0"}}), ring));
  EXPECT_EQ(r->code, "      ");
  ASSERT_EQ(r->count, 3);
  int includes = 0;
  for (int d = 0; d < 3; ++d)
    for (zitem* i : r->items(d)) {
      if (i->type == ITEM_SECTION && assection(i)->include != 0) ++includes;
    }
  EXPECT_EQ(includes, 2);  // the drawing's A, A's B; B's A and B's B go

  // Each block placing the one before twice, stretched: the copies double
  // with every level until the reader gives up.
  std::string blocks = groups({{0, "BLOCK"}, {8, "0"}, {2, "K0"}, {70, "0"}, {10, "0"}, {20, "0"}}) +
                       line("0", 0, 0, 1, 0) + "0\nENDBLK\n";
  for (int k = 1; k < 40; ++k) {
    blocks += groups({{0, "BLOCK"}, {8, "0"}, {2, "K" + std::to_string(k)}, {70, "0"}, {10, "0"}, {20, "0"}});
    for (int c = 0; c < 2; ++c)
      blocks += groups({{0, "INSERT"}, {8, "0"}, {2, "K" + std::to_string(k - 1)}, {10, "0"}, {20, "0"}, {41, "2"}});
    blocks += "0\nENDBLK\n";
  }
  r = read(drawing("", section("BLOCKS", blocks)));
  EXPECT_EQ(r->code, "UIMISF");
}

TEST(DxfRead, ExtrusionsEllipsesAndDimensionBlocks) {
  // A circle seen from below: its object x axis points the other way.
  auto r = read(drawing(groups({{0, "CIRCLE"}, {8, "0"}, {10, "10"}, {20, "0"}, {40, "2"}, {210, "0"},
                                {220, "0"}, {230, "-1"}})));
  ASSERT_EQ(r->items().size(), 1u);
  EXPECT_NEAR(geom(r->items()[0]).centrex, -10, 1e-4);
  EXPECT_NEAR(geom(r->items()[0]).radius, 2, 1e-4);

  // A whole ellipse of axes 20 and 10 about (5, 5): a closed chain of arcs
  // inside its box.
  r = read(drawing(groups({{0, "ELLIPSE"}, {8, "0"}, {10, "5"}, {20, "5"}, {11, "20"}, {21, "0"}, {40, "0.5"},
                           {41, "0"}, {42, "6.2831853"}})));
  std::vector<zitem*> items = r->items();
  ASSERT_GE(items.size(), 4u);
  EXPECT_NEAR(geom(items.front()).startx, 25, 1e-3);
  EXPECT_NEAR(geom(items.back()).endx, 25, 1e-3);
  for (zitem* i : items) {
    EXPECT_LE(std::fabs(geom(i).endx - 5), 20.01f);
    EXPECT_LE(std::fabs(geom(i).endy - 5), 10.01f);
  }

  // A dimension whose definition points all lie at the origin is the
  // drawing of its block, whose lines have colour 20.
  const std::string blocks =
      section("BLOCKS", groups({{0, "BLOCK"}, {8, "0"}, {2, "*D1"}, {70, "1"}, {10, "0"}, {20, "0"}}) +
                            line("0", 0, 0, 30, 0) + "0\nENDBLK\n");
  r = read(drawing(groups({{0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {70, "0"}, {10, "0"}, {20, "0"}, {11, "0"},
                           {21, "0"}}),
                   blocks));
  items = r->items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->type, ITEM_LINE);
  EXPECT_FLOAT_EQ(geom(items[0]).endx, 30);
  const std::vector<std::string> a = r->attributes();
  EXPECT_EQ(a[static_cast<size_t>(ashdr(items[0])->typecode) - 1].substr(67), " 20");
}

TEST(DxfRead, BlockNamesThatMeetWhenCleaned) {
  // "P#1" and "p1" both clean to the letters of "P1": each keeps a design
  // of its own, and each INSERT places its own block.
  const std::string blocks =
      section("BLOCKS", groups({{0, "BLOCK"}, {8, "0"}, {2, "P#1"}, {70, "0"}, {10, "0"}, {20, "0"}}) +
                            line("0", 0, 0, 1, 0) + "0\nENDBLK\n" +
                            groups({{0, "BLOCK"}, {8, "0"}, {2, "p1"}, {70, "0"}, {10, "0"}, {20, "0"}}) +
                            line("0", 0, 0, 2, 0) + "0\nENDBLK\n");
  auto r = read(drawing(groups({{0, "INSERT"}, {8, "0"}, {2, "P#1"}, {10, "0"}, {20, "0"}}) +
                            groups({{0, "INSERT"}, {8, "0"}, {2, "p1"}, {10, "0"}, {20, "0"}}),
                        blocks));
  ASSERT_EQ(r->count, 3);
  EXPECT_STREQ(r->table[1].name, "P1");
  EXPECT_STREQ(r->table[2].name, "p1_2");
  std::vector<zitem*> items = r->items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(assection(items[0])->u.filename, "P1");
  EXPECT_STREQ(assection(items[1])->u.filename, "p1_2");
  EXPECT_FLOAT_EQ(geom(r->items(2)[0]).endx, 2);
}

TEST(DxfRead, AnonymousBlocksAndIncompleteHeaders) {
  // "*U12" is the design U12; a header without its flags (70) is no block,
  // so its INSERT shows the name, and the block after it still gets its
  // own entities.
  const std::string blocks = section(
      "BLOCKS", groups({{0, "BLOCK"}, {8, "0"}, {2, "NOFLAGS"}, {10, "0"}, {20, "0"}}) + line("0", 0, 0, 9, 0) +
                    "0\nENDBLK\n" + groups({{0, "BLOCK"}, {8, "0"}, {2, "*U12"}, {70, "1"}, {10, "0"}, {20, "0"}}) +
                    line("0", 0, 0, 3, 0) + "0\nENDBLK\n");
  auto r = read(drawing(groups({{0, "INSERT"}, {8, "0"}, {2, "*U12"}, {10, "1"}, {20, "1"}}) +
                            groups({{0, "INSERT"}, {8, "0"}, {2, "NOFLAGS"}, {10, "2"}, {20, "2"}}),
                        blocks));
  EXPECT_EQ(r->code, "      ");
  ASSERT_EQ(r->count, 2);
  EXPECT_STREQ(r->table[1].name, "U12");
  ASSERT_EQ(r->items(1).size(), 1u);
  EXPECT_FLOAT_EQ(geom(r->items(1)[0]).endx, 3);
  std::vector<zitem*> items = r->items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_STREQ(assection(items[0])->u.filename, "U12");
  ASSERT_EQ(items[1]->type, ITEM_TEXT);
  EXPECT_EQ(text(items[1]), "NOFLAGS");
}

TEST(DxfRead, InsertsOfBlocksDefinedLater) {
  // A block placing a block defined after it: a uniform placement is an
  // include, a stretched one a line of no length; an INSERT of a block
  // defined nowhere shows its name in the INSERT's attribute.
  const std::string blocks = section(
      "BLOCKS", groups({{0, "BLOCK"}, {8, "0"}, {2, "FIRST"}, {70, "0"}, {10, "0"}, {20, "0"}}) +
                    groups({{0, "INSERT"}, {8, "0"}, {2, "LATER"}, {10, "1"}, {20, "1"}}) +
                    groups({{0, "INSERT"}, {8, "0"}, {2, "LATER"}, {10, "2"}, {20, "2"}, {41, "3"}}) +
                    groups({{0, "INSERT"}, {8, "K"}, {2, "NOWHERE"}, {10, "3"}, {20, "3"}}) + "0\nENDBLK\n" +
                    groups({{0, "BLOCK"}, {8, "0"}, {2, "LATER"}, {70, "0"}, {10, "0"}, {20, "0"}}) +
                    line("0", 0, 0, 4, 0) + "0\nENDBLK\n");
  auto r = read(drawing(groups({{0, "INSERT"}, {8, "0"}, {2, "FIRST"}, {10, "0"}, {20, "0"}}), blocks));
  ASSERT_EQ(r->count, 3);
  EXPECT_STREQ(r->table[1].name, "FIRST");
  EXPECT_STREQ(r->table[2].name, "LATER");
  std::vector<zitem*> first = r->items(1);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_STREQ(assection(first[0])->u.filename, "LATER");
  EXPECT_EQ(first[1]->type, ITEM_LINE);
  EXPECT_FLOAT_EQ(geom(first[1]).length, 0);
  EXPECT_EQ(text(first[2]), "NOWHERE");
  EXPECT_EQ(r->attributes()[static_cast<size_t>(ashdr(first[2])->typecode) - 1].substr(0, 2), "K ");
  EXPECT_EQ(astext(first[2])->justify, 6041);
}

namespace {

std::string gconsoletext;
void captureconsole(const uint8_t* bytes, int length) {
  for (int i = 0; i < length; ++i)
    if (bytes[i] >= 32) gconsoletext += static_cast<char>(bytes[i]);
  gconsoletext += '\n';
}

// The drawing read with the console lines it printed.
std::unique_ptr<result> readtold(const std::string& content, std::string* told) {
  gconsoletext.clear();
  const consolesink saved = setconsolesink(captureconsole);
  auto r = read(content);
  flushoutline();
  setconsolesink(saved);
  *told = gconsoletext;
  return r;
}

std::string block(const std::string& name, const std::string& body) {
  return groups({{0, "BLOCK"}, {8, "0"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}}) + body + "0\nENDBLK\n";
}

}  // namespace

// Entities of kinds the reader does not take are counted on one console
// line; a drawing of which nothing is taken fails instead of opening empty.
TEST(DxfRead, EntitiesLeftOutAreToldAndNothingTakenFails) {
  const std::string hatch = groups({{0, "HATCH"}, {8, "0"}, {10, "0"}, {20, "0"}, {2, "SOLID"}});
  const std::string table = groups({{0, "ACAD_TABLE"}, {8, "0"}, {10, "0"}, {20, "0"}});
  const std::string point = groups({{0, "POINT"}, {8, "0"}, {10, "1"}, {20, "2"}});
  const std::string leader = groups({{0, "MULTILEADER"}, {8, "0"}});
  struct {
    const char* what;
    std::string drawing;
    const char* code;
    const char* line;  // the console line, "" for none
    size_t items;
  } cases[] = {
      {"hatches only", drawing(hatch + hatch), "UIDXLO", "  Left out of the drawing: 2 HATCH", 0},
      {"a table and points", drawing(table + point + point), "UIDXLO",
       "  Left out of the drawing: 1 ACAD_TABLE, 2 POINT", 0},
      {"a line among them", drawing(hatch + line("0", 0, 0, 5, 0) + leader), "      ",
       "  Left out of the drawing: 1 HATCH, 1 MULTILEADER", 1},
      // The block's hatch is the drawing's; the unused block's solid is not.
      {"a placed block of a hatch",
       drawing(groups({{0, "INSERT"}, {8, "0"}, {2, "H"}, {10, "0"}, {20, "0"}}),
               section("BLOCKS", block("H", hatch) + block("UNUSED", groups({{0, "3DSOLID"}, {8, "0"}})))),
       "UIDXLO", "  Left out of the drawing: 1 HATCH", 0},
      {"an empty drawing", drawing(""), "      ", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string told;
    auto r = readtold(c.drawing, &told);
    EXPECT_EQ(r->code, c.code);
    EXPECT_EQ(told, c.line[0] != '\0' ? std::string(c.line) + "\n" : std::string());
    size_t drawn = 0;
    for (zitem* i : r->items())
      if (i->type != ITEM_SECTION && i->type != ITEM_SECEND) ++drawn;
    EXPECT_EQ(drawn, c.items);
  }
  // Many kinds keep to one line of the console.
  std::string many;
  for (const char* k : {"HATCH", "ACAD_TABLE", "MULTILEADER", "IMAGE", "WIPEOUT", "3DSOLID", "REGION", "MESH"})
    many += groups({{0, k}, {8, "0"}});
  std::string told;
  auto r = readtold(drawing(many), &told);
  EXPECT_EQ(r->code, "UIDXLO");
  EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_LE(told.size(), 80u) << told;
  EXPECT_NE(told.find(" more"), std::string::npos) << told;
}

// MTEXT: the text's own groups count, not those of the embedded object of
// the newest releases; the reference width may be missing; paragraphs are
// lines and the inline codes go, leaving the text (semicolons included).
TEST(DxfRead, MtextTextsAndPlaces) {
  struct {
    const char* raw;
    const char* text;
  } texts[] = {
      {"L1\\PL2", "L1{nl}L2"},
      {"\\pxqc;Line1\\PLine2", "Line1{nl}Line2"},
      {"{\\fArial|b1|i0|c0|p34;Hello}", "Hello"},
      {"A;B", "A;B"},
      {"\\A1;{\\H2.5x;\\C1;Big} small", "Big small"},
      {"\\S1^2; inch, 50%%d <>", "1/2 inch, 50{o} {V}"},
      {"a\\~b \\\\ \\{c\\}", "a b \\ {c}"},
      {"\\LUnder\\l \\Oover\\o", "Under over"},
      {"45\\U+00B0", "45\xA1\xE3"},
      {"\\M+5B0A1", "\xB0\xA1"},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(t.raw);
    auto r = read(drawing(groups({{0, "MTEXT"}, {8, "0"}, {10, "5"}, {20, "6"}, {40, "2"}, {71, "7"}, {1, t.raw}})));
    ASSERT_EQ(r->items().size(), 1u);
    EXPECT_EQ(text(r->items()[0]), t.text);
  }
  // A text of the newest release: its embedded object comes last with other
  // points and sizes. Attachment 7 (bottom left) moves the point by
  // (-0.31, +0.35) sizes.
  const std::string newest = groups({{0, "MTEXT"}, {5, "2A"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbMText"},
                                     {10, "100"}, {20, "50"}, {30, "0"}, {40, "2.5"}, {41, "60"}, {71, "7"},
                                     {1, "ABC"}, {73, "1"}, {44, "1"}, {101, "Embedded Object"}, {70, "1"},
                                     {10, "1"}, {20, "0"}, {30, "0"}, {11, "100"}, {21, "50"}, {31, "0"},
                                     {40, "60"}, {41, "8"}, {46, "0"}, {71, "1"}, {72, "1"}});
  auto r = read(drawing(newest));
  ASSERT_EQ(r->items().size(), 1u);
  const ztextitem* m = astext(r->items()[0]);
  // Its style's font (none: "txt", Courier) is 1.1 times as high.
  EXPECT_FLOAT_EQ(m->cell.size, 2.5f * 1.1f);
  EXPECT_FLOAT_EQ(m->cell.anchorx, 100 - 0.31f * m->cell.size);
  EXPECT_FLOAT_EQ(m->cell.anchory, 50 + 0.35f * m->cell.size);
  EXPECT_EQ(m->justify / 1000, 6);
  // Without the reference width; turned by its direction or its angle.
  struct {
    std::pair<int, std::string> turn;
    float angle;
  } turns[] = {{{11, "0"}, 1.5707964f}, {{50, "30"}, 0.5235988f}};
  for (const auto& t : turns) {
    std::string d = groups({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {71, "5"}, {1, "X"}, t.turn});
    if (t.turn.first == 11) d += groups({{21, "1"}});
    r = read(drawing(d));
    ASSERT_EQ(r->items().size(), 1u);
    EXPECT_NEAR(astext(r->items()[0])->cell.angle, t.angle, 1e-6);
  }
}

// Texts of the newer releases are UTF-8, of older ones in the code page
// their header names: both come in as the core's own.
TEST(DxfRead, TextsInTheFilesCodePage) {
  const std::string utf8 = groups({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "50\xC2\xB0"}});
  const std::string latin = groups({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "50\xB0"}});
  const std::string gbk = groups({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "50\xA1\xE3"}});
  struct {
    std::string header, entity;
  } cases[] = {
      {groups({{9, "$ACADVER"}, {1, "AC1032"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}), utf8},
      {groups({{9, "$ACADVER"}, {1, "AC1015"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}}), latin},
      {groups({{9, "$ACADVER"}, {1, "AC1009"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_936"}}), gbk},
      {"", gbk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    auto r = read(drawing(c.entity, section("HEADER", c.header)));
    ASSERT_EQ(r->items().size(), 1u);
    EXPECT_EQ(text(r->items()[0]), "50\xA1\xE3");
  }
}

// An ellipse is cut into as many arcs as the core's ellipse step rule asks
// for a deviation of 0.05, and never into pieces of a quarter turn or more.
TEST(DxfRead, EllipsePiecesFollowTheEllipseStepRule) {
  struct row {
    const char* major;
    const char* ratio;
    const char* end;
    float a, r, sweep;
  } const rows[] = {
      {"100", "0.5", "6.2831853", 100, 0.5f, 6.2831853f},
      {"10", "0.2", "1.5", 10, 0.2f, 1.5f},
      {"10", "1", "6.2831853", 10, 1.0f, 6.2831853f},   // a circle: one piece by the rule
      {"0.5", "0.9", "6.2831853", 0.5f, 0.9f, 6.2831853f},
  };
  for (const row& w : rows) {
    auto r = read(drawing(groups({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, w.major}, {21, "0"},
                                  {40, w.ratio}, {41, "0"}, {42, w.end}})));
    float step = 0;
    int rule = 0;
    iellipsedt_impl(w.a, w.sweep, 1.0f, w.r, 0.05f, &step, &rule);
    const int quarter = static_cast<int>(std::ceil(w.sweep / 1.5707963f - 1e-4f));
    EXPECT_EQ(static_cast<int>(r->items().size()), std::max(rule, quarter)) << w.major << " " << w.ratio;
    for (zitem* i : r->items()) EXPECT_LT(std::fabs(geom(i).sweep), 1.5708f) << w.major << " " << w.ratio;
  }
}

// Geometry the plain reading of the groups would get wrong.
TEST(DxfRead, EllipsesArraysAndElevations) {
  // An elliptical arc whose end parameter is below its start still runs
  // forwards: 0.5 short of a full turn, not 0.5 backwards.
  auto r = read(drawing(groups({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"},
                                {40, "1"}, {41, "1"}, {42, "0.5"}})));
  float length = 0, sweep = 0;
  for (zitem* i : r->items()) {
    length += geom(i).length;
    sweep += geom(i).sweep;
  }
  EXPECT_NEAR(length, 10.0f * (6.2831853f - 0.5f), 0.01f);
  EXPECT_GT(sweep, 0.0f);
  // Seen from behind (normal -z) a quarter from the major axis ends below
  // the centre.
  r = read(drawing(groups({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {40, "0.5"},
                           {41, "0"}, {42, "1.5707963"}, {210, "0"}, {220, "0"}, {230, "-1"}})));
  ASSERT_FALSE(r->items().empty());
  EXPECT_NEAR(geom(r->items().front()).startx, 10.0f, 1e-3);
  EXPECT_NEAR(geom(r->items().back()).endx, 0.0f, 1e-3);
  EXPECT_NEAR(geom(r->items().back()).endy, -5.0f, 1e-3);

  // An array insert: three columns 20 apart, two rows 10 apart, turned 90.
  const std::string blocks = section("BLOCKS", block("B", line("0", 0, 0, 1, 0)));
  r = read(drawing(groups({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "5"}, {20, "5"}, {50, "90"}, {70, "3"},
                           {71, "2"}, {44, "20"}, {45, "10"}}),
                   blocks));
  std::vector<std::pair<int, int>> at;
  for (zitem* i : r->items()) {
    if (i->type == ITEM_SECTION && assection(i)->include != 0)
      at.emplace_back(std::lround(assection(i)->placement.tx), std::lround(assection(i)->placement.ty));
  }
  const std::vector<std::pair<int, int>> want = {{5, 5}, {5, 25}, {5, 45}, {-5, 5}, {-5, 25}, {-5, 45}};
  EXPECT_EQ(at, want);

  // A circle 10 above its plane under a tilted extrusion: the plane's
  // shift shows in the drawing, round the circle's seen outline (an
  // ellipse 4.8 wide and 6 high).
  r = read(drawing(groups({{0, "CIRCLE"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "10"}, {40, "3"}, {210, "0.6"},
                           {220, "0"}, {230, "0.8"}})));
  ASSERT_FALSE(r->items().empty());
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (zitem* i : r->items()) {
    x0 = std::min(x0, geom(i).startx);
    x1 = std::max(x1, geom(i).startx);
    y0 = std::min(y0, geom(i).starty);
    y1 = std::max(y1, geom(i).starty);
  }
  EXPECT_NEAR((x0 + x1) / 2, 6.0f, 0.01f);
  EXPECT_NEAR((y0 + y1) / 2, 0.0f, 0.01f);
  EXPECT_NEAR(x1 - x0, 4.8f, 0.05f);
  EXPECT_NEAR(y1 - y0, 6.0f, 0.05f);
}

// Dimension texts, number formats and kinds from the style in force, its
// per-entity overrides and the header.
TEST(DxfRead, DimensionStylesOverridesAndKinds) {
  const std::string tables = section(
      "TABLES", groups({{0, "TABLE"}, {2, "DIMSTYLE"}, {70, "2"}, {0, "DIMSTYLE"}, {2, "FIRST"}, {70, "0"},
                        {271, "2"}, {78, "8"}, {144, "3"}, {0, "DIMSTYLE"}, {2, "STANDARD"}, {70, "0"}, {271, "3"},
                        {0, "ENDTAB"}}));
  const std::string hdr = section("HEADER", groups({{9, "$DIMLFAC"}, {40, "2"}}));
  auto dim = [](const std::string& extra, const std::string& kind = "0") {
    return groups({{0, "DIMENSION"}, {8, "0"}, {70, kind}, {50, "0"}, {10, "0"}, {20, "20"}, {11, "50"}, {21, "22"},
                   {13, "0"}, {23, "0"}, {14, "12.5"}, {24, "0"}}) +
           extra;
  };
  // No style named: the first of the table; DIMZIN bit 3 set keeps DIMDEC.
  // An override changes DIMUNIT and DIMZIN of a copy of that same style.
  const std::string ovr = groups({{1000, "DSTYLE"}, {1002, "{"}, {1070, "270"}, {1070, "4"}, {1070, "78"},
                                  {1070, "0"}, {1002, "}"}});
  auto r = read(drawing(dim("") + dim(ovr) + dim("", "7") +
                            groups({{0, "DIMENSION"}, {8, "0"}, {70, "0"}, {10, "0"}, {20, "20"}, {11, "50"},
                                    {21, "22"}, {33, "5"}}) +
                            dim("1\nABC\n", "70"),
                        hdr + tables));
  EXPECT_EQ(r->code, "      ");
  const std::vector<zitem*> items = r->items();
  ASSERT_EQ(items.size(), 3u) << "none of kind 7 and none with a z value";
  const zdimitem* plain = asdim(items[0]);
  EXPECT_EQ(plain->format, 2);
  // $DIMLFAC 2 on an empty text of a dimension measuring 12.5: the first
  // style's own factor is not the factor of a dimension that names no style.
  EXPECT_EQ(std::string(plain->text, static_cast<size_t>(plain->textlen)), "25.00");
  EXPECT_EQ(asdim(items[1])->format, 2 + 20480);
  // An ordinate (kind 6) with bit 6 set: an x ordinate, its text turned.
  const zdimitem* ord = asdim(items[2]);
  EXPECT_EQ(ord->type, ITEM_DIM1);
  EXPECT_NEAR(ord->cell.angle, 1.5707964f, 1e-5f);
  EXPECT_FLOAT_EQ(ord->pts.a.x, 0);
  EXPECT_FLOAT_EQ(ord->pts.a.y, 22);
  EXPECT_FLOAT_EQ(ord->pts.b.x, 0);
}
