// Parses arbitrary bytes as table, run-speed and condition texts (they come
// from design files) and builds the texts back from what was read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/func/handlers.h"
#include "core/func/tableexpr.h"
#include "core/lang/message.h"
#include "core/model/work.h"

// Sends one input through three parse-and-rebuild pairs in turn, each rebuild taking what the
// parse just before it filled. The run-speed pair reuses the plain pair's table and modify list,
// so the closing bounds check sees them after both parses.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  // Static storage is set up once and carries one input's contents into the next call.
  static auto table = std::make_unique<ztableexpr>();
  static auto second = std::make_unique<ztableexpr>();
  static auto third = std::make_unique<ztableexpr>();
  static auto list = std::make_unique<zmodifylist>();
  static char out[kTableExprSize];
  static char left[kTableTextSize];
  // The copy supplies the terminating null that the raw bytes lack.
  const std::string text(reinterpret_cast<const char*>(data), size);
  clearmsg();
  iParseTableExpr_impl(text.c_str(), table.get(), list.get());
  iCreateTableExpr_impl(table.get(), list.get(), out);
  iParseRunSpeedTableExpr_impl(text.c_str(), table.get(), second.get(), third.get(), list.get());
  iCreateRunSpeedTableExpr_impl(table.get(), second.get(), third.get(), list.get(), out);
  float value = 0;
  const int kind = iParseCondition_impl(text.c_str(), left, &value);
  iMakeCondition_impl(kind, left, value, out);
  // Exactly full passes: a count of kModifyEntries is accepted, one more traps.
  if (list->count < 0 || list->count > kModifyEntries || table->rows > kTableRows ||
      table->columns > kTableColumns)
    __builtin_trap();
  clearmsg();
  return 0;
}
