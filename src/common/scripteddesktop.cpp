#include "common/scripteddesktop.hpp"

namespace pellacot {

namespace {
template <typename T>
T takefront(std::deque<T>& queue, T fallback) {
    if (queue.empty()) return fallback;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}
}  // namespace

Answer ScriptedDesktop::messagebox(BoxKind kind, Buttons buttons, const std::string& text) {
    boxes.push_back({kind, buttons, text});
    // An OK box has only one answer: it leaves the queued answers for the questions.
    if (buttons == Buttons::ok) return Answer::ok;
    return takefront(answers, Answer::yes);
}

std::optional<std::string> ScriptedDesktop::browseforfolder(const std::string& title, const std::string&) {
    folderrequests.push_back(title);
    return takefront<std::optional<std::string>>(folders, std::nullopt);
}

std::optional<std::string> ScriptedDesktop::openfile(const FileDialogRequest& request) {
    filerequests.push_back(request);
    return takefront<std::optional<std::string>>(files, std::nullopt);
}

std::optional<std::string> ScriptedDesktop::inputbox(const std::string& title, const std::string& prompt,
                                                     const std::string& preset) {
    inputrequests.push_back(title + "|" + prompt + "|" + preset);
    return takefront<std::optional<std::string>>(inputs, std::nullopt);
}

std::vector<std::string> ScriptedDesktop::texts() const {
    std::vector<std::string> out;
    for (const auto& box : boxes) out.push_back(box.text);
    return out;
}

}  // namespace pellacot
