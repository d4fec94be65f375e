/*
 * Builds the tree behind the database reports: a set of three tables, whose rows each hold general
 * settings, a selection of record fields and a list of user fields. The field groups nest, so a
 * design reaches a company through its owner or customer, or through the person who is its
 * designer or salesperson. Each field packs its caption and its selected state into one integer.
 * After a load or a parsed section the set levels the tables' set flags, so that one table marked
 * as set takes the others with it.
 */
#include "defaults/catalogue/reports.h"

#include "platform/base/resources.h"

using namespace qbdef;

namespace {

// A field: its caption id, with the top bit when it is selected.
void field(CDefaultContainer* g, const char* name, uint32_t caption, int selected = 0) {
  // A selected field comes out negative, as the top bit is the sign: caption 18013 is stored as
  // 18013 when off and as -2147465635 when on. Mask the bit off before using the number as a
  // string id.
  addint(g, name, static_cast<int32_t>(MakeFieldValue(selected, caption)));
}

// A table named by its fixed name when none is given, counting as changed
// from the start.
void newtable(CDefaultContainer* table, const std::string& given, const std::string& fixed, uint32_t label) {
  // A subtable arrives with its own name from CreateSubTable and keeps it; only a table made with
  // an empty name, as CDBReports makes them, takes the fixed key and label.
  if (given.empty()) {
    table->SetLabelText(std::string(qb::res::string(label)));
    table->SetKeyName(fixed);
  }
  table->SetSetFlag(1);
  table->SetModified(true);
  table->SetLoaded(true);
}

}  // namespace

// The name is copied into the base, not moved, because newtable looks at it again; a moved-from
// string could be empty and give a named subtable the fixed name. FixedKeyName and GetLabelId are
// called in the body of the class's own constructor, so they answer for that class.
#define QB_REPORT_TABLE_BODY(cls)                                                          \
  cls::cls(CDefaultContainer* parent, std::string keyname) : CTableDefaults(parent, keyname, "") { \
    newtable(this, keyname, FixedKeyName(), GetLabelId());                                 \
  }
QB_REPORT_TABLE_BODY(CDesignDBReportsTable)
QB_REPORT_TABLE_BODY(CMfgDBReportsTable)
QB_REPORT_TABLE_BODY(CEmbDesignDBReportsTable)
#undef QB_REPORT_TABLE_BODY

CDBReports::CDBReports(CDefaultContainer* parent, std::string keyname) : CDefaultSet(parent, std::move(keyname), "") {
  Add(new CDesignDBReportsTable(this, ""));
  Add(new CMfgDBReportsTable(this, ""));
  Add(new CEmbDesignDBReportsTable(this, ""));
}

// The set's own flag counts as well as those of the tables. Flags 0, 1, 0 become 1, 1, 1, while
// all zeros with the set's own flag at zero stay as they are. The set's own flag is only read
// here.
void CDBReports::marktablesset() {
  bool any = GetSetFlag() != 0;
  for (CDefault* child : children_) any = any || child->GetSetFlag() != 0;
  if (any)
    for (CDefault* child : children_) child->SetSetFlag(1);
}

// The flags are levelled after the base has loaded, since loading may change them, and whatever
// the result was; the base's result is passed on as it is.
int CDBReports::Load(int source, int flag) {
  const int result = CDefaultSet::Load(source, flag);
  marktablesset();
  return result;
}

bool CDBReports::ParseSection(const std::vector<std::pair<std::string, std::string>>& lines) {
  const bool ok = CDefaultSet::ParseSection(lines);
  marktablesset();
  return ok;
}

// The name is needed again for the key and the label below, so it is copied into the base and must
// not be moved.
CDBDesignReportItem::CDBDesignReportItem(CTableDefaults* table, std::string name) : CTableData(table, name) {
  Add(new CDBReportGeneral(this, ""));
  Add(new CDBDesignXMLOptions(this, ""));
  Add(new CDBUserfieldsXMLOptions(this, ""));
  SetKeyName(name);
  SetLabelText(name);
}

CDBMfgReportItem::CDBMfgReportItem(CTableDefaults* table, std::string name) : CTableData(table, name) {
  Add(new CDBReportGeneral(this, ""));
  Add(new CDBLayoutXMLOptions(this, ""));
  Add(new CDBUserfieldsXMLOptions(this, ""));
  SetKeyName(name);
  SetLabelText(name);
}

CDBEmbDesignReportItem::CDBEmbDesignReportItem(CTableDefaults* table, std::string name) : CTableData(table, name) {
  Add(new CDBReportGeneral(this, ""));
  Add(new CDBEmbDesignXMLOptions(this, ""));
  Add(new CDBUserfieldsXMLOptions(this, ""));
  SetKeyName(name);
  SetLabelText(name);
}

CDBReportGeneral::CDBReportGeneral(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "PrintAllRecords", 1);
  addtext(this, "TemplateFile", "");
  addbool(this, "FixedFilename", 0);
  addtext(this, "Extension", "");
  addtext(this, "Filename", "");
  addtext(this, "Directory", "");
  addbool(this, "AutoOverwrite", 1);
  addbool(this, "AutoOpen", 1);
}

CDBUserfieldsXMLOptions::CDBUserfieldsXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addstrings(this, "UserfieldList");
}

