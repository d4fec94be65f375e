// A new design's database defaults, against an SQLite database made for
// the test in a folder of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/desdoc.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "db/admin.h"
#include "db/client.h"
#include "db/dbclient.h"
#include "db/store.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/startup.h"
#include "iface/appsettings.h"
#include "iface/dbrecords.h"
#include "platform/base/registry.h"
#include "platform/qt/hooks.h"

namespace fs = std::filesystem;
using namespace qbdef;

namespace {

// Each test gets a registry folder and database of its own under /tmp. The registry variable, the
// enabled and connected flags and the open store are process-wide, so SetUp notes the old variable
// and flags and TearDown puts them back; otherwise later tests would work on this one's leftovers.
class DatabaseDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("QUORBYX_REGISTRY_DIR")) oldregistry_ = old;
    // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qbdesdbXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("QUORBYX_REGISTRY_DIR", dir_.c_str(), 1);
    // The registry is reread once the variable points to the new folder, and the store and
    // remembered logins of earlier tests are dropped, before the new database is set up.
    qb::regReload();
    qbdb::closeStore();
    qbdb::forgetVerifiedLogins();
    DB_UnLoadDataBaseDll(true);
    std::string err;
    ASSERT_TRUE(qbdb::adminInit(err)) << err;
    ASSERT_TRUE(qbdb::adminAddUser("tester", "right horse", err)) << err;
    ASSERT_TRUE(qbdb::adminSetLogin("tester", "right horse", err)) << err;
    DB_LoadDataBaseDll(nullptr, false);
    enabled_ = iIsDatabaseEnabled();
    connected_ = iIsDatabaseConnected();
    iSetDatabaseEnabled(1);
    iSetDatabaseConnected(1);
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    iSetDatabaseEnabled(enabled_);
    iSetDatabaseConnected(connected_);
    // The database is unloaded and its store closed before the folder holding it is removed.
    DB_UnLoadDataBaseDll(true);
    qbdb::closeStore();
    if (oldregistry_.empty())
      unsetenv("QUORBYX_REGISTRY_DIR");
    else
      setenv("QUORBYX_REGISTRY_DIR", oldregistry_.c_str(), 1);
    qb::regReload();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    clearmsg();
  }
  // The user's default owner and designer, as the options dialog stores them.
  static void namedefaults(const std::string& owner, const std::string& location, const std::string& designer) {
    // The values reach the design only by being saved: this object ends with the helper, and
    // ApplyDatabaseDefaults takes no arguments.
    CStartupDatabaseOptions options;
    // The options are of mixed types, so each position is tried as an owner and as a designer; At
    // gives null where the type does not fit.
    for (size_t k = 0; k < options.Count(); ++k) {
      if (auto* o = options.At<CDefaultDBOwner>(k)) {
        auto* company = o->At<CDefaultDBCompany>(0);
        company->SetText("Name", owner);
        company->SetText("Location", location);
        ASSERT_TRUE(company->MarkModifiedAndSave());
      }
      if (auto* d = options.At<CDefaultDBDesigner>(k)) {
        auto* person = d->At<CDefaultDBPerson>(0);
        person->SetText("LastName", designer);
        ASSERT_TRUE(person->MarkModifiedAndSave());
      }
    }
  }
  static std::string text(CDesDoc& doc, const char* name) {
    std::string value, error;
    // A variable that can't be evaluated gives a marker text, which keeps it apart from one that
    // is set but blank.
    return doc.EvaluateText(name, &value, &error) ? value : "(undefined)";
  }
  std::string dir_, oldregistry_;
  int enabled_ = 0, connected_ = 0;
  std::vector<std::string> boxes_;
};

