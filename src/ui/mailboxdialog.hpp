#pragma once
// The open dialog in which the user chooses the mailbox (File > DBX >
// Browse and the "..." button): what it lists depends on the mode. The byte
// scan reads any file; contacts mode reads the mail files it knows by their
// content, which are also offered together, and folders (a Maildir, an
// Outlook Express store, a Thunderbird profile, a folder of messages).

#include "common/desktop.hpp"

#include <string>

namespace pellacot {

FileDialogRequest mailboxdialog(const std::string& initialfolder, bool contacts);

}  // namespace pellacot
