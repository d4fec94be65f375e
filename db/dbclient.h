// The database client: flat DB_ and DBC_ functions over fixed records,
// reached by outside programs through libquorbyxdb.so. Vector records keep
// their fixed sizes and offsets; list records keep their fields in order,
// with 64-bit next pointers. Failures of server calls travel as
// CDBCException (a plain record, no virtual functions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "db/dispatch.h"

#pragma pack(push, 1)

// Lays out the fixed records that outside programs, the client and the database server pass
// between them, and declares the flat functions and project classes that work on them. A record is
// made by a New function or set up by Init, filled by a Get call or by the caller, passed on by
// Add or Set, and given back to its Free function. Vector records sit as pointers in a
// std::vector, and list records are chained through next. The static_asserts pin sizes and
// offsets, since both sides of the library must agree on the bytes. The project classes hold
// similar fixed texts behind setters, and DBProjectMgr moves them to and from the server.
struct HierarchicalDBEnt {          // the hierarchy header, 520 bytes
  char name[256];
  char description[256];
  int32_t identifier;
  int32_t hierKind;                 // 0 characteristic, 1 board, 2 folder
};

// The byte packing lets the text lengths stand directly beside the numbers: 4 + 26 + 162 + 4 + 4
// gives 200, with caliper at 192. BoardDBEnt holds six of these in a row, so a change of one
// length here moves the later layers and whatever follows them.
struct BoardLayerDBEnt {            // 200 bytes
  int32_t keyId;
  char code[26];
  char description[162];
  float caliper;
  int32_t colour;
};

// Wider than BoardLayerDBEnt by 36 bytes: two more ids (8), the flute text (20) and two floats
// (8), so 200 + 36 = 236. The extra ids come first, so code starts at 12 here and at 4 in a layer,
// and the two types cannot be read through one another.
struct BoardMediumSlotDBEnt {       // 236 bytes
  int32_t mediumId;
  int32_t paperId;
  int32_t fluteId;
  char code[26];
  char description[162];
  float caliper;
  int32_t colour;
  // The fields named flute differ in length: 20 bytes here, 17 in BoardDBEnt. A copy between them
  // must be bounded by the destination's size, not by the source's.
  char flute[20];
  float fluteHeight;
  float flutePitch;
};

struct BoardDBEnt {                 // 3752 bytes
  // The header must stay the first member. The hierarchy functions pass nodes as HierarchicalDBEnt
  // pointers, and a pointer to the header is a pointer to the whole record only while the header
  // lies at offset 0; hierKind then tells which record surrounds it.
  HierarchicalDBEnt header;
  // Here and in the folder record the kind follows the header, at offset 520. In the flute, medium
  // and resource records it is the first field, at offset 0, so there is no common offset at which
  // an unknown record's kind can be read.
  int32_t entityKind;               // 6
  int32_t keyId;
  int32_t status;
  char code[26];
  char description[161];
  char flute[17];
  char test[8];
  // The order in this one declaration is the order in memory: seven floats fill 744 to 771, and
  // layers starts at 772. The asserts check the two ends, so swapping two of the inner names would
  // still build and would exchange their values for a program that reads by offset.
  float caliper, testValue, insideLoss, outsideGain, crrv, weightPerArea, costPerArea;
  // The index is not the layer number, because the third layer takes two places: L1 is layers[0],
  // L3A and L3B are layers[2] and layers[3], and L4 is layers[4]. Layer i starts at 772 + 200 * i,
  // so L4 lies at 1572.
  BoardLayerDBEnt layers[6];        // L1, L2, L3A, L3B, L4, L5
  // M1 is media[0]. Slot i starts at 1972 + 236 * i, so M4 starts at 2680 and ends at 2916, where
  // transparency begins.
  BoardMediumSlotDBEnt media[4];    // M1 .. M4
  float transparency;
  // Six integers fill 2920 to 2943, outside values first and inside values second. As with the
  // floats above, the asserts pin what follows them but not their order among themselves.
  int32_t outsideColour, outsideSpecular, outsideAmbient, insideColour, insideSpecular, insideAmbient;
  char outsideImage[256];
  float outsideImageHeight;
  int32_t onp;
  char insideImage[256];
  float insideImageHeight;
  int32_t inp;
  char edgeImage[256];
  int32_t enp;
  int32_t wopt;
  double weightDouble, areaDouble;
};

struct BoardFluteDBEnt {            // 28 bytes
  int32_t entityKind;               // 8
  int32_t identifier;
  // Eight bytes hold at most seven characters when the text is zero-terminated, much less than the
  // 26 bytes of the board's own code.
  char code[8];
  float height, pitch, third;
};

struct BoardFolderDBEnt {           // 784 bytes
  HierarchicalDBEnt header;
  int32_t entityKind;               // 7
  int32_t folderId;
  char folderName[256];
};

// The three ids here are also the first three fields of BoardMediumSlotDBEnt, where they are
// followed by the texts and measures. This record carries the ids alone.
struct BoardMediumDBEnt {           // 16 bytes
  int32_t entityKind;               // 9
  int32_t identifier;
  int32_t paperId;
  int32_t fluteId;
};

// The eleven texts from name to typeCode add up to 375 bytes after the three leading integers,
// which puts number at 387. Its 53 bytes then bring flags to 440, a multiple of 4. Lengthening a
// text means taking the bytes from another one, or the asserts on number and flags fail.
struct CompanyDBEnt {               // 488 bytes
  uint32_t fieldMask;
  // keyId and pubKey form a pair. References to a company elsewhere carry both numbers, such as
  // companyKeyId and companyPubKey in PersonDBEnt or ownerId and ownerPubId in DesignDBEnt, so
  // both have to be copied together.
  int32_t keyId;
  int32_t pubKey;
  char name[51];
  char location[51];
  char addr1[51];
  char addr2[51];
  char city[31];
  char state[21];
  char zip[15];
  char country[21];
  char phone[21];
  char fax[21];
  char typeCode[41];
  char number[53];
  int32_t flags;
  char typeDescription[44];
};

// Packing places next at 492, directly after status. With natural alignment the compiler would
// move it to 496, and a program that follows the chain by offset would read a wrong address.
struct CustomerDBEnt {              // list record
  CompanyDBEnt company;
  int32_t status;
  CustomerDBEnt* next;
};
// A typedef makes no new type, so the compiler accepts an owner where a customer is expected and
// the other way round. The role comes from the function called, not from the record.
typedef CustomerDBEnt OwnerDBEnt;

struct CompanyTypeDBEnt {           // 62 bytes
  char code[21];
  char description[41];
};

struct PersonDBEnt {                // 176 bytes
  int32_t keyId;
  int32_t pubKey;
  char lastName[55];
  char firstName[51];
  char thirdName[54];
  // These two name the company by reference. A DesignerDBEnt also carries a full CompanyDBEnt with
  // its own keyId and pubKey, and nothing in the layout keeps the two places equal, so code that
  // changes one has to look after the other.
  int32_t companyKeyId;
  int32_t companyPubKey;
};

// The person takes 176 bytes and the company 488, so status lies at 664 and next at 668. A size
// change in either part moves next, which the asserts on this record catch.
struct DesignerDBEnt {              // list record
  PersonDBEnt person;
  CompanyDBEnt company;
  int32_t status;
  DesignerDBEnt* next;
};
// The same type under a second name, as with OwnerDBEnt: designers and sales persons differ by the
// list or function they go through, not by a field here.
typedef DesignerDBEnt SalesPersonDBEnt;

struct ServerDBEnt {                // 68 bytes
  int32_t serverId;
  char name[21];
  char path[43];
};

// The 688 bytes travel as they stand, so the bytes behind the closing zero of name, path and
// directory go along too, and not just the visible text. A new field or another order changes what
// the server receives.
struct ResourceDBEnt {              // 688 bytes, also sent raw to the server
  int32_t entityKind;               // 10
  int32_t resourceId;
  char name[41];
  char path[256];
  char directory[299];
  int32_t serverId;
  // The order in memory is second, first, third, unlike the names. Sorting the three would
  // exchange two values for a reader that goes by offset, and the asserts would not notice, since
  // serverId stays at 604 and server at 620.
  int32_t secondFlag;               // 608
  int32_t firstFlag;                // 612
  int32_t thirdFlag;                // 616
  // A server id now stands in two places: serverId at 604 and server.serverId at 620, the first
  // field of this embedded record. They are independent storage, so filling one does not fill the
  // other.
  ServerDBEnt server;
};

struct UnitTypeDBEnt {              // 80 bytes
  int32_t identifier;
  char name[44];
  float factor;                     // 1.0
  float secondValue;
  char unitSymbol[11];
  // 13 bytes here but 11 in UserFieldDBEnt::secondUnitSymbol. A symbol copied from a unit type to
  // a field definition must be bounded by the smaller size.
  char secondUnitSymbol[13];
};

struct UserFieldDBEnt {             // list record: the definition of one user field
  // The number repeats across kinds, so it identifies a field only together with keyType: number 5
  // of kind 1 and number 5 of kind 2 are two different fields. A list that mixes kinds cannot be
  // searched by the number alone.
  int32_t keyId;                    // its number within its kind
  char name[44];
  int32_t unitTypeId;               // 0: no unit
  char defaultExpression[256];
  int32_t keyType;                  // 1 design, 2 layout, 3 project
  float factor;                     // 1.0
  char unitSymbol[11];
  char secondUnitSymbol[11];
  // The two symbols end at 338, and these two bytes bring longAttribute to 340 and next to 344.
  // Widening this to 32 bits would shift both, and the assert on next would fail.
  uint16_t shortAttribute;
  int32_t longAttribute;
  UserFieldDBEnt* next;
};

struct CharacteristicDBEnt {        // 584 bytes
  HierarchicalDBEnt header;         // name (the key), description, identifier, kind 0
  char codeDescription[41];
  char code[23];
};

struct PredUserfieldSetValueDBEnt { // 264 bytes
  int32_t identifier;
  char value[256];
  float number;
};

// Offsets run through the record without gaps, since packing adds none. The three paths end at
// 776, the texts from resourceText to revisionSummary fill 788 to 1136, and numbers take the rest
// up to next at 1212.
struct DesignDBEnt {                // list record: one design as stored
  int32_t status;
  int32_t databaseId;
  char name[256];
  char path[256];
  char originPath[256];
  int32_t revision;
  char revisionLetter;
  // Under byte packing the compiler inserts nothing, so the gap is written out: revisionLetter
  // takes byte 780, and these three bytes bring resourceId to 784. Without them the later fields
  // would slide down by three.
  char pad0[3];
  int32_t resourceId;
  char resourceText[41];
  char revisionDate[21];
  char saveDate[21];
  char description[81];
  char shortDescription1[21];
  char shortDescription2[21];
  char shortDescription3[21];
  char author[41];
  char revisionSummary[81];
  // The texts end at 1137, and three bytes bring dimensions to 1140. If one of the texts before it
  // changes length, this pad must change by the opposite amount.
  char pad1[3];
  float dimensions[3];
  int32_t grain;                    // 1, else 2
  float caliper;
  float blankWidth;
  float blankHeight;
  float outlineValue;
  float ruleLength;
  // Four pairs of id and pub id, in the order owner, customer, designer, sales, filling 1176 to
  // 1207. LayoutDBEnt uses the same order. All eight are of the same type, so neither the compiler
  // nor the asserts would report two that are exchanged.
  int32_t ownerId, ownerPubId, customerId, customerPubId, designerId, designerPubId, salesId, salesPubId;
  int32_t boardId;
  DesignDBEnt* next;
};

