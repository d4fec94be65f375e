// The foreign-file import into documents, and the ELCEDE reader.
#include "core/exchange/importforeign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/func/docvars.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "core/style/fonts.h"
#include "platform/base/codepage.h"
#include "tests/core/scratchdir.h"

namespace {

std::string writefile(const std::string& name, const std::string& text) {
  const std::string path = scratchdir("importforeign") + "/" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// One LINE entity as pairs of group code and value: 8 is the layer, 10 and 20 the start, 11 and 21
// the end.
std::string line(const std::string& layer, float x1, float y1, float x2, float y2) {
  return "0\nLINE\n8\n" + layer + "\n10\n" + std::to_string(x1) + "\n20\n" + std::to_string(y1) + "\n11\n" +
         std::to_string(x2) + "\n21\n" + std::to_string(y2) + "\n";
}

// The BLOCKS section is written only when there are blocks, and it comes before ENTITIES, whose
// INSERT records refer to it.
std::string dxf(const std::string& entities, const std::string& blocks = "") {
  std::string s;
  if (!blocks.empty()) s += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
  return s + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// Writes the content to a file, imports it and keeps the document with the resulting message code.
// The object owns the document and frees it at its end, so it is used in place and not copied, and
// nodes taken from it are valid only while it lives.
struct imported {
  zdoc_tag* doc;
  std::string code;
  imported(const std::string& file, const std::string& content, int format) {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    const std::string path = writefile(file, content);
    // The import takes its path from the document, so the name must be set before the call.
    std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", path.c_str());
    // A message left over from earlier would make this import look failed. The code is copied
    // below before the messages are cleared again.
    clearmsg();
    importforeignfile(doc, format, 0, "", 0);
    // Six blanks stand for success. The message code is taken by its length of six, without
    // relying on a terminator.
    code = msgok() ? std::string(6, ' ') : std::string(gwork->messagecode, 6);
    clearmsg();
  }
  ~imported() {
    freedoc(doc);
    std::free(doc);
  }
};

// A flat view of one node of a section. Nodes without a header leave name empty and classcode 0.
struct entry {
  std::string name;  // sections and groups
  int classcode = 0;
  int number = 0;
  int kind = 0;
  zitemtree* node = nullptr;
};

// Lists one level only and does not go down into groups; a test calls it again on entry.node to
// see a group's contents.
std::vector<entry> entries(zitemtree* section) {
  std::vector<entry> out;
  foreachsectionentry(section, [&](zitemtree* n) {
    entry e;
    e.node = n;
    e.number = n->firstnum;
    e.kind = n->kind;
    if (n->header != nullptr) {
      // Header names are ten characters filled up with blanks, so the padding is removed to allow
      // comparison with plain strings.
      e.name.assign(n->header->name, 10);
      while (!e.name.empty() && e.name.back() == ' ') e.name.pop_back();
      e.classcode = n->header->classcode;
    }
    out.push_back(e);
  });
  return out;
}

std::string textvar(zdoc_tag* doc, const char* name) {
  char buf[200];
  // The limit is one less than the buffer, which leaves room for the terminator.
  igetitextvar_impl(doc, name, buf, 199);
  return buf;
}

}  // namespace

TEST(ImportForeign, DrawingsBecomeChainedDocuments) {
  const std::string blocks = "0\nBLOCK\n8\n0\n2\nFIRST\n70\n0\n10\n0\n20\n0\n" + line("0", 0, 0, 5, 0) +
                             "0\nENDBLK\n0\nBLOCK\n8\n0\n2\nSECOND\n70\n0\n10\n0\n20\n0\n" + line("0", 0, 0, 7, 0) +
                             "0\nENDBLK\n";
  // FIRST is placed at (10, 0) and SECOND at (0, 10), in the order in which their documents are
  // expected in the chain.
  const std::string ents = "0\nINSERT\n8\n0\n2\nFIRST\n10\n10\n20\n0\n0\nINSERT\n8\n0\n2\nSECOND\n10\n0\n20\n10\n";
  imported im("three.dxf", dxf(ents, blocks), 4);
  EXPECT_EQ(im.code, "      ");
  // The chain runs from the file's own drawing to FIRST, then SECOND, then ends. Each link is
  // asserted before the next is followed.
  zdoc_tag* b1 = im.doc->docchainnext;
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(b1->docchainnext, nullptr);
  EXPECT_STREQ(b1->docfilename, "FIRST");
  EXPECT_STREQ(b1->docchainnext->docfilename, "SECOND");
  EXPECT_EQ(b1->docchainnext->docchainnext, nullptr);
  EXPECT_EQ(b1->docchaintop, im.doc);
  std::vector<entry> top = entries(im.doc->rootsection);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].kind, TREE_INCLUDE);
  // A placement points at the document in the chain itself, so the chain must stay alive as long
  // as the drawing that includes it.
  EXPECT_EQ(top[0].node->header->placement->document, b1);
  EXPECT_EQ(top[1].node->header->placement->document, b1->docchainnext);
  // The placed design's extent, moved by the placement.
  EXPECT_FLOAT_EQ(top[0].node->extent.xmax, 15);
  EXPECT_EQ(im.doc->fileformat, 4);
  // Every design of the chain holds the attribute texts.
  EXPECT_EQ(textvar(b1, "DXF.L1$"), textvar(im.doc, "DXF.L1$"));
}

