// Bridged rule lines in workspace saves: older revisions cut every bridged
// line into its rule pieces, revision 4 on only the lines whose bridge or
// nick widths change; either way the pieces go into a "B<number>" section.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgeexpand.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/rulekinds.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrecords.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

std::string temppath(const char* leaf) {
  return ::testing::TempDir() + "bridgedlines_" + std::to_string(::getpid()) + "_" + leaf;
}

std::vector<uint8_t> readall(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct docholder {
  zdoc_tag* doc;
  docholder() {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
  }
  ~docholder() {
    if (getcurdoc() == doc) setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
  }
  void root() {
    zitem* s = newsectionitem();
    std::memset(assection(s)->name, ' ', 10);
    zitem* slot = s;
    doc->rootsection = makeitemnode(doc, &slot);
    doc->loaded = 1;
  }
  zlineitem* line(int num, float y) {
    zlineitem* l = newlinexy(0.0f, y, 100.0f, y);
    l->itemnum = static_cast<uint16_t>(num);
    l->typecode = 1;
    l->pointage = 2;
    additemnode(doc, l, doc->rootsection, nullptr);
    return l;
  }
};

// Bridges (second list) and nicks (first list) with their single widths.
void setbridges(zlineitem* line, const std::vector<std::pair<float, float>>& bridges,
                const std::vector<std::pair<float, float>>& nicks, bool varying) {
  static zbridgedata rec;
  rec = zbridgedata{};
  rec.kind = 3;
  rec.varying = static_cast<int16_t>(varying);
  rec.count = static_cast<int16_t>(bridges.size());
  rec.nickcount = static_cast<int16_t>(nicks.size());
  rec.width = bridges.empty() ? 0.0f : bridges[0].second;
  rec.nickwidth = nicks.empty() ? 0.0f : nicks[0].second;
  for (size_t k = 0; k < bridges.size(); ++k) {
    rec.centres[k] = bridges[k].first;
    rec.widths[k] = bridges[k].second;
  }
  for (size_t k = 0; k < nicks.size(); ++k) {
    rec.nickcentres[k] = nicks[k].first;
    rec.nickwidths[k] = nicks[k].second;
  }
  setitembridges(&rec, line);
  line->bridgekind = 3;
}

// The design's area of a key: file offsets [start, end).
std::pair<size_t, size_t> area(const std::vector<uint8_t>& f, int key) {
  const int32_t toc = wsget32(&f[20]) - 1024;
  for (int32_t at = toc; wsget16(&f[static_cast<size_t>(at)]) > 0; at += 10) {
    if (wsget16(&f[static_cast<size_t>(at)]) == key)
      return {static_cast<size_t>(wsget32(&f[static_cast<size_t>(at + 2)]) - 1024),
              static_cast<size_t>(wsget32(&f[static_cast<size_t>(at + 6)]) - 1024)};
  }
  return {0, 0};
}

struct record {
  size_t at;  // file offset
  std::vector<uint8_t> bytes;
};

std::vector<record> records(const std::vector<uint8_t>& f) {
  std::vector<record> out;
  auto [start, end] = area(f, kWsKeyRecords);
  for (size_t p = start; p < end;) {
    if (f[p] == 0) {
      p = (p / 1024 + 1) * 1024;
      continue;
    }
    const int len = wsrecordlength(f[p], f[p + 1]);
    if (len <= 0) break;
    out.push_back({p, std::vector<uint8_t>(f.begin() + static_cast<long>(p), f.begin() + static_cast<long>(p) + len)});
    p += static_cast<size_t>(len);
  }
  return out;
}

struct sectentry {
  std::string name;
  float xmin, xmax, ymin, ymax;
  size_t start, end;  // file offsets of its records
};

std::vector<sectentry> sections(const std::vector<uint8_t>& f) {
  std::vector<sectentry> out;
  auto [start, end] = area(f, kWsKeySections);
  for (size_t p = start; p + kWsSectEntrySize <= end; p += kWsSectEntrySize) {
    const uint8_t* e = &f[p];
    auto real = [](const uint8_t* q) {
      const uint32_t u = static_cast<uint32_t>(wsget32(q));
      float v;
      std::memcpy(&v, &u, 4);
      return v;
    };
    out.push_back({std::string(reinterpret_cast<const char*>(e + 1), 10), real(e + 11), real(e + 15), real(e + 19),
                   real(e + 23), static_cast<size_t>(wsget32(e + 27) - 1024),
                   static_cast<size_t>(wsget32(e + 31) - 1024)});
  }
  return out;
}

// The restored tree flattened: sections with their depth, items.
struct node {
  int depth;
  const zsechead* header;
  const zitemtree* tree;
  const zitem* item;
};

void flatten(const zitemtree* n, int depth, std::vector<node>& out) {
  if (n == nullptr) return;
  if (n->header != nullptr) {
    out.push_back({depth, n->header, n, nullptr});
    flatten(n->left, depth + 1, out);
    flatten(n->right, depth + 1, out);
  } else if (n->kind == TREE_LEAF) {
    out.push_back({depth, nullptr, n, n->item});
  } else {
    flatten(n->left, depth, out);
    flatten(n->right, depth, out);
  }
}

// Restores as the console does; the pending warning is left for the caller
// to look at and then cleared by it.
int restorewithstatus(zdoc_tag* doc, const std::string& path, int* status) {
  clearmsg();
  gwork->pendingcode[0] = ' ';
  char text[kRestoreTextSize + 1] = {0};
  *status = 0;
  int oldformat = 0;
  zdoc_tag* prev = getcurdoc();
  setcurdoc(doc);
  restorefile(doc, path.c_str(), 0, kRestoreInto, nullptr, nullptr, &oldformat, nullptr, 0, 0, 0, text, status,
              nullptr);
  setcurdoc(prev);
  return msgok() ? 1 : 0;
}

// The restored pieces of section `name` at depth 1 (the items right under it).
std::vector<const zlineitem*> piecesof(const std::vector<node>& tree, const std::string& name,
                                       const zitemtree** section) {
  std::vector<const zlineitem*> out;
  for (size_t k = 0; k < tree.size(); ++k) {
    if (tree[k].header == nullptr || std::string(tree[k].header->name, 10) != name) continue;
    *section = tree[k].tree;
    for (size_t j = k + 1; j < tree.size() && tree[j].depth > tree[k].depth; ++j) {
      if (tree[j].item != nullptr && tree[j].item->type == ITEM_LINE) out.push_back(asline(const_cast<zitem*>(tree[j].item)));
    }
  }
  return out;
}

}  // namespace