// Every group builds its children in its own constructor, so a group that came to contain itself,
// even through others, would recurse without end. Name, Rev and Description start selected here,
// as does the name in the nested resource.
CDBDesignXMLOptions::CDBDesignXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  field(this, "Thumbnail", 18071);
  field(this, "Name", 18013, 1);
  field(this, "Rev", 18044, 1);
  Add(new CDBResourceXMLOptions(this, ""));
  field(this, "RevDate", 18045);
  field(this, "SaveDate", 18046);
  field(this, "Description", 18034, 1);
  field(this, "ShortDesc1", 18047);
  field(this, "ShortDesc2", 18048);
  field(this, "ShortDesc3", 18049);
  field(this, "Characteristics", 18061);
  field(this, "Auth", 18050);
  field(this, "RevSum", 18051);
  field(this, "Length", 18052);
  field(this, "Width", 18053);
  field(this, "Depth", 18054);
  field(this, "GrainDir", 18055);
  field(this, "Caliper", 18037);
  field(this, "BlankLen", 18056);
  field(this, "BlankHeight", 18057);
  field(this, "Area", 18058);
  field(this, "RuleLen", 18067);
  Add(new CDBOwnerXMLOptions(this, ""));
  Add(new CDBCustomerXMLOptions(this, ""));
  Add(new CDBDesignerXMLOptions(this, ""));
  Add(new CDBSalespersonXMLOptions(this, ""));
  Add(new CDBBoardXMLOptions(this, ""));
}

// Shares many keys and captions with the design group but is a separate selection: choosing a
// field in one leaves the other alone.
CDBLayoutXMLOptions::CDBLayoutXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  field(this, "Name", 18013, 1);
  field(this, "Rev", 18044, 1);
  Add(new CDBResourceXMLOptions(this, ""));
  field(this, "RevDate", 18045);
  field(this, "SaveDate", 18046);
  field(this, "Description", 18034, 1);
  field(this, "Auth", 18050);
  field(this, "RevSum", 18051);
  field(this, "GrainDir", 18055);
  field(this, "RunLength", 18062);
  field(this, "SheetLength", 18063);
  field(this, "SheetWidth", 18064);
  Add(new CDBOwnerXMLOptions(this, ""));
  Add(new CDBCustomerXMLOptions(this, ""));
  Add(new CDBDesignerXMLOptions(this, ""));
  Add(new CDBSalespersonXMLOptions(this, ""));
  field(this, "DieCutter", 18068);
  field(this, "PrintPress", 18069);
  field(this, "StepRepeat", 18070);
  field(this, "PrintItemList", 18072);
}

CDBEmbDesignXMLOptions::CDBEmbDesignXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  field(this, "LayoutName", 24514, 1);
  field(this, "LayoutRev", 18065, 1);
  Add(new CDBResourceXMLOptions(this, ""));
  field(this, "IncludeNum", 18066, 1);
  // A complete design selection of its own, with its own resource, owner and board groups below
  // it, so the layout's resource above and the design's resource are chosen separately.
  Add(new CDBDesignXMLOptions(this, ""));
}

CDBResourceXMLOptions::CDBResourceXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  field(this, "ID", 18012);
  field(this, "Name", 18013, 1);
  field(this, "RelPath", 18015);
  field(this, "FullPath", 18016);
  // One level further down, with its own ID and Name keys; only the enclosing group tells them
  // from the two above.
  Add(new CDBServerXMLOptions(this, ""));
  field(this, "Master", 18017);
  field(this, "Active", 18018);
  field(this, "InheritAutoNum", 18019);
}

CDBServerXMLOptions::CDBServerXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  field(this, "ID", 18012);
  field(this, "Name", 18013);
  field(this, "Path", 18014);
}

CDBCompanyXMLOptions::CDBCompanyXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Caption ids are shared between groups: 18013 labels the name of a design, layout, resource,
  // server and company alike, so changing that string changes all of them.
  field(this, "ID", 18012);
  field(this, "PubID", 18020);
  field(this, "Number", 18245);
  field(this, "Name", 18013);
  field(this, "Location", 18021);
  field(this, "Addr1", 18022);
  field(this, "Addr2", 18023);
  field(this, "City", 18024);
  field(this, "State", 18025);
  field(this, "Zip", 18026);
  field(this, "Country", 18027);
  field(this, "Phone", 18028);
  field(this, "Fax", 18029);
  field(this, "Type", 18030);
}

CDBOwnerXMLOptions::CDBOwnerXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // The owner adds no fields itself. The extra level keeps its company apart from the customer's,
  // which has the same keys.
  Add(new CDBCompanyXMLOptions(this, ""));
}

CDBCustomerXMLOptions::CDBCustomerXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  Add(new CDBCompanyXMLOptions(this, ""));
}

CDBPersonXMLOptions::CDBPersonXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  field(this, "ID", 18012);
  field(this, "PubID", 18020);
  field(this, "LastName", 18031);
  field(this, "FirstName", 18032);
  field(this, "ShortName", 18059);
  // The person's company, a third place where company fields can be selected, besides the owner's
  // and the customer's.
  Add(new CDBCompanyXMLOptions(this, ""));
}

CDBDesignerXMLOptions::CDBDesignerXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  Add(new CDBPersonXMLOptions(this, ""));
}

CDBSalespersonXMLOptions::CDBSalespersonXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  Add(new CDBPersonXMLOptions(this, ""));
}

CDBBoardXMLOptions::CDBBoardXMLOptions(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // No selected argument is passed, so all the board's fields start unselected.
  for (const auto& [name, caption] : std::initializer_list<std::pair<const char*, uint32_t>>{
           {"ID", 18012}, {"Code", 18033}, {"Description", 18034}, {"Flute", 18035}, {"TestCode", 18036},
           {"Cal", 18037}, {"TestVal", 18038}, {"IL", 18039}, {"OG", 18040}, {"CRRV", 18041},
           {"BasisWeight", 18042}, {"BasisCost", 18043}})
    field(this, name, caption);
}