// The first 264 bytes (status, databaseId, name) match DesignDBEnt, but this record has no path
// field, so originPath follows name at once and resourceId lies at 528 instead of 784. The two
// must not be cast into one another, however alike their field lists look.
struct LayoutDBEnt {                // list record
  int32_t status;
  int32_t databaseId;
  char name[256];
  char originPath[256];
  int32_t revision;
  char revisionLetter;
  char pad1[3];
  int32_t resourceId;
  char resourceText[41];
  char revisionDate[21];
  char saveDate[21];
  char description[81];
  char author[41];
  char revisionSummary[81];
  // Two bytes here against three in DesignDBEnt, because the texts of a layout end at 818 and
  // grain has to start at 820.
  char pad2[2];
  int32_t grain;
  int32_t numberUp;
  float sheetWidth;
  float sheetHeight;
  int32_t ownerId, ownerPubId, customerId, customerPubId, designerId, designerPubId, salesId, salesPubId;
  int32_t pressId;
  int32_t dieCutterId;
  int32_t stripperId;
  LayoutDBEnt* next;
};

struct DesignKeyDBEnt {             // 564 bytes
  char designName[256];
  int32_t resourceId;
  char resourceDir[256];
  // The 44 bytes bring revision to 560 (256 + 4 + 256 + 44). DBDesignKeyEnt keeps the same name in
  // 41 bytes, so a text moved from here to there may be shortened.
  char resourceName[44];
  int32_t revision;
};

// The id takes 4 bytes, mainDesign 2 and name 42, which puts next at 48. The field mainDesign is
// 16 bits wide, and a larger number does not fit it.
struct PrintItemDBEnt {             // list record
  int32_t printItemId;
  int16_t mainDesign;
  char name[42];
  PrintItemDBEnt* next;
};

// The embedded item brings its own next along, so it takes 56 bytes and not 48: values starts at
// 564 + 56 = 620 and the next of this record at 636. A walk along the list has to follow the outer
// next.
struct DesignKeyPrintItemDBEnt {    // list record
  DesignKeyDBEnt key;
  PrintItemDBEnt item;              // its own next is not used
  int32_t values[3];
  int32_t spare;
  DesignKeyPrintItemDBEnt* next;
};

struct DesignStyleDBEnt {           // list record
  char name[41];
  char code[23];
  DesignStyleDBEnt* next;
};

struct MachineDBEnt {               // list record
  int32_t keyId;
  char name[21];
  char text[83];
  MachineDBEnt* next;
};

// The records below carry fields whose roles the database server fixes;
// the client moves them unchanged.
struct AutonumDBEnt {               // vector record
  // The field names in this group carry their decimal offsets: word8 lies at 8, text12 at 12, and
  // text33 at 33, since 12 + 21 = 33. A field inserted in front would break the layout and make
  // the later names untrue as well.
  int32_t word0;
  int32_t word4;
  int32_t word8;
  char text12[21];
  char text33[23];
  int32_t word56;
};

struct BlobDBEnt {                  // vector record
  int32_t word0;
  char text4[256];
  int32_t word260;
  int16_t short264;
  // short264 ends at 266, and these six bytes bring the double to 272, a multiple of 8. Packing
  // would otherwise put it directly at 266.
  char pad266[6];
  double double272;
  int32_t word280;
  char text284[260];
};

struct CounterDBEnt {               // vector record
  int32_t word0;
  char text4[24];
  int32_t word28;
};

struct EmbDesignDBEnt {             // vector record: a design embedded in a layout
  char text0[256];
  int32_t word256;
  int32_t word260;
  char text264[44];
  int32_t word308;
  // A complete DesignDBEnt lies at offset 312, together with its own next pointer, although this
  // record is held in vectors. The sizes are coupled: whatever lengthens DesignDBEnt lengthens
  // this record too.
  DesignDBEnt design;
};

// A node has two links: next leads along the same level and child down to the first node of the
// level below. A walk that should reach the whole tree has to follow both from each node it meets.
struct DesignStyleTreeDBEnt {       // tree record: next sibling and first child
  char name[41];
  char code[21];
  char text[258];
  int32_t word320;
  DesignStyleTreeDBEnt* next;
  DesignStyleTreeDBEnt* child;
};

// Because the fields are packed, the size stays at 1081. With natural alignment the compiler would
// round it up to 1084, so a caller who provides an array of these has to use the packed definition
// to get the right step.
struct RevisionDBEnt {              // provided by the caller; no New function
  char name[256];
  char path[256];
  char originPath[256];
  int32_t revision;
  char revisionLetter;
  char description[81];
  char author[41];
  char revisionDate[21];
  char saveDate[21];
  char revisionSummary[81];
  // The same 63 bytes as the three shortDescription fields of DesignDBEnt, but placed last here
  // and before author there. The values therefore have to be moved field by field, not as one
  // block of the record.
  char shortDescription[3][21];
};

// The text in value and the float in number are separate fields, so code that changes the text
// does not change the number. The 256 bytes of value match the default capacity of ScaleValueText
// and FormatScaledValue.
struct UserFieldDataDBEnt {         // list record: one value of a user field
  int32_t keyId;
  char value[256];
  float number;
  int32_t extra;
  UserFieldDataDBEnt* next;
};

#pragma pack(pop)

// A predefined set owns its values; it is not a plain record, so it keeps
// its natural alignment.
struct PredUserfieldSetDBEnt {
  int32_t identifier;
  char name[44];
  int32_t unitTypeId;
  // The vector holds plain pointers, so destroying it frees its own storage but not the value
  // records; those are released on their own, and DB_FreePredUserfieldSetValuesEntList takes such
  // a vector. Plain assignment of the struct would leave two sets pointing at the same values.
  // Being a real C++ object, the vector must not be cleared or copied bytewise as the packed
  // records can be.
  std::vector<PredUserfieldSetValueDBEnt*> values;
  PredUserfieldSetDBEnt* next;
};

// These checks stop the build when a size or a listed offset moves. They do not see two neighbours
// of equal size change places, so the order of fields between two checked offsets has to be kept
// by hand.
static_assert(sizeof(HierarchicalDBEnt) == 520);
// The offsets can be followed by adding up: header and three integers end at 532, the four texts
// (26 + 161 + 17 + 8) at 744, seven floats at 772, six layers of 200 at 1972, and four media of
// 236 at 2916. A failing term shows in which of these blocks the change lies.
static_assert(sizeof(BoardDBEnt) == 3752 && offsetof(BoardDBEnt, caliper) == 744 && offsetof(BoardDBEnt, layers) == 772 &&
              offsetof(BoardDBEnt, media) == 1972 && offsetof(BoardDBEnt, transparency) == 2916 &&
              offsetof(BoardDBEnt, outsideImage) == 2944 && offsetof(BoardDBEnt, insideImage) == 3208 &&
              offsetof(BoardDBEnt, edgeImage) == 3472 && offsetof(BoardDBEnt, wopt) == 3732 &&
              offsetof(BoardDBEnt, weightDouble) == 3736);
static_assert(sizeof(BoardLayerDBEnt) == 200 && sizeof(BoardMediumSlotDBEnt) == 236 &&
              offsetof(BoardMediumSlotDBEnt, flute) == 208);
static_assert(sizeof(BoardFluteDBEnt) == 28 && sizeof(BoardFolderDBEnt) == 784 && sizeof(BoardMediumDBEnt) == 16);
static_assert(sizeof(CompanyDBEnt) == 488 && offsetof(CompanyDBEnt, number) == 387 && offsetof(CompanyDBEnt, flags) == 440);
static_assert(sizeof(CompanyTypeDBEnt) == 62 && sizeof(PersonDBEnt) == 176 && offsetof(PersonDBEnt, companyKeyId) == 168);
static_assert(sizeof(ServerDBEnt) == 68 && sizeof(ResourceDBEnt) == 688 && offsetof(ResourceDBEnt, directory) == 305 &&
              offsetof(ResourceDBEnt, serverId) == 604 && offsetof(ResourceDBEnt, server) == 620);
static_assert(sizeof(UnitTypeDBEnt) == 80 && offsetof(UnitTypeDBEnt, unitSymbol) == 56 &&
              offsetof(UserFieldDBEnt, keyType) == 308 && offsetof(UserFieldDBEnt, shortAttribute) == 338 &&
              offsetof(UserFieldDBEnt, next) == 344 && sizeof(CharacteristicDBEnt) == 584 &&
              offsetof(CharacteristicDBEnt, code) == 561 && sizeof(PredUserfieldSetValueDBEnt) == 264);
// The next pointer is checked last because it depends on the lengths of all the fields before it:
// if they add up wrongly, this term fails even when the earlier ones hold.
static_assert(offsetof(DesignDBEnt, revision) == 776 && offsetof(DesignDBEnt, author) == 1015 &&
              offsetof(DesignDBEnt, dimensions) == 1140 && offsetof(DesignDBEnt, boardId) == 1208 &&
              offsetof(DesignDBEnt, next) == 1212);
static_assert(offsetof(LayoutDBEnt, resourceId) == 528 && offsetof(LayoutDBEnt, author) == 696 &&
              offsetof(LayoutDBEnt, grain) == 820 && offsetof(LayoutDBEnt, ownerId) == 836 &&
              offsetof(LayoutDBEnt, next) == 880);
// The offset of values is written as a sum, since it depends on the size of PrintItemDBEnt. With a
// 64-bit next pointer that size is 48 + 8 = 56, giving 620.
static_assert(sizeof(DesignKeyDBEnt) == 564 && offsetof(PrintItemDBEnt, next) == 48 &&
              offsetof(DesignKeyPrintItemDBEnt, values) == 564 + sizeof(PrintItemDBEnt) &&
              offsetof(DesignStyleDBEnt, next) == 64 && offsetof(MachineDBEnt, next) == 108 &&
              offsetof(UserFieldDataDBEnt, next) == 268);
static_assert(sizeof(AutonumDBEnt) == 60 && offsetof(AutonumDBEnt, text33) == 33 && sizeof(BlobDBEnt) == 544 &&
              offsetof(BlobDBEnt, double272) == 272 && offsetof(BlobDBEnt, text284) == 284 &&
              sizeof(CounterDBEnt) == 32 && offsetof(EmbDesignDBEnt, design) == 312 &&
              offsetof(DesignStyleTreeDBEnt, next) == 324 && offsetof(RevisionDBEnt, description) == 773 &&
              offsetof(RevisionDBEnt, revisionSummary) == 937 && sizeof(RevisionDBEnt) == 1081);
// An offset of 492 proves that packing was in force when the record was defined: 492 is not a
// multiple of 8, so natural alignment would have given 496.
static_assert(offsetof(CustomerDBEnt, status) == 488 && offsetof(CustomerDBEnt, next) == 492);
static_assert(offsetof(DesignerDBEnt, company) == 176 && offsetof(DesignerDBEnt, status) == 664 &&
              offsetof(DesignerDBEnt, next) == 668);

// The failure of a server call: object name, code, the failing call and the
// server's message, each cut to its field.
struct CDBCException {
  // This record lies outside the packed region, and its offsets rely on that: the 30 bytes of text
  // are followed by two bytes of natural padding, so code starts at 32. Packed, code would start
  // at 30 and the size would be 634.
  char objectName[30];
  int32_t code;
  char call[300];
  char message[300];
  // A constructor adds nothing to the layout. A virtual function would, since the usual C++
  // implementations put a table pointer in front, and objectName would no longer be at offset 0.
  CDBCException(const char* object, int code, const char* call, const char* message);
};
// 36 + 300 + 300 gives the 636 bytes. Code that catches the exception in another module reads the
// fields at these offsets, so both sides need the same definition.
static_assert(sizeof(CDBCException) == 636 && offsetof(CDBCException, code) == 32 &&
              offsetof(CDBCException, call) == 36 && offsetof(CDBCException, message) == 336);