TEST(ImportForeign, AttributeGroups) {
  std::string ents;
  // All 2500 lines touch end to end and share one layer, so only the size of a group can split
  // them.
  for (int i = 0; i < 2500; ++i) ents += line("A", static_cast<float>(i), 0, static_cast<float>(i) + 1, 0);
  imported im("runs.dxf", dxf(ents), 4);
  EXPECT_EQ(im.code, "      ");
  std::vector<entry> top = entries(im.doc->rootsection);
  ASSERT_EQ(top.size(), 3u);
  // 1244 + 1244 + 12 = 2500: full groups first, then the remainder, with no line lost at a split.
  const int sizes[3] = {1244, 1244, 12};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(top[k].name, "D" + std::to_string(k + 1));
    // The class code follows the attribute, not the group: all three groups carry 2001 for
    // attribute 1, while layer B below, the second attribute, gets 2002.
    EXPECT_EQ(top[k].classcode, 2001);
    EXPECT_EQ(top[k].number, (k + 1) * 100);
    EXPECT_EQ(static_cast<int>(entries(top[k].node).size()), sizes[k]);
  }
  float n = 0;
  igetirealvar_impl(im.doc, "DXF.NATTR", &n);
  // Three groups, but still a single attribute.
  EXPECT_FLOAT_EQ(n, 1);
  EXPECT_EQ(textvar(im.doc, "DXF.L1$").substr(0, 2), "A ");

  // Alternating attributes give a group each time; a text opens its own.
  imported alt("alt.dxf",
               dxf(line("A", 0, 0, 1, 0) + line("B", 0, 0, 1, 0) +
                   "0\nTEXT\n8\nA\n1\nHi\n10\n0\n20\n0\n40\n2\n" + line("A", 0, 0, 1, 0)),
               4);
  // Layer A appears in two separate groups, so the drawing order is kept and equal attributes are
  // not gathered together. T3 and D4 show that texts and lines share one running number.
  top = entries(alt.doc->rootsection);
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[0].name, "D1");
  EXPECT_EQ(top[1].name, "D2");
  EXPECT_EQ(top[1].classcode, 2002);
  EXPECT_EQ(top[2].name, "T3");
  EXPECT_EQ(top[3].name, "D4");
  const ztextitem* t = astext(entries(top[2].node)[0].node->item);
  EXPECT_EQ(t->typecode, 42);  // the font number: no style table, Courier
  EXPECT_EQ(t->justify, 6);
  // The file gives a height but no width, so the width must have been worked out during the
  // import.
  EXPECT_GT(t->cell.width, 0);
}

