// Lock files of any content: either "Parsing error" or the first five
// non-empty lines, and a record written back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/lockfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qb::lockrecord record;
  std::string message;
  const char* bytes = reinterpret_cast<const char*>(data);
  if (!qb::parselockfile(bytes, size, &record, &message)) {
    if (message != "Parsing error") std::abort();
    return 0;
  }
  if (record.owner.empty() || record.instance.empty()) std::abort();
  qb::lockrecord again;
  if (!qb::parselockfile(qb::formatlockfile(record).data(), qb::formatlockfile(record).size(), &again, &message))
    std::abort();
  if (again.owner != record.owner || again.instance != record.instance) std::abort();
  return 0;
}