enum dbCache { dbCacheQuery = 0, dbCacheOn = 1, dbCacheOff = 2, dbCacheClear = 3, dbCacheReload = 4 };
// The values 6, 8 and 10 agree with the entityKind numbers noted at the board, flute and resource
// records. The numbers noted there for folders and media, 7 and 9, are held by the two None
// entries, so removing those would renumber the entries behind them unless they are given
// explicitly.
enum dbEntityCache {
  dbCacheAll = 0, dbCacheCustomers = 1, dbCacheDesigners = 2, dbCacheUserFields = 3, dbCacheCharacteristics = 4,
  dbCacheCompanyTypes = 5, dbCacheBoardHierarchy = 6, dbCacheNone7 = 7, dbCacheBoardFlutes = 8, dbCacheNone9 = 9,
  dbCacheResources = 10
};
enum dbXMLdb { dbXMLQuery = 0, dbXMLSet = 1, dbXMLClear = 2 };
// The values are separate bits, so several can be joined in one integer without a clash: boards
// and media together give 1 | 8 = 9. A new entity would need 16 to keep this property.
enum dbXMLEntities { dbXMLBoards = 1, dbXMLFlutes = 2, dbXMLHierarchy = 4, dbXMLMedia = 8 };
// The unmarked entries count up from 1 to 4. An entry added behind dbSwFeature4 without a value
// would get 5 and silently share it with dbSwFeatureDeleteDesign, because C++ allows equal
// enumerators.
enum DBSwFeature { dbSwFeature1 = 1, dbSwFeature2, dbSwFeature3, dbSwFeature4, dbSwFeatureDeleteDesign = 5 };
enum eCompanyRole { eCompanyAny = 0, eCompanyOwner = 1, eCompanyCustomer = 2 };
enum ePersonRole { ePersonAny = 0, ePersonDesigner = 1, ePersonSalesperson = 2 };

// Entity caches.
class Cache {
 public:
  // The order of the virtual functions fixes their places in the virtual table of the usual
  // implementations. Modules built separately against this class must therefore see the same
  // order, and a function inserted in the middle would redirect later calls.
  virtual bool GetAll(std::vector<ResourceDBEnt*>& out) = 0;
  virtual bool Fill(std::vector<ResourceDBEnt*>& in) = 0;
  virtual ResourceDBEnt* Get(int id) = 0;
  virtual bool Add(const ResourceDBEnt* rec) = 0;
  virtual bool Update(const ResourceDBEnt* rec) = 0;
  virtual bool Remove(const ResourceDBEnt* rec) = 0;
  virtual bool IsEmpty() = 0;
  virtual void Clear() = 0;
  virtual bool Reload() = 0;
};

// Keeps resources under two orders at once, by id and by name, plus a prepared array for the
// server. Add, Update, Remove, Fill and Clear therefore have more than one container to keep in
// step, and a change of a record's name or id concerns its key as well as its contents.
class ResourceDBCache : public Cache {
 public:
  bool GetAll(std::vector<ResourceDBEnt*>& out) override;
  bool Fill(std::vector<ResourceDBEnt*>& in) override;
  ResourceDBEnt* Get(int id) override;
  bool Add(const ResourceDBEnt* rec) override;
  bool Update(const ResourceDBEnt* rec) override;
  bool Remove(const ResourceDBEnt* rec) override;
  bool IsEmpty() override;
  void Clear() override;
  bool Reload() override;
  virtual ~ResourceDBCache();
  // The raw records in id order for the server, kept until the cache changes.
  bool GetRecordArray(qbdb::Value* out);

 private:
  struct NameLess {
    // This order decides which names count as the same: two names belong together when neither is
    // less than the other. It has to be a strict order, false for equal names, or the multimap
    // does not work.
    bool operator()(const std::string& a, const std::string& b) const;
  };
  // A std::map holds one record per id and runs through them in rising order, which is where the
  // id order of the record array comes from.
  std::map<int, ResourceDBEnt*> byId_;
  // Names may repeat, so this is a multimap. If ids 4 and 9 share a name, erasing by the name
  // would drop both entries; to take out one record, the entries of that name have to be searched
  // for the right one.
  std::multimap<std::string, ResourceDBEnt*, NameLess> byName_;
  qbdb::Value array_;
  // Tells whether array_ holds a finished array, so that a stale or unbuilt value is not taken for
  // one. It starts as false, and a change of the records has to bring it back to false.
  bool haveArray_ = false;
};

// Search filters.
class DBSearchParam {
 public:
  DBSearchParam();
  explicit DBSearchParam(const DBSearchParam* other);
  ~DBSearchParam();
  void Init(int category, int property, int op);
  void SetOperator(int v) { op_ = v; }
  void SetConnector(int v) { connector_ = v; }
  void SetParam1(int v) { param1_ = v; }
  int GetOperator() const { return op_; }
  int GetConnector() const { return connector_; }
  int GetParam1() const { return param1_; }
  int GetCategory() const { return category_; }
  int GetProperty() const { return property_; }
  // A null text is stored as an empty one, because assigning a null pointer to a std::string is
  // undefined. The pointer from GetSearchType points into that string and may no longer be valid
  // after the next call of this setter.
  void SetSearchType(const char* t) { searchType_ = t ? t : ""; }
  const char* GetSearchType() const { return searchType_.c_str(); }
  // The two forms differ in the argument types alone, lists of texts or one single text. With
  // nullptr for both arguments the call is ambiguous and does not compile, so the pointer needs a
  // type.
  void SetValueList(const std::vector<std::string>* values, const std::vector<std::string>* display);
  void SetValueList(const char* value, const char* display);
  // Returns the address of the member itself, not a copy. What the caller adds or erases changes
  // this condition directly, and the address is good only as long as the object lives.
  std::vector<std::string>* GetValueArray() { return &values_; }
  std::vector<std::string>* GetDisplayArray() { return &display_; }
  void AddAdditionalChars(const DBSearchParam* other);

 private:
  // These initial values apply wherever a constructor does not set something else. Note that
  // category_ starts at 3 while property_, op_ and connector_ start at 1 and param1_ at 0, so an
  // unset condition is not all zeros.
  int category_ = 3, property_ = 1, param1_ = 0, op_ = 1, connector_ = 1;
  std::vector<std::string> values_, display_;
  std::string searchType_;
};

class DBSearchParams {
 public:
  DBSearchParams() = default;
  ~DBSearchParams();
  // Copying is switched off because list_ holds plain pointers: a memberwise copy would leave two
  // lists pointing at the same conditions. A second list is filled through Copy instead.
  DBSearchParams(const DBSearchParams&) = delete;
  DBSearchParams& operator=(const DBSearchParams&) = delete;
  void AddParam(DBSearchParam* p);
  void Copy(const DBSearchParams& other);
  DBSearchParam* ElementAt(int index) const;   // std::invalid_argument when out of range
  // The list's size is unsigned and is narrowed here to int, the type that ElementAt and RemoveAt
  // take as index. Valid indexes run from 0 to GetCount() - 1, and an empty list has none.
  int GetCount() const { return static_cast<int>(list_.size()); }
  void RemoveAll();
  void RemoveAt(int index);
  DBSearchParam* RemoveFirst();
  void SetSearchType(int v) { searchType_ = v; }
  int GetSearchType() const { return searchType_; }
  void SetDisplayUnitsMM(int v) { displayUnits_ = v; }
  int GetDisplayUnitsMM() const { return displayUnits_; }
  void ExpandForDB();
  // The server's filter: an array of condition objects (the caller releases
  // each element); an Empty value for an empty list or a failure.
  qbdb::Value CreateSearchFilterSafeArray() const;

 private:
  std::vector<DBSearchParam*> list_;
  int searchType_ = 1, displayUnits_ = 1;
};

// Record transfer helpers.
void CopyTrimmedText(char* dest, std::string src, size_t capacity);
bool FloatsEqual(float a, float b);
// A server's double in a float field: NaN becomes 0, too large a value the
// largest float of its sign.
float ToFloatField(double v);
// The texts come in by value, so the function works on its own copies and the caller's stay
// unchanged. A char pointer passed here becomes a std::string and therefore must not be null.
int CompareTrimmedText(std::string a, std::string b, bool exact);
bool EqualTrimmedText(const char* a, const char* b, bool exact);
// The text is changed in place, and the result can be longer than the input, so capacity must be
// the full size of the caller's buffer. The default of 256 suits the value fields of that size; a
// shorter field has to pass its own size.
float ScaleValueText(char* text, double factor, size_t capacity = 256);
// The default of 256 is filled in at the point of the call, whatever dest really is. A smaller
// buffer needs the argument written out, for example with sizeof.
int FormatScaledValue(char* dest, double a, double b, size_t capacity = 256);

