#include "ui/props/hatchctrlrules.h"

#include <initializer_list>

namespace {

constexpr uint32_t kTree = 1695;
constexpr uint32_t kMixed = 7082;

void set(std::map<uint32_t, bool>& out, std::initializer_list<uint32_t> ids, bool on) {
  for (uint32_t id : ids) out[id] = on;
}

void setrange(std::map<uint32_t, bool>& out, uint32_t first, uint32_t last, bool on) {
  for (uint32_t id = first; id <= last; ++id) out[id] = on;
}

// Where the catalogue tree is the view: nothing else of the values counts.
bool catalogview(const HatchCtrlState& s) { return s.custom == 0 && s.catalogchoice; }

}  // namespace

std::map<uint32_t, bool> HatchCtrlVisibility(const HatchCtrlState& s) {
  std::map<uint32_t, bool> out;
  const bool detail = s.custom == 1 || (s.custom == 0 && !s.catalogchoice);
  // Every property control, the name edit among them.
  set(out, {2456, 2457, 2458, 2460, 2461, 2462, 1004, 1005, 1006, 2436, 2440, 2441, 7151, 1045, 6074, 6075, 6079,
            6130, 6159, 1110, 7041, 7043, 7082, 7083, 6076, 6077, 6078, 7543, 2437, 2438, 2439, 2442},
      detail);
  setrange(out, 2426, 2435, detail);
  setrange(out, 7537, 7541, detail);
  out[kTree] = !detail && s.custom == 0;
  if (catalogview(s)) return out;

  out[kMixed] = s.custom < 0;
  const bool known = s.custom >= 0;
  // The rule line's controls or the stroke's; a mixed line kind shows neither.
  set(out, {2460, 2461, 2462, 6074, 6075, 6079}, known && s.linekind == 0);
  set(out, {1004, 2436, 6130, 6131, 6159, 1110}, known && s.linekind == 1);
  setrange(out, 2428, 2433, known && s.linekind == 1);
  // Spacing for straight lines, file and scale for a pattern.
  const bool lines = known && (s.pattern == 0 || s.pattern == -1);
  set(out, {7041, 2437}, lines);
  set(out, {7043, 2441, 1006, 7543, 2442}, known && s.pattern == 1);
  set(out, {7042, 1005}, known && s.background == 1);
  return out;
}

std::map<uint32_t, bool> HatchCtrlEnabling(const HatchCtrlState& s) {
  std::map<uint32_t, bool> out;
  const bool filled = s.background == 1;
  // The last part still drawn cannot be switched off.
  out[2457] = !(s.outline && !s.fill && !filled);
  out[2458] = !(s.fill && !s.outline && !filled);
  set(out, {7151, 1045}, !(filled && !s.fill && !s.outline));
  const bool lines = s.fill && !catalogview(s);
  set(out, {2438, 2456}, lines);
  out[2439] = lines && s.cross;
  return out;
}
