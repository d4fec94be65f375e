// The XML helper: parse errors, typed getters and builders, saving.
#include "core/exchange/xmlhelper.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/core/scratchdir.h"

namespace {

// The path goes back to the caller, so a test can write a file and parse it in one expression. The
// temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the parser opens it.
std::string writefile(const std::string& name, const std::string& text) {
  const std::string path = scratchdir("xmlhelper") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A file that cannot be opened gives an empty string instead of an error, so callers also look for
// text that must be present.
std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

TEST(XmlHelper, ParseFailures) {
  CXmlDocumentParser parser;
  XmlErrorText error;
  EXPECT_EQ(parser.Parse(writefile("bad.xml", "<a><b></a>").c_str(), &error), nullptr);
  EXPECT_TRUE(error.failed);
  // Searching backwards from position 0 can match only at position 0, which makes this a prefix
  // test. The size check after it proves that some detail stands between the prefix and the final
  // newline.
  EXPECT_EQ(error.text.rfind("An error occurred\n Error: ", 0), 0u) << error.text;
  EXPECT_GT(error.text.size(), std::string("An error occurred\n Error: \n").size());
  EXPECT_EQ(error.text.back(), '\n');

  XmlErrorText nulltext;
  EXPECT_EQ(parser.ParseString(nullptr, &nulltext), nullptr);
  EXPECT_EQ(nulltext.text, "Fail to encode the string.\n");

  XmlErrorText missing;
  // The file exists but holds zero bytes. With no root element it is not well-formed XML, so it
  // must fail like the others.
  EXPECT_EQ(parser.Parse(writefile("x", "").c_str(), &missing), nullptr);
  EXPECT_TRUE(missing.failed);
}

TEST(XmlHelper, NoOutsideFileIsRead) {
  // An external entity naming a local file is neither loaded nor expanded.
  const std::string secret = writefile("secret.txt", "TOPSECRET");
  const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret +
                           "\">]><r><v>&x;</v></r>";
  CXmlDocumentParser parser;
  XmlErrorText error;
  XmlNode* doc = parser.ParseString(text.c_str(), &error);
  std::string v;
  // Either outcome is accepted: the parser may refuse the document, leaving v empty, or return it
  // with the entity unresolved. Saving the whole tree also catches the secret if it ended up
  // outside the text of v.
  if (doc != nullptr) {
    XmlGetChildText(XmlFindElement(doc, "r"), "v", &v);
    std::string all;
    XmlSaveString(doc, &all);
    EXPECT_EQ(all.find("TOPSECRET"), std::string::npos);
  }
  EXPECT_EQ(v.find("TOPSECRET"), std::string::npos);

  // Nested internal entities stop at the expansion limit.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
  char prev = 'a';
  // Each entity repeats the one before it ten times. Entity a is 10 characters, b is 100, and so
  // on up to j at 10^10, all from a few hundred bytes of input. Without a limit, expanding j would
  // exhaust memory.
  for (char c = 'b'; c <= 'j'; ++c) {
    bomb += std::string("<!ENTITY ") + c + " \"";
    for (int k = 0; k < 10; ++k) bomb += std::string("&") + prev + ";";
    bomb += "\">";
    prev = c;
  }
  bomb += "]><r>&j;</r>";
  XmlErrorText berror;
  EXPECT_EQ(parser.ParseString(bomb.c_str(), &berror), nullptr);
  EXPECT_TRUE(berror.failed);
}

TEST(XmlHelper, Getters) {
  CXmlDocumentParser parser;
  XmlErrorText error;
  XmlNode* doc = parser.ParseString(
      "<root><e empty=\"\" num=\"12ab\" real=\"2.5x\" long=\"abcdefghij\"/>"
      "<c><!-- note -->text here</c><n>  42 apples</n><d>-1.25e1</d><deep><x><y>in</y></x></deep></root>",
      &error);
  ASSERT_NE(doc, nullptr) << error.text;
  XmlNode* root = XmlFindElement(doc, "root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(XmlNodeName(root), "root");
  EXPECT_EQ(XmlNodeName(nullptr), "");
  XmlNode* e = XmlFindChild(root, "e");
  // 99 is a marker. An empty attribute and an absent one must both return false and leave the
  // caller's value as it was.
  int i = 99;
  EXPECT_FALSE(XmlGetAttributeInt(e, "empty", &i));
  EXPECT_FALSE(XmlGetAttributeInt(e, "none", &i));
  EXPECT_EQ(i, 99);
  // Only the leading number counts: "12ab" gives 12, and "2.5x" below gives 2.5. Trailing letters
  // are not an error.
  EXPECT_TRUE(XmlGetAttributeInt(e, "num", &i));
  EXPECT_EQ(i, 12);
  double d = 0;
  EXPECT_TRUE(XmlGetAttributeDouble(e, "real", &d));
  EXPECT_DOUBLE_EQ(d, 2.5);
  char buf[8];
  // Ten characters do not fit in eight bytes, so seven are kept and the last byte holds the
  // terminator. Truncation still counts as success, and the caller gets no sign of it.
  EXPECT_TRUE(XmlGetAttributeText(e, "long", buf, sizeof buf));
  EXPECT_STREQ(buf, "abcdefg");
  EXPECT_FALSE(XmlGetAttributeText(nullptr, "long", buf, sizeof buf));

  std::string t;
  // The first child of c is a comment, so the getter has to pass over it to reach the text.
  EXPECT_TRUE(XmlGetChildText(root, "c", &t));
  EXPECT_EQ(t, "text here");
  EXPECT_FALSE(XmlGetChildText(root, "e", &t));  // no text child
  EXPECT_TRUE(XmlGetChildInt(root, "n", &i));
  EXPECT_EQ(i, 42);
  float f = 0;
  EXPECT_TRUE(XmlGetChildFloat(root, "d", &f));
  EXPECT_FLOAT_EQ(f, -12.5f);
  // A direct child only for FindChild, any depth for FindElement.
  EXPECT_EQ(XmlFindChild(root, "y"), nullptr);
  XmlNode* y = XmlFindElement(root, "y");
  ASSERT_NE(y, nullptr);
  // The node passed in is y itself, whose only child is text. The call succeeds because the search
  // by name includes the starting node.
  EXPECT_TRUE(XmlGetChildText(y, "y", &t));
  EXPECT_EQ(t, "in");
  EXPECT_EQ(XmlFindElement(nullptr, "y"), nullptr);
}

TEST(XmlHelper, BuildAndSave) {
  CXmlDocumentParser parser;
  XmlErrorText error;
  XmlNode* doc = parser.CreateEmptyDocument(&error);
  ASSERT_NE(doc, nullptr) << error.text;
  EXPECT_EQ(XmlFirstChild(doc), nullptr);
  // The comment hangs on the document, beside the root element. Saving root alone therefore leaves
  // it out, while saving doc to a file includes it.
  EXPECT_TRUE(XmlAddComment(doc, "A note"));
  XmlNode* root = XmlAddElement(doc, doc, "Top");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(XmlAddElement(doc, nullptr, "X"), nullptr);
  XmlNode* h = XmlAddFloatElement(doc, root, "Half", 0.5f);
  XmlAddIntElement(doc, root, "Count", -3);
  EXPECT_TRUE(XmlSetAttribute(h, "Name", "a\"b"));
  EXPECT_FALSE(XmlSetAttribute(nullptr, "Name", "x"));

  std::string text;
  ASSERT_TRUE(XmlSaveString(root, &text));
  // One search covers several rules: the float has six decimals, the quote inside the attribute is
  // escaped, and no white space comes between the tags and the value.
  EXPECT_NE(text.find("<Half Name=\"a&quot;b\">0.500000</Half>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Count>-3</Count>"), std::string::npos);
  EXPECT_EQ(text.find("<?xml"), std::string::npos);

  const std::string path = scratchdir("xmlhelper") + "/out.xml";
  ASSERT_TRUE(XmlSaveFile(doc, path.c_str()));
  const std::string file = readfile(path);
  EXPECT_NE(file.find("<!--A note-->"), std::string::npos) << file;
  EXPECT_NE(file.find("<Top>"), std::string::npos);
  // None of the names and values added above contain these letters, so a match would be something
  // the writer put in by itself.
  EXPECT_EQ(file.find("EOF"), std::string::npos);
  // Saving does not create missing folders; it reports failure.
  EXPECT_FALSE(XmlSaveFile(doc, (scratchdir("xmlhelper") + "/no/such/dir/out.xml").c_str()));

  // What was written reads back.
  XmlNode* again = parser.Parse(path.c_str(), &error);
  ASSERT_NE(again, nullptr) << error.text;
  float f = 0;
  EXPECT_TRUE(XmlGetChildFloat(XmlFindElement(again, "Top"), "Half", &f));
  EXPECT_FLOAT_EQ(f, 0.5f);
}

// A parser kept for the program's life reads file after file: each parse
// frees the document of the one before, so the heap stays at about one
// document however many are read.
TEST(XmlHelper, ParsingAgainFreesTheDocumentBefore) {
  std::string text = "<r>";
  for (int i = 0; i < 20000; ++i) text += "<e a='1'>x</e>";
  text += "</r>";
  CXmlDocumentParser parser;
  XmlErrorText error;
  auto inuse = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;  // large blocks are mapped on their own
  };
  const size_t start = inuse();
  ASSERT_NE(parser.ParseString(text.c_str(), &error), nullptr) << error.text;
  // Measured while the parser still holds the first document, so the difference from start is
  // roughly the cost of one document.
  const size_t one = inuse();
  for (int i = 0; i < 10; ++i) ASSERT_NE(parser.ParseString(text.c_str(), &error), nullptr) << error.text;
  const size_t after = inuse();
  // The sizes are unsigned, so a heap that shrank would wrap round to a huge number. Both
  // differences are set to zero in that case.
  const size_t document = one > start ? one - start : 0;
  // Keeping all ten later documents would add about ten times this size. Three documents plus 1
  // MiB leaves room for allocator noise and still catches such a leak.
  EXPECT_LT(after > one ? after - one : 0, 3 * document + (1u << 20)) << "one document " << document;
}