extern "C" {

// Connection, caches and errors.
void DB_LoadDataBaseDll(const char* applicationName, bool open);
void DB_UnLoadDataBaseDll(bool close);
int DB_VerifyConnection();
int DB_VerifyConnectionWReconnect(bool reconnect);
int DB_ReopenConnection();
int DB_CloseConnection();
int DB_StartTransaction();
int DB_CommitTransaction();
int DB_RollbackTransaction();
// Both results go out through pointers. On 64-bit Linux a long has 8 bytes, so the code needs a
// long variable and not the 32-bit field of a CDBCException. No buffer size is passed, so the
// function cannot adapt the message to a short buffer.
void DB_GetError(char* message, long* code);
int DB_GetSWFeature(DBSwFeature feature, bool* supported);
int DB_GetDatabaseID(int* id);
bool DB_SetCache(dbCache operation, dbEntityCache kind);
// The path is a reference to a pointer, so the call can hand back another address in the caller's
// variable. Keep a separate copy of the pointer if the original is still needed afterwards.
bool DB_SetXMLDb(dbXMLdb operation, dbXMLEntities entity, char*& path);

// Log-in objects and transactions.
IDispatch* DBC_CreateLoginObject();
IDispatch* DBC_CreateAndValidateLoginObject(const char* user, const char* password);
void DBC_FreeLoginObject(IDispatch* login);
// Gives the caller the object that DBC_CommitTransaction and DBC_RollbackTransaction take as their
// argument. DB_StartTransaction returns just an int, so a transaction begun there leaves no such
// object in the caller's hands.
IDispatch* DBC_StartTransaction();
void DBC_CommitTransaction(IDispatch* transaction);
void DBC_RollbackTransaction(IDispatch* transaction);

// Records.
void DB_NewBoardEnt(BoardDBEnt*& rec);
void DB_InitBoardEnt(BoardDBEnt* rec);
// The source comes first and the destination second, and the mask arrives as a plain 32-bit value.
// The source is const, but a caller with two changeable records gets no complaint from the
// compiler when they are exchanged.
void DB_CopyBoardEnt(const BoardDBEnt* src, BoardDBEnt* dst, uint32_t mask);
// The mask is a result, written through the reference besides the bool that is returned. It has
// the same type as the mask of DB_CopyBoardEnt.
bool DB_CompareBoardEnt(const BoardDBEnt* a, const BoardDBEnt* b, uint32_t& mask);
void DB_FreeBoardEnt(BoardDBEnt* rec);
// The vector comes by reference, so the call can change the caller's list itself. The functions
// that free a chain take the head by value and leave the caller's variable with the old address,
// which must not be used afterwards.
void DB_FreeBoardEntList(std::vector<BoardDBEnt*>& list);
void DB_NewBoardFluteEnt(BoardFluteDBEnt*& rec);
void DB_InitBoardFluteEnt(BoardFluteDBEnt* rec);
void DB_CopyBoardFluteEnt(const BoardFluteDBEnt* src, BoardFluteDBEnt* dst);
void DB_FreeBoardFluteEnt(BoardFluteDBEnt* rec);
void DB_FreeBoardFluteEntList(std::vector<BoardFluteDBEnt*>& list);
void DB_NewBoardFolderEnt(BoardFolderDBEnt*& rec);
void DB_InitBoardFolderEnt(BoardFolderDBEnt* rec);
void DB_CopyBoardFolderEnt(const BoardFolderDBEnt* src, BoardFolderDBEnt* dst);
void DB_FreeBoardFolderEnt(BoardFolderDBEnt* rec);
void DB_NewBoardMediumEnt(BoardMediumDBEnt*& rec);
void DB_InitBoardMediumEnt(BoardMediumDBEnt* rec);
void DB_CopyBoardMediumEnt(const BoardMediumDBEnt* src, BoardMediumDBEnt* dst);
void DB_FreeBoardMediumEnt(BoardMediumDBEnt* rec);
void DB_FreeBoardMediumEntList(std::vector<BoardMediumDBEnt*>& list);
void DB_FreeBoardHierarchy(std::vector<HierarchicalDBEnt*>& list);
void DB_NewCompanyEnt(CompanyDBEnt*& rec);
void DB_InitCompanyEnt(CompanyDBEnt* rec);
// Here the destination comes first, and so it does for customers, owners, designers and sales
// persons. The other record copies in this header take the source first. Both arguments are of the
// same record type, so a mix-up compiles and overwrites the wrong record.
void DB_CopyCompanyEnt(CompanyDBEnt* dst, const CompanyDBEnt* src);
bool DB_CompareCompanyEnt(const CompanyDBEnt* a, const CompanyDBEnt* b);
void DB_FreeCompanyEnt(CompanyDBEnt* rec);
void DB_FreeCompanyEntList(std::vector<CompanyDBEnt*>& list);
// List records take a pointer to the caller's pointer, while vector records take a reference to
// it. An exception is the predefined set, which has a next pointer but whose New function takes a
// reference.
void DB_NewCustomerEnt(CustomerDBEnt** rec);
void DB_NewOwnerEnt(OwnerDBEnt** rec);
void DB_InitCustomerEnt(CustomerDBEnt* rec);
void DB_InitOwnerEnt(OwnerDBEnt* rec);
void DB_CopyCustomerEnt(CustomerDBEnt* dst, const CustomerDBEnt* src);
void DB_CopyOwnerEnt(OwnerDBEnt* dst, const OwnerDBEnt* src);
bool DB_CompareCustomerEnt(const CustomerDBEnt* a, const CustomerDBEnt* b);
bool DB_CompareOwnerEnt(const OwnerDBEnt* a, const OwnerDBEnt* b);
int DB_SortCustomerEnt(const CustomerDBEnt* a, const CustomerDBEnt* b);
void DB_FreeCustomerEntList(CustomerDBEnt* head);
void DB_FreeOwnerEntList(OwnerDBEnt* head);
void DB_NewPersonEnt(PersonDBEnt*& rec);
void DB_InitPersonEnt(PersonDBEnt* rec);
void DB_CopyPersonEnt(const PersonDBEnt* src, PersonDBEnt* dst);
void DB_FreePersonEnt(PersonDBEnt* rec);
void DB_FreePersonEntList(std::vector<PersonDBEnt*>& list);
void DB_NewDesignerEnt(DesignerDBEnt** rec);
void DB_NewSalespersonEnt(SalesPersonDBEnt** rec);
void DB_InitDesignerEnt(DesignerDBEnt* rec);
void DB_InitSalespersonEnt(SalesPersonDBEnt* rec);
void DB_CopyDesignerEnt(DesignerDBEnt* dst, const DesignerDBEnt* src);
void DB_CopySalespersonEnt(SalesPersonDBEnt* dst, const SalesPersonDBEnt* src);
// The second record is not const, unlike in DB_CompareCustomerEnt, so the call is allowed to write
// to it. A caller who needs it unchanged should pass a copy.
bool DB_CompareDesignerEnt(const DesignerDBEnt* a, DesignerDBEnt* b);
bool DB_CompareSalespersonEnt(const SalesPersonDBEnt* a, SalesPersonDBEnt* b);
int DB_SortDesignerEnt(const DesignerDBEnt* a, const DesignerDBEnt* b);
void DB_FreeDesignerEntList(DesignerDBEnt* head);
void DB_FreeSalesPersonEntList(SalesPersonDBEnt* head);
void DB_NewCompanyTypeEnt(CompanyTypeDBEnt*& rec);
// Takes the pointer by reference, unlike the other Init functions here, which take it by value.
// The argument must therefore be a pointer variable; the address of a record, written as &rec,
// does not bind to it.
void DB_InitCompanyTypeEnt(CompanyTypeDBEnt*& rec);
void DB_CopyCompanyTypeEnt(const CompanyTypeDBEnt* src, CompanyTypeDBEnt* dst);
void DB_FreeCompanyTypeEnt(CompanyTypeDBEnt* rec);
void DB_FreeCompanyTypeList(std::vector<CompanyTypeDBEnt*>& list);
void DB_FindCompanyTypeDescr(const char* code, char* out);
void DB_NewResourceEnt(ResourceDBEnt*& rec);             // vector form
// The same record as the vector form, given out through a pointer to a pointer. C linkage allows
// no overloads, which is why the two forms need two names.
void DB_NewResourceEntPtr(ResourceDBEnt** rec);          // list form
void DB_InitResourceEnt(ResourceDBEnt* rec);
void DB_CopyResourceEnt(const ResourceDBEnt* src, ResourceDBEnt* dst);
void DB_CopyResourceEntList(const std::vector<ResourceDBEnt*>& src, std::vector<ResourceDBEnt*>& dst);
void DB_FreeResourceEnt(ResourceDBEnt* rec);
void DB_FreeResourceEntList(std::vector<ResourceDBEnt*>& list);
bool DB_ResourceInList(std::vector<ResourceDBEnt*>& list, const ResourceDBEnt* rec);
void DB_NewServerEnt(ServerDBEnt*& rec);
void DB_InitServerEnt(ServerDBEnt* rec);
void DB_CopyServerEnt(const ServerDBEnt* src, ServerDBEnt* dst);
void DB_FreeServerEnt(ServerDBEnt* rec);
void DB_FreeServerEntList(std::vector<ServerDBEnt*>& list);

void DB_NewAutonumEnt(AutonumDBEnt*& rec);
void DB_InitAutonumEnt(AutonumDBEnt* rec);
void DB_CopyAutonumEnt(const AutonumDBEnt* src, AutonumDBEnt* dst);
void DB_FreeAutonumEnt(AutonumDBEnt* rec);
void DB_FreeAutonumEntList(std::vector<AutonumDBEnt*>& list);
void DB_NewBlobEnt(BlobDBEnt*& rec);
void DB_InitBlobEnt(BlobDBEnt* rec);
void DB_FreeBlobEnt(BlobDBEnt* rec);
void DB_FreeBlobEntList(std::vector<BlobDBEnt*>& list);
void DB_NewCounterEnt(CounterDBEnt*& rec);
void DB_InitCounterEnt(CounterDBEnt* rec);
void DB_CopyCounterEnt(const CounterDBEnt* src, CounterDBEnt* dst);
void DB_FreeCounterEnt(CounterDBEnt* rec);
void DB_FreeCounterEntList(std::vector<CounterDBEnt*>& list);
void DB_NewEmbDesignEnt(EmbDesignDBEnt*& rec);
void DB_InitEmbDesignEnt(EmbDesignDBEnt* rec);
void DB_FreeEmbDesignEnt(EmbDesignDBEnt* rec);
void DB_FreeEmbDesignEntList(std::vector<EmbDesignDBEnt*>& list);
void DB_NewDesignStyleTreeEnt(DesignStyleTreeDBEnt** rec);
void DB_InitDesignStyleTreeEnt(DesignStyleTreeDBEnt* rec);
void DB_FreeDesignStyleTree(DesignStyleTreeDBEnt* root);
void DB_InitRevisionEnt(RevisionDBEnt* rec);

// Boards.
void DB_GetAllBoards(int metric, std::vector<BoardDBEnt*>& list);
void DB_GetAllBoardsCache(std::vector<BoardDBEnt*>& list);
unsigned char DB_GetBoard(int metric, BoardDBEnt* rec);
void DB_AddNewBoard(BoardDBEnt* rec);
void DB_SetBoard(BoardDBEnt* rec);
void DB_DeleteBoard(BoardDBEnt* rec);
void DB_BoardReplaceBoard(BoardDBEnt* rec, int newBoardId);
short DB_BoardHasDependents(BoardDBEnt* rec, std::vector<BoardDBEnt*>& list);
void DB_ConvBoardEntUnits(BoardDBEnt* rec, int toMetric);
void DB_GetBoardPapers(int metric, BoardDBEnt* rec);
void DB_SaveBoardXML(const char* file);
// The nodes come as header pointers, although boards and folders are longer records: 3752 and 784
// bytes with the 520-byte header in front. Code that copies a node must look at hierKind first,
// since copying *node takes the header alone.
void DB_GetBoardHierarchy(int metric, std::vector<HierarchicalDBEnt*>& list, long& count);
BoardFolderDBEnt* DB_AddBoardFolderToHierarchy(BoardFolderDBEnt* folder);
void DB_SetBoardFolder(BoardFolderDBEnt* folder);
void DB_DeleteBoardFolder(BoardFolderDBEnt* folder);
void DB_MoveToBoardFolder(HierarchicalDBEnt* node, BoardFolderDBEnt* target);
void DB_SaveBoardFolderXML(const char* file);
void DB_SaveHierarchicalBoardXML(const char* file);
bool DB_GetBoardMedium(BoardMediumDBEnt* rec);
void DB_SaveBoardMediumXML(const char* file);
void DB_GetAllBoardFlutes(int metric, std::vector<BoardFluteDBEnt*>& list);
bool DB_GetBoardFlute(int metric, BoardFluteDBEnt* rec);
void DB_AddNewBoardFlute(BoardFluteDBEnt* rec);
void DB_SetBoardFlute(BoardFluteDBEnt* rec);
void DB_DeleteBoardFlute(BoardFluteDBEnt* rec);
bool DB_BoardFluteHasDependents(BoardFluteDBEnt* rec, std::vector<BoardDBEnt*>& list);
void DB_ConvBoardFluteEntUnits(BoardFluteDBEnt* rec, int toMetric);
void DB_SaveBoardFluteXML(const char* file);

// Resources and servers.
void DB_AddNewResource(ResourceDBEnt* rec);
void DB_SetResource(ResourceDBEnt* rec);
void DB_DeleteResource(ResourceDBEnt* rec);
void DB_AddNewServer(ServerDBEnt* rec);
void DB_SetServer(ServerDBEnt* rec);
void DB_DeleteServer(ServerDBEnt* rec);
void DB_GetAllResourcesLogin(std::vector<ResourceDBEnt*>& list, IDispatch* login);
void DB_GetAllResourcesByServerID(int serverId, std::vector<ResourceDBEnt*>& list);
void DB_GetAllServers(std::vector<ServerDBEnt*>& list);
unsigned char DB_GetResource(IDispatch* login, ResourceDBEnt* rec);
unsigned char DB_GetServer(ServerDBEnt* rec);
unsigned char DB_ResourceHasDependents(ResourceDBEnt* rec);
long DB_VerifyResource(const char* path, ResourceDBEnt* rec, int flag);

// Company types and companies.
void DB_GetAllCompanyTypes(IDispatch* login, std::vector<CompanyTypeDBEnt*>& list);
unsigned char DB_GetCompanyType(CompanyTypeDBEnt* rec);
// The const stands behind the star, so it protects the parameter and not the record: the function
// cannot point rec elsewhere, but it may still write to the fields. A const record would be
// spelled with const in front.
void DB_AddNewCompanyType(CompanyTypeDBEnt* const rec);
void DB_SetCompanyType(CompanyTypeDBEnt* const rec);
void DB_DeleteCompanyType(CompanyTypeDBEnt* const rec);
bool DB_CompanyTypeHasDependents(CompanyTypeDBEnt* rec);
void DB_ReplaceCompanyType(CompanyTypeDBEnt* rec, const char* newCode);
void DB_GetAllCompanies(std::vector<CompanyDBEnt*>& list, eCompanyRole role);
unsigned char DB_GetCompany(CompanyDBEnt* rec);
void DB_AddNewCompany(CompanyDBEnt* rec);
void DB_SetCompany(CompanyDBEnt* rec);
void DB_DeleteCompany(CompanyDBEnt* rec);
unsigned char DB_CompanyHasDependents(CompanyDBEnt* rec);
void DB_CompanyReplaceCompany(CompanyDBEnt* rec, int newId, int newPubId);

// Persons, designers and sales persons.
void DB_GetAllPersons(std::vector<PersonDBEnt*>& list, ePersonRole role, bool withCompany);
unsigned char DB_GetPerson(PersonDBEnt* rec, ePersonRole role, bool withCompany);
void DB_AddNewPerson(PersonDBEnt* rec);
void DB_SetPerson(PersonDBEnt* rec);
void DB_DeletePerson(PersonDBEnt* rec);
unsigned char DB_PersonHasDependents(PersonDBEnt* rec);
void DB_PersonReplacePerson(PersonDBEnt* rec, int newId, int newPubId);
void DB_PERSON_GetAllDesigners(IDispatch* login, DesignerDBEnt** head, long id, long pubId);
void DB_PERSON_GetAllSalespersons(IDispatch* login, SalesPersonDBEnt** head, long id, long pubId);
// filter: the server's filter array (an Array value of condition objects) or null.
void DB_CUST_FindPerson(qbdb::Value* filter, int kind, DesignerDBEnt** designers, SalesPersonDBEnt** salespersons,
                        IDispatch* login, long* count);
void DB_CUST_FindDesigners(const char* text, int op, DesignerDBEnt** head, IDispatch* login, long* count);
void DB_CUST_FindSalespersons(const char* text, int op, SalesPersonDBEnt** head, IDispatch* login, long* count);

// Companies and persons by role (the first argument is not used).
int DB_GetAllCustomers(int, CustomerDBEnt** list);
int DB_GetAllOwners(int, OwnerDBEnt** list);
int DB_GetAllDesigners(int, DesignerDBEnt** list);
int DB_GetAllSalesPersons(int, SalesPersonDBEnt** list);
// There are no key arguments, so what is to be found has to be in the record when the call is
// made. The answer has two parts, the int returned and found, and a caller needs both to tell a
// failed call from a search without a result.
int DB_FindCustomerEntity(int, CustomerDBEnt* rec, bool* found);
int DB_FindOwnerEntity(int, OwnerDBEnt* rec, bool* found);
int DB_FindDesignerEntity(int, DesignerDBEnt* rec, bool* found);
int DB_FindSalesPersonEntity(int, SalesPersonDBEnt* rec, bool* found);
// Here the key comes as arguments, as the pair of keyId and pubKey, and the record is passed for
// the result. The first int is a place holder and must not be mistaken for the key.
int DB_GetCustomerEntity(int, int keyId, int pubKey, CustomerDBEnt* rec, bool* found);
int DB_GetOwnerEntity(int, int keyId, int pubKey, OwnerDBEnt* rec, bool* found);
int DB_GetDesignerEntity(int, int keyId, int pubKey, DesignerDBEnt* rec, bool* found);
int DB_GetSalesPersonEntity(int, int keyId, int pubKey, SalesPersonDBEnt* rec, bool* found);
int DB_AddCustomerEntity(int, CustomerDBEnt* rec, bool addType);
int DB_AddOwnerEntity(int, OwnerDBEnt* rec, bool addType);
int DB_AddDesignerEntity(int, DesignerDBEnt* rec);
int DB_AddSalesPersonEntity(int, SalesPersonDBEnt* rec);

// Design, layout and value records.
void DB_InitDesignEnt(DesignDBEnt* rec);
void DB_NewDesignEnt(DesignDBEnt** rec);
// The head is passed by value, so the caller's pointer still holds the old address after the call
// and has to be set to null by the caller if it lives on.
void DB_FreeDesignEntList(DesignDBEnt* head);
void DB_InitLayoutEnt(LayoutDBEnt* rec);
void DB_NewLayoutEnt(LayoutDBEnt** rec);
void DB_FreeLayoutEntList(LayoutDBEnt* head);
void DB_InitDesignKeyEnt(DesignKeyDBEnt* rec);
void DB_NewDesignKeyEnt(DesignKeyDBEnt*& rec);
void DB_CopyDesignKeyEnt(const DesignKeyDBEnt* src, DesignKeyDBEnt* dst);
void DB_FreeDesignKeyEnt(DesignKeyDBEnt* rec);
void DB_FreeDesignKeyEntList(std::vector<DesignKeyDBEnt*>& list);
void DB_CopyDesignKeyEntList(const std::vector<DesignKeyDBEnt*>& src, std::vector<DesignKeyDBEnt*>& dst);
void DB_InitPrintItemEnt(PrintItemDBEnt* rec);
void DB_NewPrintItemEnt(PrintItemDBEnt** rec);
void DB_CopyPrintItemEnt(const PrintItemDBEnt* src, PrintItemDBEnt* dst);
void DB_FreePrintItemEntList(PrintItemDBEnt* head);
void DB_InitDesignKeyPrintItemEnt(DesignKeyPrintItemDBEnt* rec);
void DB_NewDesignKeyPrintItemEnt(DesignKeyPrintItemDBEnt** rec);
void DB_CopyDesignKeyPrintItemEnt(const DesignKeyPrintItemDBEnt* src, DesignKeyPrintItemDBEnt* dst);
void DB_CopyDesignKeyPrintItemEntList(const DesignKeyPrintItemDBEnt* src, DesignKeyPrintItemDBEnt*& out);
void DB_FreeDesignKeyPrintItemEntList(DesignKeyPrintItemDBEnt* head);
void DB_InitDesignStyleEnt(DesignStyleDBEnt* rec);
void DB_NewDesignStyleEnt(DesignStyleDBEnt** rec);
void DB_CopyDesignStyleEnt(const DesignStyleDBEnt* src, DesignStyleDBEnt* dst);
void DB_FreeDesignStyleEntList(DesignStyleDBEnt* head);
void DB_InitMachineEnt(MachineDBEnt* rec);
void DB_NewMachineEnt(MachineDBEnt** rec);
bool DB_CompareMachineEnt(const MachineDBEnt* a, const MachineDBEnt* b);
void DB_FreeMachineEntList(MachineDBEnt* head);
void DB_InitUserFieldDataEnt(UserFieldDataDBEnt* rec);
void DB_NewUserFieldDataEnt(UserFieldDataDBEnt** rec);
void DB_CopyUserFieldDataEnt(const UserFieldDataDBEnt* src, UserFieldDataDBEnt* dst);
void DB_CopyUserFieldDataEntList(const UserFieldDataDBEnt* src, UserFieldDataDBEnt*& out);
void DB_FreeUserFieldDataEntList(UserFieldDataDBEnt* head);

// Designs, layouts and embedded designs: stored through the design-database
// control; without one they answer 9.
int DB_GetEmbDesignEntity(const char* layout, int a, int b, int c, bool metric, DesignDBEnt* rec, bool* found);
int DB_SetEmbDesignEntity(const char* layout, int a, int b, int c, bool metric, DesignDBEnt* rec);
int DB_SetLayoutEntity(bool metric, bool secondForm, LayoutDBEnt* rec);
int DB_GetHighestDesignRev(const char* name, int a, int* revision);
int DB_GetHighestLayoutRev(const char* name, int a, int* revision);
int DB_DeleteDesign(const char* name, int a, bool allRevisions, int revision);
int DB_DeleteLayout(const char* name, int a, bool allRevisions, int revision);
int DB_DeleteAllDBLayoutDesigns(const char* layout, int a, int b);
int DB_GetDBAutoNumFile(int a, int b, char* path);
bool DB_CheckAutoNumExistence(int a, int b);
int DB_GetAllDesignStyles(DesignStyleDBEnt** list);
int DB_GetDesignStyles(const char* design, int a, int b, DesignStyleDBEnt** list);
int DB_GetDesignStyleName(const char* design, char* name, bool* found);
int DB_AddDesignStyles(DesignStyleDBEnt* chain, bool addMissing);
// The head is a reference because the first element may be the one that goes: if A is dropped from
// the chain A, B, the caller's variable has to point to B afterwards. DB_AddDesignStyles takes the
// head by value, as it leaves the caller's variable alone.
int DB_RemoveNonexistantStyles(DesignStyleDBEnt*& chain);
int DB_SetEmbDesignStyles(const char* layout, int a, int b, int c, DesignStyleDBEnt* chain);
int DB_GetDesignPrintItems(const char* design, int a, int b, PrintItemDBEnt** list);
int DB_GetLayoutPrintItems(const char* layout, int a, int b, DesignKeyPrintItemDBEnt** list);
int DB_SetEmbDesignPrintItems(const char* layout, int a, int b, int c, PrintItemDBEnt* chain);
int DB_UpdateLayoutPrintItems(const char* layout, int a, int b, int c, PrintItemDBEnt* item, int d, int e);
int DB_SynchLayoutMachines(MachineDBEnt* kind1, MachineDBEnt* kind2, MachineDBEnt* kind3);
int GetDBAllLayMachines(int kind, MachineDBEnt** list);
int DB_GetDesignUserFields(const char* name, int a, int b, bool dbUnits, UserFieldDBEnt* defs,
                           UserFieldDataDBEnt** values);
int DB_GetLayoutUserFields(const char* name, int a, int b, bool dbUnits, UserFieldDBEnt* defs,
                           UserFieldDataDBEnt** values);
int DB_GetEmbDesignUserFields(const char* layout, int a, int b, int c, bool dbUnits, UserFieldDBEnt* defs,
                              UserFieldDataDBEnt** values);
int DB_SetLayoutUserFields(const char* layout, int a, int b, bool dbUnits, bool merge, UserFieldDataDBEnt* values);
int DB_SetEmbDesignUserFields(const char* layout, int a, int b, int c, bool dbUnits, UserFieldDataDBEnt* values);
// Works without the control: 1 done, 0 the definitions could not be read.
int DB_ConvertUserFields(UserFieldDataDBEnt* values, int kind, bool toDisplay);
// The thumbnail's image file bytes.
int DB_GetDesignThumbnailDBX(const char* design, int32_t a, int32_t b, std::vector<unsigned char>* picture);
// The picture comes as an address and a separate count, as C callers can pass it. The count has to
// be given in bytes and must not exceed what the address really covers.
int DB_SaveEmbDesignThumbnail(const char* layout, int a, int b, int c, int16_t d, long count,
                              const unsigned char* bytes);
int DB_AddNewBoardEx(bool metric, BoardDBEnt* rec);
int DB_FindBoardEx(bool metric, BoardDBEnt* rec, bool* found);
int DB_FindBoardExByDesc(bool metric, BoardDBEnt* rec, bool* found);
int DB_ValidateResource(const char* path, bool* found, int* resourceId, bool flag);

// Design records of the database server. A filter is the server's filter
// array (an Array value of condition objects) or null.
int DB_GetAllDesigns(unsigned char unused, qbdb::Value* filter, DesignDBEnt** head);
void DB_GetDesignEntity(IDispatch* login, int metric, DesignDBEnt* rec, bool* found);
void DB_SetDesignEntity(IDispatch* connection, int metric, bool update, DesignDBEnt* rec);
void DB_GetLatestRev(int* revision, const char* name, int resourceId, bool* found);
void DB_SetDesignStyles(IDispatch* connection, const char* name, int resourceId, int revision,
                        DesignStyleDBEnt* styles);
void DB_SetDesignUserFields(IDispatch* connection, const char* name, int resourceId, int revision, int metric,
                            UserFieldDataDBEnt* values, UserFieldDBEnt* definitions);
void DB_SetDesignPrintItems(IDispatch* connection, const char* name, int resourceId, int revision,
                            PrintItemDBEnt* items);
// bytes: a new buffer the caller frees with delete[]; null and size 0 without a thumbnail.
void DB_GetDesignThumbnail(IDispatch* login, const char* name, int resourceId, int revision, long* size,
                           unsigned char** bytes, short* kind);
// Here kind stands before size, while DB_GetDesignThumbnail gives size, bytes and then kind. Both
// are integers, so exchanging them compiles, and a long size squeezed into the short kind loses
// its upper bits.
void DB_SaveDesignThumbnail(IDispatch* connection, const char* name, int resourceId, int revision, short kind,
                            long size, const unsigned char* bytes);
void DB_CopyMoveDesingProject(const char* name, int resourceId, int revision, int first, const char* text, int second,
                              short third);

// User-field definitions and unit types.
void DB_NewUserFieldEnt(UserFieldDBEnt** rec);
void DB_InitUserFieldEnt(UserFieldDBEnt* rec);
void DB_CopyUserFieldEnt(const UserFieldDBEnt* src, UserFieldDBEnt* dst);
void DB_FreeUserFieldEntList(UserFieldDBEnt* head);
void DB_NewUnitTypeEnt(UnitTypeDBEnt*& rec);
void DB_InitUnitTypeEnt(UnitTypeDBEnt* rec);
void DB_FreeUnitTypeEnt(UnitTypeDBEnt* rec);
void DB_FreeUnitTypeEntList(std::vector<UnitTypeDBEnt*>& list);
void DB_GetAllUserFields(IDispatch* login, int kind, UserFieldDBEnt** head);
// Kind and number are both needed, since numbers repeat across kinds: 1 design, 2 layout, 3
// project, as in the keyType field of the record. Both are plain ints, so the order has to be
// watched.
void DB_GetUserField(IDispatch* login, int kind, int number, UserFieldDBEnt* rec, unsigned char* found);
// Differs from DB_GetUserField in one letter's case. They are two exported functions with
// different arguments, and a program that loads them by name has to spell the name exactly, since
// no argument check helps it there.
unsigned char DB_GetUserfield(UserFieldDBEnt* rec);
void DB_AddNewUserfield(UserFieldDBEnt* rec);
void DB_SetUserfield(UserFieldDBEnt* rec);
void DB_DeleteUserfield(UserFieldDBEnt* rec);
void DB_UpdateUserFieldsDefExp(int kind, UserFieldDBEnt* head);
// Searches a chain the caller already has, by number alone. The chain should hold definitions of a
// single kind, because two kinds can use the same number. The match goes out through found as a
// pointer, not as a copied record.
unsigned char DB_FindUserField(UserFieldDBEnt* head, int number, UserFieldDBEnt** found);
void DB_GetAllUnitTypes(std::vector<UnitTypeDBEnt*>& list);

// Predefined user-field sets.
void DB_NewPredUserfieldSetEnt(PredUserfieldSetDBEnt*& rec);
void DB_InitPredUserfieldSetEnt(PredUserfieldSetDBEnt* rec);
void DB_CopyPredUserfieldSetEnt(const PredUserfieldSetDBEnt* src, PredUserfieldSetDBEnt* dst);
// A set carries its values in a vector of pointers, so releasing a chain means releasing three
// things for each set: the value records, the vector and the set itself.
void DB_FreePredUserfieldSetEntList(PredUserfieldSetDBEnt* head);
void DB_NewPredUserfieldSetValueEnt(PredUserfieldSetValueDBEnt*& rec);
void DB_InitPredUserfieldSetValueEnt(PredUserfieldSetValueDBEnt* rec);
void DB_CopyPredUserfieldSetValueEnt(const PredUserfieldSetValueDBEnt* src, PredUserfieldSetValueDBEnt* dst);
void DB_FreePredUserfieldSetValuesEntList(std::vector<PredUserfieldSetValueDBEnt*>& list);
void DB_GetAllPredUserfieldSets(unsigned char raw, UserFieldDBEnt* definitions, PredUserfieldSetDBEnt** head);
unsigned char DB_GetPredUserfieldSet(PredUserfieldSetDBEnt* set);
void DB_AddNewPredUserfieldSet(PredUserfieldSetDBEnt* set);
void DB_AddNewPredUserfieldSetValues(IDispatch* login, PredUserfieldSetDBEnt* set);
void DB_SetPredUserfieldSet(PredUserfieldSetDBEnt* set);
void DB_DeletePredUserfieldSet(PredUserfieldSetDBEnt* set);
void DB_DeletePredUserfieldSetValues(IDispatch* login, PredUserfieldSetDBEnt* set);

// Characteristics.
void DB_NewCharacteristicEnt(CharacteristicDBEnt*& rec);
void DB_InitCharacteristicEnt(CharacteristicDBEnt* rec);
void DB_CopyCharacteristicEnt(const CharacteristicDBEnt* src, CharacteristicDBEnt* dst);
void DB_FreeCharacteristicEnt(CharacteristicDBEnt* rec);
void DB_FreeCharacteristicEntList(std::vector<CharacteristicDBEnt*>& list);
void DB_GetAllCharacteristics(std::vector<CharacteristicDBEnt*>& list);
unsigned char DB_GetCharacteristic(CharacteristicDBEnt* rec);
// Works on the list handed in, which is const, and delivers the match in out. The key of a
// characteristic is header.name, not the code field at offset 561.
unsigned char DB_GetCharacteristicByKey(const char* key, const std::vector<CharacteristicDBEnt*>& list,
                                        CharacteristicDBEnt* out);
void DB_SetCharacteristic(CharacteristicDBEnt* rec);
void DB_AddNewCharacteristicWithDep(CharacteristicDBEnt* rec, std::vector<CharacteristicDBEnt*>& affected);
void DB_DeleteCharacteristicWithDep(CharacteristicDBEnt* rec, std::vector<CharacteristicDBEnt*>& affected);

}  // extern "C"

