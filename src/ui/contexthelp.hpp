#pragma once
// The "What's this?" texts of the main window's pop-up menus.

namespace pellacot::contexthelp {

inline constexpr const char* dbxfile =
    "Enter here the complete path and file name of the dbx-file you want to use or simply use the file menu "
    "to "
    "browse for it and to enter it automatically.";
inline constexpr const char* excludegroup =
    "Use the exclude filter to prevent some items (like your own email-address) to be written to the "
    "output-file. You can exclude double emails and long emails too.";
inline constexpr const char* filteritems =
    "You can exclude specific items from the output file. Your own email-address is a typical example. Also "
    "addresses from servers which bounce back sent emails can be entered here (for example postmaster@ and "
    "mailer-daemon...) .";
inline constexpr const char* standardbutton =
    "Hit this button to load all your most preferred filter settings at once.";
inline constexpr const char* defaultbutton =
    "Hit this button to load the initial filter settings proposed by the software maker.";
inline constexpr const char* savestandardbutton =
    "Hit this button to save all your most preferred filter settings at once.";
inline constexpr const char* savebutton =
    "Hit this button to save the actual filter settings. Do not forget to enter a name for your filter (eg "
    "project_1_filter).";
inline constexpr const char* filtername =
    "If you want to save the actual filter settings to use them later again, then enter here a name. While "
    "you "
    "type you will see in the status bar how the filter will be saved when you hit the save button.";
inline constexpr const char* outputfile =
    "Enter here the complete path and file name of the output-file where the found emails will be written to "
    "or simply use the file menu to select it and to enter it automatically.";
inline constexpr const char* outputpage =
    "Hit the run button to start searching email-adresses. They will be shown in the left pane while they "
    "are "
    "found and while they are being written to the output file. In the right pane the addresses are shown, "
    "which are excluded from the output file caused by eventual filter settings. If you happen to see an "
    "address which you want to add anyway, then click the add-anyway-button and it will be added to the end "
    "of the output file.";
inline constexpr const char* addanyway =
    "Click first on an item in the excluded list box and then click this button to move the item anyway to "
    "the found list and output file";

}  // namespace pellacot::contexthelp
