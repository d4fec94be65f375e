// Formulas read into trees of function nodes, written back, and the tree
// commands of the editor.
#include "buildpaths.h"
#include "ui/param/exprtree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/corecalls.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "iface/documents.h"
#include "ui/common/util/evaluation.h"

namespace {

// A new document for each test that declares one, so edits to the formulas or to unitscale end
// with the test. The document is initialised before the view that is set up on it, and both must
// exist before the commands run. L is 100 and W is 50, which decides where a limit such as W*4
// sorts.
struct Design {
  Design() {
    iinitdoc(&doc);
    iinitdocview(&doc, &view);
    icreatenewdes(&doc, &view);
    RunCommandLine(&doc, &view, "SET L = 100");
    RunCommandLine(&doc, &view, "SET W = 50");
  }
  ~Design() { idestroydoc(&doc); }
  zdoc_tag doc{};
  zview_tag view{};
};

// Walks parent first, then children in tree order, indenting two spaces per level; the expected
// strings in the label tests spell out exactly this layout.
void dump(const CExprTree& t, ExprItem item, int depth, std::string& out) {
  out += std::string(static_cast<size_t>(depth) * 2, ' ') + t.Label(item) + "\n";
  for (ExprItem c : t.Children(item)) dump(t, c, depth + 1, out);
}

// An empty tree gives an empty string, because dump must not be called with kNoItem.
std::string shape(const CExprTree& t) {
  std::string out;
  if (t.Root() != kNoItem) dump(t, t.Root(), 0, out);
  return out;
}

// Uses an editor of its own, so no state passes between two calls. The text is returned even when
// Write reports an error, which is why a caller that cares has to pass code.
std::string roundtrip(Design& d, const std::string& text, int* code = nullptr) {
  CExprTreeEditor e(&d.doc, &d.view);
  e.Load(text);
  std::string out;
  const int c = e.Write(&out);
  if (code != nullptr) *code = c;
  return out;
}

// The item whose label is the given one, found depth first.
ExprItem find(const CExprTree& t, ExprItem from, const std::string& label) {
  // Accepts kNoItem so that it can be given the root of an empty tree. The label must match in
  // full, and of several equal labels the first in display order wins. Labels depend on
  // neighbouring branches, so callers search again after each command instead of keeping items.
  if (from == kNoItem) return kNoItem;
  if (t.Label(from) == label) return from;
  for (ExprItem c : t.Children(from))
    if (ExprItem f = find(t, c, label); f != kNoItem) return f;
  return kNoItem;
}

// The showcase's formulas, one "name<TAB>text" a line.
void record(const std::string& name, const std::string& text) {
  const std::filesystem::path dir = QB_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  // Lives as long as the process: the first call empties formulas.txt, and later calls append,
  // from whichever test they come.
  static bool fresh = true;
  std::ofstream f(dir / "formulas.txt", fresh ? std::ios::trunc : std::ios::app);
  fresh = false;
  f << name << '\t' << text << '\n';
}

// In CASE each value stands before its condition, and an odd argument left at the end is the else
// value. STEP takes the variable, then values and limits in turn, ending with the value for the
// rest.
TEST(ExprTree, FormulasReadAndWriteBackUnchanged) {
  Design d;
  for (const char* text :
       {"CASE(1,A,2,B,3)", "CASE(1,A)", "CASE(0,(L > 5),1)", "TCASE(\"a\",(L > 5),\"b\")", "STEP(L,10,100,20)",
        "STEP(L,10,100,20,200,30)", "STEPUP(L,1,10,2,20,3,30,4)", "UNITS(5,0.2)", "TUNITS(\"mm\",\"in\")",
        "NUMTEXT(L,1,2,1)", "MINMAX(L,10,20)", "MIN(L,3)", "MAX(W,L*2)", "ROUND(L,1)", "ROUNDUP(L,0.5)",
        "ROUNDDOWN(W,5)", "STRING(\"a\",\"b\",\"c\")", "\"abc\"", "L*2+W", "CASE(MIN(L,3),A,ROUND(W,2))",
        "STEP(L,UNITS(10,0.5),100,MINMAX(W,1,2))"}) {
    // Starts at -1 so that a zero can come from nothing but Write.
    int code = -1;
    EXPECT_EQ(roundtrip(d, text, &code), text);
    EXPECT_EQ(code, 0) << text;
  }
  // A condition with a blank comes back bracketed.
  EXPECT_EQ(roundtrip(d, "CASE(1,L > 5,2)"), "CASE(1,(L > 5),2)");
  record("case", roundtrip(d, "CASE(1,A,2,B,3)"));
  record("step", roundtrip(d, "STEP(L,10,100,20)"));
}

TEST(ExprTree, ArgumentsKeepTheirBrackets) {
  Design d;
  // The scan's text of a node leaves out the brackets around it, and a
  // bracketed list is one argument: without them it became several.
  for (const char* text :
       {"STRING(NUMTEX,(A,0),\"b\")", "STRING(NUMTEX,(LNUMT1:?:LT,0),\"b\")", "MIN((A,0),3)",
        "STRING((A,0),\"b\")", "STRING(\"b\",(A,0))", "STRING(\"a\",((A,0)))", "((A,0))",
        "STRING(NUMTEX,(A,0),\"b\",\"c\",\"d\",\"e\")", "STRING((STRING(\"a\",\"b\")),\"c\")",
        "((STRING(\"b\",\"c\")))", "MIN((MIN(A,1)),2)", "MIN((L+1),3)", "CASE(1,(L>5),2)",
        "TCASE((\"a\"),(L>5),\"b\")", "STEP((L),10,100,20)", "NUMTEXT((L),1,2,1)",
        // Brackets and commas inside quoted texts are the texts'.
        "STRING(\")\",\"a\")", "STRING('(',\"c\")", "STRING(\"(\",(\")\"))", "STRING('a,b',\"c\")",
        "STRING(\"a\"\",\"\"b\",\"c\")", "NUMTEXT([)],0,0,0)", "STRING([a,(b],\"c\")"}) {
    int code = -1;
    EXPECT_EQ(roundtrip(d, text, &code), text);
    EXPECT_EQ(code, 0) << text;
  }
  // One editor serves several formulas from here on. The reference to its tree stays in use across
  // Load, which replaces the contents and not the tree object.
  CExprTreeEditor e(&d.doc, &d.view);
  CExprTree& t = e.Tree();
  // The bracketed call stays a call of the tree.
  e.Load("STRING((STRING(\"a\",\"b\")),\"c\")");
  // The extra brackets add no node and do not show in the labels. They are kept with the inner
  // call and reappear on writing.
  EXPECT_EQ(shape(t), " = CONCATENATE\n  + CONCATENATE\n    + \"a\"\n    + \"b\"\n  + \"c\"\n");
  e.Load("STRING([a,(b],\"c\")");
  // Square brackets quote a text too, so the comma and the lone bracket inside them neither split
  // the argument nor upset the count: two children, not three.
  EXPECT_EQ(t.Children(t.Root()).size(), 2u) << shape(t);
  e.Load("STRING('a,b',L:2`)");
  // The comma inside the single quotes does not split the text, and L:2` unfolds into a
  // number-to-text node with its value and format as children.
  EXPECT_EQ(shape(t), " = CONCATENATE\n  + 'a,b'\n  + NUMBER TO TEXT\n    Value: L\n"
                      "    Format: Fractions, 2 decimals, Trailing zeros\n");
  // Commands carry the grouping with the node it belongs to.
  std::string out;
  uint32_t message = 0;
  e.Load("STRING((STRING(\"a\",\"b\")),\"c\")");
  // Deleting the second part leaves a concatenation with one part, which then gives way to that
  // part. The brackets belong to the surviving call, so they are still there in the result.
  e.Delete(find(t, t.Root(), "+ \"c\""), &message);
  e.Write(&out);
  EXPECT_EQ(out, "(STRING(\"a\",\"b\"))");
  e.Load("STRING((STRING(\"a\",\"b\")),\"c\")");
  // Wrapping puts the call into both branches, and each copy takes the brackets along. The content
  // is text, so the function is TUNITS and not UNITS.
  e.InsertUnits(find(t, t.Root(), "+ CONCATENATE"), &message, nullptr);
  e.Write(&out);
  EXPECT_EQ(out, "STRING(TUNITS((STRING(\"a\",\"b\")),(STRING(\"a\",\"b\"))),\"c\")");
}

// What the editor writes reads back as itself, also for texts it had to
// take apart in its own way.
TEST(ExprTree, WrittenTextReadsBackUnchanged) {
  Design d;
  for (const char* text : {"STEPUP(L, >xzzA>STYMA>E 4)"}) {
    // The first pass may change the text, so its result is what the second pass is held to. This
    // asks for a stable written form, not for the input to come back.
    const std::string once = roundtrip(d, text);
    EXPECT_EQ(roundtrip(d, once), once) << text;
  }
}

TEST(ExprTree, RejectedTextsAreOneValueNode) {
  Design d;
  // Each of these breaks off or is unbalanced. Reading must not drop such a text or keep half a
  // tree of it, since the user would lose what was typed.
  for (const char* text : {"1+", "CASE(1,", "((L)", "STEP(", "\"open"}) {
    CExprTreeEditor e(&d.doc, &d.view);
    e.Load(text);
    const ExprItem root = e.Tree().Root();
    ASSERT_NE(root, kNoItem);
    // Even the text that opens with a quote becomes a number node here; kExprText is not chosen on
    // the first character alone.
    EXPECT_EQ(e.Tree().Node(root).kind, kExprNumber) << text;
    EXPECT_TRUE(e.Tree().Children(root).empty());
    std::string out;
    EXPECT_EQ(e.Write(&out), 0);
    EXPECT_EQ(out, text);
  }
  // Longer than the core's command text: still one node, nothing lost.
  const std::string big = "L+" + std::string(5000, '1');
  // The text is 5002 characters long: the two of "L+" and 5000 digits.
  EXPECT_EQ(roundtrip(d, big), big);
  // An empty text is a root text value.
  CExprTreeEditor e(&d.doc, &d.view);
  e.Load("");
  EXPECT_EQ(e.Tree().Node(e.Tree().Root()).kind, kExprText);
  // Filled beforehand, so the empty result shows that Write replaces the string and does not
  // append to it.
  std::string out = "x";
  EXPECT_EQ(e.Write(&out), 0);
  EXPECT_EQ(out, "");
}

// Expected labels for the function kinds. They are also the keys by which the other tests find
// their items, so a changed wording here breaks those searches as well.
TEST(ExprTree, LabelsOfTheNodes) {
  Design d;
  CExprTreeEditor e(&d.doc, &d.view);
  e.Load("CASE(1,A,2,B,3)");
  // The four arguments 1,A,2,B pair up as value and condition, and the fifth, 3, has no condition
  // and becomes the ELSE.
  EXPECT_EQ(shape(e.Tree()), " = IF/ELSE\n  IF A: 1\n  IF B: 2\n  ELSE: 3\n");
  e.Load("STEP(L,10,100,20)");
  EXPECT_EQ(shape(e.Tree()), " = STEP(L)\n  WHEN L<100: 10\n  STEP Otherwise: 20\n");
  e.Load("STEPUP(L,10,100,20,200,30)");
  // STEP and STEPUP share the root label and differ in the limit itself. At L = 100 the STEP above
  // falls into the otherwise branch with 20, while STEPUP still gives 10.
  EXPECT_EQ(shape(e.Tree()), " = STEP(L)\n  WHEN L<=100: 10\n  WHEN 100<L<=200: 20\n  STEP Otherwise: 30\n");
  e.Load("NUMTEXT(X,2,3,0)");
  // The last three arguments fold into one format child: 2 reads as fractions, 3 as the number of
  // decimals, and 0 as no trailing zeros.
  EXPECT_EQ(shape(e.Tree()), " = NUMBER TO TEXT\n  Value: X\n  Format: Fractions, 3 decimals, No trailing zeros\n");
  e.Load("UNITS(5,0.2)");
  EXPECT_EQ(shape(e.Tree()), " = UNITS\n  When UNITS M: 5\n  When UNITS I: 0.2\n");
  e.Load("ROUNDDOWN(L,2)");
  EXPECT_EQ(shape(e.Tree()), " = ROUNDDOWN\n  VAL: L\n  ROUND DOWN TO: 2\n");
  // Nodes can be made and labelled without a tree or a document.
  CExprTreeNode f;
  f.InitRole(kRoleNumTextFormat, "");
  // Formats 3 and 4 share one label, so the label cannot be turned back into the format number.
  for (int fmt : {3, 4}) {
    f.SetFormat(fmt, 2, 1);
    EXPECT_EQ(f.GetLabel(""), "Format: Sixteenths, 2 decimals, Trailing zeros");
  }
  // With format 0 the decimals and the zeros setting are left out of the label, although both were
  // passed.
  f.SetFormat(0, 2, 1);
  EXPECT_EQ(f.GetLabel(""), "Format: Default Format");
  CExprTreeNode b;
  // A condition with a blank gets brackets when the role is set, not when the formula is written.
  b.InitRole(kRoleIf, "L > 5");
  EXPECT_EQ(b.condition, "(L > 5)");
  b.InitRole(kRoleIf, "(L > 5) AND (W > 1)");
  EXPECT_EQ(b.condition, "(L > 5) AND (W > 1)") << "begins with a bracket: kept";
  CExprTreeNode root;
  root.InitRole(kRoleRoot, "");
  root.SetContent(kExprNumber, "L");
  // The name passed in stands before the equals sign. The trees above were labelled without one,
  // which is why their root lines begin with " = ".
  EXPECT_EQ(root.GetLabel("LEN"), "LEN = L");
  CExprTreeNode copy;
  copy.CopyFrom(CExprTreeNode{});
  EXPECT_EQ(copy.value, "\"\"") << "an empty value copies as an empty text constant";
}

// These cases change the tree directly, past the editor's commands, since the commands repair a
// parent and would not leave such trees behind. Write returns a code for the first thing it cannot
// write.
TEST(ExprTree, TheWriterChecksTheChildren) {
  Design d;
  CExprTreeEditor e(&d.doc, &d.view);
  CExprTree& t = e.Tree();
  // Units branches swapped in the tree: metric still written first.
  e.Load("UNITS(5,0.2)");
  {
    const ExprItem root = t.Root();
    const ExprItem inch = t.Child(root, 1);
    // The node is copied before its item is deleted, because the copy is what gets inserted again
    // as the first child. The inch branch now precedes the metric one, and the writer must go by
    // role, not position.
    CExprTreeNode n = t.Node(inch);
    t.DeleteItem(inch);
    t.InsertItem(root, kInsertFirst, n);
    std::string out;
    EXPECT_EQ(e.Write(&out), 0);
    EXPECT_EQ(out, "UNITS(5,0.2)");
  }
  // A MINMAX that lost its value writes nothing further: code 12.
  e.Load("MINMAX(L,10,20)");
  {
    t.DeleteItem(t.Child(t.Root(), 0));
    std::string out;
    EXPECT_EQ(e.Write(&out), 12);
    // The text stops where the check failed. The function name is already out by then, so after a
    // nonzero code the string is a fragment and not a formula.
    EXPECT_EQ(out, "MINMAX(");
    // Child 0 is deleted twice because the remaining limit moves up after the first deletion. With
    // no child left the code is 11 instead of 12.
    t.DeleteItem(t.Child(t.Root(), 0));
    t.DeleteItem(t.Child(t.Root(), 0));
    EXPECT_EQ(e.Write(&out), 11);
  }
  struct row {
    const char* text;
    int32_t kind;   // the root becomes this with no children
    int code;
  };
  // The codes come in pairs by kind of function: the odd one for a function without children, the
  // even one after it for a child in the wrong role. So a STEP gives 5 when empty and 6 when a
  // branch has a foreign role.
  for (const row& r : {row{"UNITS(5,0.2)", kExprUnits, 1}, row{"CASE(1,A,2)", kExprCase, 3},
                       row{"STEP(L,1,2,3)", kExprStep, 5}, row{"STRING(\"a\")", kExprConcat, 7},
                       row{"NUMTEXT(L,1,2,1)", kExprNumText, 9}, row{"ROUND(L,1)", kExprRound, 11}}) {
    e.Load(r.text);
    // The list is taken before deleting, so the loop does not run over children that are changing
    // under it.
    const std::vector<ExprItem> kids = t.Children(t.Root());
    for (ExprItem c : kids) t.DeleteItem(c);
    std::string out;
    EXPECT_EQ(e.Write(&out), r.code) << r.text;
  }
  // Children in the wrong role.
  for (const row& r : {row{"UNITS(5,0.2)", kExprTUnits, 2}, row{"CASE(1,A,2)", kExprTCase, 4},
                       row{"STRING(\"a\")", kExprMin, 12}, row{"NUMTEXT(L,1,2,1)", kExprCase, 4}}) {
    e.Load(r.text);
    // The kind alone is swapped, and the children keep the roles of the function that was read.
    // Branches of UNITS fail under TUNITS with 2, so these two do not share their child roles.
    t.Node(t.Root()).kind = r.kind;
    std::string out;
    EXPECT_EQ(e.Write(&out), r.code) << r.text;
  }
  e.Load("STEP(L,1,2,3)");
  t.Node(t.Child(t.Root(), 0)).role = kRolePart;
  std::string out;
  EXPECT_EQ(e.Write(&out), 6);
  e.Load("STRING(\"a\",\"b\")");
  t.Node(t.Child(t.Root(), 1)).role = kRoleIf;
  EXPECT_EQ(e.Write(&out), 8);
  e.Load("NUMTEXT(L,1,2,1)");
  t.Node(t.Child(t.Root(), 1)).role = kRoleIf;
  EXPECT_EQ(e.Write(&out), 10);
}

TEST(ExprTree, DeletingRepairsTheParent) {
  Design d;
  CExprTreeEditor e(&d.doc, &d.view);
  CExprTree& t = e.Tree();
  uint32_t message = 0;
  // Loads a formula, deletes the item with the given label and returns what is written then. The
  // zero code is part of the test: after a deletion the tree must be writable again without
  // further help.
  auto after = [&](const char* text, const char* label) {
    e.Load(text);
    const ExprItem item = find(t, t.Root(), label);
    EXPECT_NE(item, kNoItem) << label;
    e.Delete(item, &message);
    std::string out;
    EXPECT_EQ(e.Write(&out), 0) << text;
    return out;
  };
  EXPECT_EQ(after("CASE(1,A,2,B,3)", "ELSE: 3"), "CASE(1,A,2)");
  record("case-noelse", after("CASE(1,A,2,B,3)", "ELSE: 3"));
  EXPECT_EQ(after("CASE(1,A,2,B,3)", "IF A: 1"), "CASE(2,B,3)");
  // With the one condition gone, just the else value is left, and a CASE without a condition is no
  // function. It is replaced by the value 2.
  EXPECT_EQ(after("CASE(1,A,2)", "IF A: 1"), "2");
  EXPECT_EQ(after("UNITS(5,0.2)", "When UNITS I: 0.2"), "5");
  // The surviving child may be a function itself, and then its whole subtree takes the parent's
  // place.
  EXPECT_EQ(after("UNITS(MIN(L,3),0.2)", "When UNITS I: 0.2"), "MIN(L,3)");
  EXPECT_EQ(after("STRING(\"a\",\"b\")", "+ \"b\""), "\"a\"");
  EXPECT_EQ(after("MIN(L,3)", "MIN LIMIT: 3"), "L");
  // Deleting the value works like deleting any other child: the rounding step is what remains, and
  // it becomes the formula.
  EXPECT_EQ(after("ROUNDUP(L,0.5)", "VAL: L"), "0.5");
  // A limit goes with the branch it closes: removing 10 removes 100 as well.
  EXPECT_EQ(after("STEP(L,10,100,20,200,30)", "WHEN L<100: 10"), "STEP(L,20,200,30)");
  // Without its otherwise branch, the last branch with a limit takes that part and loses the
  // limit, so 200 disappears and 20 applies from 100 up.
  EXPECT_EQ(after("STEP(L,10,100,20,200,30)", "STEP Otherwise: 30"), "STEP(L,10,100,20)");
  EXPECT_EQ(after("STEP(L,10,100,20)", "WHEN L<100: 10"), "20");
  // A collapsed STEPUP stays one.
  EXPECT_EQ(after("UNITS(STEPUP(L,1,2,3),0.2)", "When UNITS I: 0.2"), "STEPUP(L,1,2,3)");
  // The limit of MINMAX that stays keeps its meaning.
  const std::string nomax = after("MINMAX(L,10,20)", "MAX LIMIT: 20");
  // The function name changes sides. MINMAX holds L between 10 and 20, and the lower bound that
  // stays is kept by MAX(L,10). A plain MIN(L,10) would cap the value at 10 instead.
  EXPECT_EQ(nomax, "MAX(L,10)");
  const std::string nomin = after("MINMAX(L,10,20)", "MIN LIMIT: 10");
  EXPECT_EQ(nomin, "MIN(L,20)");
  record("minmax-nomax", nomax);
  record("minmax-nomin", nomin);
  // Compared by value as well as by text: 5 lies under the lower limit and both give 10. The next
  // line does the same at the upper limit, where 25 becomes 20.
  EXPECT_FLOAT_EQ(EvalRealExpr(&d.doc, &d.view, "MAX(5,10)"), EvalRealExpr(&d.doc, &d.view, "MINMAX(5,10,20)"));
  EXPECT_FLOAT_EQ(EvalRealExpr(&d.doc, &d.view, "MIN(25,20)"), EvalRealExpr(&d.doc, &d.view, "MINMAX(25,10,20)"));
  // The root stays.
  e.Load("L");
  // Refused with a message number and kNoItem, leaving the tree as it was, because an editor
  // without a root would have nothing to show or write.
  EXPECT_EQ(e.Delete(t.Root(), &message), kNoItem);
  EXPECT_EQ(message, 22189u);
  EXPECT_NE(t.Root(), kNoItem);
}

TEST(ExprTree, CommandsBuildFunctions) {
  Design d;
  CExprTreeEditor e(&d.doc, &d.view);
  CExprTree& t = e.Tree();
  std::string out;
  e.Load("L");
  // The command takes the condition first, then the value and the else value, while the formula
  // puts the value first.
  e.InsertIf(t.Root(), "W > 1", "L", "0");
  e.Write(&out);
  EXPECT_EQ(out, "CASE(L,(W > 1),0)");
  // A further IF entry goes before the branch it was asked on.
  e.InsertCaseEntry(find(t, t.Root(), "ELSE: 0"), "W > 2", "5");
  e.Write(&out);
  EXPECT_EQ(out, "CASE(L,(W > 1),5,(W > 2),0)");
  e.Load("\"a\"");
  e.InsertIf(t.Root(), "L > 5", "\"a\"", "\"b\"");
  e.Write(&out);
  // The quoted values turn the function into TCASE; the condition has no say in that.
  EXPECT_EQ(out, "TCASE(\"a\",(L > 5),\"b\")");

  e.Load("10");
  // The arguments are variable, limit, value below the limit and value for the rest.
  e.InsertStep(t.Root(), "L", "100", "10", "30");
  e.Write(&out);
  EXPECT_EQ(out, "STEP(L,10,100,30)");
  // New limits go by value: between two others, and before the otherwise.
  e.InsertStepEntry(find(t, t.Root(), "STEP Otherwise: 30"), "L", "300", "40");
  e.Write(&out);
  EXPECT_EQ(out, "STEP(L,10,100,40,300,30)");
  // W*4 is evaluated to 200 for sorting, yet written as the expression. It was asked for on the
  // first branch but lands between 100 and 300.
  e.InsertStepEntry(find(t, t.Root(), "WHEN L<100: 10"), "L", "W*4", "20");
  e.Write(&out);
  EXPECT_EQ(out, "STEP(L,10,100,20,W*4,40,300,30)");
  // A middle branch names the limit before it as its lower end, so inserting a limit also changes
  // the label of its neighbour.
  EXPECT_NE(find(t, t.Root(), "WHEN W*4<=L<300: 40"), kNoItem) << shape(t);
  // Asked for on the last branch, but 5 is the lowest limit and goes to the front.
  e.InsertStepEntry(find(t, t.Root(), "STEP Otherwise: 30"), "L", "5", "1");
  e.Write(&out);
  EXPECT_EQ(out, "STEP(L,1,5,10,100,20,W*4,40,300,30)");
  // A changed limit moves its branch.
  e.ReplaceStepLimit(find(t, t.Root(), "WHEN L<5: 1"), "250");
  e.Write(&out);
  // The value 1 travels with its limit: 250 sorts after W*4, which is 200, and before 300. The
  // other branches keep their limits.
  EXPECT_EQ(out, "STEP(L,10,100,20,W*4,1,250,40,300,30)");

  e.Load("L");
  // Mode 0 makes a MINMAX whose two limits start as copies of the value, so the result is
  // unchanged until the user edits them. Mode 2, further down, makes a MAX.
  e.InsertMinMax(t.Root(), 0);
  e.Write(&out);
  EXPECT_EQ(out, "MINMAX(L,L,L)");
  e.Load("CASE(1,A,2)");
  e.InsertRound(t.Root(), 1, "0.5");
  e.Write(&out);
  EXPECT_EQ(out, "ROUNDUP(CASE(1,A,2),0.5)");
  // The rounding node takes over the root's role, and the CASE that was the root becomes its
  // value.
  EXPECT_EQ(t.Node(t.Root()).role, kRoleRoot);
  e.Load("L");
  e.InsertRound(t.Root(), 2, "");
  e.Write(&out);
  // An empty rounding step is written as 0, so that the argument is not missing.
  EXPECT_EQ(out, "ROUNDDOWN(L,0)");
  e.Load("MIN(L,3)");
  e.InsertMinMax(find(t, t.Root(), "MIN LIMIT: 3"), 2);
  e.Write(&out);
  // The limit alone is wrapped, inside the MIN that holds it.
  EXPECT_EQ(out, "MIN(L,MAX(3,3))");
}

TEST(ExprTree, UnitsBranches) {
  Design d;
  CExprTreeEditor e(&d.doc, &d.view);
  CExprTree& t = e.Tree();
  // Starts at 1 to show that a successful command resets it to 0.
  uint32_t message = 1;
  std::string out;
  e.Load("\"abc\"");
  e.InsertUnits(t.Root(), &message, nullptr);
  e.Write(&out);
  EXPECT_EQ(out, "TUNITS(\"abc\",\"abc\")");
  EXPECT_EQ(message, 0u);
  // An inch document: the metric branch is converted.
  d.doc.unitscale = 25.4f;
  e.Load("10");
  e.InsertUnits(t.Root(), &message, nullptr);
  e.Write(&out);
  // The converted metric number is left open: the prefix and the last four characters, ",10)", are
  // checked, and then that the two branches are not equal.
  ASSERT_EQ(out.rfind("UNITS(", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.size() - 4), ",10)") << out;
  EXPECT_NE(out, "UNITS(10,10)");
  // The number as typed belongs to the document's own unit, here the second, inch branch.
  EXPECT_EQ(t.Node(t.Child(t.Root(), 1)).value, "10");
  // A metric one: the inch branch.
  d.doc.unitscale = 1.0f;
  e.Load("10");
  e.InsertUnits(t.Root(), &message, nullptr);
  e.Write(&out);
  EXPECT_EQ(out.rfind("UNITS(10,", 0), 0u) << out;
  EXPECT_NE(out, "UNITS(10,10)");
  // Both branches open as the wrapped subtree was open.
  e.Load("CASE(1,A,2)");
  t.SetExpanded(t.Child(t.Root(), 0), true);
  // Before this the first of two children was open. After wrapping, that state must be found
  // twice, once under each branch.
  e.InsertUnits(t.Root(), &message, nullptr);
  for (size_t b = 0; b < 2; ++b) {
    const ExprItem branch = t.Child(t.Root(), b);
    EXPECT_TRUE(t.Expanded(branch)) << b;
    EXPECT_TRUE(t.Expanded(t.Child(branch, 0))) << b;
    EXPECT_FALSE(t.Expanded(t.Child(branch, 1))) << b;
  }
  // Too long to wrap.
  std::string longtext = "L";
  while (longtext.size() <= kMaxFormulaText) longtext += "+L";
  // Growing by two characters at a time, the text ends just past kMaxFormulaText. It still loads;
  // what is refused is the command, whose result would hold the text twice.
  e.Load(longtext);
  EXPECT_EQ(e.InsertUnits(t.Root(), &message, nullptr), kNoItem);
  EXPECT_EQ(message, 22243u);
}

}  // namespace
