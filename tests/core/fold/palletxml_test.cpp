// The pallet-load XML services on small files: values read, missing
// children, first-in-file matches, cut attributes, and files that are not
// well-formed or try to make the parser read other files.
#include "buildpaths.h"
#include "core/fold/palletxml.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/exchange/xmlhelper.h"

namespace {

namespace fs = std::filesystem;

// Holds one document at a time. Nodes belong to doc_, so those from an earlier load must not be
// used after the next one.
class PalletXml : public ::testing::Test {
 protected:
  void TearDown() override {
    freexmldoc(doc_);
    // A test that loads several times lists the same path several times; removing a file that is
    // already gone just returns false.
    for (const std::string& p : files_) fs::remove(p);
  }
  std::string write(const std::string& name, const std::string& text) {
    const std::string p = (fs::temp_directory_path() / ("palletxml_" + std::to_string(::getpid()) + "_" + name)).string();
    // The stream is a temporary and closes at the end of this statement, so the whole text is on
    // disk before anyone reads it.
    std::ofstream(p, std::ios::binary) << text;
    files_.push_back(p);
    return p;
  }
  // Gives null when the text does not parse, with the reason in error_. The old document is freed
  // first because loadxmldoc overwrites the pointer.
  XmlNode* load(const std::string& text) {
    freexmldoc(doc_);
    loadxmldoc(&doc_, write("doc.xml", text).c_str(), error_);
    return xmldocnode(doc_);
  }
  zxmldoc* doc_ = nullptr;
  char error_[kXmlErrorSize] = {};
  std::vector<std::string> files_;
};

TEST_F(PalletXml, ReadsChildValuesAndKeepsValuesOfMissingChildren) {
  XmlNode* d = load("<?xml version=\"1.0\"?><palletload><units/><pack><length>12.5</length>"
                    "<count>7 boxes</count><name>case</name></pack></palletload>");
  ASSERT_NE(d, nullptr) << error_;
  EXPECT_STREQ(error_, "");
  XmlNode* root = findxmlelement(d, "palletload");
  ASSERT_NE(root, nullptr);
  int units = 5;
  // An empty element counts as present: the result is true and the 5 is replaced by 0.
  EXPECT_TRUE(xmlchildint(root, "units", &units));
  EXPECT_EQ(units, 0);
  XmlNode* pack = findxmlelement(d, "pack");
  float length = 0;
  EXPECT_TRUE(xmlchildreal(pack, "length", &length));
  EXPECT_FLOAT_EQ(length, 12.5f);
  int count = 0;
  EXPECT_TRUE(xmlchildint(pack, "count", &count));
  // Reading stops at the first character that is no digit, so 7 boxes gives 7. The text case has
  // no digits at all and gives 0, still with true.
  EXPECT_EQ(count, 7);
  int n = 3;
  EXPECT_TRUE(xmlchildint(pack, "name", &n));
  EXPECT_EQ(n, 0);
  std::string text = "old";
  EXPECT_TRUE(xmlchildtext(root, "units", &text));
  EXPECT_EQ(text, "");
  // Missing children: false, the value left as it was.
  float kept = 4.25f;
  EXPECT_FALSE(xmlchildreal(pack, "width", &kept));
  EXPECT_EQ(kept, 4.25f);
  int keptint = 9;
  EXPECT_FALSE(xmlchildint(root, "length", &keptint));  // a grandchild, not a child
  EXPECT_EQ(keptint, 9);
  // A null parent is treated like a missing child, so the result of findxmlelement can be passed
  // on unchecked.
  EXPECT_FALSE(xmlchildtext(nullptr, "units", &text));
  // The node itself when its own name matches.
  EXPECT_EQ(xmlchildorself(pack, "pack"), pack);
  EXPECT_EQ(xmlchildorself(nullptr, "pack"), nullptr);
}

TEST_F(PalletXml, FindsTheFirstElementOfANameInFileOrder) {
  XmlNode* d = load("<root><a><part id=\"1\"/></a><part id=\"2\"><part id=\"3\"/></part></root>");
  ASSERT_NE(d, nullptr) << error_;
  EXPECT_EQ(findxmlelement(d, "root"), xmlchildorself(d, "root"));
  int id = 0;
  // The search goes down into a before it moves on to the next sibling, so the nested part 1 is
  // met before part 2, though part 2 is nearer the root.
  ASSERT_TRUE(xmlattrint(findxmlelement(d, "part"), "id", &id));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(findxmlelement(d, "Part"), nullptr);  // names compare exactly
  EXPECT_EQ(findxmlelement(d, "none"), nullptr);
  EXPECT_EQ(findxmlelement(nullptr, "root"), nullptr);
}

TEST_F(PalletXml, AttributesAreCutToTheirBuffer) {
  // 69 zeros then a 7: read from 59 characters the value is 0.
  const std::string longvalue = std::string(69, '0') + "7";
  XmlNode* d = load("<p index=\"" + longvalue + "\" name=\"abcdef\" empty=\"\" n=\"42x\"/>");
  ASSERT_NE(d, nullptr) << error_;
  XmlNode* p = findxmlelement(d, "p");
  int v = -1;
  ASSERT_TRUE(xmlattrint(p, "index", &v));
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(xmlattrint(p, "n", &v));
  EXPECT_EQ(v, 42);
  ASSERT_TRUE(xmlattrint(p, "empty", &v));
  EXPECT_EQ(v, 0);
  // Four bytes hold three letters and the closing zero, so abcdef is cut to abc and the call still
  // succeeds.
  char buf[4];
  ASSERT_TRUE(xmlattrtext(p, "name", buf, sizeof buf));
  EXPECT_STREQ(buf, "abc");
  v = 11;
  EXPECT_FALSE(xmlattrint(p, "missing", &v));
  EXPECT_EQ(v, 11);
}

TEST_F(PalletXml, BadFilesGiveNoDocumentAndTheReason) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"unclosed", "<palletload><units>1</units>"},
      {"mismatched", "<a><b></a></b>"},
      {"empty", ""},
      {"two roots", "<a/><b/>"},
  };
  for (const Case& c : cases) {
    XmlNode* d = load(c.text);
    EXPECT_EQ(d, nullptr) << c.what;
    // A failed load must leave the pointer null, or the next free would meet a document that does
    // not exist.
    EXPECT_EQ(doc_, nullptr) << c.what;
    EXPECT_NE(std::string(error_), "") << c.what;
    // The text has to say what is wrong with this file; a general phrase does not count.
    EXPECT_EQ(std::string(error_).find("An error occurred"), std::string::npos) << c.what;
    EXPECT_LT(std::strlen(error_), static_cast<size_t>(kXmlErrorSize));
  }
  // Called directly, as load would first write the file. doc_ is null here because the last case
  // failed.
  loadxmldoc(&doc_, "/nonexistent/folder/load.xml", error_);
  EXPECT_EQ(doc_, nullptr);
  EXPECT_NE(std::string(error_).find("load.xml"), std::string::npos);
  // A long reason is cut to the error text.
  const std::string longname(400, 'n');
  // The tags differ by one final x, and the parser's reason quotes the 400 letter name, which is
  // more than the buffer takes.
  load("<" + longname + "></" + longname + "x>");
  EXPECT_EQ(doc_, nullptr);
  // The buffer is filled to its last place, which is kept for the closing zero.
  EXPECT_EQ(std::strlen(error_), static_cast<size_t>(kXmlErrorSize - 1));
}