// The only-flagged form of the resource listing (an overload, so C++ linkage).
void DB_GetAllResources(std::vector<ResourceDBEnt*>& list, IDispatch* login);
// Chosen by the type of the second argument. A pointer of a type unrelated to IDispatch converts
// to bool without a word and ends up here, whereas nullptr selects the form with the log-in
// object; a literal 0 fits both and does not compile.
void DB_GetAllResources(std::vector<ResourceDBEnt*>& list, bool onlyFlagged);
// The customer and designer found by key id alone (overloads, so C++ linkage).
int DB_GetCustomerEntity(int keyId, CustomerDBEnt* rec, bool* found);
int DB_GetDesignerEntity(int keyId, DesignerDBEnt* rec, bool* found);

// ---- projects ---------------------------------------------------------------

// A key orders before another when the multibyte comparison of the two texts
// in the system code page is negative.
struct compare_string {
  // Two texts that the comparison finds equal are one key for the map, even if their bytes differ:
  // inserting the second leaves the first entry in place. Maps with this order can therefore hold
  // fewer entries than there are distinct byte strings.
  bool operator()(const std::string& a, const std::string& b) const;
};

class DBDesignKeyEnt {
 public:
  // The lengths are array sizes, so a terminated design name has at most 255 characters, and a
  // resource name at most 40.
  static const int DB_DESIGN_NAME_LENGTH = 256;
  static const int DB_RESOURCE_DIR_LENGTH = 256;
  static const int DB_RESOURCE_NAME_LENGTH = 41;
  static const int DB_DESIGN_DESC_LENGTH = 81;
  // The arrays and integers have no initial values of their own, so Clear has to run before a
  // getter is used. The other constructors have to take care of the same.
  DBDesignKeyEnt() { Clear(); }
  DBDesignKeyEnt(const char* name, int resourceId, int revision);
  explicit DBDesignKeyEnt(const DBDesignKeyEnt* other);
  void Clear();
  void InitDesignKeyEnt() { Clear(); }
  void Init(const DBDesignKeyEnt* other);
  bool IsMatch(const DBDesignKeyEnt* other) const;
  DBDesignKeyEnt* Copy() const;
  // The getter returns the address of the field itself. The text behind it changes with the next
  // setter or Clear, and the address dies with the object, so a caller who keeps it longer has to
  // copy it.
  const char* GetDesignName() const { return designName_; }
  // Null is turned into an empty text, because CopyTrimmedText takes a std::string and building
  // one from null is undefined. That string is made before the field is written, so a text that
  // points into this very field can be passed. The sizeof gives the real array length, which would
  // be lost if the field were a pointer. The other text setters of the project classes follow the
  // same pattern.
  void SetDesignName(const char* t) { CopyTrimmedText(designName_, t ? t : "", sizeof designName_); }
  int GetResourceID() const { return resourceId_; }
  void SetResourceID(int v) { resourceId_ = v; }
  const char* GetResourceDir() const { return resourceDir_; }
  void SetResourceDir(const char* t) { CopyTrimmedText(resourceDir_, t ? t : "", sizeof resourceDir_); }
  const char* GetResourceName() const { return resourceName_; }
  void SetResourceName(const char* t) { CopyTrimmedText(resourceName_, t ? t : "", sizeof resourceName_); }
  int GetRev() const { return rev_; }
  void SetRev(int v) { rev_ = v; }
  const char* GetDesignDescription() const { return description_; }
  void SetDesignDescription(const char* t) { CopyTrimmedText(description_, t ? t : "", sizeof description_); }

