// Reading a pallet-load file of the display format against the parse of
// the same file alone, and box trees of growing size per box.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/exchange/xmlhelper.h"
#include "core/fold/boxtree.h"
#include "core/fold/palletload.h"

namespace {

// Times three things: parsing a generated pallet file, reading the same file into a zpalletload,
// and building box trees over n leaves. The first two share the file that displayfile writes on
// its first call, before their timed loops begin, so their times can be set side by side. The box
// tree benchmark needs no file and makes its own leaves.
const std::string& displayfile() {
  static const std::string path = [] {
    // The process id in the name keeps benchmark runs going on at the same time from writing over
    // each other's file.
    const std::string p = "/tmp/palletload_bench_" + std::to_string(::getpid()) + ".xml";
    std::string text =
        "<?xml version=\"1.0\"?><PlenorCAD_Pallet_Load><units>0</units><shipping_pack><outside_length>300"
        "</outside_length><outside_width>200</outside_width><outside_height>150</outside_height></shipping_pack>"
        "<pack_display><count>10000</count>\n";
    char b[256];
    for (int i = 0; i < 10000; ++i) {
      // Packs fill layers of 4 by 6, so 24 share a z. For i = 29 the position is x = 300, y = 200,
      // z = 150 and the orientation 6.
      std::snprintf(b, sizeof b,
                    "<pack index=\"%d\"><x>%d</x><y>%d</y><z>%d</z><orientation>%d</orientation></pack>\n", i + 1,
                    (i % 4) * 300, (i / 4 % 6) * 200, i / 24 * 150, 1 + i % 6);
      text += b;
    }
    text += "</pack_display><pallet_display><pallet_parts>1</pallet_parts><parts_count>3</parts_count>"
            "<pallet_part index=\"1\"><length>1200</length><width>100</width><height>22</height></pallet_part>";
    // Three parts, matching parts_count above, at y = 0, 500 and 1000.
    for (int i = 0; i < 3; ++i) {
      std::snprintf(b, sizeof b,
                    "<part id=\"%d\"><x>0</x><y>%d</y><z>-22</z><orientation>1</orientation>"
                    "<pallet_part_index>1</pallet_part_index></part>",
                    i + 1, i * 500);
      text += b;
    }
    text += "</pallet_display></PlenorCAD_Pallet_Load>\n";
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

// The yardstick: the same file parsed into a document, nothing walked.
void BM_PalletParseOnly(benchmark::State& state) {
  static CXmlDocumentParser parser;
  const std::string& path = displayfile();
  for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(path.c_str(), nullptr));
}
BENCHMARK(BM_PalletParseOnly)->Unit(benchmark::kMillisecond);

void BM_ReadPalletLoad(benchmark::State& state) {
  const std::string& path = displayfile();
  for (auto _ : state) {
    zpalletload load{};
    // 10000 must agree with both the count element and the loop in displayfile.
    if (readpalletload(path.c_str(), &load) != 1 || load.packcount != 10000) state.SkipWithError("not read");
    // Freeing falls inside the timed round, so it counts towards the reading time.
    freepalletload(&load);
  }
}
BENCHMARK(BM_ReadPalletLoad)->Unit(benchmark::kMillisecond);

void BM_BuildBoxTree(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<zboxtree*> leaves(n);
  for (int i = 0; i < n; ++i) {
    leaves[i] = newboxnode();
    // Unit boxes stand in rows of 1000: leaf 2345 gets x = 345 and y = 2, so its box runs from
    // (345, 2, 0) to (346, 3, 1).
    const float x = static_cast<float>(i % 1000), y = static_cast<float>(i / 1000);
    const float box[6] = {x, y, 0, x + 1, y + 1, 1};
    for (int k = 0; k < 6; ++k) leaves[i]->box[k] = box[k];
  }
  std::vector<zboxtree*> inner;
  for (auto _ : state) {
    zboxtree* root = buildboxtree(leaves.data(), n);
    benchmark::DoNotOptimize(root);
    state.PauseTiming();
    // Give the inner nodes back, last made first, so that the next round
    // takes them in the order the first one made them; the leaves stay.
    inner.clear();
    std::vector<zboxtree*> stack{root};
    while (!stack.empty()) {
      zboxtree* t = stack.back();
      stack.pop_back();
      // A node without a left child is a leaf and must not be given back here, as the next round
      // builds over it again.
      if (t->left == nullptr) continue;
      inner.push_back(t);
      stack.push_back(t->right);
      stack.push_back(t->left);
    }
    for (auto it = inner.rbegin(); it != inner.rend(); ++it) giveboxnode(*it);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
  // The leaves can go only now, after the last round has used them.
  for (zboxtree* l : leaves) giveboxnode(l);
}
BENCHMARK(BM_BuildBoxTree)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
