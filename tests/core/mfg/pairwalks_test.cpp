// Pair walks with their index against the same walks gone plain: the index
// may only leave out pairs of nodes, never change what is cut or its order.
#include "core/mfg/pairwalks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/overlaps.h"
#include "core/model/selfilter.h"
#include "tests/core/mfg/loopfixtures.h"

namespace {

using loopfix::line;
using loopfix::treeof;

zitem* bezier(zcoord_tag p0, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3, int code) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_BEZIER);
  zbezieritem* b = asbezier(item);
  b->typecode = static_cast<int16_t>(code);
  b->p[0] = p0;
  b->p[1] = p1;
  b->p[2] = p2;
  b->p[3] = p3;
  return item;
}

// A soup of items in a 20 x 20 field, in an order that has nothing to do
// with where they lie: short lines, lines along a few common lines that lie
// over each other, copies (some reversed), lines joined end to end, tiny
// lines, arcs and Beziers; rule types 1, 5 and 14.
zitem* soup(unsigned seed, int n) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> at(0.0f, 20.0f), small(-1.5f, 1.5f), unit(0.0f, 1.0f);
  const int codes[] = {1, 5, 14};
  std::vector<zitem*> v;
  auto code = [&] { return codes[random() % 3]; };
  while (static_cast<int>(v.size()) < n) {
    const int kind = static_cast<int>(random() % 9);
    const float x = at(random), y = at(random);
    switch (kind) {
      case 0:
      case 1:
        v.push_back(line(x, y, x + small(random), y + small(random), code()));
        break;
      case 2: {  // along y = 7, x = 11 or the diagonal
        const float a = at(random), b = at(random);
        const int which = static_cast<int>(random() % 3);
        if (which == 0) v.push_back(line(a, 7, b, 7, code()));
        else if (which == 1) v.push_back(line(11, a, 11, b, code()));
        else v.push_back(line(a, a, b, b, code()));
        break;
      }
      case 3:
        if (!v.empty()) {
          zitem* c = icopyitem_impl(v[random() % v.size()]);
          c->next = nullptr;
          if (random() % 2 == 0) reverseitemlist(&c);
          v.push_back(c);
        }
        break;
      case 4: {  // a short chain
        float px = x, py = y;
        for (int k = 0; k < 4; ++k) {
          const float qx = px + small(random), qy = py + small(random);
          v.push_back(line(px, py, qx, qy, code()));
          px = qx;
          py = qy;
        }
        break;
      }
      case 5:
        v.push_back(line(x, y, x + 0.03f * unit(random), y + 0.03f * unit(random), code()));
        break;
      case 6:
        v.push_back(loopfix::arc(x, y, 0.3f + 2.0f * unit(random), 6.2831855f * unit(random),
                                 (unit(random) - 0.5f) * 6.0f, code()));
        break;
      case 7:
        v.push_back(bezier({x, y}, {x + small(random), y + small(random)}, {x + small(random), y + small(random)},
                           {x + small(random), y + small(random)}, code()));
        break;
      default:
        v.push_back(loopfix::arc(x, y, 1.0f + unit(random), 0.0f, 6.2831855f, code()));
        break;
    }
  }
  for (size_t k = 0; k + 1 < v.size(); ++k) v[k]->next = v[k + 1];
  v.back()->next = nullptr;
  return v.front();
}

void putfloat(std::string* s, float f) { s->append(reinterpret_cast<const char*>(&f), sizeof f); }

// Every item of the tree in tree order, with its kind, codes and exact
// geometry.
std::string signature(zitemtree* tree) {
  zitem* list = nullptr;
  gettreeitems(tree, &list);
  std::string s;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    s += static_cast<char>(it->type);
    const zitemhdr* h = ashdr(const_cast<zitem*>(it));
    putfloat(&s, static_cast<float>(h->typecode));
    if (it->type == ITEM_LINE) {
      const zlineitem* l = asline(it);
      const zgeomline& g = l->geom;
      for (float f : {g.startx, g.starty, g.endx, g.endy, g.radius, g.centrex, g.centrey, g.sweep, g.length})
        putfloat(&s, f);
      putfloat(&s, static_cast<float>(l->pointage));
    } else if (it->type == ITEM_BEZIER) {
      const zbezieritem* b = asbezier(it);
      for (const zcoord_tag& p : b->p) {
        putfloat(&s, p.x);
        putfloat(&s, p.y);
      }
      putfloat(&s, static_cast<float>(b->pointage));
    }
    s += '|';
  }
  return s;
}

struct zrun {
  std::string first, second, extra;
  int64_t built = 0;
};

// Builds fresh trees of the soups, runs the walk and reads the trees back.
// With two seeds the walk goes over two trees, otherwise over one with
// itself.
zrun runwalk(const zpairwalksettings& settings, unsigned seed, unsigned seed2, int n,
             const std::function<std::string(zitemtree*, zitemtree*)>& walk) {
  const zpairwalksettings saved = gpairwalksettings;
  gpairwalksettings = settings;
  gpairwalkcounts = {};
  zitemtree* a = treeof(soup(seed, n));
  zitemtree* b = seed2 != 0 ? treeof(soup(seed2, n)) : a;
  zrun r;
  r.extra = walk(a, b);
  r.built = gpairwalkcounts.built;
  r.first = signature(a);
  if (b != a) r.second = signature(b);
  ideletetree_impl(&a);
  if (b != nullptr && seed2 != 0) ideletetree_impl(&b);
  gpairwalksettings = saved;
  return r;
}

