#include "defaults/catalogue/destinations.h"

using namespace qbdef;

COutputDestinationItem::COutputDestinationItem(CTableDefaults* table, std::string name)
    : CTableData(table, std::move(name)) {
  addtext(this, "Hostname", "");
  addtext(this, "Portname", "");
  addint(this, "Porttype", 0);
  addtext(this, "Shortname", "");
  addint(this, "Bps", 9600);
  addint(this, "Databits", 8);
  addint(this, "Parity", 0);
  addint(this, "Stopbits", 0);
  addint(this, "Flowcontrol", 0);
}

std::string COutputDestinationItem::GetShortName() {
  std::string shortname = GetText("Shortname");
  if (!shortname.empty()) return shortname;
  const std::string caption = GetLabel();
  return caption.substr(0, caption.find(' ')) + "1.$$$";
}

namespace {

// The serial line settings as the device layer takes them.
struct serialsettings {
  int32_t bps, databits, parity, stopbits, flowcontrol;
};

int registerdevicedestination(const std::string& /*shortname*/, const std::string& /*host*/,
                              const std::string& /*port*/, int32_t /*porttype*/, const serialsettings& /*serial*/) {
  return -1;
}

}  // namespace

int COutputDestinationItem::RegisterDestination() {
  const serialsettings serial{GetInt("Bps"), GetInt("Databits"), GetInt("Parity"), GetInt("Stopbits"),
                              GetInt("Flowcontrol")};
  return registerdevicedestination(GetText("Shortname"), GetText("Hostname"), GetText("Portname"), GetInt("Porttype"),
                                   serial);
}

void COutputDestinationItem::OnReinsert() { SetText("Shortname", ""); }

COutputDestinationTable::COutputDestinationTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

void COutputDestinationTable::RefreshDestinations() {
  for (size_t k = 0; k < Count(); ++k) {
    if (auto* nested = At<COutputDestinationTable>(k)) {
      nested->RefreshDestinations();
      continue;
    }
    auto* row = At<COutputDestinationItem>(k);
    if (row == nullptr) continue;
    // Read from the options files (either, or both in turn) a row keeps
    // its stored short name; any other row names its own.
    const int32_t from = row->GetLoadSource();
    if (from != kDefaultsSystem && from != kDefaultsUser && from != kDefaultsSystemThenUser)
      row->SetText("Shortname", "");
    row->SetText("Shortname", row->GetShortName());
    row->RegisterDestination();
  }
}
