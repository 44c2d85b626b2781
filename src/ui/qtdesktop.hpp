#pragma once
// The Desktop of the real program: Qt message boxes, the shell through
// QDesktopServices, Qt's file and folder dialogs and input box.

#include "common/desktop.hpp"

class QMessageBox;
class QWidget;

namespace pellacot {

// Caption, icon, buttons and text of a box of the given kind.
void fillmessagebox(QMessageBox& box, BoxKind kind, Buttons buttons, const std::string& text);

class QtDesktop : public Desktop {
public:
    explicit QtDesktop(QWidget* owner = nullptr) : owner_(owner) {}
    void setowner(QWidget* owner) { owner_ = owner; }

    Answer messagebox(BoxKind kind, Buttons buttons, const std::string& text) override;
    bool launch(const std::string& target) override;
    std::optional<std::string> browseforfolder(const std::string& title, const std::string& root) override;
    std::optional<std::string> openfile(const FileDialogRequest& request) override;
    std::optional<SaveChoice> savefile(const FileDialogRequest& request, std::size_t preselect) override;
    std::optional<std::string> inputbox(const std::string& title, const std::string& prompt,
                                        const std::string& preset) override;
    void beep() override;

protected:
    void quitapplication() override;

private:
    QWidget* owner_;
};

}  // namespace pellacot
