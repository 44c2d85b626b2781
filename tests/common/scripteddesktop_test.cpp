/*
 * Tests ScriptedDesktop, which records every box, folder, file and input request instead of
 * showing it. It answers from queues that a test fills beforehand. Once a queue is empty it falls
 * back to a default: yes or ok for a box, nullopt for a dialog. A box with only an OK button
 * answers ok without taking from the answers queue, so queued answers reach the questions they
 * were meant for.
 */
#include "common/scripteddesktop.hpp"

#include <gtest/gtest.h>

namespace pellacot {
namespace {

// Only the parts other tests lean on: what an unscripted box or dialog
// answers, and that queued answers are used up in order.
TEST(ScriptedDesktop, UnscriptedBoxesTakeTheFirstButtonAndDialogsAreCancelled) {
    ScriptedDesktop desk;
    // With nothing queued, a yes/no box and a yes/no/cancel box both answer yes, and an OK box
    // answers ok.
    EXPECT_EQ(desk.messagebox(BoxKind::warning, Buttons::yesno, "q1"), Answer::yes);
    EXPECT_EQ(desk.messagebox(BoxKind::confirmation, Buttons::yesnocancel, "q2"), Answer::yes);
    EXPECT_EQ(desk.messagebox(BoxKind::plain, Buttons::ok, "q3"), Answer::ok);
    EXPECT_EQ(desk.browseforfolder("Search DBX directory", "desktop"), std::nullopt);
    EXPECT_EQ(desk.openfile({"Open", "/tmp", {}, false}), std::nullopt);
    EXPECT_EQ(desk.inputbox("t", "p", "x"), std::nullopt);

    // texts() gives each box's message in call order. An input request is recorded as title,
    // prompt and default text joined with '|'.
    EXPECT_EQ(desk.texts(), (std::vector<std::string>{"q1", "q2", "q3"}));
    EXPECT_EQ(desk.folderrequests, std::vector<std::string>{"Search DBX directory"});
    EXPECT_EQ(desk.inputrequests, std::vector<std::string>{"t|p|x"});
    ASSERT_EQ(desk.filerequests.size(), 1u);
    EXPECT_EQ(desk.filerequests[0].title, "Open");
}

TEST(ScriptedDesktop, QueuedAnswersAreUsedInOrderThenTheDefaultsReturn) {
    ScriptedDesktop desk;
    // The queues are used from the front: no, then cancel. After that the answers queue is empty
    // and the third question gets the default yes.
    desk.answers = {Answer::no, Answer::cancel};
    desk.inputs = {std::string("first"), std::nullopt};
    desk.folders = {std::string("/x")};

    // An OK box on the way leaves the queued answers to the questions.
    EXPECT_EQ(desk.messagebox(BoxKind::error, Buttons::ok, "an error first"), Answer::ok);
    EXPECT_EQ(desk.messagebox(BoxKind::warning, Buttons::yesno, "a"), Answer::no);
    EXPECT_EQ(desk.messagebox(BoxKind::warning, Buttons::yesnocancel, "b"), Answer::cancel);
    EXPECT_EQ(desk.messagebox(BoxKind::warning, Buttons::yesno, "c"), Answer::yes);
    EXPECT_EQ(desk.inputbox("", "", ""), std::optional<std::string>("first"));
    // The queued nullopt comes back as a cancelled input. The next call finds the queue empty and
    // also gets nullopt, so the caller cannot tell the two apart.
    EXPECT_EQ(desk.inputbox("", "", ""), std::nullopt);
    EXPECT_EQ(desk.inputbox("", "", ""), std::nullopt);
    EXPECT_EQ(desk.browseforfolder("t", "desktop"), std::optional<std::string>("/x"));
    EXPECT_EQ(desk.browseforfolder("t", "desktop"), std::nullopt);
    EXPECT_TRUE(desk.answers.empty());
}

// Each fixed form records its kind together with a lone OK button.
TEST(ScriptedDesktop, FixedFormsRecordTheirKind) {
    ScriptedDesktop desk;
    desk.showplain("p");
    desk.showerror("e");
    desk.showinfo("i");
    ASSERT_EQ(desk.boxes.size(), 3u);
    EXPECT_EQ(desk.boxes[0].kind, BoxKind::plain);
    EXPECT_EQ(desk.boxes[1].kind, BoxKind::error);
    EXPECT_EQ(desk.boxes[2].kind, BoxKind::information);
    for (const auto& box : desk.boxes) EXPECT_EQ(box.buttons, Buttons::ok);
    EXPECT_EQ(boxcaption(BoxKind::warning), "Warning");
    EXPECT_EQ(boxcaption(BoxKind::error), "Error");
    EXPECT_EQ(boxcaption(BoxKind::information), "Information");
    EXPECT_EQ(boxcaption(BoxKind::confirmation), "Confirm");
    EXPECT_EQ(boxcaption(BoxKind::plain), programtitle);
}

}  // namespace
}  // namespace pellacot
