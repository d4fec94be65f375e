// Option values into and out of a document's core variables.
#include <cmath>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "defaults/defaults.h"

namespace {

// Texts go into a variable up to this many bytes.
constexpr size_t kDocumentTextLimit = 1024;

// The records a member path lies in ("a." and "a.b." for "a.b.c"), so
// that the member can be set.
bool defineparents(zdoc_tag* doc, const std::string& name) {
  // Outer records come first, since the search runs left to right. A dot that ends the name is
  // left out, and a name without dots needs no record and gives true.
  for (size_t dot = name.find('.'); dot != std::string::npos && dot + 1 < name.size(); dot = name.find('.', dot + 1)) {
    if (definevarbyname(doc, name.substr(0, dot + 1).c_str()) == 0) {
      clearmsg();
      return false;
    }
  }
  return true;
}

// Cuts a text at the limit without splitting a double-byte character.
std::string cuttext(const std::string& text) {
  if (text.size() <= kDocumentTextLimit) return text;
  size_t end = 0;
  while (end < kDocumentTextLimit) {
    // A byte of 0x81 or more takes the next one with it, so the walk has to start at the front.
    // With 1023 single bytes and then a pair, the pair would end at 1025, so the text is cut to
    // 1023.
    const size_t step = static_cast<unsigned char>(text[end]) >= 0x81 && end + 1 < text.size() ? 2 : 1;
    if (end + step > kDocumentTextLimit) break;
    end += step;
  }
  return text.substr(0, end);
}

}  // namespace

float CLengthDefault::UnitFactor(const zdoc_tag* doc) const {
  // This fallback also keeps the division in WriteToDocument away from zero.
  if (doc == nullptr || doc->unitscale <= 0) return 25.4f;
  return doc->unitscale;
}

int CCADDefault::WriteToDocument(zdoc_tag* doc, int force) {
  const std::string name = GetCoreVariableName();
  if (name.empty() || doc == nullptr) return 0;
  // Unless forced, a value the document already holds wins over the option, and that counts as
  // success.
  if (force == 0 && varexists(doc, name.c_str())) return 0;
  if (!defineparents(doc, name)) {
    SetDefaultsErrorTextRaw("不能设定变量 " + name + ".");
    return kDefaultsWriteFailed;
  }
  int ok = 0;
  if (IsText()) {
    ok = settextvarbyname(doc, name.c_str(), cuttext(curtext_).c_str());
  } else if (IsNumber()) {
    // ReadFromDocument multiplies by the same factor: at 25.4, an option of 50.8 is stored as 2
    // and comes back as 50.8.
    ok = setrealvarbyname(doc, name.c_str(), GetFloat() / UnitFactor(doc));
  } else {
    return 0;
  }
  if (ok == 0) {
    clearmsg();
    SetDefaultsErrorTextRaw("不能设定变量 " + name + ".");
    return kDefaultsWriteFailed;
  }
  return 0;
}

int CCADDefault::ReadFromDocument(zdoc_tag* doc) {
  const std::string name = GetCoreVariableName();
  if (name.empty() || doc == nullptr) return 0;
  if (!varexists(doc, name.c_str())) return kDefaultsWriteFailed;
  if (IsText()) {
    // The extra byte keeps a null behind the kVarTextSize bytes offered, and c_str() below drops
    // the padding.
    std::string buffer(kVarTextSize + 1, '\0');
    if (gettextvarbyname(doc, name.c_str(), buffer.data(), kVarTextSize) == 0) return kDefaultsWriteFailed;
    curtext_ = buffer.c_str();
    return 0;
  }
  if (!IsNumber()) return 0;
  float value = 0;
  if (getrealvarbyname(doc, name.c_str(), &value) == 0) return kDefaultsWriteFailed;
  SetFloat(value * UnitFactor(doc));
  return 0;
}

int SetDocumentText(zdoc_tag* doc, const std::string& name, const std::string& text) {
  if (doc == nullptr) return 0;
  if (!defineparents(doc, name) || settextvarbyname(doc, name.c_str(), cuttext(text).c_str()) == 0) {
    clearmsg();
    SetDefaultsErrorTextRaw("不能设定变量 " + name + ".");
    return kDefaultsWriteFailed;
  }
  return 0;
}

// The value goes in as given: no unit factor is applied here, unlike in WriteToDocument.
int SetDocumentReal(zdoc_tag* doc, const std::string& name, float value) {
  if (doc == nullptr) return 0;
  if (!defineparents(doc, name) || setrealvarbyname(doc, name.c_str(), value) == 0) {
    clearmsg();
    SetDefaultsErrorTextRaw("不能设定变量 " + name + ".");
    return kDefaultsWriteFailed;
  }
  return 0;
}
