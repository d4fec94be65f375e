// The design-database control: the outside control through which designs,
// layouts and embedded designs are stored. Nothing in this system creates
// one; an embedding program may attach one, and every control-based
// function asks CheckDesignControl first.
#pragma once

#include <string>
#include <vector>

#include "db/dispatch.h"

namespace qbdb {

// The control's methods; each returns a 16-bit status.
enum ControlMethod {
  kCtlClose = 2, kCtlBegin = 3, kCtlCommit = 4, kCtlRollback = 5, kCtlEndQuery = 10, kCtlDatabaseId = 11,
  kCtlAddMachine2 = 23, kCtlAddMachine1 = 24, kCtlAddMachine3 = 25, kCtlMachines2 = 26, kCtlMachines1 = 27,
  kCtlMachines3 = 28, kCtlDesignRevisions = 30, kCtlDesignUserFields = 38, kCtlStyles = 42,
  kCtlRevisionStyles = 43, kCtlRevisionPrintItems = 44, kCtlLayoutKeys = 50, kCtlLayoutUserFields = 52,
  kCtlInsertLayoutField = 53, kCtlUpdateLayoutField = 54, kCtlDeleteLayoutField = 55, kCtlConnectionLost = 60,
  kCtlOpen = 61, kCtlLastError = 62, kCtlKey = 63, kCtlDeleteLayout = 93, kCtlFeature = 94, kCtlAddStyle = 100,
  kCtlSetEmbIdentity = 108, kCtlEmbIdentity = 110, kCtlEmbDimensions = 111, kCtlSetEmbDimensions = 113,
  kCtlDeleteEmbDesigns = 115, kCtlAddEmbStyle = 117, kCtlEmbUserFields = 119, kCtlSetEmbUserField = 120,
  kCtlAddEmbPrintItem = 124, kCtlLayoutPrintItems = 129, kCtlUpdateLayoutPrintItem = 130, kCtlNoKey = 175,
  kCtlDeleteDesign = 176, kCtlAutoNumFile = 191, kCtlThumbnail = 217, kCtlEmbDescription = 219,
  kCtlLayoutRevisions = 220, kCtlSetEmbDescription = 222, kCtlAddLayout = 223, kCtlUpdateLayout = 224,
  kCtlSaveEmbThumbnail = 228
};

// Enumeration statuses of the query methods.
enum ControlQuery { kRowMore = 1, kRowLast = 2, kNoRow = 3 };

class CDesignDBControl {
 public:
  virtual ~CDesignDBControl() = default;
  // One dispatch method call; outputs come back through the I4Ref and text
  // values of args.
  virtual int Call(int dispid, std::vector<Value>& args) = 0;
};

// The attached control, or null.
CDesignDBControl* designControl();
// 9 when no control is attached, else 0.
int CheckDesignControl();

// Runs a query method until its last row, handing each row to the caller;
// true for a query that ended on statuses 1, 2 or 3.
template <class Row>
int runQuery(CDesignDBControl& c, int dispid, std::vector<Value>& args, Row row) {
  for (;;) {
    int st = c.Call(dispid, args);
    if (st == kNoRow) return 0;
    if (st != kRowMore && st != kRowLast) return st;
    if (!row(args)) {
      if (st == kRowMore) {
        std::vector<Value> none;
        c.Call(kCtlEndQuery, none);
      }
      return 0;
    }
    if (st == kRowLast) return 0;
  }
}

}  // namespace qbdb