 private:
  char designName_[DB_DESIGN_NAME_LENGTH];
  int32_t resourceId_;
  char resourceDir_[DB_RESOURCE_DIR_LENGTH];
  char resourceName_[DB_RESOURCE_NAME_LENGTH];
  int32_t rev_;
  char description_[DB_DESIGN_DESC_LENGTH];
};

class DBPrintItemEnt {
 public:
  static const int DB_PRINT_ITEM_NAME_LENGTH = 41;
  DBPrintItemEnt() { Clear(); }
  // Clear has to come before the assignment, since it sets id_ back to 0. In the other order the
  // given id would be lost.
  explicit DBPrintItemEnt(int id) { Clear(); id_ = id; }
  void Clear() { id_ = 0; main_ = 0; name_[0] = 0; }
  void InitPrintItemKeyEnt() { Clear(); }
  // The fields are plain values, so the copy constructor the compiler provides makes an
  // independent record. It is created with new and belongs to the caller, who has to delete it.
  DBPrintItemEnt* Copy() const { return new DBPrintItemEnt(*this); }
  int GetPrintItemID() const { return id_; }
  void SetPrintItemID(int v) { id_ = v; }
  short GetMainDesign() const { return main_; }
  void SetMainDesign(short v) { main_ = v; }
  const char* GetPrintItemName() const { return name_; }
  void SetPrintItemName(const char* t) { CopyTrimmedText(name_, t ? t : "", sizeof name_); }

 private:
  int32_t id_;
  int16_t main_;
  char name_[DB_PRINT_ITEM_NAME_LENGTH];
};

