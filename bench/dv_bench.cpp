// DV deleting half of a record's members by a name pattern.
//
// A document holds at most 60,735 record members (slot indices 4,545 to
// 65,279), so the sizes are 10,000, 20,000 and 50,000 members of one
// current record: every other member is named "P..." and the pattern ".P="
// deletes those. The time per deleted variable should stay about the same
// from one size to the next (linear growth of the whole).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/tablecmds.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"

void initcore();
void latedefaults();

namespace {

void startcore() {
  if (!gwork) {
    initcore();
    latedefaults();
  }
}

std::string letters(int n) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  } while (n > 0);
  return s;
}

// A loaded document with record R. of count members made current.
void builddoc(zdoc_tag* doc, const std::vector<std::string>& names) {
  initdoc(doc);
  doc->loaded = 1;
  definevarbyname(doc, "R.");
  for (const std::string& n : names) definevarbyname(doc, n.c_str());
  // The record's slot through its name, as RECORD R. finds it.
  zvarname record{};
  std::memcpy(gwork->cmdtext, "R.", 2);
  gwork->cmdtextlen = 2;
  parsevarpath(1, 2, &record);
  zvarnode* node = nullptr;
  int position = 0;
  uint16_t index = 0;
  lookupvar(doc, &record, 0, &node, &position, &index);
  zvarlevel& level = gwork->varlevels[0];
  level.currecs[0].name = record;
  level.currecs[0].index = index;
  level.currecount = 1;
}

void BM_DeleteHalfByPattern(benchmark::State& state) {
  startcore();
  const int count = static_cast<int>(state.range(0));
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(std::string("R.") + (i % 2 == 0 ? "P" : "Q") + letters(i / 2));
  auto* doc = new zdoc_tag;
  const char patterns[] = " .P=";
  int deleted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    builddoc(doc, names);
    zvarslot* slot = varslotat(doc, gwork->varlevels[0].currecs[0].index);
    deleted = 0;
    state.ResumeTiming();
    deletevarsmatching(doc, patterns, static_cast<int>(sizeof patterns - 1), &slot->members, VARCHAIN_MEMBERS,
                       &deleted);
    state.PauseTiming();
    gwork->varlevels[0].currecount = 0;
    freedoc(doc);
    state.ResumeTiming();
  }
  if (deleted != count / 2) state.SkipWithError("not half of the members were deleted");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count / 2));
  delete doc;
  clearmsg();
}

}  // namespace

BENCHMARK(BM_DeleteHalfByPattern)->Arg(10000)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);
