// Making the rule path layer at optimisation level 3 from dies of 100,
// 1,000 and 10,000 rules (rows of small rectangles and crossing strips).
// The target is a time per rule at 10,000 within 2 times that at 1,000 (the
// ratio counter of BM_RulePathLayerScaling).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/rulepathmake.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

namespace {

// A document with two rule types and one DIE section, current while the object lives. Its
// constructor does all the preparation, so that make can be timed alone and repeated on the same
// die.
struct zdie {
  zdoc_tag doc{};
  zdoc_tag* saved = nullptr;
  explicit zdie(int rules) {
    if (!gwork) initcore();
    initdoc(&doc);
    doc.loaded = 1;
    doc.rootsection = newnamedtreenode("");
    initenviron(&doc, doc.rootsection, &doc.workenv);
    saved = getcurdoc();
    setcurdoc(&doc);
    deftypesrecord(&doc);
    // Defines TP1 and TP2 with codes 41 and 42 and the names CUTA and CUTB. Each sub-record is
    // defined before its members, and each member before its value is set; the sub-record call
    // takes the short name, the others the full path.
    for (int n : {1, 2}) {
      const std::string p = "TYPES.TP" + std::to_string(n) + ".";
      definetypessubrecord(&doc, ("TP" + std::to_string(n) + ".").c_str());
      for (auto [m, v] : {std::pair{"TCODE", 40.0f + n}, std::pair{"GENTP", 1.0f}}) {
        definevarbyname(&doc, (p + m).c_str());
        setrealvarbyname(&doc, (p + m).c_str(), v);
      }
      definevarbyname(&doc, (p + "NAME$").c_str());
      settextvarbyname(&doc, (p + "NAME$").c_str(), n == 1 ? "CUTA" : "CUTB");
    }
    // Has to agree with the number of types defined in the loop above.
    setrealvarbyname(&doc, "TYPES.NTYPE", 2);
    freeruletypes(&doc);
    zitemtree* die = newnamedtreenode("DIE");
    die->firstnum = die->lastnum = 100;
    ijointree_impl(die, doc.rootsection);
    // Rectangles 10 x 6, four rules each, 15 and 10 apart, in a square field.
    const int boxes = rules / 4;
    // 1,000 rules make 250 rectangles in 16 columns; 10,000 make 2,500 in 50.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(boxes))));
    int number = 100;
    std::vector<zitem*> items;
    for (int k = 0; k < boxes; ++k) {
      const float x = 15.0f * static_cast<float>(k % columns), y = 10.0f * static_cast<float>(k / columns);
      const float px[5] = {x, x + 10, x + 10, x, x}, py[5] = {y, y, y + 6, y + 6, y};
      for (int s = 0; s < 4; ++s) {
        zlineitem* l = newlinexy(px[s], py[s], px[s + 1], py[s + 1]);
        l->typecode = 1;
        l->pointage = 2;
        items.push_back(l);
      }
    }
    // Strips along every fifth gap between the rows and the columns, which
    // cross one another.
    const int rows = (boxes + columns - 1) / columns;
    // At 8 above the row's base the strip runs midway through the gap from 6 to 10, so it touches
    // no rectangle and meets only the upright strips.
    for (int r = 0; r < rows; r += 5) {
      zlineitem* l = newlinexy(-2.0f, 10.0f * static_cast<float>(r) + 8.0f, 15.0f * static_cast<float>(columns),
                               10.0f * static_cast<float>(r) + 8.0f);
      l->typecode = 1;
      l->pointage = 2;
      items.push_back(l);
    }
    // Likewise midway between the columns, 12.5 lying between 10 and 15. The strips come on top of
    // the requested count: 20 more at 10,000 rules, 8 more at 1,000.
    for (int c = 0; c < columns; c += 5) {
      zlineitem* l = newlinexy(15.0f * static_cast<float>(c) + 12.5f, -2.0f, 15.0f * static_cast<float>(c) + 12.5f,
                               10.0f * static_cast<float>(rows));
      l->typecode = 1;
      l->pointage = 2;
      items.push_back(l);
    }
    // Numbered from 1 so that 10,000 rules fit one section.
    for (zitem* i : items) {
      // The first number is 100. In steps of 10, the 1,008 items of the middle size end at 10,170;
      // the 10,020 of the largest would pass the 65,535 that 16 bits hold, so they go in steps of
      // 1 and end at 10,119.
      ashdr(i)->itemnum = static_cast<uint16_t>(number);
      number = number + (items.size() < 2900 ? 10 : 1);
      additemnode(&doc, i, die, nullptr);
    }
    clearmsg();
  }
  ~zdie() {
    setcurdoc(saved);
    freedoc(&doc);
  }
  // Runs one layer generation with settings built afresh, so repeated calls start from the same
  // input values.
  void make() {
    zruletypedata data[1] = {zruletypedata{1, 1, 2, 0, {}}};
    zrulemapentry map[1] = {};
    // The two names must match the NAME$ values that the constructor stored for the types.
    std::strcpy(map[0].primary, "CUTA");
    std::strcpy(map[0].alternate, "CUTB");
    map[0].primarypointage = 2;
    map[0].alternatepointage = 2;
    map[0].switchangle = 45.0f;
    map[0].cutlength = 2.0f;
    zrulepathparams params{};
    readrulepathparams(&doc, &params);
    // Set after readrulepathparams, which fills the same structure and could otherwise replace the
    // level.
    params.flags[0] = 3;
    imakerulepathlayer_impl(&doc, 1, 1, data, map, 1, &params, nullptr);
    // Drops the messages of this round so that they do not pile up over many rounds.
    clearmsg();
  }
};

// The die is built before the clock starts and freed after the result is computed. The division
// uses the requested number of rules, leaving out the few extra strips.
double secondsperrule(int rules, int rounds) {
  zdie die(rules);
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) die.make();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds / rules;
}

void BM_RulePathLayer(benchmark::State& state) {
  const int rules = static_cast<int>(state.range(0));
  zdie die(rules);
  for (auto _ : state) die.make();
  // The inverted rate is time per rule: 5 ms for an iteration over 1,000 rules shows as 5
  // microseconds.
  state.counters["per_rule"] =
      benchmark::Counter(static_cast<double>(rules), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_RulePathLayer)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RulePathLayerScaling(benchmark::State& state) {
  double ratio = 0;
  // The smaller die is averaged over two rounds because its single run is short and so more easily
  // disturbed.
  for (auto _ : state) {
    const double a = secondsperrule(1000, 2);
    const double b = secondsperrule(10000, 1);
    ratio = b / a;
  }
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_RulePathLayerScaling)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
