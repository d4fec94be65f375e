#include "iface/stripboards.h"

#include "core/mfg/stripboards.h"
#include "iface/frame.h"

int ifixLowerBoard(zdoc_tag* doc) {
  return frlocked([&] {
    return frmessage([&] {
      return frnested(doc, nullptr, [&] {
        return frfresh([&] { return frfilter("ifixLowerBoard", __LINE__, 0, [&] { return ifixLowerBoard_impl(doc); }); });
      });
    });
  });
}
