// The about box, the online help's addresses and fall-backs, and the
// feedback dialog and sender.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/aboutdlg.h"
#include "app/companions.h"
#include "app/feedbackdlg.h"
#include "app/kmapp.h"
#include "app/stage.h"
#include "app/webhelp.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }
const char* const kInstall = "Software\\Plenor\\PlenorCad";

// Every window's help menu offers the online guides and the knowledge base.
TEST(HelpMenus, EveryHelpMenuOffersTheGuides) {
  for (uint32_t id : {128u, 129u, 130u}) {
    const qb::menubar* bar = qb::res::menu(id);
    ASSERT_NE(bar, nullptr) << id;
    const qb::menuitem* help = nullptr;
    // The pointer goes into the menu's own item list, so it stays good only as long as the menu
    // does. It is left null when no popup has this exact text, access key mark included.
    for (const auto& popup : bar->items)
      if (popup.text == "(&H)帮助") help = &popup;
    ASSERT_NE(help, nullptr) << id;
    std::vector<uint32_t> ids;
    for (const auto& item : help->items) ids.push_back(item.id);
    // Only the popup's direct items were collected, so a command moved into a submenu would count
    // as absent. Their order does not matter.
    for (uint32_t command : {28174u, 28173u, 28365u})
      EXPECT_NE(std::find(ids.begin(), ids.end(), command), ids.end()) << id << " " << command;
  }
}

TEST(HelpVersions, PartsOfTheVersionText) {
  // Blanks around the text and the language letters at its end are dropped, and so is a dot left
  // over, as in "12.1.en". A zero part ends the text even when a number follows it: "12.0.3fr"
  // gives "12", not "12.0.3".
  const struct {
    const char* text;
    const char *full, *shorter, *major;
  } cases[] = {{"12.1.4en", "12.1.4", "12.1", "12"}, {" 12.0.0XX ", "12", "12", "12"},
               {"12en", "12", "12", "12"},           {"12.1.en", "12.1", "12.1", "12"},
               {"12.0.3fr", "12", "12", "12"},       {"", "", "", ""}};
  for (const auto& c : cases) {
    const HelpVersion v(c.text);
    EXPECT_EQ(v.GetFullText(), c.full) << c.text;
    EXPECT_EQ(v.GetShortText(), c.shorter) << c.text;
    EXPECT_EQ(v.major, c.major) << c.text;
  }
  // English wins in either order ("enfr", "frEN") and also stands in for a code that is not known,
  // such as "xx".
  const struct {
    const char *text, *code;
  } languages[] = {{"12.1.4en", "en-us"}, {"enfr", "en-us"}, {"frEN", "en-us"}, {"12.1ch", "zh-cn"},
                   {"12tw", "zh-tw"},     {"12ge", "de-de"}, {"12xx", "en-us"}, {"12.1.4fr", "fr-fr"}};
  for (const auto& l : languages) EXPECT_EQ(HelpLanguageCodeOf(l.text), l.code) << l.text;
}

// Puts recorders in place of the web calls and the message boxes, so a test sends a command and
// then compares what was asked, opened, posted or shown. The recorders read answer_, postok_ and
// connected_ at each call, so a test can change these halfway through.
class OnlineHelp : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written without a closing slash; the expected addresses have one, so the code under test has
    // to add it.
    qb::regSetString(qb::RegRoot::LocalMachine, kInstall, "HELPSERVER", "https://help.example.com");
    webcalls().status = [this](const std::string& a) {
      asked_.push_back(a);
      return answer_(a);
    };
    webcalls().open = [this](const std::string& a) { opened_.push_back(a); };
    webcalls().post = [this](const std::string& a, const std::string& body) {
      posted_.push_back(a + "|" + body);
      return postok_;
    };
    webcalls().connected = [this] { return connected_; };
    // Answers OK at once, so no box waits for a person.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::regDeleteValue(qb::RegRoot::LocalMachine, kInstall, "HELPSERVER");
    qb::regDeleteValue(qb::RegRoot::LocalMachine, kInstall, "FEEDBACKURL");
    // The recorders hold the address of this fixture. Left in place, they would call into a
    // destroyed object during the next test.
    resetwebcalls();
    CFeedbackDlg::resetsender();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
  }
  // With 404 every address counts as unreachable, so by default a command runs through all its
  // fall-backs.
  std::function<int(const std::string&)> answer_ = [](const std::string&) { return 404; };
  std::vector<std::string> asked_, opened_, posted_, boxes_;
  bool postok_ = true, connected_ = true;
};

