#include "ui/mailboxdialog.hpp"

namespace pellacot {

FileDialogRequest mailboxdialog(const std::string& initialfolder, bool contacts) {
    FileDialogRequest request;
    request.initialfolder = initialfolder;
    const std::pair<std::string, std::string> dbx{"Outlook Express archive files (*.dbx)", "*.dbx"};
    // Every file: on this system "*.*" would leave out the names without a
    // dot, which mbox files and Thunderbird's folders mostly have.
    const std::pair<std::string, std::string> all{"All files (*.*)", "*"};
    if (!contacts) {
        request.filters = {dbx, all};
        return request;
    }
    // Mail programs name their mbox files without an extension ("Inbox",
    // "Sent"): those are offered with the rest.
    request.filters = {
        {"Mail files (*.dbx *.pst *.ost *.mbox *.mbx *.eml *.emlx *.msg, files without extension)",
         "*.dbx *.pst *.ost *.mbox *.mbx *.eml *.emlx *.msg *."},
        dbx,
        all};
    request.acceptfolder = true;
    return request;
}

}  // namespace pellacot