class DBProjectDesignEnt {
 public:
  // key_ and item_ are already empty when this body starts, as their own default constructors
  // clear them. The project name is closed here explicitly, so it is a valid empty text whatever
  // InitProjectDesignEnt covers.
  DBProjectDesignEnt() { InitProjectDesignEnt(); projectName_[0] = 0; }
  DBProjectDesignEnt(const char* project, const char* design, int resourceId, int revision, int printItemId);
  void Clear();
  void InitProjectDesignEnt();
  DBProjectDesignEnt* Copy() const;
  // The vector arrives by value, which copies the pointers and not the records behind them. The
  // caller's own vector keeps its size and order, whatever happens to the parameter.
  static std::vector<DBProjectDesignEnt*> Copy(std::vector<DBProjectDesignEnt*> list);
  // std::out_of_range when either index is outside the vector.
  static void SwapElements(std::vector<DBProjectDesignEnt*>& list, int i, int j);
  // Returns the inner record by reference: a setter called on the result changes this entity at
  // once, without a call of SetDBDesignKeyEnt. Storing the result in a non-reference variable
  // makes a copy, and changes to that stay outside.
  DBDesignKeyEnt& GetDBDesignKeyEnt() { return key_; }
  const DBDesignKeyEnt& GetDBDesignKeyEnt() const { return key_; }
  void SetDBDesignKeyEnt(const DBDesignKeyEnt& k) { key_ = k; }
  DBPrintItemEnt& GetDBPrintItemEnt() { return item_; }
  const DBPrintItemEnt& GetDBPrintItemEnt() const { return item_; }
  void SetDBPrintItemEnt(const DBPrintItemEnt& p) { item_ = p; }
  const char* GetProjectName() const { return projectName_; }
  void SetProjectName(const char* t) { CopyTrimmedText(projectName_, t ? t : "", sizeof projectName_); }
  bool IsIncludeInBOM() const { return include_; }
  void SetIncludeInBOM(bool v) { include_ = v; }
  int GetBOMCount() const { return count_; }
  void SetBOMCount(int v) { count_ = v; }
  int GetDisplayOrder() const { return order_; }
  void SetDisplayOrder(int v) { order_ = v; }

 private:
  DBDesignKeyEnt key_;
  DBPrintItemEnt item_;
  char projectName_[81];
  bool include_;
  int32_t count_;
  int32_t order_;
};

class DBProjectCharacteristicEnt {
 public:
  static const int DB_PROJECT_STYLE_CODE_LEN = 21;
  static const int DB_PROJECT_STYLE_NAME_LEN = 41;
  DBProjectCharacteristicEnt() { Clear(); }
  DBProjectCharacteristicEnt(const char*, int, const char*) { Clear(); }
  // A zero in the first byte is enough to empty a text, and the rest of the array keeps its old
  // contents. The type id is set to -1, so an unset id can be told from an id of 0.
  void Clear() { projectName_[0] = 0; codeDescription_[0] = 0; code_[0] = 0; typeId_ = -1; }
  DBProjectCharacteristicEnt* Copy() const { return new DBProjectCharacteristicEnt(*this); }
  static std::map<std::string, DBProjectCharacteristicEnt*, compare_string> Copy(
      std::map<std::string, DBProjectCharacteristicEnt*, compare_string> map);
  const char* GetProjectName() const { return projectName_; }
  void SetProjectName(const char* t) { CopyTrimmedText(projectName_, t ? t : "", sizeof projectName_); }
  const char* GetCodeDescription() const { return codeDescription_; }
  void SetCodeDescription(const char* t) { CopyTrimmedText(codeDescription_, t ? t : "", sizeof codeDescription_); }
  const char* GetCode() const { return code_; }
  void SetCode(const char* t) { CopyTrimmedText(code_, t ? t : "", sizeof code_); }
  int GetTypeId() const { return typeId_; }
  void SetTypeId(int v) { typeId_ = v; }

 private:
  char projectName_[81];
  char codeDescription_[DB_PROJECT_STYLE_NAME_LEN];
  char code_[DB_PROJECT_STYLE_CODE_LEN];
  int32_t typeId_;
};
using DBProjectCharacteristicMap = std::map<std::string, DBProjectCharacteristicEnt*, compare_string>;

class DBProjectUserFieldEnt {
 public:
  static const int DB_PROJ_USER_FIELD_CUR_VALUE_LEN = 256;
  static const int DB_PROJ_USER_FIELD_DESCRIPTION_LEN = 256;
  DBProjectUserFieldEnt() { InitProjectUserFieldEnt(); }
  DBProjectUserFieldEnt(const char* project, int keyId) {
    // The fields are set up first because InitProjectUserFieldEnt is what Clear uses too: run
    // later, it would wipe the name and the number assigned below.
    InitProjectUserFieldEnt();
    SetProjectName(project);
    keyId_ = keyId;
  }
  void Clear() { InitProjectUserFieldEnt(); }
  void InitProjectUserFieldEnt();
  DBProjectUserFieldEnt* Copy() const;
  // The parameter is a copy of the caller's vector, but its pointers lead to the caller's records.
  // The derived search class has its own Copy for its own vector type, since a vector of derived
  // pointers does not convert to one of base pointers.
  static std::vector<DBProjectUserFieldEnt*> Copy(std::vector<DBProjectUserFieldEnt*> list);
  const char* GetProjectName() const { return projectName_; }
  void SetProjectName(const char* t) { CopyTrimmedText(projectName_, t ? t : "", sizeof projectName_); }
  int GetUserFieldKeyId() const { return keyId_; }
  void SetUserFieldKeyId(int v) { keyId_ = v; }
  const char* GetCurValue() const { return curValue_; }
  void SetCurValue(const char* t) { CopyTrimmedText(curValue_, t ? t : "", sizeof curValue_); }
  // There is no setter for the key type. Outside code can read it, while the value is set by the
  // code of this class or of a derived one, which reaches the protected field.
  short GetUserFieldKeyType() const { return keyType_; }
  short GetUserFieldUnitId() const { return unitId_; }
  // The unit id is kept in 16 bits, while UserFieldDBEnt::unitTypeId has 32. Values up to 32767
  // pass unchanged; larger ones would be cut at the call.
  void SetUserFieldUnitId(short v) { unitId_ = v; }
  const char* GetFieldDescription() const { return description_; }
  void SetFieldDescription(const char* t) { CopyTrimmedText(description_, t ? t : "", sizeof description_); }
  float GetCurValueFloat() const { return number_; }
  void SetCurValueFloat(float v) { number_ = v; }

 protected:
  // Protected, so a derived class can use it to fill the base part of its own copy. A field added
  // to this class has to be added here as well, or copies made through it would lack it.
  void copyFieldsTo(DBProjectUserFieldEnt& d) const;
  char projectName_[81];
  int32_t keyId_;
  char curValue_[DB_PROJ_USER_FIELD_CUR_VALUE_LEN];
  int16_t keyType_;
  int16_t unitId_;
  char description_[DB_PROJ_USER_FIELD_DESCRIPTION_LEN];
  float number_;
};

class DBProjectUserFieldSearchEnt : public DBProjectUserFieldEnt {
 public:
  DBProjectUserFieldSearchEnt() { InitProjectUserFieldSearchEnt(); }
  DBProjectUserFieldSearchEnt(const char* project, int keyId) : DBProjectUserFieldEnt(project, keyId) {
    // The base constructor has already stored project and keyId. Calling
    // InitProjectUserFieldSearchEnt here would wipe them again, so the two search fields are set
    // directly, to the same 1 and 1.
    op_ = 1;
    format_ = 1;
  }
  explicit DBProjectUserFieldSearchEnt(const UserFieldDBEnt* def);
  // Hides the base function and does not override it, as neither is virtual. Called through a
  // DBProjectUserFieldEnt pointer, the base version runs, and op_ and format_ keep their values.
  // The same choice by pointer type applies to Copy, which then yields a base record without the
  // search fields.
  void Clear() { InitProjectUserFieldSearchEnt(); }
  void InitProjectUserFieldSearchEnt() { InitProjectUserFieldEnt(); op_ = 1; format_ = 1; }
  DBProjectUserFieldSearchEnt* Copy() const;
  static std::vector<DBProjectUserFieldSearchEnt*> Copy(std::vector<DBProjectUserFieldSearchEnt*> list);
  static std::map<int, DBProjectUserFieldSearchEnt*> Copy(std::map<int, DBProjectUserFieldSearchEnt*> map);
  short GetSearchOperator() const { return op_; }
  // The argument is an int but 16 bits are stored: 65537 becomes 1. Callers should stay within
  // -32768 to 32767, the range that GetSearchOperator can return.
  void SetSearchOperator(int v) { op_ = static_cast<int16_t>(v); }
  short GetFilterFormat() const { return format_; }
  void SetFilterFormat(int v) { format_ = static_cast<int16_t>(v); }

 private:
  int16_t op_;
  int16_t format_;
};
using DBProjectSearchUserFieldMap = std::map<int, DBProjectUserFieldSearchEnt*>;

class DBProjectEnt {
 public:
  static const int DB_PROJECT_CODE_LEN = 81;
  static const int DB_PROJECT_DESCRIPTION_LEN = 256;
  static const int DB_PROJECT_DATE_LEN = 256;
  static const int DB_PROJECT_COMPANY_NAME_LEN = 51;
  static const int DB_PROJECT_PERSON_NAME_LEN = 51;
  DBProjectEnt() { Clear(); }
  // The delegation to the default constructor matters twice: operator= meets an object whose
  // fields and maps are already in a valid state, and, since the object counts as constructed
  // after it, the destructor runs if the assignment throws and can release what was copied so far.
  DBProjectEnt(const DBProjectEnt& o) : DBProjectEnt() { *this = o; }
  // Needed because the two search maps hold pointers: the assignment the compiler would write
  // copies the addresses, and two projects would then share the same search records.
  DBProjectEnt& operator=(const DBProjectEnt& o);
  ~DBProjectEnt();
  void Clear();
  // Goes through the copy constructor and thus through operator=, so a field that operator= leaves
  // out is missing here too. The caller owns the new object.
  DBProjectEnt* Copy() const { return new DBProjectEnt(*this); }
  static std::vector<DBProjectEnt*> Copy(std::vector<DBProjectEnt*> list);
  const char* GetProjectName() const { return name_; }
  void SetProjectName(const char* t) { CopyTrimmedText(name_, t ? t : "", sizeof name_); }
  const char* GetProjectDescription() const { return description_; }
  void SetProjectDescription(const char* t) { CopyTrimmedText(description_, t ? t : "", sizeof description_); }
  double GetProjectCreatedDate() const { return created_; }
  void SetProjectCreatedDate(double v) { created_ = v; }
  double GetProjectModifiedDate() const { return modified_; }
  void SetProjectModifiedDate(double v) { modified_ = v; }
  int GetOwnerID() const { return owner_[0]; }
  int GetOwnerIDPub() const { return owner_[1]; }
  // Both numbers are set in one call, so an id cannot be paired with the pub id of another
  // company. Index 0 holds the id and index 1 the pub id, as in the three setters for customer,
  // sales person and designer.
  void SetProjectOwner(int id, int pub) { owner_[0] = id; owner_[1] = pub; }
  int GetCustomerID() const { return customer_[0]; }
  int GetCustomerIDPub() const { return customer_[1]; }
  void SetProjectCustomer(int id, int pub) { customer_[0] = id; customer_[1] = pub; }
  int GetSalespersonID() const { return sales_[0]; }
  int GetSalespersonIDPub() const { return sales_[1]; }
  void SetProjectSalesperson(int id, int pub) { sales_[0] = id; sales_[1] = pub; }
  int GetDesignerID() const { return designer_[0]; }
  int GetDesignerIDPub() const { return designer_[1]; }
  void SetProjectDesigner(int id, int pub) { designer_[0] = id; designer_[1] = pub; }
  // New maps of copies, owned by the caller.
  DBProjectSearchUserFieldMap GetProjectSearchUserFields() const;
  // The map belongs to the caller, and destroying it frees the nodes but not the records. They
  // have to be released first, for instance with ClearDBProjectCharacteristicEntMap.
  DBProjectCharacteristicMap GetProjectSearchCharacteristics() const;
  // Copies of the records are added; a key already held keeps its record.
  void SetProjectSearchUserFields(DBProjectSearchUserFieldMap map);
  // The map is a by-value copy with the caller's pointers in it. As copies of the records are
  // stored, the caller still owns the originals and has to release them. To replace a record under
  // a key already held, the old one has to be removed first, for example through Clear.
  void SetProjectSearchCharacteristics(DBProjectCharacteristicMap map);
  // Asks just whether the map has entries. A search field that was added but left without a value
  // still counts.
  bool HasSearchUserFields() const { return !searchFields_.empty(); }
  bool HasSearchCharacteristics() const { return !searchChars_.empty(); }
  const char* GetCustomerName() const { return customerName_; }
  void SetCustomerName(const char* t) { CopyTrimmedText(customerName_, t ? t : "", sizeof customerName_); }
  const char* GetOwnerName() const { return ownerName_; }
  void SetOwnerName(const char* t) { CopyTrimmedText(ownerName_, t ? t : "", sizeof ownerName_); }
  const char* GetSalespersonName() const { return salesName_; }
  void SetSalespersonName(const char* t) { CopyTrimmedText(salesName_, t ? t : "", sizeof salesName_); }
  const char* GetDesignerName() const { return designerName_; }
  void SetDesignerName(const char* t) { CopyTrimmedText(designerName_, t ? t : "", sizeof designerName_); }
  short GetModifiedLastNDays() const { return lastDays_; }
  void SetModifiedLastNDays(short v) { lastDays_ = v; }
  double GetProjectModifiedAfterDate() const { return modifiedAfter_; }
  void SetProjectModifiedAfterDate(double v) { modifiedAfter_ = v; }
  int GetDocCounter() const { return docCounter_; }
  void SetDocCounter(short v) { docCounter_ = v; }

