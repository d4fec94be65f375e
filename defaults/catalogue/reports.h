// Reports of the database browser: one table of reports per kind of record
// (designs, manufacturing files, embedded designs); each report holds its
// general settings, the selection of the record's fields and user fields.
#pragma once

#include "defaults/catalogue/group.h"

class CDBReports : public CDefaultSet {
  QB_GROUP_NAMES(CDBReports, "DBReports", 24512)
  int Load(int source, int flag = 1) override;
  bool ParseSection(const std::vector<std::pair<std::string, std::string>>& lines) override;

 private:
  // A report table that was set makes all three count as set, so that
  // they are stored together.
  void marktablesset();
};

QB_GROUP(CDBReportGeneral, CDefaultData, "General", 24539)
QB_GROUP(CDBUserfieldsXMLOptions, CDefaultData, "Usersfields", 18060)
QB_GROUP(CDBDesignXMLOptions, CDefaultData, "Design", 18000)
QB_GROUP(CDBLayoutXMLOptions, CDefaultData, "Layout", 18001)
QB_GROUP(CDBEmbDesignXMLOptions, CDefaultData, "EmbDesign", 18002)
QB_GROUP(CDBServerXMLOptions, CDefaultData, "Server", 18003)
QB_GROUP(CDBResourceXMLOptions, CDefaultData, "Resource", 18004)
QB_GROUP(CDBCompanyXMLOptions, CDefaultData, "Company", 18005)
QB_GROUP(CDBOwnerXMLOptions, CDefaultData, "Owner", 18006)
QB_GROUP(CDBCustomerXMLOptions, CDefaultData, "Customer", 18007)
QB_GROUP(CDBPersonXMLOptions, CDefaultData, "Person", 18008)
QB_GROUP(CDBDesignerXMLOptions, CDefaultData, "Designer", 18009)
QB_GROUP(CDBSalespersonXMLOptions, CDefaultData, "Salesperson", 18010)
QB_GROUP(CDBBoardXMLOptions, CDefaultData, "Board", 18011)

// Report rows: general settings, the record's fields, user fields.
#define QB_REPORT_ROW(cls)                                \
  class cls : public CTableData {                         \
   public:                                                \
    cls(CTableDefaults* table, std::string name);         \
    const char* ClassName() const override { return #cls; } \
  };
QB_REPORT_ROW(CDBDesignReportItem)
QB_REPORT_ROW(CDBMfgReportItem)
QB_REPORT_ROW(CDBEmbDesignReportItem)
#undef QB_REPORT_ROW

#define QB_REPORT_TABLE(cls, row, key, label)                                              \
  class cls : public CTableDefaults {                                                       \
    QB_GROUP_NAMES(cls, key, label)                                                         \
    CTableData* CreateRow(const std::string& name) override { return new row(this, name); } \
    cls* CreateSubTable(const std::string& keyname) override { return new cls(this, keyname); } \
  };
QB_REPORT_TABLE(CDesignDBReportsTable, CDBDesignReportItem, "DB Design Reports Table", 24509)
QB_REPORT_TABLE(CMfgDBReportsTable, CDBMfgReportItem, "DB Mfg Reports Table", 24510)
QB_REPORT_TABLE(CEmbDesignDBReportsTable, CDBEmbDesignReportItem, "DB EmbDesign Reports Table", 24511)
#undef QB_REPORT_TABLE