TEST_F(DatabaseDefaults, TheDefaultOwnerIsFoundAndStoredInTheDesign) {
  OwnerDBEnt stored;
  DB_InitOwnerEnt(&stored);
  std::strcpy(stored.company.name, "Boxworks");
  std::strcpy(stored.company.location, "Lyon");
  std::strcpy(stored.company.phone, "04 72 00 00 00");
  // 0 means success. The call also fills in the new record's key in stored, which the design's key
  // is compared with below.
  ASSERT_EQ(DB_AddOwnerEntity(1, &stored, false), 0);
  ASSERT_GT(stored.company.keyId, 0);
  // The options name the owner by name and location, in other case and
  // spacing; the telephone is only the database's.
  namedefaults(" boxworks ", "LYON", "");

  CDesDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  doc.ApplyDatabaseDefaults();
  EXPECT_EQ(text(doc, "DBREC.OWNER.NAME$"), "Boxworks");
  EXPECT_EQ(text(doc, "DBREC.OWNER.LOC$"), "Lyon");
  EXPECT_EQ(text(doc, "DBREC.OWNER.PHONE$"), "04 72 00 00 00") << "the database's record, not the options'";
  // Numeric design variables are read as float, which holds whole numbers exactly up to 2^24, so
  // the cast back to int loses nothing for a small key.
  float key = 0.0f;
  ASSERT_EQ(getrealvarbyname(doc.GetZDoc(), "DBREC.OWNER.KEYID", &key), 1);
  EXPECT_EQ(static_cast<int>(key), stored.company.keyId);
  // The streamed text is evaluated only when the check fails, and then there is a first box to
  // show.
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

TEST_F(DatabaseDefaults, DefaultsTheDatabaseLacksAreWarnedAboutAndLeftUnset) {
  namedefaults("Nobody", "Nowhere", "Wu");
  CDesDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  doc.ApplyDatabaseDefaults();
  EXPECT_EQ(text(doc, "DBREC.OWNER.NAME$"), "(undefined)");
  EXPECT_EQ(text(doc, "DBREC.DSGNR.LNAME$"), "(undefined)");
  // No sales person is named: that one is not looked up.
  const std::vector<std::string> expected{"Unable to find the default owner in the database. Value not set.",
                                          "不能在数据库中找到默认设计师.没有设置值."};
  // Owner first, designer second. The count is asserted because the loop indexes boxes_; the texts
  // are looked for inside the boxes, which may say more.
  ASSERT_EQ(boxes_.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) EXPECT_NE(boxes_[k].find(expected[k]), std::string::npos) << boxes_[k];

  // Nothing is looked up while the database is off.
  boxes_.clear();
  // The saved defaults still name entries the database lacks, so a lookup would bring the warnings
  // back.
  iSetDatabaseConnected(0);
  doc.ApplyDatabaseDefaults();
  EXPECT_TRUE(boxes_.empty());
}

// A plain conversion between records, so it needs neither the fixture nor a database. The last
// name becomes name, the first fname and the third sname, while the company's name goes to cname;
// the values all differ, so a swapped field would show.
TEST(DatabaseEntities, APersonCarriesItsCompanysAddressAndName) {
  DesignerDBEnt rec;
  DB_InitDesignerEnt(&rec);
  rec.person.keyId = 7;
  rec.person.pubKey = 3;
  std::strcpy(rec.person.lastName, "Wu");
  std::strcpy(rec.person.firstName, "Lan");
  std::strcpy(rec.person.thirdName, "LW");
  std::strcpy(rec.company.name, "Boxworks");
  std::strcpy(rec.company.zip, "69003");
  std::strcpy(rec.company.typeCode, "PRINT");
  const zidbentity e = DatabasePersonEntity(rec);
  EXPECT_EQ(e.keyid, 7);
  EXPECT_EQ(e.pubkey, 3);
  EXPECT_STREQ(e.name, "Wu");
  EXPECT_STREQ(e.fname, "Lan");
  EXPECT_STREQ(e.sname, "LW");
  EXPECT_STREQ(e.cname, "Boxworks");
  EXPECT_STREQ(e.zip, "69003");
  EXPECT_STREQ(e.type, "PRINT");
}

}  // namespace
