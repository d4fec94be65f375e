// INCLUDE and LAYEREXIST, and the number texts appended to expression texts.
#include <cmath>
#include <cstring>

#include "core/cmds/layerstate.h"
#include "core/func/builtins.h"
#include "core/func/numformat.h"
#include "core/func/tableexpr.h"
#include "core/func/valuestack.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "korvid/context.h"

namespace {

// Walks the whole part of the argument in steps along the document chain: 2.9 takes two steps, 0
// or a negative number stays at the current document. Running off the end gives an empty text, not
// an error.
void includefunction() {
  float fn = 0;
  if (!popreal(&fn)) return;
  const int n = static_cast<int>(std::trunc(fn));
  zdoc_tag* doc = getcurdoc();
  for (int k = 0; k < n && doc != nullptr; ++k) doc = doc->docchainnext;
  if (doc == nullptr) {
    pushtext("", 0);
    return;
  }
  pushtext(doc->docfilename, static_cast<int>(strnlen(doc->docfilename, kDocFileNameSize)));
}

void layerexistfunction() {
  char name[kTextArgSize];
  int length = 0;
  // A name too long for any layer is no layer.
  if (!toptext(name, &length)) {
    // Only the too-long case is turned into an answer; another failure keeps its message and
    // pushes nothing.
    if (!msgis("UITBUF")) return;
    clearmsg();
    name[0] = '\0';
    // One past the limit makes the test below give kLayerNone without looking up the emptied name.
    length = kMaxLayerName + 1;
  }
  droptext();
  const int state = length > kMaxLayerName ? kLayerNone : layerstate(getcurdoc(), name, false, 0);
  clearmsg();
  pushreal(static_cast<float>(state));
}

}  // namespace

void docchainfunction(int index) {
  if (index == FUNC_INCLUDE) return includefunction();
  if (index == FUNC_LAYEREXIST) return layerexistfunction();
}

int appendexprnumber(char* text, int size, float value) {
  const int length = static_cast<int>(std::strlen(text));
  // Larger values get fewer decimals: 250 gets 4, 25 gets 5 and 2.5 gets 6.
  const int decimals = value >= 100.0f ? 4 : value >= 10.0f ? 5 : 6;
  static char buffer[kNumTextSize];
  int pos = 0;
  formatreal('D', 0, decimals, buffer, 0, &pos, static_cast<double>(value));
  if (!msgok()) return length;
  // The terminator needs a byte too: 10 characters plus 8 new ones are refused at size 18 and fit
  // at 19.
  if (length + pos >= size) {
    setmsg("UITBUF");
    return length;
  }
  std::memcpy(text + length, buffer, static_cast<size_t>(pos));
  text[length + pos] = '\0';
  return length + pos;
}

int appendexprnumbercomma(char* text, int size, float value) {
  const int length = static_cast<int>(std::strlen(text));
  if (length + 1 >= size) {
    setmsg("UITBUF");
    return length;
  }
  text[length] = ',';
  text[length + 1] = '\0';
  const int n = appendexprnumber(text, size, value);
  // The comma went in before the number, so a failure puts the terminator back over it and the
  // text ends as it began.
  if (!msgok()) text[length] = '\0';
  return msgok() ? n : length;
}
