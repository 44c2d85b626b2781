#pragma once
// The main window's Desktop: before anything modal appears (a message box,
// a file or folder dialog, the input box), the window is brought up to date,
// so that the result lists and the progress bar behind a box show everything
// that happened before it. During a scan the window only catches up every
// few milliseconds; without this a question at the end of a run would stand
// in front of half-empty lists. Everything else passes through unchanged.

#include "common/desktop.hpp"

#include <functional>
#include <utility>

namespace pellacot {

class FlushingDesktop : public Desktop {
public:
    FlushingDesktop(Desktop& inner, std::function<void()> beforemodal)
        : inner_(inner), beforemodal_(std::move(beforemodal)) {}

    Answer messagebox(BoxKind kind, Buttons buttons, const std::string& text) override {
        beforemodal_();
        return inner_.messagebox(kind, buttons, text);
    }
    bool launch(const std::string& target) override { return inner_.launch(target); }
    std::optional<std::string> browseforfolder(const std::string& title, const std::string& root) override {
        beforemodal_();
        return inner_.browseforfolder(title, root);
    }
    std::optional<std::string> openfile(const FileDialogRequest& request) override {
        beforemodal_();
        return inner_.openfile(request);
    }
    std::optional<SaveChoice> savefile(const FileDialogRequest& request, std::size_t preselect) override {
        beforemodal_();
        return inner_.savefile(request, preselect);
    }
    std::optional<std::string> inputbox(const std::string& title, const std::string& prompt,
                                        const std::string& preset) override {
        beforemodal_();
        return inner_.inputbox(title, prompt, preset);
    }
    void beep() override { inner_.beep(); }

protected:
    // The fatal path of the desktop underneath: its handler and its quit.
    void quitapplication() override { inner_.fatalquit(); }

private:
    Desktop& inner_;
    std::function<void()> beforemodal_;
};

}  // namespace pellacot
