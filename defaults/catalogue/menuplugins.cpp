/*
 * Declares what is stored for one menu plug-in: its command and label, its place in each of four
 * menu bars, and how its program is launched. Values start at zero or empty, except that
 * BlockOnEXE starts on.
 */
#include "defaults/catalogue/menuplugins.h"

using namespace qbdef;

// The menu bars' blocks keep the names and orders they were first stored
// with: NoDoc without a document, QRD the design's, MFG the
// manufacturing's, Q3D the 3D document's.
CMenuPlugInTableItem::CMenuPlugInTableItem(CTableDefaults* table, std::string name)
    : CTableData(table, std::move(name)) {
  addint(this, "CommandIndex", 0);
  addtext(this, "MenuLabel", "");
  addint(this, "PlugInType", 0);
  addint(this, "WhichMenu", 0);
  // This block stores the new menu's index before the item index, whereas the three document
  // blocks below store it last, after the new menu's name. A position worked out for one of those
  // three therefore does not fit this block.
  addint(this, "NoDocNewOrExist", 0);
  addint(this, "NoDocMenuIndex", 0);
  addint(this, "NoDocNewMenuIndex", 0);
  addint(this, "NoDocItemIndex", 0);
  addtext(this, "NoDocNewMenuName", "");
  addint(this, "QRDMenuNewOrExist", 0);
  addint(this, "QRDMenuIndex", 0);
  addint(this, "QRDItemIndex", 0);
  addtext(this, "NewQRDMenuName", "");
  addint(this, "NewQRDMenuIndex", 0);
  addint(this, "MFGMenuNewOrExist", 0);
  addint(this, "MFGMenuIndex", 0);
  addint(this, "MFGItemIndex", 0);
  addtext(this, "NewMFGMenuName", "");
  addint(this, "NewMFGMenuIndex", 0);
  addint(this, "Q3DMenuNewOrExist", 0);
  addint(this, "Q3DMenuIndex", 0);
  addint(this, "Q3DItemIndex", 0);
  addtext(this, "NewQ3DMenuName", "");
  addint(this, "NewQ3DMenuIndex", 0);
  addtext(this, "LaunchExe", "");
  addbool(this, "BlockOnEXE", 1);
  addint(this, "ExeInputParamOption", 0);
  addbool(this, "ExeOutputParamOption", 0);
  addbool(this, "AutoSaveDoc", 0);
  addbool(this, "AutoSaveModDoc", 0);
}

CMenuPlugInTable::CMenuPlugInTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}
