/*
 * Defines design-side groups of defaults and exchanges some of them with the application through
 * plain records. Values are stored by place, so the constructors and the record conversions must
 * agree on one order. The application registers a record or a transfer function; the groups call
 * the function with 1 to fetch its settings and with 0 to hand theirs over. Without a
 * registration, reading and writing application settings do nothing. The database groups at the
 * end nest in one another, from designer or salesperson through person to company.
 */
#include "defaults/catalogue/designgroups.h"

#include <cstring>

#include "core/fold/dimdefs3d.h"
#include "platform/base/resources.h"

using namespace qbdef;

namespace {
// Shared by all instances of the groups and null until the application registers something. The
// record belongs to the application and is not freed here.
DetailSettingsRecord* gdetail = nullptr;
void (*gdetailtransfer)(DetailSettingsRecord*, int) = nullptr;
void (*gdimensiontransfer)(DimensionStyleRecord*, int) = nullptr;
// One hundredth of an inch in millimetres.
constexpr float kHundredthInch = 0.254f;
}  // namespace

// Copies as much text as fits, always leaving at least one zero byte at the end and clearing the
// rest of the field, so no old bytes remain. A size of 0 must return at once, because size - 1
// would wrap round.
void CopyToField(const std::string& text, char* field, size_t size) {
  if (size == 0) return;
  size_t end = 0;
  while (end < text.size()) {
    // A byte from 0x81 up is taken together with the next one, so that a two-byte character is
    // never cut in half. With a field of 4 bytes and "ab" followed by such a character, 2 + 2
    // exceeds 3, and only "ab" is copied.
    const size_t step = static_cast<unsigned char>(text[end]) >= 0x81 && end + 1 < text.size() ? 2 : 1;
    if (end + step > size - 1) break;
    end += step;
  }
  std::memcpy(field, text.data(), end);
  std::memset(field + end, 0, size - end);
}

CDimensionDefaults::CDimensionDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Twenty hundredths of an inch, 5.08 mm; the product is made in double and narrowed once.
  const float size = static_cast<float>(static_cast<double>(kHundredthInch) * 20.0);
  // These values fill places 0 to 21, which ToRecord, FromRecord and To3DRecord address by number.
  // A value put in between shifts all later ones and needs the same change in those three.
  addtext(this, "FontNameSD", "Helvetica");
  addtext(this, "FontWorkspaceSD", "HELVET.FT");
  addlength(this, "SizeSD", size);
  addfloat(this, "RotateSD", 0);
  addint(this, "FormatTypeSD", 70);
  addint(this, "DecimalsSD", 3);
  // The dimension's line width: a tenth of its text, as a design's own
  // dimension defaults have it. As wide as the text, the leaders of a new
  // user's first dimensions would be bars that hide their texts.
  addlength(this, "WidthSD", static_cast<float>(static_cast<double>(kHundredthInch) * 2.0));
  addint(this, "HeadTypeSD", 1);
  addint(this, "HeadSizeSD", 5);
  addint(this, "MMDecimalsSD", 2);
  addbool(this, "TrailZerosSD", 0);
  addint(this, "PositionTypeSD", 0);
  addint(this, "UnitTypeSD", 0);
  addint(this, "RoundingFlagSD", 0);
  addint(this, "RadiusStyle", 0);
  addint(this, "DiameterStyle", 0);
  addlength(this, "MaxExtLength", 0);
  addbool(this, "ScaleUponRebuild", 1);
  addbool(this, "ForceHorText", 1);
  addlength(this, "MinExtGap", 0);
  addlength(this, "SizeForLength", 0);
  addbool(this, "DrawClose", 0);
}

void CDimensionDefaults::ToRecord(DimensionStyleRecord* r) const {
  auto v = [this](size_t k) { return At<CCADDefault>(k); };
  CopyToField(v(0)->GetText(), r->fontname, sizeof r->fontname);
  CopyToField(v(1)->GetText(), r->fontfile, sizeof r->fontfile);
  r->size = v(2)->GetFloat();
  r->rotate = v(3)->GetFloat();
  // The record keeps the format in one byte: the default 70 fits, while 300 would arrive as 44.
  r->format = static_cast<uint8_t>(v(4)->GetInt());
  r->decimals = v(5)->GetInt();
  r->width = v(6)->GetFloat();
  r->headtype = v(7)->GetInt();
  r->headsize = v(8)->GetInt();
  r->mmdecimals = v(9)->GetInt();
  r->trailzeros = v(10)->GetInt();
  r->positiontype = v(11)->GetInt();
  r->unittype = v(12)->GetInt();
  // Rounding goes through CurrentWord here and SetCurrentWord in FromRecord, unlike its
  // neighbours; the two must stay a pair for the value to survive a round trip.
  r->rounding = v(13)->CurrentWord();
  r->radiusstyle = v(14)->GetInt();
  r->diameterstyle = v(15)->GetInt();
  r->maxextlength = v(16)->GetFloat();
  r->scaleuponrebuild = v(17)->GetInt();
  r->forcehortext = v(18)->GetInt();
  r->minextgap = v(19)->GetFloat();
  r->sizeforlength = v(20)->GetFloat();
  r->drawclose = v(21)->GetInt();
}