TEST(BridgedLines, RevisionOneWritesTheRulePiecesAsABSection) {
  const std::string path = temppath("rev1.QRD");
  docholder d;
  d.root();
  d.line(100, 0.0f);
  zlineitem* bridged = d.line(400, 5.0f);
  ASSERT_FALSE(getrulekind(1) >= 2 && getrulekind(1) <= 4);  // no tack bridges
  setbridges(bridged, {{20.0f, 3.0f}, {60.0f, 3.0f}}, {}, false);
  d.line(500, 0.0f);
  // The pieces the file must hold, in order.
  zitem* expect = splitatbridges(bridged, 1, true, true);
  std::vector<zgeomline> want;
  for (zitem* p = expect; p != nullptr; p = p->next) want.push_back(asline(p)->geom);
  while (expect != nullptr) {
    zitem* next = expect->next;
    ideleteitem_impl(&expect);
    expect = next;
  }
  ASSERT_GE(want.size(), 2u);

  clearmsg();
  ASSERT_EQ(savedesignfile(d.doc, path.c_str(), 1), 1) << std::string(gwork->messagecode, 6);
  const std::vector<uint8_t> f = readall(path);
  const std::vector<sectentry> secs = sections(f);
  ASSERT_EQ(secs.size(), 2u);
  const sectentry& b = secs[1];
  EXPECT_EQ(b.name, "B400      ");
  // The whole line's extent.
  EXPECT_EQ(b.xmin, 0.0f);
  EXPECT_EQ(b.xmax, 100.0f);
  EXPECT_EQ(b.ymin, 5.0f);
  EXPECT_EQ(b.ymax, 5.0f);
  // Before the section: its number and its class 1000; inside: one number
  // record (100) and one line record per piece.
  const std::vector<record> recs = records(f);
  std::vector<std::vector<uint8_t>> before, inside;
  size_t lines = 0;
  for (const record& r : recs) {
    if (r.at < b.start && (r.bytes[0] == 235 || r.bytes[0] == 236 || r.bytes[0] == 229)) before.push_back(r.bytes);
    if (r.at >= b.start && r.at < b.end) {
      if (r.bytes[0] == 235) inside.push_back(r.bytes);
      if (r.bytes[0] == 244) ++lines;
    }
  }
  ASSERT_GE(before.size(), 2u);
  EXPECT_EQ(before[before.size() - 2], (std::vector<uint8_t>{235, 0x01, 0x90}));
  EXPECT_EQ(before.back(), (std::vector<uint8_t>{236, 0x03, 0xE8}));
  EXPECT_EQ(inside, (std::vector<std::vector<uint8_t>>{{235, 0, 100}}));
  EXPECT_EQ(lines, want.size());

  docholder r;
  int status = -1;
  ASSERT_EQ(restorewithstatus(r.doc, path, &status), 1) << std::string(gwork->messagecode, 6);
  std::vector<node> tree;
  flatten(r.doc->rootsection, 0, tree);
  const zitemtree* sec = nullptr;
  std::vector<const zlineitem*> got = piecesof(tree, "B400      ", &sec);
  ASSERT_NE(sec, nullptr);
  EXPECT_EQ(sec->header->classcode, 1000);
  EXPECT_EQ(sec->firstnum, 400);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k]->itemnum, 100 * (k + 1));
    EXPECT_NEAR(got[k]->geom.startx, want[k].startx, 1e-4f) << k;
    EXPECT_NEAR(got[k]->geom.endx, want[k].endx, 1e-4f) << k;
    EXPECT_EQ(got[k]->typecode, 1);
  }
  // The items around it keep their numbers.
  std::vector<int> top;
  for (const node& n : tree)
    if (n.depth == 1) top.push_back(n.item != nullptr ? ashdr(const_cast<zitem*>(n.item))->itemnum : n.tree->firstnum);
  EXPECT_EQ(top, (std::vector<int>{100, 400, 500}));
  clearmsg();
  gwork->pendingcode[0] = ' ';
  ::unlink(path.c_str());
}

