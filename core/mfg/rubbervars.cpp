/*
 * Wraps the document's variable store so that a variable that is missing or fails to read becomes
 * a fallback or an empty text, and so that each access ends with the message code cleared.
 */
#include "core/mfg/rubbervars.h"

#include <cmath>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"

namespace rubbervars {

bool exists(zdoc_tag* doc, const char* name) {
  const bool found = varexists(doc, name);
  clearmsg();
  return found;
}

float real(zdoc_tag* doc, const char* name, float fallback) {
  if (!exists(doc, name)) return fallback;
  float v = 0.0f;
  // exists has already cleared the message code, so msgok here judges this read alone.
  const bool ok = getrealvarbyname(doc, name, &v) != 0 && msgok();
  clearmsg();
  return ok ? v : fallback;
}

namespace {
float unitscale(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f; }
}  // namespace

float length(zdoc_tag* doc, const char* name, float fallback) {
  if (!exists(doc, name)) return fallback;
  float v = 0.0f;
  const bool ok = getrealvarbyname(doc, name, &v) != 0 && msgok();
  clearmsg();
  return ok ? v * unitscale(doc) : fallback;
}

void text(zdoc_tag* doc, const char* name, char* buffer, int capacity) {
  buffer[0] = '\0';
  if (exists(doc, name) && (gettextvarbyname(doc, name, buffer, capacity) == 0 || !msgok())) buffer[0] = '\0';
  // Written at index capacity, so the buffer must hold capacity + 1 characters.
  buffer[capacity] = '\0';
  clearmsg();
}

void putreal(zdoc_tag* doc, const char* name, float value) {
  setrealvarbyname(doc, name, value);
  clearmsg();
}

void putlength(zdoc_tag* doc, const char* name, float value) { putreal(doc, name, value / unitscale(doc)); }

void puttext(zdoc_tag* doc, const char* name, const char* value) {
  settextvarbyname(doc, name, value);
  clearmsg();
}

int count(float value, int limit) {
  // The negated comparison also catches a NaN. With a limit of 50, 2.9 gives 2, 50 gives 50 and
  // 50.5 gives 0.
  if (!(value >= 1.0f) || value > static_cast<float>(limit)) return 0;
  return static_cast<int>(value);
}

}  // namespace rubbervars