const zpairwalksettings kPlain{4096, 16, true};
const zpairwalksettings kFromTheStart{1, 0, false};
const zpairwalksettings kPartWay{37, 0, false};

void comparewalks(const char* what, unsigned seed2, int n,
                  const std::function<std::string(zitemtree*, zitemtree*)>& walk) {
  for (unsigned seed : {3u, 17u, 29u}) {
    SCOPED_TRACE(std::string(what) + " seed " + std::to_string(seed));
    const zrun plain = runwalk(kPlain, seed, seed2, n, walk);
    EXPECT_EQ(plain.built, 0);
    for (const zpairwalksettings& s : {kFromTheStart, kPartWay}) {
      const zrun indexed = runwalk(s, seed, seed2, n, walk);
      // A walk that stops early may end before the index is built.
      if (&s == &kFromTheStart) {
        EXPECT_GT(indexed.built, 0);
      }
      EXPECT_TRUE(indexed.first == plain.first);
      EXPECT_TRUE(indexed.second == plain.second);
      EXPECT_EQ(indexed.extra, plain.extra);
    }
  }
}

TEST(PairWalks, CutsAndMarksMatchThePlainWalk) {
  comparewalks("self", 0, 300, [](zitemtree* a, zitemtree* b) {
    intersecttrees(a, b, 0.005f);
    return std::string();
  });
  comparewalks("two trees", 41, 200, [](zitemtree* a, zitemtree* b) {
    intersecttrees(a, b, 0.02f);
    return std::string();
  });
  comparewalks("margin 0", 0, 200, [](zitemtree* a, zitemtree* b) {
    intersecttrees(a, b, 0.0f);
    return std::string();
  });
}

TEST(PairWalks, CountingWalksStopAtTheSameCrossing) {
  // Limits that stop the walk part way and limits it never reaches.
  for (int limit : {25, 200, 100000}) {
    comparewalks("limit", 0, 250, [limit](zitemtree* a, zitemtree* b) {
      return std::to_string(intersecttreeslimit(limit, a, b));
    });
    comparewalks("overlap", 0, 250, [limit](zitemtree* a, zitemtree* b) {
      return std::to_string(intersecttreesoverlap(limit, a, b));
    });
  }
  comparewalks("overlap, two trees", 43, 200, [](zitemtree* a, zitemtree* b) {
    return std::to_string(intersecttreesoverlap(1000, a, b));
  });
}

TEST(PairWalks, TypedCrossTestAndCollectingWalksMatchThePlainWalk) {
  for (int type = 0; type <= 4; ++type)
    comparewalks("typed", 47, 200, [type](zitemtree* a, zitemtree* b) {
      intersecttreestyped(a, b, 0.005f, type);
      return std::string();
    });
  comparewalks("cross test", 53, 200, [](zitemtree* a, zitemtree* b) {
    bool found = false;
    treescross(a, b, &found);
    return std::string(found ? "crossed" : "apart");
  });
  for (int maximum : {40, 4000}) {
    comparewalks("collect", 59, 200, [maximum](zitemtree* a, zitemtree* b) {
      std::vector<zcoord_tag> table(static_cast<size_t>(maximum));
      int16_t count = 0;
      collectcrossings(maximum, a, 0.005f, b, table.data(), &count);
      std::string s = std::to_string(count) + ":";
      for (int k = 0; k < count; ++k) {
        putfloat(&s, table[static_cast<size_t>(k)].x);
        putfloat(&s, table[static_cast<size_t>(k)].y);
      }
      return s;
    });
  }
}

std::vector<int> codesof(zitemtree* tree) {
  zitem* list = nullptr;
  gettreeitems(tree, &list);
  std::vector<int> v;
  for (const zitem* it = list; it != nullptr; it = it->next) v.push_back(static_cast<int>(ashdr(const_cast<zitem*>(it))->typecode));
  return v;
}

TEST(Overlaps, EveryMarkedRuleGoesWhereverItStandsInTheTree) {
  // Rules already of the marker type go with the covered ones, whether they
  // stand side by side (taking one out moves the other up a level), alone
  // or last; when every rule goes the tree is left empty.
  struct Case {
    std::vector<int> codes;     // rule types in list order; 32767 is the marker
    std::vector<int> left;
  } cases[] = {
      {{1, 32767, 32767, 1, 32767, 1, 1, 32767}, {1, 1, 1, 1}},
      {{32767, 32767, 32767, 1}, {1}},
      {{1, 1, 1, 32767, 32767}, {1, 1, 1}},
      {{32767, 32767, 32767, 32767, 32767}, {}},
      {{32767, 1}, {1}},
  };
  for (const Case& c : cases) {
    // Two identical rules far from the others make the test find an
    // overlap; the one of the higher rule type (5) goes.
    zitem* list = loopfix::join(line(100, 0, 110, 0, 5), line(100, 0, 110, 0, 1));
    float y = 10.0f;
    for (int code : c.codes) {
      list = loopfix::join(list, line(0, y, 3, y, code));
      y += 2.0f;
    }
    zitemtree* t = treeof(list);
    checkoverlapdefault(t, t, 0.005f);
    std::vector<int> expected{1};
    expected.insert(expected.end(), c.left.begin(), c.left.end());
    EXPECT_EQ(codesof(t), expected);
    ideletetree_impl(&t);
    EXPECT_TRUE(msgok());
    clearmsg();
  }
}

}  // namespace