TEST(ImportForeign, LevelsAreNumberedByTheViewsStep) {
  // The current view is shared by all tests, so it is saved here and put back straight after the
  // import.
  zview_tag* saved = getcurview();
  zview_tag view;
  iinitview_impl(&view);
  view.itemstep = 10;
  setcurview(&view);
  imported im("step.dxf", dxf(line("A", 0, 0, 1, 0) + line("B", 0, 0, 1, 0) + line("A", 0, 0, 1, 0)), 4);
  // The saved view is set again before the local one is freed, so that the current view never
  // points at released data.
  setcurview(saved);
  freeview(&view);
  const std::vector<entry> top = entries(im.doc->rootsection);
  ASSERT_EQ(top.size(), 3u);
  // A step of 10 numbers the groups 10, 20 and 30, where the test above sees 100, 200 and 300.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(top[k].number, (k + 1) * 10);
}

// Code page and default font are global settings. Only EXPECT checks are used, so a failed one
// does not skip the lines that restore them.
TEST(ImportForeign, FontsByCodePage) {
  const int saved = qb::syscodepage();
  const std::string content = dxf("0\nTEXT\n8\n0\n1\nX\n10\n0\n20\n0\n40\n2\n");
  qb::setsyscodepage(1252);
  {
    // The inner block ends the document's life before the code page is changed for the next case.
    imported im("f1.dxf", content, 4);
    EXPECT_EQ(textvar(im.doc, "TYPES.F1.NAME$"), "Arial");
    EXPECT_EQ(textvar(im.doc, "TYPES.F1.WNAME$"), "TTF R");
    EXPECT_EQ(textvar(im.doc, "TYPES.F2.NAME$"), "Courier New");
    EXPECT_EQ(textvar(im.doc, "TYPES.F2.WNAME$"), "TTF B");
    float code = 0;
    igetirealvar_impl(im.doc, "TYPES.F2.TCODE", &code);
    // The second font carries number 42, the same one the imported text has as its type code in
    // the attribute group test.
    EXPECT_FLOAT_EQ(code, 42);
  }
  qb::setsyscodepage(936);
  {
    // The two fields are saved as raw bytes and copied back with the same sizes, terminators
    // included.
    char keep[10], keepstyle[10];
    std::memcpy(keep, coresettings->deffont, sizeof keep);
    std::memcpy(keepstyle, coresettings->deffontfile, sizeof keepstyle);
    std::snprintf(coresettings->deffont, sizeof coresettings->deffont, "%s", "SimSun");
    std::snprintf(coresettings->deffontfile, sizeof coresettings->deffontfile, "%s", "TTF B");
    imported im("f2.dxf", content, 4);
    // Under code page 936 both fonts take the face set as default, where 1252 gave Arial and
    // Courier New.
    EXPECT_EQ(textvar(im.doc, "TYPES.F1.NAME$"), "SimSun");
    EXPECT_EQ(textvar(im.doc, "TYPES.F2.NAME$"), "SimSun");
    // The default font keeps the style it was given.
    EXPECT_EQ(textvar(im.doc, "TYPES.F1.WNAME$"), "TTF B");
    EXPECT_EQ(textvar(im.doc, "TYPES.F2.WNAME$"), "TTF B");
    std::memcpy(coresettings->deffont, keep, sizeof keep);
    std::memcpy(coresettings->deffontfile, keepstyle, sizeof keepstyle);
  }
  qb::setsyscodepage(saved);
}

TEST(ImportForeign, BinaryDrawingsNeedTheKit) {
  // The length is given because the string holds zero bytes; without it the content would stop
  // after the six characters of the version mark.
  imported bin("bin.dwg", std::string("AC1015\0\0\0\0", 10), 14);
  EXPECT_EQ(bin.code, "DRISYS");
  // DXF text typed for the kit is read by the core all the same.
  imported text("kit.dxf", dxf(line("A", 0, 0, 1, 0)), 14);
  EXPECT_EQ(text.code, "      ");
  EXPECT_EQ(entries(text.doc->rootsection).size(), 1u);
  // The document records the format that was really read, 4, not the 14 it was asked for.
  EXPECT_EQ(text.doc->fileformat, 4);
}