TEST_F(PalletXml, NeverReadsAnotherFile) {
  const std::string secret = write("secret.txt", "SECRETVALUE");
  const std::string dtd = write("ext.dtd", "<!ENTITY e \"FROMDTD\">");
  // Three ways to pull in a file: an entity that names it, an outside DTD, and a parameter entity
  // that loads that DTD inside the document's own.
  const std::string texts[] = {
      "<!DOCTYPE p [<!ENTITY x SYSTEM \"file://" + secret + "\">]><p><units>&x;</units></p>",
      "<!DOCTYPE p SYSTEM \"file://" + dtd + "\"><p><units>&e;</units></p>",
      "<!DOCTYPE p [<!ENTITY % d SYSTEM \"file://" + dtd + "\"> %d;]><p><units>&e;</units></p>",
  };
  for (const std::string& t : texts) {
    XmlNode* d = load(t);
    std::string units;
    // The parser may refuse the text or read it with the entity left out. Both are accepted, as
    // long as no content of the other files appears.
    if (d != nullptr) {
      xmlchildtext(findxmlelement(d, "p"), "units", &units);
      EXPECT_EQ(units.find("SECRET"), std::string::npos) << t;
      EXPECT_EQ(units.find("FROMDTD"), std::string::npos) << t;
    } else {
      EXPECT_NE(std::string(error_), "");
    }
  }
}

