#include "frame/messages.h"

#include <gtest/gtest.h>

#include "frame/testing/program_fixture.h"

namespace velk::frame {
namespace {

class MessagesTest : public ::testing::Test, public testing::ProgramFixture {
 protected:
  void SetUp() override {
    OpenYearTables();
    p->session.Select("tblyear");
  }
  std::string Text(std::string_view code, std::string_view lang) {
    return MessageText(*p, code, lang);
  }
};

TEST_F(MessagesTest, TitleIconButtonsAndAnswerByKindAndLanguage) {
  struct Case {
    const char* code;
    const char* lang;
    const char* title;
    Icon icon;
    Buttons buttons;
    int answer;  // scripted, or 0 for an OK-only box
  } cases[] = {
      {"E00002", "E", "Error Message 00002", Icon::kStop, Buttons::kOk, 0},
      {"E00002", "F", "Message d'Erreur 00002", Icon::kStop, Buttons::kOk, 0},
      {"I00002", "E", "System Message 00002", Icon::kInformation, Buttons::kOk, 0},
      {"I00002", "F", "Message du systeme 00002", Icon::kInformation, Buttons::kOk, 0},
      {"Q00005", "E", "System Question 00005", Icon::kQuestion, Buttons::kYesNo, kAnswerYes},
      {"Q00005", "F", "Question du systeme 00005", Icon::kQuestion, Buttons::kYesNo, kAnswerNo},
      {"W00007", "E", "Warning Message 00007", Icon::kExclamation, Buttons::kOkCancel,
       kAnswerCancel},
      {"W00007", "F", "Message d'avertissement 00007", Icon::kExclamation, Buttons::kOkCancel,
       kAnswerOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + c.lang);
    p->chosenlang = c.lang;
    if (c.answer != 0) screen.Answer(c.answer);
    dispmess(*p, c.code);
    const auto* m = screen.LastMessage();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->code, c.code);
    EXPECT_EQ(m->title, c.title);
    EXPECT_EQ(m->icon, c.icon);
    EXPECT_EQ(m->buttons, c.buttons);
    EXPECT_EQ(m->text, Text(c.code, c.lang) + "  ");  // text, a blank, and the blank for no text
    EXPECT_EQ(p->g.gndispcode, c.answer == 0 ? kAnswerOk : c.answer);
    EXPECT_EQ(p->session.current()->alias(), "tblyear");
  }
}

TEST_F(MessagesTest, CallersTextFollowsABlankAndBlanksOnlyCountAsNone) {
  screen.Answer(kAnswerCancel);
  dispmess(*p, "W00007", "/data/year 1999/");
  EXPECT_EQ(screen.LastMessage()->text, Text("W00007", "E") + " /data/year 1999/");
  EXPECT_EQ(p->g.gndispcode, kAnswerCancel);
  dispmess(*p, "I00046", "   ");
  EXPECT_EQ(screen.LastMessage()->text, Text("I00046", "E") + "  ");
}

TEST_F(MessagesTest, UnknownCodeShowsOnlyTheCallersText) {
  dispmess(*p, "I99999", "left alone");
  EXPECT_EQ(screen.LastMessage()->title, "System Message 99999");
  EXPECT_EQ(screen.LastMessage()->text, " left alone");
}

TEST_F(MessagesTest, WaitFlagUsesTheStatusWindowForInformationOnly) {
  dispmess(*p, "I00048", "", true);
  EXPECT_TRUE(screen.StatusVisible());
  EXPECT_FALSE(p->g.gndispcode.has_value());
  EXPECT_TRUE(screen.MessageCodes().empty());
  EXPECT_EQ(screen.shown().back().title, "System Message 00048");
  // A message box meanwhile leaves the status window up.
  dispmess(*p, "I00002");
  EXPECT_TRUE(screen.StatusVisible());
  EXPECT_EQ(screen.MessageCodes(), std::vector<std::string>{"I00002"});
  // Any other kind ignores the flag.
  dispmess(*p, "E00002", "", true);
  EXPECT_EQ(screen.LastMessage()->code, "E00002");
  EXPECT_EQ(screen.LastMessage()->icon, Icon::kStop);
  EXPECT_EQ(p->session.current()->alias(), "tblyear");
}

}  // namespace
}  // namespace velk::frame
