/*
 * Runs the core repairs of the lower and upper board under the same five layers, so that each
 * starts with a blank message and the pair current before comes back afterwards.
 */
#include "iface/stripboards.h"

#include "core/mfg/stripboards.h"
#include "core/mfg/upperboard.h"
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

int ifixUpperBoard(zdoc_tag* doc) {
  return frlocked([&] {
    return frmessage([&] {
      return frnested(doc, nullptr, [&] {
        return frfresh([&] { return frfilter("ifixUpperBoard", __LINE__, 0, [&] { return ifixUpperBoard_impl(doc); }); });
      });
    });
  });
}