TEST_F(PalletXml, DeepAndEntityHeavyFilesEndCleanly) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<n>";
  deep += "<units>3</units>";
  for (int i = 0; i < 100000; ++i) deep += "</n>";
  XmlNode* d = load(deep);
  // A parser may refuse 100,000 levels. If it does not, the search has to reach the innermost
  // element without running out of stack.
  if (d != nullptr) {
    int units = 0;
    XmlNode* u = findxmlelement(d, "units");
    ASSERT_NE(u, nullptr);
    // The node is asked for its own name, which works because a node that matches stands in for
    // the child.
    EXPECT_TRUE(xmlchildint(u, "units", &units));
    EXPECT_EQ(units, 3);
  }
  // Entities that multiply: refused, or kept small.
  std::string bomb = "<!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\">";
  const char* prev = "a";
  const char* names[] = {"b", "c", "d", "e", "f", "g", "h"};
  for (const char* n : names) {
    bomb += std::string("<!ENTITY ") + n + " \"";
    // Ten references to the entity before: a is 10 letters and the seven from b to h multiply that
    // by ten each, up to 10^8 letters.
    for (int k = 0; k < 10; ++k) bomb += std::string("&") + prev + ";";
    bomb += "\">";
    prev = n;
  }
  bomb += "]><p>&h;</p>";
  EXPECT_EQ(load(bomb), nullptr);
  EXPECT_NE(std::string(error_), "");
}

}  // namespace

namespace {

// The showcase: a value read from a small file, an empty element, and the
// reason a file that is not well-formed gives.
TEST_F(PalletXml, Showcase) {
  std::ostringstream m;
  XmlNode* d = load("<?xml version=\"1.0\"?><palletload><units></units><secondary_pack><length>12.5</length>"
                    "</secondary_pack></palletload>");
  ASSERT_NE(d, nullptr) << error_;
  float length = 0;
  ASSERT_TRUE(xmlchildreal(findxmlelement(d, "secondary_pack"), "length", &length));
  m << "good\t" << length << "\n";
  // Starts at -1 so that the 0 expected below can come only from the empty element.
  int units = -1;
  ASSERT_TRUE(xmlchildint(findxmlelement(d, "palletload"), "units", &units));
  m << "units\t" << units << "\n";
  // The closing tag does not match the opening one, which makes the file not well-formed.
  load("<palletload><units>1</units></pallet>");
  ASSERT_EQ(doc_, nullptr);
  m << "bad\tnone\t" << error_ << "\n";
  std::filesystem::path out = std::filesystem::path(QB_CORE_TEST_OUTPUT_DIR) / "fold";
  std::filesystem::create_directories(out);
  { std::ofstream(out / "palletxml.txt") << m.str(); }
  // The braces above close the output stream, so its text is on disk before it is read back.
  std::ifstream back(out / "palletxml.txt");
  std::stringstream kept;
  kept << back.rdbuf();
  EXPECT_EQ(kept.str(), m.str());
  // Only the start is compared, since the reason after it is the parser's own wording.
  EXPECT_EQ(m.str().substr(0, std::string("good\t12.5\nunits\t0\nbad\tnone\t").size()),
            "good\t12.5\nunits\t0\nbad\tnone\t");
  EXPECT_NE(error_[0], '\0') << "the reason the bad file gives";
}

}  // namespace
