#pragma once
// A Desktop for tests: records every box, shell request and dialog, and
// answers from queues. A question (Yes/No) takes the next queued answer, Yes
// when none is queued; an OK box takes none. A dialog with no queued answer
// is cancelled.

#include "common/desktop.hpp"

#include <deque>
#include <string>
#include <vector>

namespace pellacot {

struct ShownBox {
    BoxKind kind;
    Buttons buttons;
    std::string text;
};

class ScriptedDesktop : public Desktop {
public:
    Answer messagebox(BoxKind kind, Buttons buttons, const std::string& text) override;
    void shellopen(const std::string& target) override { opened.push_back(target); }
    std::optional<std::string> browseforfolder(const std::string& title, const std::string& root) override;
    std::optional<std::string> openfile(const FileDialogRequest& request) override;
    std::optional<std::string> inputbox(const std::string& title, const std::string& prompt,
                                        const std::string& preset) override;
    void beep() override { ++beeps; }

    // The texts of the boxes shown, in order.
    std::vector<std::string> texts() const;

    std::deque<Answer> answers;
    std::deque<std::optional<std::string>> folders;
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::string>> inputs;

    std::vector<ShownBox> boxes;
    std::vector<std::string> opened;
    std::vector<std::string> folderrequests;  // titles
    std::vector<FileDialogRequest> filerequests;
    std::vector<std::string> inputrequests;  // title + "|" + prompt + "|" + preset
    int beeps = 0;
    int fatalquits = 0;

protected:
    void quitapplication() override { ++fatalquits; }
};

}  // namespace pellacot
