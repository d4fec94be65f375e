// Rule path layers made from random dies, bridged in both modes, then
// joined, split and deleted at random: the numbering stays dense, bridges
// stay inside their items and the record pools come back to their counts.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/itemends.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/mfg/rulepathbridging.h"
#include "core/mfg/rulepathjoinsplit.h"
#include "core/mfg/rulepathmake.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"

namespace {

class RulePathRandom : public DesignTest {
 protected:
  // Defines two rule types with codes 41 and 42. Their names must stay the same as the ones copied
  // into the rule map in the test, and clearmsg drops what the definitions left behind.
  void SetUp() override {
    DesignTest::SetUp();
    deftypesrecord(&doc);
    for (int n : {1, 2}) {
      const std::string p = "TYPES.TP" + std::to_string(n) + ".";
      definetypessubrecord(&doc, ("TP" + std::to_string(n) + ".").c_str());
      definevarbyname(&doc, (p + "TCODE").c_str());
      setrealvarbyname(&doc, (p + "TCODE").c_str(), static_cast<float>(40 + n));
      definevarbyname(&doc, (p + "GENTP").c_str());
      setrealvarbyname(&doc, (p + "GENTP").c_str(), 1);
      definevarbyname(&doc, (p + "NAME$").c_str());
      settextvarbyname(&doc, (p + "NAME$").c_str(), n == 1 ? "CUTA" : "CUTB");
    }
    setrealvarbyname(&doc, "TYPES.NTYPE", 2);
    freeruletypes(&doc);
    clearmsg();
  }
  std::vector<zitemtree*> paths() {
    std::vector<zitemtree*> out;
    zitemtree* rule = rulepathsection(&doc);
    if (rule != nullptr)
      foreachsectionentry(rule, [&](zitemtree* n) {
        if (n->header != nullptr) out.push_back(n);
      });
    return out;
  }
  void checkbridges() {
    for (zitemtree* p : paths())
      for (zitem* i = rulepathitems(p); i != nullptr; i = i->next) {
        auto rec = std::make_unique<zbridgedata>();
        std::memset(rec.get(), 0, sizeof(zbridgedata));
        igetbridgedata_impl(i, rec.get());
        const float l = itemlength(i);
        for (int k = 0; k < rec->count; ++k) {
          const float c = bridgecentre(rec.get(), k, l);
          // Bridges have a width each when varying is set, and share one width otherwise.
          const float w = rec->varying != 0 ? rec->widths[k] : rec->width;
          // The far edge must lie past the start and the near edge before the end, so a bridge may
          // overhang an end but not lie wholly outside. On an item of 10 a bridge of width 1
          // centred at 10.4 passes, as 9.9 is below 10.01; one at 10.6 does not.
          EXPECT_GT(c + w / 2.0f, -0.01f) << "a bridge reaches into its item";
          EXPECT_LT(c - w / 2.0f, l + 0.01f);
        }
      }
  }
};

TEST_F(RulePathRandom, LayersFromRandomDiesStayConsistent) {
  // The fixed seed repeats a run with the same library. The standard doesn't fix how the
  // distributions use the generator, so another library may give other dies.
  std::mt19937 rng(20261220);
  std::uniform_real_distribution<float> coord(0.0f, 200.0f);
  std::uniform_int_distribution<int> pick(0, 99);
  // Taken before any layer work, as the count to return to at the end.
  const int states = livesearchstates();
  zruletypedata data[1] = {zruletypedata{1, 1, 2, 0, {}}};
  zrulemapentry map[1] = {};
  std::strcpy(map[0].primary, "CUTA");
  std::strcpy(map[0].alternate, "CUTB");
  map[0].primarypointage = 2;
  map[0].alternatepointage = 2;
  map[0].switchangle = 45.0f;
  zrulepathparams params{};
  readrulepathparams(&doc, &params);
  auto st = std::make_unique<zpathbritune>();
  std::memset(st.get(), 0, sizeof(zpathbritune));
  // Has to run before doc.bridging is copied into the settings on the next line.
  iinitbridging_impl(&doc);
  st->bridging = doc.bridging;
  st->pitch = 3.0f;
  st->pitchdivisor = 1.0f;
  st->bridgewidth = 1.0f;
  st->enddistance = 1;
  st->spacing = 5;
  st->clearance = 2;
  for (int round = 0; round < 6; ++round) {
    zitemtree* die = sec(":DIE");
    // Drops the die of the round before, so each round starts from its own lines only.
    if (die != nullptr) deleteitembynum(doc.rootsection, die->firstnum);
    die = addsection(doc.rootsection, "DIE", 100);
    // Polylines and loose lines, some meeting, some crossing.
    int number = 100;
    for (int k = 0; k < 25; ++k) {
      float x = coord(rng), y = coord(rng);
      const int n = 1 + pick(rng) % 4;
      for (int s = 0; s < n; ++s) {
        // Each coordinate is kept about half of the time, so vertical, horizontal and slanting
        // steps are about equally common. When both are kept the step has no length and is
        // skipped, without using up a number.
        const float nx = pick(rng) < 50 ? x : coord(rng), ny = pick(rng) < 50 ? coord(rng) : y;
        if (std::fabs(nx - x) + std::fabs(ny - y) < 0.01f) continue;
        zitem* l = line(number, x, y, nx, ny);
        asline(l)->pointage = 2;
        additemnode(&doc, l, die, nullptr);
        number += 10;
        x = nx;
        y = ny;
      }
    }
    params.flags[0] = static_cast<int16_t>(round % 4);
    // A null selection makes the layer anew, which is why numbering starts at 100 again in each
    // round.
    imakerulepathlayer_impl(&doc, round % 2, 1, data, map, 1, &params, nullptr);
    clearmsg();
    std::vector<zitemtree*> p = paths();
    ASSERT_FALSE(p.empty());
    // Dense numbering: 100, 110, ... and PATH1, PATH2, ...
    for (size_t k = 0; k < p.size(); ++k) {
      EXPECT_EQ(p[k]->firstnum, static_cast<int>(100 + 10 * k));
      EXPECT_EQ(name(p[k]), "PATH" + std::to_string(k + 1));
    }
    st->mode = static_cast<uint16_t>(round % 2);
    std::vector<zitemtree*> nodes = p;
    bridgerulepathlist(&doc, rulepathsection(&doc), nodes.data(), static_cast<int>(nodes.size()), st.get(), true,
                       true, 1.0f);
    clearmsg();
    checkbridges();
    // Random edits.
    for (int e = 0; e < 15; ++e) {
      // The last edit may have joined, split, deleted or renumbered paths, so the list is read
      // again each time.
      p = paths();
      if (p.size() < 2) break;
      const int a = p[static_cast<size_t>(pick(rng)) % p.size()]->firstnum;
      // Both numbers may name the same path, so joining a path to itself is tried as well.
      const int b = p[static_cast<size_t>(pick(rng)) % p.size()]->firstnum;
      switch (pick(rng) % 3) {
        case 0:
          joinrulepaths_impl(&doc, a, b, st.get(), 1.0f, pick(rng) % 2 == 0);
          break;
        case 1: {
          char ref[40];
          // The point is random and need not lie on the path. The order in which the arguments
          // draw from rng is up to the compiler, so the edits can differ between builds.
          splitrulepath_impl(&doc, a, {coord(rng), coord(rng)}, pick(rng) % 3, 2.0f, st.get(), 1.0f,
                             pick(rng) % 2 == 0, ref);
          break;
        }
        default:
          deleteitembynum(rulepathsection(&doc), a);
          break;
      }
      clearmsg();
      checkbridges();
    }
    // Joins renumber densely.
    renumberrulepaths(rulepathsection(&doc));
    p = paths();
    for (size_t k = 0; k < p.size(); ++k) EXPECT_EQ(p[k]->firstnum, static_cast<int>(100 + 10 * k));
  }
  // An operation that kept a search state on any route, a refused edit included, would leave the
  // count higher.
  EXPECT_EQ(livesearchstates(), states) << "every search state went back to its pool";
}

}  // namespace