TEST_F(OnlineHelp, TheGuideFallsBackAndSaysSoWhenNothingAnswers) {
  CKMApp app;
  app.oncmdmsg(28173, 0, nullptr);
  const std::string base = "https://help.example.com/";
  const std::vector<std::string> expected = {base + "en-us/plenorcad/12.1.4/adminguide/home.html",
                                             base + "en-us/plenorcad/12.1/adminguide/home.html",
                                             base + "products/PlenorCAD"};
  // Comparing the whole list checks the order as well: full version, then the shorter one, then
  // the product page, each asked once.
  EXPECT_EQ(asked_, expected);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(boxes_, std::vector<std::string>{str(28175)});
  EXPECT_EQ(str(28175), "没有可用的联机帮助系统。");
  // Another language tries the English guide before the product page.
  const auto other = HelpGuideCandidates("12.1.4fr", "fr-fr", "adminguide");
  // Stops the test here if the list is shorter, since the next line reads its third entry.
  ASSERT_EQ(other.size(), 4u);
  EXPECT_EQ(other[2], base + "en-us/plenorcad/12.1/adminguide/home.html");

  asked_.clear();
  boxes_.clear();
  // Now the first address answers, so the search has to end there: one question, one page opened
  // and no box.
  answer_ = [](const std::string&) { return 200; };
  app.oncmdmsg(28173, 0, nullptr);
  EXPECT_EQ(asked_, std::vector<std::string>{expected[0]});
  EXPECT_EQ(opened_, std::vector<std::string>{expected[0]});
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(OnlineHelp, WithoutAServerNothingIsAskedAndOnlyWebAddressesAre) {
  qb::regDeleteValue(qb::RegRoot::LocalMachine, kInstall, "HELPSERVER");
  CKMApp app;
  app.oncmdmsg(28173, 0, nullptr);
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(boxes_, std::vector<std::string>{str(28175)});
  app.oncmdmsg(28365, 0, nullptr);
  // The knowledge base has a message of its own. The guide's box is still in the list, so only the
  // last one is compared.
  EXPECT_EQ(boxes_.back(), str(28364));
  // The last of these has the right scheme but no host. All four have to be turned down before the
  // status call, which the empty list below shows.
  for (const char* a : {"file:///etc/passwd", "ftp://x/", "javascript:alert(1)", "http://"})
    EXPECT_FALSE(CheckUrlReachable(a)) << a;
  EXPECT_TRUE(asked_.empty());
  // This server does end in a slash, and the addresses built from it must not get a second one.
  qb::regSetString(qb::RegRoot::LocalMachine, kInstall, "HELPSERVER", "http://h/");
  answer_ = [](const std::string&) { return 200; };
  app.oncmdmsg(28365, 0, nullptr);
  EXPECT_EQ(opened_, std::vector<std::string>{"http://h/Knowledgebase/Search?product=PlenorCAD"});
  app.oncmdmsg(57670, 0, nullptr);
  EXPECT_EQ(opened_.back(), "http://h/products/PlenorCAD");
  // A web site of its own is opened as it stands, without asking the server.
  asked_.clear();
  qb::regSetString(qb::RegRoot::LocalMachine, kInstall, "WEBSITE", " https://www.example.com/cad ");
  app.oncmdmsg(28174, 0, nullptr);
  EXPECT_EQ(opened_.back(), "https://www.example.com/cad");
  EXPECT_TRUE(asked_.empty());
  qb::regSetString(qb::RegRoot::LocalMachine, kInstall, "WEBSITE", "file:///etc/passwd");
  app.oncmdmsg(57670, 0, nullptr);
  // The entry before this one was the web site, so finding the product page last proves that the
  // command opened something new.
  EXPECT_EQ(opened_.back(), "http://h/products/PlenorCAD");
  // TearDown does not remove this value; left behind, it would change what later tests open.
  qb::regDeleteValue(qb::RegRoot::LocalMachine, kInstall, "WEBSITE");
}

TEST_F(OnlineHelp, TheAboutBoxShowsTheVersionOnThePicture) {
  std::string caption, version, notices;
  qb::winrect line{}, box{};
  // Runs in place of the dialog's modal loop. What the checks need is copied out here, while the
  // dialog still exists.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    caption = d.text();
    version = d.getdlgitemtext(1202);
    notices = d.getdlgitemtext(1200);
    const qb::winrect r = d.getdlgitem(1202)->windowrect();
    // The control's rectangle is in screen coordinates. Converted to the dialog's own, the numbers
    // below do not depend on where the box stands.
    const qb::winpoint tl = d.screentoclient({r.left, r.top}), br = d.screentoclient({r.right, r.bottom});
    line = {tl.x, tl.y, br.x, br.y};
    box = d.clientrect();
    return qb::kAnswerOk;
  });
  CKMApp app;  // whose version the box shows
  app.oncmdmsg(57664, 0, nullptr);
  EXPECT_EQ(caption, "关于Ruxo Quorbyx");
  // A find from the end that may only match at 0 is a test for the beginning, so more text may
  // follow the version.
  EXPECT_EQ(version.rfind(str(2537) + " 12.1.4", 0), 0u) << version;
  // With a client width of 710, this leaves 25 to the right of the version line.
  EXPECT_EQ(line.right, 685);
  EXPECT_EQ(line.top, 28);
  EXPECT_EQ(box.right, 710);
  EXPECT_EQ(box.bottom, 354);
  EXPECT_EQ(notices, str(2536));
}

