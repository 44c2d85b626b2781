#include "support/scripteddesktop.hpp"

#include <gtest/gtest.h>

namespace pellacot {
namespace {

// Only the parts other tests lean on: what an unscripted box or dialog
// answers, and that queued answers are used up in order.
TEST(ScriptedDesktop, UnscriptedBoxesTakeTheFirstButtonAndDialogsAreCancelled) {
    ScriptedDesktop desk;
    EXPECT_EQ(desk.messagebox(BoxKind::warning, Buttons::yesno, "q1"), Answer::yes);
    EXPECT_EQ(desk.messagebox(BoxKind::confirmation, Buttons::yesnocancel, "q2"), Answer::yes);
    EXPECT_EQ(desk.messagebox(BoxKind::plain, Buttons::ok, "q3"), Answer::ok);
    EXPECT_EQ(desk.browseforfolder("Search DBX directory", "desktop"), std::nullopt);
    EXPECT_EQ(desk.openfile({"Open", "/tmp", {}, false}), std::nullopt);
    EXPECT_EQ(desk.inputbox("t", "p", "x"), std::nullopt);

    EXPECT_EQ(desk.texts(), (std::vector<std::string>{"q1", "q2", "q3"}));
    EXPECT_EQ(desk.folderrequests, std::vector<std::string>{"Search DBX directory"});
    EXPECT_EQ(desk.inputrequests, std::vector<std::string>{"t|p|x"});
    ASSERT_EQ(desk.filerequests.size(), 1u);
    EXPECT_EQ(desk.filerequests[0].title, "Open");
}

TEST(ScriptedDesktop, QueuedAnswersAreUsedInOrderThenTheDefaultsReturn) {
    ScriptedDesktop desk;
    desk.answers = {Answer::no, Answer::cancel};
    desk.inputs = {std::string("first"), std::nullopt};
    desk.folders = {std::string("/x")};

    // An OK box on the way leaves the queued answers to the questions.
    EXPECT_EQ(desk.messagebox(BoxKind::error, Buttons::ok, "an error first"), Answer::ok);
    EXPECT_EQ(desk.messagebox(BoxKind::warning, Buttons::yesno, "a"), Answer::no);
    EXPECT_EQ(desk.messagebox(BoxKind::warning, Buttons::yesnocancel, "b"), Answer::cancel);
    EXPECT_EQ(desk.messagebox(BoxKind::warning, Buttons::yesno, "c"), Answer::yes);
    EXPECT_EQ(desk.inputbox("", "", ""), std::optional<std::string>("first"));
    EXPECT_EQ(desk.inputbox("", "", ""), std::nullopt);
    EXPECT_EQ(desk.inputbox("", "", ""), std::nullopt);
    EXPECT_EQ(desk.browseforfolder("t", "desktop"), std::optional<std::string>("/x"));
    EXPECT_EQ(desk.browseforfolder("t", "desktop"), std::nullopt);
    EXPECT_TRUE(desk.answers.empty());
}

TEST(ScriptedDesktop, StrictModeFailsOnAQuestionNoTestQueued) {
    ScriptedDesktop desk;
    std::vector<std::string> failures;
    desk.makestrict([&](const std::string& text) { failures.push_back(text); });
    desk.answers = {Answer::no};

    EXPECT_EQ(desk.messagebox(BoxKind::warning, Buttons::yesno, "queued"), Answer::no);
    EXPECT_EQ(desk.messagebox(BoxKind::error, Buttons::ok, "an OK box needs no answer"), Answer::ok);
    // Neither Yes nor No: code that tests for either does not go on as if agreed.
    const Answer unqueued = desk.messagebox(BoxKind::confirmation, Buttons::yesno, "not queued");
    EXPECT_NE(unqueued, Answer::yes);
    EXPECT_NE(unqueued, Answer::no);
    EXPECT_EQ(failures, std::vector<std::string>{"not queued"});
    EXPECT_EQ(desk.unexpected, std::vector<std::string>{"not queued"});
    EXPECT_EQ(desk.texts(), (std::vector<std::string>{"queued", "an OK box needs no answer", "not queued"}));
}

// Escape does nothing on a Yes/No box, so only Yes or No can answer one; a
// test that queues Cancel or OK for it is told, on a lenient desktop too.
TEST(ScriptedDesktop, AYesNoBoxTakesOnlyYesOrNo) {
    ScriptedDesktop withcancel;
    withcancel.answers = {Answer::cancel};
    EXPECT_EQ(withcancel.messagebox(BoxKind::confirmation, Buttons::yesnocancel, "three buttons"),
              Answer::cancel);
    EXPECT_TRUE(withcancel.unexpected.empty()) << "Cancel answers a box that has it";

    for (const Answer impossible : {Answer::cancel, Answer::ok}) {
        ScriptedDesktop desk;
        desk.answers = {impossible};
        desk.messagebox(BoxKind::confirmation, Buttons::yesno, "two buttons");
        ASSERT_EQ(desk.unexpected.size(), 1u);
        EXPECT_EQ(desk.unexpected[0].find("two buttons"), 0u);
    }
}

}  // namespace
}  // namespace pellacot