TEST(BridgedLines, RevisionFourCutsOnlyWhereWidthsChange) {
  const std::string path = temppath("rev4.QRD");
  docholder d;
  d.root();
  // Bridges of width 2 then 4 (cut at 34.5), nicks of width 0.5 then 1
  // (cut at 49.875; the second piece holds no bridges), equal widths (whole).
  zlineitem* bridges = d.line(100, 0.0f);
  setbridges(bridges, {{20.0f, 2.0f}, {50.0f, 4.0f}, {80.0f, 4.0f}}, {}, true);
  zlineitem* nicks = d.line(200, 1.0f);
  setbridges(nicks, {}, {{30.0f, 0.5f}, {70.0f, 1.0f}}, true);
  zlineitem* same = d.line(300, 2.0f);
  setbridges(same, {{20.0f, 3.0f}, {50.0f, 3.0f}}, {{10.0f, 1.0f}}, true);
  clearmsg();
  ASSERT_EQ(savedesignfile(d.doc, path.c_str(), 4), 1) << std::string(gwork->messagecode, 6);

  const std::vector<uint8_t> f = readall(path);
  std::vector<std::string> names;
  for (const sectentry& s : sections(f)) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"          ", "B100      ", "B200      "}));

  docholder r;
  int status = -1;
  ASSERT_EQ(restorewithstatus(r.doc, path, &status), 1) << std::string(gwork->messagecode, 6);
  // Nothing in the bridge tables needed repair.
  EXPECT_EQ(status, 0);
  std::vector<node> tree;
  flatten(r.doc->rootsection, 0, tree);
  struct want {
    float startx, endx;
    std::vector<float> bridges;
    float width;
    std::vector<float> nicks;
    float nickwidth;
  };
  const std::pair<const char*, std::vector<want>> cases[] = {
      {"B100      ", {{0, 34.5f, {20}, 2, {}, 0}, {34.5f, 100, {15.5f, 45.5f}, 4, {}, 0}}},
      {"B200      ", {{0, 49.875f, {}, 0, {30}, 0.5f}, {49.875f, 100, {}, 0, {20.125f}, 1}}},
  };
  for (const auto& [name, pieces] : cases) {
    const zitemtree* sec = nullptr;
    std::vector<const zlineitem*> got = piecesof(tree, name, &sec);
    ASSERT_NE(sec, nullptr) << name;
    EXPECT_EQ(sec->header->classcode, 1000) << name;
    ASSERT_EQ(got.size(), pieces.size()) << name;
    for (size_t k = 0; k < got.size(); ++k) {
      const want& w = pieces[k];
      EXPECT_EQ(got[k]->itemnum, 100 * (k + 1)) << name;
      EXPECT_NEAR(got[k]->geom.startx, w.startx, 1e-4f) << name << k;
      EXPECT_NEAR(got[k]->geom.endx, w.endx, 1e-4f) << name << k;
      ASSERT_NE(got[k]->bridge, nullptr) << name << k;
      zbridgedata b;
      copybridgedata(got[k]->bridgekind, got[k]->bridge, &b);
      EXPECT_EQ(b.kind, 3) << name << k;
      EXPECT_EQ(b.varying, 0) << name << k;
      ASSERT_EQ(b.count, static_cast<int>(w.bridges.size())) << name << k;
      for (int i = 0; i < b.count; ++i) EXPECT_NEAR(b.centres[i], w.bridges[size_t(i)], 1e-4f) << name << k;
      ASSERT_EQ(b.nickcount, static_cast<int>(w.nicks.size())) << name << k;
      for (int i = 0; i < b.nickcount; ++i) EXPECT_NEAR(b.nickcentres[i], w.nicks[size_t(i)], 1e-4f) << name << k;
      EXPECT_EQ(b.width, w.width) << name << k;
      EXPECT_EQ(b.nickwidth, w.nickwidth) << name << k;
    }
  }
  // The line with equal widths comes back whole; equal single widths are
  // kept as the uniform widths.
  const zlineitem* whole = nullptr;
  for (const node& n : tree)
    if (n.depth == 1 && n.item != nullptr && ashdr(const_cast<zitem*>(n.item))->itemnum == 300)
      whole = asline(const_cast<zitem*>(n.item));
  ASSERT_NE(whole, nullptr);
  zbridgedata b;
  copybridgedata(whole->bridgekind, whole->bridge, &b);
  EXPECT_EQ(b.count, 2);
  EXPECT_EQ(b.nickcount, 1);
  EXPECT_EQ(b.varying, 0);
  EXPECT_EQ(b.width, 3.0f);
  EXPECT_EQ(b.nickwidth, 1.0f);
  EXPECT_EQ(whole->geom.length, 100.0f);

  // A second save right after writes the same file (the pieces of the first
  // were let go without disturbing the shared records).
  ASSERT_EQ(savedesignfile(d.doc, path.c_str(), 4), 1) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(readall(path), f);
  clearmsg();
  gwork->pendingcode[0] = ' ';
  ::unlink(path.c_str());
}

// A design without variables writes an empty variable area (four zero bytes)
// right before its bridge tables. Reading that area must not take the first
// bridge record for a variable key: the file is complete, so no "UIFEOF".
TEST(BridgedLines, EmptyVariableAreaBeforeBridgeTablesReadsCleanly) {
  const std::string path = temppath("novars.QRD");
  docholder d;
  d.root();
  setbridges(d.line(100, 0.0f), {{20.0f, 3.0f}, {50.0f, 3.0f}}, {}, false);
  clearmsg();
  ASSERT_EQ(savedesignfile(d.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  docholder r;
  int status = -1;
  EXPECT_EQ(restorewithstatus(r.doc, path, &status), 1);
  EXPECT_EQ(std::string(gwork->pendingcode, 6), "      ");
  clearmsg();
  gwork->pendingcode[0] = ' ';
  ::unlink(path.c_str());
}
