// Rule expansion of the sample-table output: every item of the output
// section is turned into what the user's sample line type settings ask for
// its rule kind (left, dropped, recoded, or cut as a pattern of short cuts
// and creases), and the section is rebuilt from the result.
#include <cmath>

#include "core/geom/itemends.h"
#include "core/lang/message.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/sampleoutput.h"
#include "core/mfg/textoutput.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/specialrules.h"

using namespace samplegeom;

namespace {

// More pieces than this from one rule are a setting error, not a pattern.
constexpr int kMaxPatternPieces = 100000;
constexpr int kNoCode = -1;
// expandsamplerules sets the number of lines and curves to 0 before expandspecialrule runs, so
// when handle meets a line or curve with this number, it can only have got it from that expansion.
constexpr uint16_t kExpandedMark = 32767;
// The expanded items are numbered below this.
constexpr int kLastSampleItem = 29600;

struct zrulerow {
  int linetype;  // index of the governing line type word, -1 none
  int lengths;   // index of the pattern length pair, -1 none
  int cutcode;
  int gapcode;
};

// Codes that share a row share its setting word and the codes its pattern is written in. With
// lengths at -1, pattern goes on with the a and b it already holds. A code not listed gets
// linetype -1, which sends handle on to its own tests by code.
zrulerow rowof(int code) {
  switch (code) {
    case 3: case 251: return {1, 0, 3, kNoCode};
    case 252: return {1, 0, 9, kNoCode};
    case 5: case 254: return {4, 1, 3, 2};
    case 4: return {5, -1, kNoCode, kNoCode};
    case 8: return {7, -1, kNoCode, kNoCode};
    case 9: return {8, -1, kNoCode, kNoCode};
    case 7: return {10, 2, 4, kNoCode};
    case 10: case 85: case 213: return {11, -1, kNoCode, kNoCode};
    case 0: case 207: case 208: case 209: case 210: case 11: case 212: case 14:
      return {12, -1, kNoCode, kNoCode};
    case 20: return {13, -1, kNoCode, kNoCode};
    case 98: return {14, -1, kNoCode, kNoCode};
    case 223: return {15, -1, kNoCode, kNoCode};
    case 224: return {16, -1, kNoCode, kNoCode};
    case 6: case 253: return {17, 3, 3, 2};
    case 15: case 255: return {18, 4, 4, 2};
    case 256: return {18, 4, 9, 8};
    case 260: return {26, -1, kNoCode, kNoCode};
    default: return {-1, -1, kNoCode, kNoCode};
  }
}

bool samplecode(int code) {
  return (code >= 120 && code <= 138) || code == 215 || code == 225 || code == 226 || code == 265 || code == 266;
}

// NaN, infinite, zero and negative lengths all come out as 0, so a + b is never negative and
// pattern needs just the test P > 0 before it divides.
float cleanlength(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

struct zexpansion {
  const zsampleparams* settings;
  zdoc_tag* doc;
  zlaserprocesserrors* errors;
  float a = 0.0f, b = 0.0f;  // lengths of the last patterned row
  zitem* out = nullptr;
  zitem* tail = nullptr;

  void emit(zitem* i) {
    while (i != nullptr) {
      zitem* n = i->next;
      i->next = nullptr;
      appenditemtail(i, &out, &tail);
      i = n;
    }
  }

  // Builds a new item for the stretch d1 to d2 and leaves src as it was, so pattern can take many
  // pieces from one item and delete it last.
  static zitem* piece(const zitem* src, float d1, float d2, int code) {
    zitem* c = nullptr;
    if (isline(src)) {
      c = icopyitem_impl(src);
      setpiece(asline(src)->geom, d1, d2, &asline(c)->geom);
    } else {
      // A curve is trimmed along its true length.
      c = subitem(src, d1, d2);
    }
    c->next = nullptr;
    setrule(c, code);
    return c;
  }

  // Centres n cuts of length a, with gaps of b between them, on an item of length L. With L 10, a
  // 2 and b 1, P is 3, n is floor(9 / 3) = 3 and m is (10 + 1 - 9) / 2 = 1, so the cuts run 1 to
  // 3, 4 to 6 and 7 to 9. Taking b off L before the division keeps at least b free at either end;
  // an item shorter than a + 2b gets no cut.
  void pattern(zitem* p, const zrulerow& row, int value) {
    if (row.lengths >= 0) {
      const float* pair = &settings->GPerfCutLen + 2 * row.lengths;
      a = cleanlength(pair[0]);
      b = cleanlength(pair[1]);
    }
    const int cut = row.cutcode != kNoCode ? row.cutcode : rulecode(p);
    const float L = isline(p) ? lengthof(p) : itemlength(p);
    const float P = a + b;
    long n = 0;
    if (P > 0.0f) {
      const double q = std::floor((static_cast<double>(L) - b) / P);
      n = q > 0 ? static_cast<long>(std::fmin(q, kMaxPatternPieces)) : 0;
    }
    const float m = (L + b - static_cast<float>(n) * P) * 0.5f;
    // Value 10 lays one piece over the full length and then the cuts on top of it. Value 9 fills
    // only what the cuts leave free, in the example above 0 to 1, 3 to 4, 6 to 7 and 9 to 10.
    if (value == 10) emit(piece(p, 0, L, row.gapcode != kNoCode ? row.gapcode : 0));
    if (value == 9 && row.gapcode != kNoCode) {
      if (n == 0) {
        emit(piece(p, 0, L, row.gapcode));
      } else {
        emit(piece(p, 0, m, row.gapcode));
        for (long j = 0; j + 1 < n; ++j) emit(piece(p, m + j * P + a, m + (j + 1) * P, row.gapcode));
        emit(piece(p, m + (n - 1) * P + a, L, row.gapcode));
      }
    }
    for (long j = 0; j < n; ++j) emit(piece(p, m + j * P, m + j * P + a, cut));
    ideleteitem_impl(&p);
  }

  // A drawn item (text, arrow, dimension) as plotter strokes of the code.
  void strokes(zitem* p, int code) {
    if (settings->UsePlotterFont == 1 || p->type == ITEM_ARROW) ashdr(p)->typecode = 0;
    zitem* list = p;
    textoutputlist(doc, 0, 0, code, false, &list);
    clearmsg();
    for (zitem* i = list; i != nullptr; i = i->next)
      if (i->type != ITEM_SECEND) ashdr(i)->typecode = static_cast<int16_t>(code);
    emit(list);
  }

  // The piece under the value of its line type word.
  void apply(zitem* p, const zrulerow& row, int value) {
    const bool drawn = !isline(p) && p->type != ITEM_BEZIER;
    if (value == 1000) {
      emit(p);
      return;
    }
    if (value == 8) {
      ideleteitem_impl(&p);
      return;
    }
    // For line type words 11 and 12 the value 9 is a plain recode to 134 and not a pattern, so it
    // has to get past this branch to the switch below.
    const bool penrow = row.linetype == 11 || row.linetype == 12;
    if ((value == 9 || value == 10) && !(penrow && value == 9)) {
      if (drawn) {
        emit(p);
      } else {
        pattern(p, row, value);
      }
      return;
    }
    int code = 0;
    // Codes 2, 8 and 223 are not final: makesampletoollayers later picks the tool code for them by
    // grain or notch reference. The default adds 120, so value 4 gives 124, which layerofcode puts
    // in SPEN1.
    switch (value) {
      case 9: code = 134; break;
      case 0: code = 2; break;
      case 1: code = 8; break;
      case 2: code = 121; break;
      case 3: code = 128; break;
      case 11: code = 215; break;
      case 12: code = 223; break;
      default: code = value + 120; break;
    }
    // These bounds keep value + 120 between 0 and 32120, which fits the int16_t that strokes casts
    // the code to.
    if (value < -120 || value > 32000) {
      ideleteitem_impl(&p);
      return;
    }
    if (drawn) {
      strokes(p, code);
      return;
    }
    setrule(p, code);
    emit(p);
  }

  void handle(zitem* p) {
    const int kind = p->type;
    if (kind >= ITEM_TEXT && kind <= ITEM_DIM4) {
      apply(p, rowof(20), settings->LineType[13]);
      return;
    }
    if (kind != ITEM_LINE && kind != ITEM_BEZIER) {
      ideleteitem_impl(&p);
      return;
    }
    int code = rulecode(p);
    // Rule 99 goes on as rule 1, which has no row and so is emitted unchanged by the test for
    // codes 0 to 9.
    if (code == 99) {
      code = 1;
      setrule(p, 1);
    }
    const bool marked = ashdr(p)->itemnum == kExpandedMark;
    const zrulerow row = rowof(code);
    if (row.linetype >= 0) {
      // Marked pieces of these codes stay as expandspecialrule made them; without this test apply
      // would pattern, recode or drop them by the line type word.
      const bool guarded = code == 3 || code == 251 || code == 252 || code == 4 || code == 9 || code == 7;
      if (guarded && marked) {
        emit(p);
      } else {
        apply(p, row, settings->LineType[row.linetype]);
      }
      return;
    }
    if (code == 12) {
      ideleteitem_impl(&p);
    } else if (code == 93 || code == 94 || code == 96) {
      if ((settings->CutStrippingRules & 1) != 0) emit(p);
      else ideleteitem_impl(&p);
    } else if ((code >= 0 && code < 10) || samplecode(code)) {
      // Of the codes 0 to 9 just 1 and 2 get this far, as the others have a row.
      emit(p);
    } else if (code == 13) {
      // Code 13 never reaches the output: it is reported, and deleted here only when there is no
      // error list.
      addlaserprocesserror(27, p, errors);
      if (errors == nullptr) ideleteitem_impl(&p);
    } else {
      ideleteitem_impl(&p);
    }
  }
};

}  // namespace

// Gathers the whole result in x.out before the section is cleared, because the search is still
// reading that section while the items are being expanded.
void expandsamplerules(const zsampleparams* settings, const zenviron* outenv, zlaserprocesserrors* errors) {
  if (settings == nullptr || outenv == nullptr || outenv->node == nullptr) return;
  clearmsg();
  zexpansion x{settings, outenv->document, errors};
  searchsectioncopies(outenv, [&](zitem* copy, int) {
    if (copy->type == ITEM_SECEND || copy->type == ITEM_SECTION) {
      ideleteitem_impl(&copy);
      return;
    }
    if (copy->type == ITEM_LINE || copy->type == ITEM_BEZIER) ashdr(copy)->itemnum = 0;
    copy->next = nullptr;
    zitem* list = copy;
    bool changed = false;
    zitem* last = nullptr;
    expandspecialrule(outenv->document, nullptr, kExpandSample, false, &list, &changed, false, nullptr, &last);
    clearmsg();
    while (list != nullptr) {
      // Unlinked first, since handle may delete p or chain it to the output, and the rest of the
      // list must stay reachable.
      zitem* p = list;
      list = p->next;
      p->next = nullptr;
      x.handle(p);
    }
  });
  clearmsg();
  zitemtree* section = outenv->node;
  cleartreenode(section);
  // The minimums lie above the maximums, the form of a box with nothing in it; walklinesinbox
  // checks for that order before it skips a branch by its extent.
  section->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  section->hasconstr = 0;
  updateancestors(section);
  if (x.out == nullptr) return;
  zitem* result = x.out;
  insertitems(outenv->document, result, section, kLastSampleItem);
  if (!msgok()) {
    // Too many pieces for one level of numbers: the tree builder nests them
    // in sub-sections rather than lose the output.
    clearmsg();
    replacesectionitems(outenv->document, section, result);
    return;
  }
  updateancestors(section);
}
