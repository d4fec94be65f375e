// Printed art laid on the faces of a carton: a strip of 24 panels under
// print whose colour sections hold n small filled squares (4 items each),
// scattered over the panels, some across the creases. Each run reports the
// time per print item ("per_item"). Growth: per item at 10^5 items should
// stay within 1.5 times that at 10^4. A second run lays one small square on
// each face of a design of n faces ("per_face"): per face at 2,000 faces
// should stay within 1.5 times that at 200.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/fold/boardtexture.h"
#include "core/fold/facefills.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr int kPanels = 24;
constexpr float kPanel = 100.0f;

// Edge k runs from corner k to corner (k + 1) % 4, so the fourth edge ends on the first corner and
// closes the square. The same helper makes face outlines and print. The caller takes over the
// returned list.
zitem* squareitems(float x, float y, float s) {
  const float p[4][2] = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int k = 0; k < 4; ++k) {
    zlineitem* l = newlinexy(p[k][0], p[k][1], p[(k + 1) % 4][0], p[(k + 1) % 4][1]);
    l->typecode = 3;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

// Holds the document with the print and, apart from it, the list of panels. The panels are never
// attached to the document, so the destructor has to release both.
struct art {
  zdoc_tag* doc = nullptr;
  zfoldface* faces = nullptr;
  explicit art(int items) {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    doc->loaded = 1;
    if (doc->rootsection == nullptr) doc->rootsection = newnamedtreenode("");
    // Points at the link to fill next, so the first panel needs no special case.
    zfoldface** tail = &faces;
    for (int k = 0; k < kPanels; ++k) {
      zfoldface* f = newfoldface();
      f->outlineitems = squareitems(k * kPanel, 0, kPanel);
      *tail = f;
      tail = &f->next;
    }
    // Groups of up to 2,000 squares per colour section, so that section
    // numbers stay within range.
    const int squares = items / 4;
    // The fixed seed gives the same sequence of numbers on every run, which keeps timings
    // comparable. Unsigned arithmetic wraps without undefined behaviour.
    unsigned seed = 12345;
    auto next = [&]() {
      seed = seed * 1103515245u + 12345u;
      // Drops the low 8 bits and keeps the next 16, giving a value from 0 up to but not including
      // 1.
      return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
    };
    int made = 0, sec = 0;
    // 100,000 items make 25,000 squares: twelve full sections and a thirteenth of 1,000.
    while (made < squares) {
      ++sec;
      zitemtree* s = addsubsection(doc, doc->rootsection, ("A" + std::to_string(sec)).c_str(), 100 + sec, 1003);
      s->header->stroke = 10;
      zitemtree* group = nullptr;
      for (int j = 0; j < 2000 && made < squares; ++j, ++made) {
        zitemtree* g = addsubsection(doc, s, ("S" + std::to_string(j + 1)).c_str(), 100 + j, 1004);
        g->header->stroke = 10;
        group = g;
        int n = 100;
        // The margin of 6 keeps a square of side 5 on the strip: x stays below 2394, so its right
        // side stays below 2399. A square starting at x = 97 reaches 102 and so crosses the crease
        // at 100.
        for (zitem* i = squareitems(next() * (kPanels * kPanel - 6), next() * (kPanel - 6), 5.0f); i != nullptr;) {
          // The link is saved before it is cleared, because each line is added to the group as a
          // single item.
          zitem* rest = i->next;
          i->next = nullptr;
          ashdr(i)->itemnum = static_cast<uint16_t>(n++);
          additemnode(doc, i, group, nullptr);
          i = rest;
        }
      }
    }
  }
  ~art() {
    while (faces != nullptr) {
      zfoldface* f = faces;
      faces = f->next;
      // A print tree is deleted here only when it has no parent.
      if (f->printitems != nullptr && f->printitems->parent == nullptr) ideletetree_impl(&f->printitems);
      if (f->backprintitems != nullptr && f->backprintitems->parent == nullptr) ideletetree_impl(&f->backprintitems);
      freefoldface(f);
    }
    freedoc(doc);
    std::free(doc);
  }
  // Runs between rounds, so that each build starts without the print trees of the last.
  void clear() {
    for (zfoldface* f = faces; f != nullptr; f = f->next)
      if (f->printitems != nullptr && f->printitems->parent == nullptr) ideletetree_impl(&f->printitems);
  }
};

void BM_FaceFills(benchmark::State& state) {
  if (gwork == nullptr) initcore();
  const int items = static_cast<int>(state.range(0));
  art a(items);
  int groups = 0;
  for (auto _ : state) {
    // The only call that is timed.
    buildfacefills(a.doc, a.doc, a.doc->rootsection, nullptr, a.faces, 1, nullptr);
    state.PauseTiming();
    // Reset each round, so the counter shows the groups of one build and not a running sum.
    groups = 0;
    // The groups are counted before clear() deletes the trees that hold them.
    for (zfoldface* f = a.faces; f != nullptr; f = f->next) groups += listfillgroups(f->printitems, nullptr, 0);
    a.clear();
    clearmsg();
    state.ResumeTiming();
  }
  state.counters["groups"] = groups;
  // A rate divides by the elapsed time and kInvert turns it over, which leaves seconds per item:
  // 10,000 items over 50 iterations in one second give 2 microseconds.
  state.counters["per_item"] = benchmark::Counter(static_cast<double>(items) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FaceFills)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// n faces in rows of 50, each 10 x 10, and one printed square on each.
struct manyfaces {
  zdoc_tag* doc = nullptr;
  zfoldface* faces = nullptr;
  explicit manyfaces(int n) {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    doc->loaded = 1;
    if (doc->rootsection == nullptr) doc->rootsection = newnamedtreenode("");
    zfoldface** tail = &faces;
    for (int k = 0; k < n; ++k) {
      zfoldface* f = newfoldface();
      // Column k % 50, row k / 50: face 120 has its corner at (200, 20).
      f->outlineitems = squareitems((k % 50) * 10.0f, (k / 50) * 10.0f, 10.0f);
      *tail = f;
      tail = &f->next;
    }
    zitemtree* s = addsubsection(doc, doc->rootsection, "A", 101, 1003);
    s->header->stroke = 10;
    for (int k = 0; k < n; ++k) {
      zitemtree* g = addsubsection(doc, s, ("S" + std::to_string(k + 1)).c_str(), 100 + k, 1004);
      g->header->stroke = 10;
      int num = 100;
      // The square covers 2 to 7 of the face's 10 units both ways, so no print crosses a face's
      // edge.
      for (zitem* i = squareitems((k % 50) * 10.0f + 2.0f, (k / 50) * 10.0f + 2.0f, 5.0f); i != nullptr;) {
        zitem* rest = i->next;
        i->next = nullptr;
        ashdr(i)->itemnum = static_cast<uint16_t>(num++);
        additemnode(doc, i, g, nullptr);
        i = rest;
      }
    }
  }
  ~manyfaces() {
    while (faces != nullptr) {
      zfoldface* f = faces;
      faces = f->next;
      if (f->printitems != nullptr && f->printitems->parent == nullptr) ideletetree_impl(&f->printitems);
      freefoldface(f);
    }
    freedoc(doc);
    std::free(doc);
  }
};

void BM_FaceFillsManyFaces(benchmark::State& state) {
  if (gwork == nullptr) initcore();
  const int n = static_cast<int>(state.range(0));
  manyfaces a(n);
  int groups = 0;
  for (auto _ : state) {
    buildfacefills(a.doc, a.doc, a.doc->rootsection, nullptr, a.faces, 1, nullptr);
    state.PauseTiming();
    groups = 0;
    for (zfoldface* f = a.faces; f != nullptr; f = f->next) {
      groups += listfillgroups(f->printitems, nullptr, 0);
      // Deleted in the same walk, straight after its groups are counted, so the next round starts
      // with bare faces.
      if (f->printitems != nullptr && f->printitems->parent == nullptr) ideletetree_impl(&f->printitems);
    }
    clearmsg();
    state.ResumeTiming();
  }
  state.counters["groups"] = groups;
  state.counters["per_face"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Print per face stays constant here while the number of faces grows; the other benchmark keeps 24
// panels and adds print.
BENCHMARK(BM_FaceFillsManyFaces)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
