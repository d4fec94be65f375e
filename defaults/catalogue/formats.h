// The unit system and number formats, and the text defaults of new design
// text: values the application holds while it runs. The groups exchange
// them with the application through the transfers it registers; without
// them (no application) a group keeps its factory values.
#pragma once

#include <cstdint>
#include <functional>

#include "core/model/propdefaults.h"
#include "defaults/catalogue/group.h"

// The application's unit settings: eight 32-bit fields, two of which no
// option maps.
struct qbunitsrecord {
  float factor = 1.0f;     // 1 millimetres, 25.4 inches
  int32_t mmplaces = 0;
  int32_t spare1 = 0;
  int32_t mmformat = 'D';  // only the low byte is read
  int32_t inplaces = 2;
  int32_t spare2 = 0;
  int32_t informat = 'F';
  int32_t twentieths = 0;
};

struct qbformatapp {
  std::function<bool(qbunitsrecord*)> readunits;
  std::function<void(const qbunitsrecord&)> writeunits;
  std::function<bool(ztextpropdefaults*)> readtext;
  std::function<void(const ztextpropdefaults&)> writetext;
};
// The transfers the application registers (empty when it is not running).
qbformatapp& FormatAppTransfers();

// A format character as fraction style and trailing-zeros switch, and back
// (the upper bytes of an unmapped style kept).
void DecodeUnitFormat(int32_t format, int32_t* fractions, bool* trailingzeros);
int32_t EncodeUnitFormat(int32_t fractions, bool trailingzeros, int32_t old);

// How close two reals must be to count as the same: one step of the last
// decimal place the application shows in its current units, 0.001 while
// no application is running.
float GetCompareTolerance();

class CUnitsFormatDefaults : public CDefaultData {
  QB_GROUP_NAMES(CUnitsFormatDefaults, "Units and formatting", 22582)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
  // A unit factor read from a file is millimetres or inches, else inches.
  bool ParseSection(const std::vector<std::pair<std::string, std::string>>& lines) override;
  void RecordToGroup(const qbunitsrecord& record);
  void GroupToRecord(qbunitsrecord* record) const;
};

class CTextDefaults : public CDefaultData {
  QB_GROUP_NAMES(CTextDefaults, "Text", 22554)
  void ReadAppSettings() override;
  void WriteAppSettings() override;
  void RecordToGroup(const ztextpropdefaults& record);
  // Texts cut to 50 and 19 characters.
  void GroupToRecord(ztextpropdefaults* record) const;
};
