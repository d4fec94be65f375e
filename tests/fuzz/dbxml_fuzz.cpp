// Reads arbitrary bytes as the XML form of a database table (what a board
// selection from an XML file reads), for every table shape the server has.
#include <cstddef>
#include <cstdint>
#include <string>

#include "db/xmltable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qbdb::Col;
  static const std::vector<qbdb::XmlColumn> board{{9, Col::Int}, {10, Col::Text}, {12, Col::Real}, {46, Col::Text}};
  static const std::vector<qbdb::XmlColumn> flute{{9, Col::Int}, {10, Col::Text}, {11, Col::Real}};
  std::vector<qbdb::Row> rows;
  std::string err;
  const char* text = reinterpret_cast<const char*>(data);
  if (qbdb::parseTableXml(text, size, "board", board, rows, err)) {
    for (const qbdb::Row& r : rows)
      if (r.size() != board.size()) __builtin_trap();
  }
  qbdb::parseTableXml(text, size, "board_flute", flute, rows, err);
  return 0;
}