 private:
  // Clearing a map of pointers takes two steps, deleting the records and then emptying the map.
  // Emptying it first would lose the last addresses of the records.
  void clearMaps();
  char name_[DB_PROJECT_CODE_LEN];
  char description_[DB_PROJECT_DESCRIPTION_LEN];
  double created_, modified_;
  // One array per role with the id at 0 and the pub id at 1. The getters and setters keep the
  // indexes in one place, so other code does not need to know them.
  int32_t owner_[2], customer_[2], sales_[2], designer_[2];
  DBProjectSearchUserFieldMap searchFields_;
  DBProjectCharacteristicMap searchChars_;
  char customerName_[DB_PROJECT_COMPANY_NAME_LEN];
  char ownerName_[DB_PROJECT_COMPANY_NAME_LEN];
  char salesName_[DB_PROJECT_PERSON_NAME_LEN];
  char designerName_[DB_PROJECT_PERSON_NAME_LEN];
  int16_t lastDays_;
  double modifiedAfter_;
  int32_t docCounter_;
};

// The project manager: static operations over the server's projects, their
// documents, user fields, characteristics and automatic names. Failures
// reach the caller as CDBCException.
class IBOMProject;
// Declaring the names is enough here, because the server objects appear as pointers alone. Code
// that calls or deletes one must include its full definition, since deleting an incomplete type
// would skip its destructor.
class IProjectPrintItem;
class IProjectUserField;
class IProjectCharacteristic;
class IAutoNumber;

class DBProjectMgr {
 public:
  static const int SELECT_MODE_PROJECTS = 1;
  static const int SELECT_MODE_PRINT_ITEMS = 2;
  static const int SELECT_MODE_DESIGNS = 3;
  static const int ProjectModifiedDateNull = 0;

  // Projects and searches.
  static void AddNewProject(DBProjectEnt* project);
  // The transaction is an argument here, while AddNewProject has none. A caller who wants several
  // changes to stand or fall together has to pick the functions that take one and pass the same
  // object to each.
  static void SetProject(DBProjectEnt* project, IDispatch* transaction);
  static void DeleteProject(const char* name);
  static void ExistProject(const char* name, unsigned char* exists);
  static void GetProject(DBProjectEnt* project, const char* name);
  static void RenameProject(const char* name, const char* newName, const char* description);
  static std::vector<DBProjectEnt*> GetAllProjects();
  static void GetProjects(std::vector<DBProjectEnt*>& list, const char* name, short days, short nameMatch,
                          const char* description, short descriptionMatch);
  // The project record serves as a set of search terms here and not as a stored project: besides
  // its own fields it carries the two search maps. The results are added as separate records, so
  // terms stays with the caller.
  static void GetProjects(std::vector<DBProjectEnt*>& list, DBProjectEnt* terms);
  static void GetProjects(std::vector<DBProjectEnt*>& list, DBProjectEnt* terms,
                          std::vector<DBDesignKeyEnt*> documents);
  static void GetProjectsForDocument(std::vector<DBProjectEnt*>& list, std::vector<DBDesignKeyEnt*> documents);

  // Documents and print items.
  static void AddDocumentToProject(DBProjectDesignEnt* doc, IDispatch* transaction);
  static void SetProjectPrintItem(DBProjectDesignEnt* doc, IDispatch* transaction);
  static void DeleteDocumentFromProject(DBProjectDesignEnt* doc, IDispatch* transaction);
  // Passing the vector by value copies the pointers, not the documents, so the records reached are
  // the caller's own and remain the caller's to delete. Its order is the order in which a loop
  // over it meets the documents.
  static void AddDocumentListToProject(std::vector<DBProjectDesignEnt*> docs, IDispatch* transaction);
  static void DeleteDocumentListFromProject(std::vector<DBProjectDesignEnt*> docs, IDispatch* transaction);
  static void SetProjectPrintItems(std::vector<DBProjectDesignEnt*> docs);
  static void GetProjectDesign(DBProjectDesignEnt& doc, const char* project, const char* design, int resourceId,
                               int revision, int printItemId, const char* printItemName, const char* unused,
                               IDispatch* transaction);
  static void GetProjectDesigns(std::vector<DBProjectDesignEnt*>& list, const char* project, bool printItems);
  static int GetTotalProjectDesigns(const char* project);
  static unsigned char IsDesignInProject(DBDesignKeyEnt* key, const char* project);
  // The document array of searches: one print-item object per key (the
  // caller releases the elements).
  static qbdb::Value CreateProjectPrintItemSafeArray(std::vector<DBDesignKeyEnt*> keys);

  // User fields and characteristics.
  static void AddUserFieldToProject(DBProjectUserFieldEnt* field, IDispatch* transaction);
  static void SetProjectUserField(DBProjectUserFieldEnt* field, IDispatch* transaction);
  static void DeleteUserFieldFromProject(DBProjectUserFieldEnt* field, IDispatch* transaction);
  // Chosen when the first argument is a text: it names a project and no field. With nullptr as
  // first argument the two forms are ambiguous and the call does not compile.
  static void DeleteUserFieldFromProject(const char* project, IDispatch* transaction);
  static void AddUserFieldListToProject(std::vector<DBProjectUserFieldEnt*> fields, IDispatch* transaction);
  static void DeleteUserFieldListFromProject(std::vector<DBProjectUserFieldEnt*> fields, IDispatch* transaction);
  // The map holds one record per number, while the vector form can hold several with the same one.
  // In both, the values are pointers, so erasing an entry without deleting its record first would
  // lose it.
  static void GetProjectUserFields(std::map<int, DBProjectUserFieldEnt*>& map, const char* project, bool flag);
  static void GetProjectUserFields(std::vector<DBProjectUserFieldEnt*>& list, const char* project, bool flag);
  static unsigned char IsUserFieldInProject(DBProjectUserFieldEnt* field, const char* project);
  static void AddCharacteristicToProject(DBProjectCharacteristicEnt* c, const char* project, IDispatch* transaction);
  static void DeleteCharacteristicFromProject(DBProjectCharacteristicEnt* c, const char* project,
                                              IDispatch* transaction);
  static void AddCharacteristicsToProject(DBProjectCharacteristicMap map, const char* project, IDispatch* transaction);
  static void AddCharacteristicsToProject(std::vector<DBProjectCharacteristicEnt*> list, const char* project,
                                          IDispatch* transaction);
  static void DeleteCharacteristicsFromProject(DBProjectCharacteristicMap map, const char* project,
                                               IDispatch* transaction);
  static void DeleteCharacteristicsFromProject(std::vector<DBProjectCharacteristicEnt*> list, const char* project,
                                               IDispatch* transaction);
  static void GetProjectCharacteristics(DBProjectCharacteristicMap& map, const char* project);
  // The map arrives as a copy of the pointers, and its records stay the caller's. The vector form
  // serves callers that need the order of the list or repeated numbers, neither of which a map can
  // keep.
  static qbdb::Value CreateProjectUserFieldSafeArray(DBProjectSearchUserFieldMap map);
  static qbdb::Value CreateProjectUserFieldSafeArray(std::vector<DBProjectUserFieldSearchEnt*> list);
  static qbdb::Value CreateProjectCharacteristicSafeArray(DBProjectCharacteristicMap map);

  // Automatic names.
  static void GenerateAutonumProjectName(DBProjectEnt& project);
  // The name goes into the key through the reference, so the record must outlive the call. The
  // project is given separately, because DBDesignKeyEnt has no field for it.
  static void GenerateAutonumDocumentName(DBDesignKeyEnt& key, const char* project);

  // The server objects, each made by its class id and given one Reset; the
  // caller deletes them. The forms with a record also fill them from it.
  static IBOMProject* CreateBOMProjectsObject();
  static IProjectPrintItem* CreateProjectPrintItemObject();
  static IProjectPrintItem* CreateProjectPrintItemObject(const DBDesignKeyEnt* key);
  static IProjectUserField* CreateProjectUserFieldObject();
  static IProjectUserField* CreateProjectUserFieldObject(const DBProjectUserFieldSearchEnt* field);
  static IProjectCharacteristic* CreateProjectCharacteristicObject();
  static IProjectCharacteristic* CreateProjectCharacteristicObject(const DBProjectCharacteristicEnt* c);
  static IAutoNumber* CreateAutonumObject();

  // Releasing containers of records.
  static void ClearDBProjectEntList(std::vector<DBProjectEnt*>& list);
  static void ClearDBProjectdesignEntList(std::vector<DBProjectDesignEnt*>& list);
  static void ClearDBDesignKeyEntList(std::vector<DBDesignKeyEnt*>& list);
  static void ClearDBProjectCharacteristicEntList(std::vector<DBProjectCharacteristicEnt*>& list);
  // Search records need their own function: DBProjectUserFieldEnt has no virtual destructor, so
  // they have to be deleted as the derived type, and a vector of derived pointers does not convert
  // to one of base pointers. The two map functions for user fields are separate for the same
  // reason.
  static void ClearDBProjectSearchUserFieldEntList(std::vector<DBProjectUserFieldSearchEnt*>& list);
  static void ClearDBProjectUserFieldEntList(std::vector<DBProjectUserFieldEnt*>& list);
  static void ClearDBProjectCharacteristicEntMap(DBProjectCharacteristicMap& map);
  static void ClearDBProjectUserFieldEntMap(std::map<int, DBProjectUserFieldEnt*>& map);
  // The map comes by reference, so the caller's own container can be emptied together with the
  // records. Given a copy, the function would leave the caller with addresses of deleted records.
  static void ClearDBProjectSearchUserFieldEntMap(DBProjectSearchUserFieldMap& map);

 protected:
  static void SetSearchProjectProperty(IBOMProject* project, DBProjectEnt* terms);
  // The value of the record the object stands on, as a new record.
  static DBProjectUserFieldEnt* GetProjectUserfieldValue(IProjectUserField* object, IDispatch* login);
};
