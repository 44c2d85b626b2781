#pragma once
// Everything that blocks on the user or leaves the process goes through this
// interface: message boxes, the shell, the folder picker, the file dialog,
// the input box, the beep and the fatal quit. The window passes a Qt
// implementation; tests pass ScriptedDesktop.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellacot {

enum class BoxKind { plain, warning, error, information, confirmation };
enum class Buttons { ok, yesno, yesnocancel };
enum class Answer { ok, yes, no, cancel };

// Caption of a box of the given kind; the plain box carries the program's title.
std::string boxcaption(BoxKind kind);

// What the box says when nothing could open target: a web address as it
// is, a file by its full path (a bare name is looked for in the working folder).
std::string cannotopentext(const std::string& target);
inline constexpr const char* programtitle = "pellacot";

struct FileDialogRequest {
    std::string title;
    std::string initialfolder;
    // Pairs of (description, patterns), e.g. {"All files (*.*)", "*"}; empty for no filter.
    // The description is shown as it is; the patterns (see matchesfilepatterns)
    // alone decide which files are listed.
    std::vector<std::pair<std::string, std::string>> filters;
    // Also accept a typed name of a file that does not exist yet.
    bool acceptnewname = false;
    // A folder may be chosen as well as a file (a mailbox that is a folder).
    bool acceptfolder = false;
};

// Whether a file name fits one of the patterns, separated by blanks: '*'
// stands for any run of characters, '?' for one, "*." for a name without
// an extension (no dot but a leading one), letters without regard to case
// (as the dialogs of Windows, where mail files are often named in capitals).
bool matchesfilepatterns(std::string_view name, std::string_view patterns);

// A save dialog's answer: the path, and which of the request's filters was
// chosen (its index).
struct SaveChoice {
    std::string path;
    std::size_t filter = 0;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    virtual Answer messagebox(BoxKind kind, Buttons buttons, const std::string& text) = 0;
    // Asks the system to open target (a file or a web address) with the
    // program associated with it; false when nothing could take the request
    // (on Linux there is often no launcher at all).
    virtual bool launch(const std::string& target) = 0;
    // Opens target; when nothing could, says so in a box with the file's full
    // path (or the address), so the user can open it themselves.
    void shellopen(const std::string& target);
    // The chosen folder, or nothing when cancelled.
    virtual std::optional<std::string> browseforfolder(const std::string& title, const std::string& root) = 0;
    virtual std::optional<std::string> openfile(const FileDialogRequest& request) = 0;
    // The native save dialog (it asks itself before replacing a file), the
    // filter at index `preselect` chosen at first; nothing when cancelled.
    virtual std::optional<SaveChoice> savefile(const FileDialogRequest& request, std::size_t preselect) = 0;
    // The text entered (at most 255 characters), or nothing when cancelled.
    virtual std::optional<std::string> inputbox(const std::string& title, const std::string& prompt,
                                                const std::string& preset) = 0;
    virtual void beep() = 0;

    // The one way out after a fatal error: runs the fatal handler (the window
    // closing itself without its closing steps), then ends the program.
    // Returns to the caller, which must stop what it was doing at once.
    void fatalquit() {
        if (onfatal_) onfatal_();
        quitapplication();
    }
    void setonfatal(std::function<void()> onfatal) { onfatal_ = std::move(onfatal); }

    void showplain(const std::string& text) { messagebox(BoxKind::plain, Buttons::ok, text); }
    void showerror(const std::string& text) { messagebox(BoxKind::error, Buttons::ok, text); }
    void showinfo(const std::string& text) { messagebox(BoxKind::information, Buttons::ok, text); }
    // The application's general error report ("Cannot create file %s", ...).
    void showfailure(const std::string& text) { messagebox(BoxKind::error, Buttons::ok, text); }

protected:
    virtual void quitapplication() = 0;

private:
    std::function<void()> onfatal_;
};

}  // namespace pellacot