TEST_F(OnlineHelp, FeedbackSendsUtf8AndStaysOpenForNothingOrDamagedText) {
  std::vector<std::string> sent;
  CFeedbackDlg::sender() = [&](const std::string& t) { sent.push_back(t); };
  struct Case {
    std::string text;
    bool closes;
    std::string status;
  } cases[] = {{"", false, ""}, {"纸盒的折痕太浅了。", true, ""}};
  for (const Case& c : cases) {
    bool ended = false;
    std::string status;
    // Plays the user: fills in the text and presses Send. If that did not end the dialog, as with
    // the empty text, Cancel closes it so that domodal returns.
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      d.setdlgitemtext(7807, c.text);
      auto& f = static_cast<CFeedbackDlg&>(d);
      f.OnSend();
      ended = d.ended();
      status = f.StatusText();
      return ended ? d.result() : qb::kAnswerCancel;
    });
    CFeedbackDlg dialog;
    dialog.domodal();
    EXPECT_EQ(ended, c.closes) << c.text;
    EXPECT_EQ(status, c.status) << c.text;
  }
  // Nine characters of three bytes each, 27 in all. The single entry also shows that the empty
  // text never reached the sender.
  EXPECT_EQ(sent, std::vector<std::string>{"\xE7\xBA\xB8\xE7\x9B\x92\xE7\x9A\x84\xE6\x8A\x98\xE7\x97\x95\xE5\xA4\xAA"
                                           "\xE6\xB5\x85\xE4\xBA\x86\xE3\x80\x82"});
  // Bytes that are no UTF-8 (the edit control never gives them, the
  // sending refuses them all the same) are not sent as an empty text.
  CFeedbackDlg direct;
  // C4 opens a two-byte sequence, but E3 is not a continuation byte (80 to BF), so the text is not
  // valid UTF-8.
  EXPECT_FALSE(direct.SendText("\xC4\xE3"));
  EXPECT_EQ(direct.StatusText(), str(23990));
  EXPECT_EQ(sent.size(), 1u);
  // Without a connection only Cancel is left.
  connected_ = false;
  // Starts as true, so the check below fails if the hook never runs.
  bool enabled = true;
  std::string status;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    enabled = d.getdlgitem(7828)->isenabled();
    status = d.getdlgitemtext(7808);
    return qb::kAnswerCancel;
  });
  CFeedbackDlg offline;
  offline.domodal();
  EXPECT_FALSE(enabled);
  EXPECT_EQ(status, "请检查您的网络连接！");
}

TEST_F(OnlineHelp, AFeedbackThatCannotBeSentIsKeptInTheUsageLog) {
  const std::filesystem::path log =
      std::filesystem::path(qb::regFilePath(qb::RegRoot::CurrentUser)).parent_path() / "usage.log";
  // Reads the file anew at each call; one that does not exist yet gives an empty text.
  auto logged = [&] {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string before = logged();
  // No address set: kept, nothing posted.
  EXPECT_FALSE(SendFeedback("第一\n行"));
  EXPECT_TRUE(posted_.empty());
  // The line break is stored as a backslash and an n, which keeps the entry on one line.
  EXPECT_NE(logged().find("FEEDBACK\t第一\\n行"), std::string::npos);
  qb::regSetString(qb::RegRoot::LocalMachine, kInstall, "FEEDBACKURL", "https://feedback.example.com/in");
  EXPECT_TRUE(SendFeedback("sent"));
  EXPECT_EQ(posted_, std::vector<std::string>{"https://feedback.example.com/in|sent"});
  // The address is still set, so this time the post is tried and refused, and the text must end up
  // in the log.
  postok_ = false;
  EXPECT_FALSE(SendFeedback("refused"));
  EXPECT_NE(logged().find("FEEDBACK\trefused"), std::string::npos);
  // A text that was delivered leaves no entry of this kind.
  EXPECT_EQ(logged().find("FEEDBACK\tsent"), std::string::npos);
  (void)before;
}

}  // namespace