TEST(ImportForeign, ElcedeDrawings) {
  // One sub-drawing placed once dissolves into the file's own drawing.
  imported once("once.elc", "D]\nS]]]]PART]\nI]1]]]]1]1]\nL]]0]0]10]0]1]2]0]0]]0]\n*]\n", 10);
  EXPECT_EQ(once.code, "      ");
  // No chained document: the placed line ends up in a group of the top drawing.
  EXPECT_EQ(once.doc->docchainnext, nullptr);
  std::vector<entry> top = entries(once.doc->rootsection);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].name, "D1");
  EXPECT_EQ(top[0].classcode, 901);

  // Placed twice it stays a drawing of its own, placed by N1 and N2.
  imported twice("twice.elc",
                 "S]]]]PART]\nI]1]]]]1]1]\nI]1]50]0]0]1]1]\nL]]0]0]10]0]1]2]0]0]]0]\n*]\n"
                 "S]]]]PART]\nL]]0]0]1]0]1]2]0]0]]0]\n*]\nI]1]0]0]0]1]1]\n",
                 10);
  EXPECT_EQ(twice.code, "      ");
  ASSERT_NE(twice.doc->docchainnext, nullptr);
  // The file holds two drawings called PART, and the first in the chain keeps the plain name.
  EXPECT_STREQ(twice.doc->docchainnext->docfilename, "PART");
  top = entries(twice.doc->rootsection);
  // At least two, because the file also places its second PART at the top level; only the first
  // two entries are of interest here.
  ASSERT_GE(top.size(), 2u);
  EXPECT_EQ(top[0].name, "N1");
  EXPECT_EQ(top[1].name, "N2");
  EXPECT_EQ(top[0].kind, TREE_INCLUDE);

  // Inch units: a line of 1 is 25.4 long.
  imported inch("inch.elc", "U]I]\nL]]0]0]1]0]1]2]0]0]]0]\n", 10);
  EXPECT_EQ(textvar(inch.doc, "UNI$"), "I");
  EXPECT_FLOAT_EQ(inch.doc->unitscale, 25.4f);
  top = entries(inch.doc->rootsection);
  ASSERT_EQ(top.size(), 1u);
  const zitem* l = entries(top[0].node)[0].node->item;
  // The scale is applied to the geometry as it is read: 1 x 25.4. The unit scale kept in the
  // document does not stand in for that.
  EXPECT_FLOAT_EQ(asline(l)->geom.length, 25.4f);
  EXPECT_EQ(asline(l)->typecode, 1);  // line type 1 is rule type 1
  // Every drawing of an inch file is in inches.
  imported chained("inch2.elc",
                   "U]I]\nS]]]]PART]\nI]1]]]]1]1]\nI]1]50]0]0]1]1]\nL]]0]0]10]0]1]2]0]0]]0]\n*]\n"
                   "S]]]]PART]\nL]]0]0]1]0]1]2]0]0]]0]\n*]\nI]1]0]0]0]1]1]\n",
                   10);
  ASSERT_NE(chained.doc->docchainnext, nullptr);
  // The U record appears once at the head of the file, so the loop goes through the whole chain to
  // see that placed drawings take it over too.
  for (zdoc_tag* d = chained.doc; d != nullptr; d = d->docchainnext) {
    EXPECT_EQ(textvar(d, "UNI$"), "I") << d->docfilename;
    EXPECT_FLOAT_EQ(d->unitscale, 25.4f) << d->docfilename;
  }

  // Only header records and nothing to draw: the import ends with a message instead of an empty
  // document.
  imported empty("empty.elc", "D]\nU]M]\nF]\n", 10);
  EXPECT_EQ(empty.code, "FFAOPN");
}

