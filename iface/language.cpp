#include "iface/language.h"

#include <algorithm>

#include "iface/frame.h"
#include "core/func/numformat.h"
#include "core/lang/exprparse.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/model/varname.h"
#include "core/style/fontencoding.h"
#include "core/model/work.h"

int icheckreserveword(const char* text) {
  return frforward([&] { return icheckreserveword_impl(text); });
}

int itextformat(double value, char letter, int decimals, int width, double finest, char* text) {
  return frinline([&] {
    int length = 0;  // the caller has the terminated text; the length stays here
    return itextformat_impl(0, decimals, width, letter, value, &length, finest, text);
  });
}

int isettwentieths(int flag) {
  return frinline([&] {
    isettwentieths_impl(flag);
    return igettwentieths_impl();
  });
}

int igettwentieths() {
  return frinline([&] { return igettwentieths_impl(); });
}

int igetjpegquality() { return coresettings != nullptr ? coresettings->jpegquality : 0; }

int isetjpegquality(int quality) {
  if (coresettings == nullptr) return 0;
  coresettings->jpegquality = static_cast<int16_t>(std::clamp(quality, 0, 100));
  return coresettings->jpegquality;
}

int iMapFontEncoding(const char* text, int length, char* out) {
  return iMapFontEncoding_impl(text, length, out);
}

int iMapFontEncoding2(const char* text, int length, char* out) {
  return iMapFontEncoding2_impl(text, length, out);
}

int iunpackvname(int32_t packed, int p, int* pout, char* buffer) {
  return frforward([&] {
    iunpackvname_impl(packed, p, pout, buffer);
    return *pout;
  });
}

int icheckwsvarsoutofseq(zdoc_tag* doc) {
  return frforward([&] { return icheckwsvarsoutofseq_impl(doc); });
}

void ifixwsvarsoutofseq(zdoc_tag* doc) {
  frforward([&] { ifixwsvarsoutofseq_impl(doc); });
}

int ibeginscanexpr(zdoc_tag* doc, const char* text, int expected, zexprnode** root) {
  return frbracket(doc, nullptr, [&] {
    return ibeginscanexpr_impl(text, expected, root);
  });
}

int iscanexprnode(zdoc_tag* doc, zexprnode* node, int16_t* code, char* text, zexprnode** args) {
  return frbracket(doc, nullptr, [&] {
    return iscanexprnode_impl(node, code, text, args);
  });
}

void iendscanexpr(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] {
    iendscanexpr_impl();
  });
}