// Passing null ends the exchange, and both methods below then return without touching the values.
void SetAppDimensionTransfer(void (*transfer)(DimensionStyleRecord*, int)) { gdimensiontransfer = transfer; }

void CDimensionDefaults::ReadAppSettings() {
  if (gdimensiontransfer == nullptr) return;
  // What the application's record does not carry keeps its current value.
  DimensionStyleRecord record;
  ToRecord(&record);
  gdimensiontransfer(&record, 1);
  FromRecord(record);
}

void CDimensionDefaults::WriteAppSettings() {
  if (gdimensiontransfer == nullptr) return;
  DimensionStyleRecord record;
  // The record is filled completely before the call and lives only as long as it, so the
  // application has to copy what it wants to keep.
  ToRecord(&record);
  gdimensiontransfer(&record, 0);
}

// Fills just five fields from places 0, 1, 2, 4 and 5, and leaves the rest of the caller's record
// as it was. The casts narrow the format to 8 bits and the decimals to 16.
void CDimensionDefaults::To3DRecord(zdimdefs3d* r) const {
  if (r == nullptr) return;
  auto v = [this](size_t k) { return At<CCADDefault>(k); };
  CopyToField(v(0)->GetText(), r->fontname, sizeof r->fontname);
  CopyToField(v(1)->GetText(), r->wsfont, sizeof r->wsfont);
  r->size = v(2)->GetFloat();
  r->format = static_cast<int8_t>(v(4)->GetInt());
  r->decimals = static_cast<int16_t>(v(5)->GetInt());
}

void CDimensionDefaults::FromRecord(const DimensionStyleRecord& r) {
  auto v = [this](size_t k) { return At<CCADDefault>(k); };
  // The length is bounded by the field's size, so a field filled to its last byte without a zero
  // is still read correctly.
  v(0)->SetText(std::string(r.fontname, strnlen(r.fontname, sizeof r.fontname)));
  v(1)->SetText(std::string(r.fontfile, strnlen(r.fontfile, sizeof r.fontfile)));
  v(2)->SetFloat(r.size);
  v(3)->SetFloat(r.rotate);
  v(4)->SetInt(r.format);
  v(5)->SetInt(r.decimals);
  v(6)->SetFloat(r.width);
  v(7)->SetInt(r.headtype);
  v(8)->SetInt(r.headsize);
  v(9)->SetInt(r.mmdecimals);
  v(10)->SetInt(r.trailzeros);
  v(11)->SetInt(r.positiontype);
  v(12)->SetInt(r.unittype);
  v(13)->SetCurrentWord(r.rounding);
  v(14)->SetInt(r.radiusstyle);
  v(15)->SetInt(r.diameterstyle);
  v(16)->SetFloat(r.maxextlength);
  v(17)->SetInt(r.scaleuponrebuild);
  v(18)->SetInt(r.forcehortext);
  v(19)->SetFloat(r.minextgap);
  v(20)->SetFloat(r.sizeforlength);
  v(21)->SetInt(r.drawclose);
}

CDimensionFormatDefaults::CDimensionFormatDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addbool(this, "OverrideDimFormat", 0);
  addint(this, "UnitType", 0);
  addtext(this, "InchFormatType", "D");
  addint(this, "InchNumDP", 3);
  addint(this, "MMNumDP", 3);
  addbool(this, "ShowTrailZeros", 1);
  addint(this, "RoundDimVal", 0);
  addbool(this, "ConsistentDim", 0);
  addbool(this, "WarningRoundDim", 0);
}

CDesShortcutTable::CDesShortcutTable(CDefaultContainer* parent, std::string keyname)
    : CShortcutTable(parent, std::move(keyname), "") {
  // The label is the table's own even when a name is passed, which the
  // container would otherwise have taken as the label text.
  SetLabelText(std::string(qb::res::string(GetLabelId())));
  // The key name is fixed as well, so a name passed in shows up in neither the label nor the key.
  SetKeyName("Design Shortcuts");
  SetSetFlag(1);
  modified_ = 1;
  loaded_ = 1;
}