TEST(ImportForeign, ElcedeRecords) {
  // The table is allocated on the heap, with the parentheses zeroing each design, and passed to
  // the reader at its full size of kImportDesigns.
  zimportdesign* table = new zimportdesign[kImportDesigns]();
  int count = 0, inch = 0;
  zitem* attrs = nullptr;
  const std::string path = writefile("recs.elc",
                                     "L]]0]0]1]0]1]2.4]0]0]]0]\nL]]0]0]1]0]1]2.6]0]0]]0]\nL]]0]0]1]0]1]2.0]0]0]]0]\n"
                                     "T]]2]1]]]20]]5]5]0]\nHELLO]ignored\n"
                                     "S]]]]A.QRD]\n*]\nS]]]]A]\nL]]0]0]1]0]1]2]0]0]]0]\n*]\nS]]]]A]\n"
                                     "L]]0]0]1]0]1]2]0]0]]0]\n*]\n");
  EXPECT_EQ(readelcedefile(path.c_str(), table, &count, &attrs, &inch), 1);
  std::vector<std::string> texts;
  for (zitem* a = attrs; a != nullptr; a = a->next) {
    char buf[64];
    const int n = copylongtext(astext(a)->text, buf, 63);
    texts.emplace_back(buf, static_cast<size_t>(n));
  }
  ASSERT_GE(texts.size(), 2u);
  // Each attribute text is made of fields ten characters wide. The last one is the line's width
  // rounded to a whole number: 2.4 gives 2 and 2.6 gives 3.
  EXPECT_EQ(texts[0], "1         0         2         ");
  EXPECT_EQ(texts[1], "1         0         3         ");
  // The third line has width 2.0, which rounds to the same attribute as 2.4, so it reuses number
  // 1.
  EXPECT_EQ(ashdr(table[0].items->next->next)->typecode, 1);
  const ztextitem* t = astext(table[0].items->next->next->next);
  EXPECT_EQ(t->justify, 8);
  // The text size is 2, so the anchor moves by 0.35 x 2 = 0.7 from 5 to 4.3 in both directions.
  // With this justification the text's width is added along x.
  EXPECT_NEAR(t->cell.anchorx, 5 - 0.35f * 2 + t->cell.width, 1e-4);
  EXPECT_NEAR(t->cell.anchory, 5 - 0.35f * 2, 1e-4);
  // The empty first "A" goes; the other two keep unique names.
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(table[1].name, "A1");
  EXPECT_STREQ(table[2].name, "A2");
  // The items of each design and the attribute list are separate lists and are freed one by one;
  // deleting the table releases only the array.
  for (int i = 0; i < count; ++i) freeimportitems(table[i].items);
  freeimportitems(attrs);
  // A file that cannot be opened gives -1, as opposed to 1 for a file that was read.
  EXPECT_EQ(readelcedefile("/no/such/file.elc", table, &count, &attrs, &inch), -1);
  delete[] table;
}

TEST(ImportForeign, ElcedeEllipsesAndTextCodes) {
  zimportdesign* table = new zimportdesign[kImportDesigns]();
  int count = 0, inch = 0;
  zitem* attrs = nullptr;
  const std::string path =
      writefile("ell.elc", "E]]50]50]20]10]0]3]2]0]0]]0]\nT]]2]1]]]99]]5]5]0]\nX\n");
  ASSERT_EQ(readelcedefile(path.c_str(), table, &count, &attrs, &inch), 1);
  int arcs = 0;
  zitem* text = nullptr;
  float turn = 0;
  for (zitem* i = table[0].items; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE) {
      ++arcs;
      // Axes of 20 and 10: every piece ends on the ellipse of half-axes 10
      // and 5, and the pieces go once round it.
      const zgeomline& g = asline(i)->geom;
      // Dividing the offsets from the centre (50, 50) by the half-axes turns the ellipse into a
      // unit circle, so u * u + v * v must be 1 at each end point. The tolerance allows for arcs
      // that only approximate the ellipse.
      const float u = (g.endx - 50) / 10, v = (g.endy - 50) / 5;
      EXPECT_NEAR(u * u + v * v, 1.0f, 0.01f) << arcs;
      turn += g.sweep;
    } else if (i->type == ITEM_TEXT) {
      text = i;
    }
  }
  EXPECT_GE(arcs, 4);
  // The signed sweeps add up to one full turn of 2 pi. The absolute value accepts either
  // direction, while pieces that run back on themselves would fall short.
  EXPECT_NEAR(std::fabs(turn), 6.2831853f, 0.05f);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(astext(text)->justify, 6);
  // The same move of 0.7 as for the other text record, but justification 6 adds no width, so the
  // anchor stays at 4.3.
  EXPECT_NEAR(astext(text)->cell.anchorx, 5 - 0.35f * 2, 1e-4);
  for (int i = 0; i < count; ++i) freeimportitems(table[i].items);
  freeimportitems(attrs);
  // The list was just freed, so the pointer is cleared before the table and variables serve a
  // second read.
  attrs = nullptr;
  // An ellipse's four bridges are shared out over its pieces, one each,
  // not repeated on every piece.
  const std::string bridged = writefile("bell.elc", "E]]50]50]20]10]30]3]2]4]0.5]]0]\n");
  ASSERT_EQ(readelcedefile(bridged.c_str(), table, &count, &attrs, &inch), 1);
  int pieces = 0, bridges = 0;
  for (zitem* i = table[0].items; i != nullptr; i = i->next) {
    ++pieces;
    zbridgedata b{};
    // Pieces without bridges are counted as pieces but skipped here, so the sum covers only those
    // that carry some.
    if (igetbridgedata_impl(i, &b) == 1 && b.count > 0) {
      bridges += b.count;
      EXPECT_FLOAT_EQ(b.width, 0.5f);
    }
  }
  // More pieces than bridges, so the total of 4 can only be right if some pieces stay without one.
  EXPECT_GT(pieces, 4);
  EXPECT_EQ(bridges, 4);
  for (int i = 0; i < count; ++i) freeimportitems(table[i].items);
  freeimportitems(attrs);
  delete[] table;
}

