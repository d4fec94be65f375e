// Our XML form of one server table: <quorbyx-table name="board"><row>
// <v p="9">12</v>...</row></quorbyx-table>. Values are stored as text in
// UTF-8 and come back in the system code page.
#pragma once

#include <string>
#include <vector>

#include "db/store.h"

namespace qbdb {

struct XmlColumn {
  int dispid;
  Col type;
};

bool writeTableXml(const std::string& path, const char* table, const std::vector<XmlColumn>& cols,
                   const std::vector<Row>& rows, std::string& error);
// Reads rows of the named table from an XML text; values of unknown
// properties are ignored, missing ones are 0 or empty. False with a message
// for text that is not our table.
bool parseTableXml(const char* data, size_t size, const char* table, const std::vector<XmlColumn>& cols,
                   std::vector<Row>& rows, std::string& error);
bool readTableXml(const std::string& path, const char* table, const std::vector<XmlColumn>& cols,
                  std::vector<Row>& rows, std::string& error);

}  // namespace qbdb