CDesignChecks::CDesignChecks(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "DesignCheckDbleLineTol", 0.254f, "", 18433);
  addlength(this, "MaxGapSize", 2, "", 18436);
  addbool(this, "HilightEnabled", 1, "", 106);
  addbool(this, "DlgVisible", 1, "", 106);
  addint(this, "DlgPosX", 0, "", 106);
  // The stored name of the y position is spelled so.
  addint(this, "DlgPoxY", 0, "", 106);
}

int CDesignChecks::AddPropertyPages(MDefaultsSheet* sheet, bool editable) {
  // Only the children that are lengths are switched, here the tolerance and the gap size. This
  // comes before the base call so that the pages added there already find the setting.
  for (CDefault* child : children_)
    if (CLengthDefault* length = dynamic_cast<CLengthDefault*>(child)) length->SetDisplayAsLength(0);
  return CDefaultData::AddPropertyPages(sheet, editable);
}

// The pointer itself is kept, not a copy of the record, so the record must stay alive for as long
// as it is registered.
void SetAppDetailSettings(DetailSettingsRecord* settings) { gdetail = settings; }
void SetAppDetailTransfer(void (*transfer)(DetailSettingsRecord*, int)) { gdetailtransfer = transfer; }

CDetailDefaults::CDetailDefaults(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addtranstext(this, "DetailText", "Detail");
  addint(this, "Shape", 3);
  addbool(this, "UseText", 1);
  addint(this, "EdgeType", 1);
  addbool(this, "ShowEdge", 1);
  // Must follow the five additions, since it writes to places 0 to 4. The defaults above therefore
  // hold only where the application has registered no settings. The class is named because a
  // constructor does not reach overrides in derived classes anyway.
  CDetailDefaults::ReadAppSettings();
}

void CDetailDefaults::ReadAppSettings() {
  DetailSettingsRecord fetched;
  const DetailSettingsRecord* from = gdetail;
  // A transfer function takes precedence over the registered record, which is read only when there
  // is no function.
  if (gdetailtransfer != nullptr) {
    gdetailtransfer(&fetched, 1);
    from = &fetched;
  }
  if (from == nullptr) return;
  At<CCADDefault>(0)->SetText(std::string(from->text, strnlen(from->text, sizeof from->text)));
  At<CCADDefault>(1)->SetInt(from->shape);
  At<CCADDefault>(2)->SetInt(from->usetext);
  At<CCADDefault>(3)->SetInt(from->edgetype);
  At<CCADDefault>(4)->SetInt(from->showedge);
}

void CDetailDefaults::WriteAppSettings() {
  if (gdetail == nullptr && gdetailtransfer == nullptr) return;
  DetailSettingsRecord record;
  CopyToField(At<CCADDefault>(0)->GetText(), record.text, sizeof record.text);
  record.shape = At<CCADDefault>(1)->GetInt();
  // Any value other than 0 is written as 1, so 5 becomes 1; the shape, edge type and edge flag go
  // out unchanged.
  record.usetext = At<CCADDefault>(2)->GetInt() != 0 ? 1 : 0;
  record.edgetype = At<CCADDefault>(3)->GetInt();
  record.showedge = At<CCADDefault>(4)->GetInt();
  // Writing serves both ways when both are registered, whereas reading uses just one.
  if (gdetail != nullptr) *gdetail = record;
  if (gdetailtransfer != nullptr) gdetailtransfer(&record, 0);
}

CDefaultDBCompany::CDefaultDBCompany(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // Nine texts, from Name at place 0 to Number at place 8, all empty at first.
  for (const char* name : {"Name", "Location", "Addr1", "Addr2", "City", "State", "Zip", "Country", "Number"})
    addtext(this, name, "");
}

CDefaultDBPerson::CDefaultDBPerson(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  for (const char* name : {"LastName", "FirstName", "ShortName"}) addtext(this, name, "");
  // The company comes after the three names, at place 3 of the person.
  Add(new CDefaultDBCompany(this, ""));
}

CDefaultDBOwner::CDefaultDBOwner(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  Add(new CDefaultDBCompany(this, ""));
}

CDefaultDBDesigner::CDefaultDBDesigner(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // The person is the only child, so the designer's company is reached through place 0 and then
  // place 3; the salesperson below is built the same way.
  Add(new CDefaultDBPerson(this, ""));
}

CDefaultDBSalesperson::CDefaultDBSalesperson(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  Add(new CDefaultDBPerson(this, ""));
}
