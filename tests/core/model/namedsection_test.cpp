// A command's result stored as a named section of the working section: the
// number it takes, the header it gets and the numbers its items keep.
#include "core/model/namedsection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "designfixture.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"

namespace {

class NamedSection : public DesignTest {
 protected:
  // Numbers 7 and 9 are neither round nor adjacent, so kept and newly given numbers cannot be
  // confused.
  zitem* twolines() {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    appenditemtail(line(7, 0, 0, 10, 0), &head, &tail);
    appenditemtail(line(9, 10, 0, 10, 10), &head, &tail);
    return head;
  }
  // Lists the first number of each entry of the section.
  static std::vector<int> numbers(zitemtree* section) {
    std::vector<int> out;
    foreachsectionentry(section, [&](zitemtree* n) { out.push_back(n->firstnum); });
    return out;
  }
};

TEST_F(NamedSection, TakesTheViewsNumberWithItsClassAndNumbering) {
  struct tcase {
    int renumber;
    std::vector<int> items;
  };
  // With renumbering the two lines become 100 and 200; without it they keep 7 and 9.
  const tcase cases[] = {{1, {100, 200}}, {0, {7, 9}}};
  int at = 100;
  for (const tcase& c : cases) {
    // The view's current number, not an argument, decides where the section goes.
    view.curitem = static_cast<uint16_t>(at);
    zitemtree* s = addnamedsection(1, "STRAP", twolines(), 950, c.renumber);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(msgok());
    EXPECT_EQ(s->firstnum, at);
    // Names are padded with blanks to ten characters, so all ten bytes are compared.
    EXPECT_EQ(std::memcmp(s->header->name, "STRAP     ", 10), 0);
    EXPECT_EQ(s->header->classcode, 950);
    EXPECT_EQ(numbers(s), c.items) << "renumber " << c.renumber;
    EXPECT_GT(view.curitem, at) << "the view's number moves past the section";
    at += 100;
  }
}

TEST_F(NamedSection, RefusesATakenNumberAndAnEmptyList) {
  addline(doc.rootsection, 300, 0, 0, 1, 1);
  // Number 300 already belongs to the line, so the section is refused and the line stays the only
  // entry.
  view.curitem = 300;
  EXPECT_EQ(addnamedsection(1, "NAME", twolines(), 0, 1), nullptr);
  EXPECT_TRUE(msgis("UILEXT"));
  clearmsg();
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{300}));
  // Number 400 is free, so the refusal can only come from the empty list, though the code is the
  // same.
  view.curitem = 400;
  EXPECT_EQ(addnamedsection(1, "NAME", nullptr, 0, 1), nullptr);
  EXPECT_TRUE(msgis("UILEXT"));
  clearmsg();
}

}  // namespace