TEST(ImportForeign, ElcedeTooManyDrawings) {
  std::string text;
  // As many sub-drawings as the table has places; together with the file's own drawing that is one
  // too many. None is placed, so none can dissolve to make room.
  for (int i = 0; i < kImportDesigns; ++i) text += "S]]]]P]\nL]]0]0]1]0]1]2]0]0]]0]\n*]\n";
  imported im("many.elc", text, 10);
  EXPECT_EQ(im.code, "ELMANY");
  // On this failure no part of the table reaches the document chain.
  EXPECT_EQ(im.doc->docchainnext, nullptr);
}

TEST(ImportForeign, ElcedeDeepNesting) {
  // Ten thousand sub-drawings, each placed once inside the one before:
  // they all dissolve into the file's own drawing, quickly.
  std::string text;
  const int depth = 10000;
  // Each drawing opens before the previous one is closed, and the loop below writes the matching
  // ends.
  for (int i = 0; i < depth; ++i) text += "S]]]]P]\nI]1]0]0]0]1]1]\nL]]0]0]1]0]1]2]0]0]]0]\n";
  for (int i = 0; i < depth; ++i) text += "*]\n";
  zimportdesign* table = new zimportdesign[kImportDesigns]();
  int count = 0, inch = 0;
  zitem* attrs = nullptr;
  const std::string path = writefile("deep.elc", text);
  ASSERT_EQ(readelcedefile(path.c_str(), table, &count, &attrs, &inch), 1);
  EXPECT_EQ(count, 1);
  int n = 0;
  for (zitem* i = table[0].items; i != nullptr; i = i->next) ++n;
  // One line came from each level, so the count shows that dissolving 10000 levels lost and
  // repeated nothing.
  EXPECT_EQ(n, depth);
  for (int i = 0; i < count; ++i) freeimportitems(table[i].items);
  freeimportitems(attrs);
  delete[] table;
}

// Statements upper-case the names they give; a drawing saved in lower case
// is still found, as designs are.
TEST(ImportForeign, ADrawingIsFoundWhateverTheCaseOfItsName) {
  const std::string path = writefile("lower.dxf", dxf(line("CUT", 0, 0, 100, 0)));
  // Only the file name changes case; the directory part stays as it was written.
  const std::string asked = path.substr(0, path.size() - std::strlen("lower.dxf")) + "LOWER.DXF";
  // The document is set up by hand because the imported helper would write a file under the very
  // name it asks for.
  zdoc_tag* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  initdoc(doc);
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", asked.c_str());
  clearmsg();
  importforeignfile(doc, 4, 0, "", 0);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  clearmsg();
  EXPECT_FALSE(entries(doc->rootsection).empty());
  freedoc(doc);
  std::free(doc);
}
