// Imported-drawing elements from arbitrary bytes: texts, font names, rule
// type names and numbers go to the text, dimension and line-type services on
// a fresh design; every call must end with a result, never a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/importitems.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"

void initcore();
void latedefaults();

namespace {

// Cursor over the input bytes. Reading past the end gives zeros and empty texts instead of
// failing, so a service call begun on the last bytes still gets a full set of arguments.
struct zreader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  float number() {
    float v = 0.0f;
    if (pos + sizeof v <= size) std::memcpy(&v, data + pos, sizeof v);
    // The position moves on even when fewer than four bytes are left, so it can pass size. With
    // two bytes left the result is 0 and the position ends two beyond; byte() and text() test pos
    // < size, so neither reads there.
    pos += sizeof v;
    // Huge and non-finite values stay in: the services must cope.
    return v;
  }
  // The length byte is doubled, for texts of up to 510 bytes, and the end of the input cuts a text
  // short: a length byte of 3 takes six bytes, or what is left.
  std::string text() {
    const size_t n = byte() * 2u;
    std::string t;
    for (size_t i = 0; i < n && pos < size; ++i) t.push_back(static_cast<char>(data[pos++]));
    return t;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  // Document and view are static, so the same storage serves every run; each run initialises both
  // here and frees both at its end.
  static zdoc_tag doc;
  static zview_tag view;
  iinitdoc_impl(&doc);
  iinitview_impl(&view);
  setcurdoc(&doc);
  setcurview(&view);
  newemptydoc(&doc, "");
  resetdocworksection(&doc, &view);
  zreader in{data, size};
  for (int step = 0; step < 12 && in.pos < size; ++step) {
    switch (in.byte() % 3) {
      case 0: {
        const std::string font = in.text(), style = in.text(), text = in.text();
        idwb_maketext_impl(&doc, font.c_str(), style.c_str(), in.number(), in.number(), {in.number(), in.number()},
                           in.byte() % 12, text.c_str());
        break;
      }
      case 1: {
        const std::string font = in.text(), style = in.text(), text = in.text();
        float pts[8];
        for (float& p : pts) p = in.number();
        // Gives kinds 4 to 9: a byte of 14 leaves 2 and so makes kind 6.
        const int kind = 4 + in.byte() % 6;
        idwb_makedim_impl(&doc, kind, font.c_str(), style.c_str(), in.number(), static_cast<char>(in.byte()),
                          in.byte(), in.byte(), in.number(), in.number(), {in.number(), in.number()}, in.number(),
                          in.number(), pts, in.number(), in.number(), text.c_str(), in.byte() % 4, in.number());
        break;
      }
      default: {
        const std::string name = in.text();
        const float params[2] = {in.number(), in.number()};
        idwb_getlinetype_impl(&doc, in.byte() % 9, 0, in.byte() % 3, name.c_str(), params);
        break;
      }
    }
    // A message raised by one element must not be pending when the next one starts.
    clearmsg();
  }
  // The current pointers are dropped first, so that neither refers to a document or view that has
  // been freed.
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&doc);
  return 0;
}
