#pragma once
// The Desktop of the real program: Qt message boxes, the shell through
// QDesktopServices, Qt's file and folder dialogs and input box.

#include "common/desktop.hpp"

#include <functional>

class QWidget;

namespace pellacot {

class QtDesktop : public Desktop {
public:
    explicit QtDesktop(QWidget* owner = nullptr) : owner_(owner) {}
    void setowner(QWidget* owner) { owner_ = owner; }
    // Runs before the application is asked to quit after a fatal error.
    void setonfatal(std::function<void()> onfatal) { onfatal_ = std::move(onfatal); }

    Answer messagebox(BoxKind kind, Buttons buttons, const std::string& text) override;
    void shellopen(const std::string& target) override;
    std::optional<std::string> browseforfolder(const std::string& title, const std::string& root) override;
    std::optional<std::string> openfile(const FileDialogRequest& request) override;
    std::optional<std::string> inputbox(const std::string& title, const std::string& prompt,
                                        const std::string& preset) override;
    void beep() override;
    void fatalquit() override;

private:
    QWidget* owner_;
    std::function<void()> onfatal_;
};

}  // namespace pellacot
