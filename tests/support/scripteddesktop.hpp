#pragma once
// A Desktop for tests: records every box, shell request and dialog, and
// answers from queues. An OK box takes no answer; a dialog with no queued
// answer is cancelled. A question (Yes/No) takes the next queued answer;
// when none is queued, a lenient desktop answers Yes, and a strict one
// (makestrict) reports the question as a failure and answers Cancel, which
// is neither Yes nor No, so the code under test cannot carry on as if the
// user had agreed. A queued Cancel or OK for a Yes/No box is reported too:
// the real box has no way to give it (Escape does nothing there).
//
// Header only: the fuzz targets and benchmarks use it without a test library.

#include "common/desktop.hpp"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pellacot {

struct ShownBox {
    BoxKind kind;
    Buttons buttons;
    std::string text;
};

class ScriptedDesktop : public Desktop {
public:
    Answer messagebox(BoxKind kind, Buttons buttons, const std::string& text) override {
        boxes.push_back({kind, buttons, text});
        if (onbox) onbox(boxes.back());
        // An OK box has only one answer: it leaves the queued answers for the questions.
        if (buttons == Buttons::ok) return Answer::ok;
        if (!answers.empty()) {
            const Answer answer = takefront(answers, Answer::yes);
            // A Yes/No box has no other answer: Escape does nothing on it,
            // so a test that queues Cancel (or OK) for one scripts the impossible.
            if (buttons == Buttons::yesno && answer != Answer::yes && answer != Answer::no) {
                const std::string complaint = text + " (a Yes/No box cannot answer Cancel or OK)";
                unexpected.push_back(complaint);
                if (onunexpected_) onunexpected_(complaint);
            }
            return answer;
        }
        if (!strict_) return Answer::yes;
        unexpected.push_back(text);
        if (onunexpected_) onunexpected_(text);
        return Answer::cancel;
    }
    // Records the request; answers as a system with (launches) or without a launcher.
    bool launch(const std::string& target) override {
        opened.push_back(target);
        return launches;
    }
    std::optional<std::string> browseforfolder(const std::string& title, const std::string&) override {
        folderrequests.push_back(title);
        return takefront<std::optional<std::string>>(folders, std::nullopt);
    }
    std::optional<std::string> openfile(const FileDialogRequest& request) override {
        filerequests.push_back(request);
        return takefront<std::optional<std::string>>(files, std::nullopt);
    }
    std::optional<SaveChoice> savefile(const FileDialogRequest& request, std::size_t preselect) override {
        saverequests.push_back({request, preselect});
        return takefront<std::optional<SaveChoice>>(saves, std::nullopt);
    }
    std::optional<std::string> inputbox(const std::string& title, const std::string& prompt,
                                        const std::string& preset) override {
        inputrequests.push_back(title + "|" + prompt + "|" + preset);
        return takefront<std::optional<std::string>>(inputs, std::nullopt);
    }
    void beep() override { ++beeps; }

    // From now on a question without a queued answer calls fail with its
    // text (a test passes a function that adds a test failure).
    void makestrict(std::function<void(const std::string&)> fail) {
        strict_ = true;
        onunexpected_ = std::move(fail);
    }
    bool strict() const { return strict_; }

    // The texts of the boxes shown, in order.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& box : boxes) out.push_back(box.text);
        return out;
    }

    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> folders;
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<SaveChoice>> saves;
    std::deque<std::optional<std::string>> inputs;
    // Called as each box appears, before it is answered: a test looks at the
    // window at the moment the user would see the box.
    std::function<void(const ShownBox&)> onbox;

    std::vector<ShownBox> boxes;
    std::vector<std::string> unexpected;  // questions a strict desktop had no answer for
    std::vector<std::string> opened;
    bool launches = true;                     // false: nothing on the system can open anything
    std::vector<std::string> folderrequests;  // titles
    std::vector<FileDialogRequest> filerequests;
    std::vector<std::pair<FileDialogRequest, std::size_t>> saverequests;
    std::vector<std::string> inputrequests;  // title + "|" + prompt + "|" + preset
    int beeps = 0;
    int fatalquits = 0;

protected:
    void quitapplication() override { ++fatalquits; }

private:
    template <typename T>
    static T takefront(std::deque<T>& queue, T fallback) {
        if (queue.empty()) return fallback;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }

    bool strict_ = false;
    std::function<void(const std::string&)> onunexpected_;
};

}  // namespace pellacot
