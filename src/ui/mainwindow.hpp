#pragma once
// The program's one working window: two pages (input data, output), the
// main menu with its five history menus, the status bar and the context help.
// The exclude filter (FilterPanel) and the Output page with the result lists
// (ResultLists) are widgets of their own; the work itself lives in the core.
// This class puts them together, answers the menus and runs the harvest
// through the window's run adapter (windowrun.hpp), as its RunHost.
//
// Controls, menus and actions carry their design names as object names
// (findChild<QLineEdit*>("DBXE")).

#include "settings/settings.hpp"
#include "ui/flushingdesktop.hpp"
#include "ui/windowrun.hpp"

#include <QDropEvent>
#include <QMainWindow>
#include <QMargins>
#include <QMimeData>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace pellacot {

class FilterPanel;
class ResultLists;
class StatusText;
class TAboutF;
class TsepF;
class TMYcustomhistory;

inline constexpr const char* websiteaddress = "https://pellacot.org/";
inline constexpr const char* helpfilename = "pellacot.html";

class TmainF : public QMainWindow, public RunHost {
    Q_OBJECT
public:
    // programfolder holds the settings and history files; helpfolder is where
    // the manual is installed (the executable's folder).
    // outputfolder: where output files are proposed until the user chooses a
    // folder (none: the program folder).
    TmainF(std::string programfolder, std::string helpfolder, Desktop& desktop,
           std::optional<std::string> outputfolder = std::nullopt, QWidget* parent = nullptr);
    ~TmainF() override;

    // Creates the About box and the Output kind dialog, in that order, after the window.
    void createdialogs();
    // After a fatal error the window closes without saving the settings.
    void closewithoutsaving();

    const Settings& currentsettings() const { return settings; }
    QString statustext() const;
    bool running() const { return runflags.running; }
    // From the click on Run until the run has ended on its thread and the
    // window shows all it told (running() clears at Cancel already).
    bool runactive() const;
    // Each step of a run handled by the window before the run goes on (tests).
    void setlockstep(bool on);
    static QString quickhelptext();

    // RunHost: what a run tells the window.
    Desktop& desktop() override { return desktop_; }
    RunFlags& flags() override { return runflags; }
    void disableitems() override;
    void enableitems() override;
    void setbuttons(RunButtons state) override;
    void addhistory(History which, const std::string& path) override;
    void setstatus(const std::string& text) override;
    void setprogressrange(std::int64_t maximum) override;
    void setprogress(std::int64_t position) override;
    void found(const std::string& address, const std::string& name) override;
    void excluded(const std::string& entry) override;
    void foundmany(std::vector<FoundEntry>& entries) override;
    void excludedmany(std::vector<std::string>& entries) override;
    // How the found list shows an address the messages gave a name: "Name <address>".
    static std::string foundentry(const std::string& address, const std::string& name);
    // The run works on a thread of its own and the window handles its events
    // as always: nothing to pump (a test's window may watch the pumps in lockstep).
    void pump() override {}
    std::string currentoutputpath() override;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildinputpage();
    void showmode();
    // A dropped mail file or (contacts mode) folder; nothing for anything else.
    std::optional<std::string> droppedmailbox(const QMimeData* data);
    bool dragmailbox(QDropEvent* e, bool drop);
    void buildmenus();
    void buildhistories();
    void placeonscreen();
    void FormCreate();
    void FormShow();
    bool FormClose();
    void FormKeyPress(char& key);
    void FormClick();

    // The run (mainwindow_run.cpp).
    void RunBClick();
    void CancelBClick();
    void runended();
    void showrunresult(RunResult result);

    // Output file and remembered folders (mainwindow_files.cpp).
    void outputEChange();
    void outputselectBrowseMIClick();
    void outopenbrowseMIClick();
    void MYoutputhistory1itemclicked(const std::string& str);
    void MYoutputhistory2itemclicked(const std::string& str);
    void FilterSelectBrowseMIClick();
    void FilterSaveBrowseMIClick();
    void MYfilterhistory1itemclicked(const std::string& str);
    void MYfilterhistory2itemclicked(const std::string& str);
    void DBXfolder1Click();
    void Filterfolder1Click();
    void Outputfolder1Click();
    void OutputsepMIClick();
    void setoutputpath(const std::string& path);
    void addtooutputhistories(const std::string& path);
    void addtofilterhistories(const std::string& path);

    // Contacts mode and the export of the found list (mainwindow_contacts.cpp).
    void ContactsMIClick();
    void BodiesMIClick();
    void knownbrowseBClick();
    void rememberknownbook();
    void PeopleMIClick();
    void OwnerMIClick();
    void ExportMIClick();
    void keepfoundcontacts(std::vector<Contact> contacts);
    std::vector<Contact> foundcontacts() const;
    std::vector<Contact> inlistorder(std::vector<Contact>& records) const;
    // Whether the found list holds exactly these records' addresses, in their order.
    bool listedinorder(const std::vector<Contact>& records) const;
    void savemore();

    // Mailbox choice, Help menu and exits.
    void DBXBrowseMIClick();
    void dbxbrowseBClick();
    void MYdbxhistory1itemclicked(const std::string& str);
    void Quickhelp1Click();
    void Contents1Click();
    void Gotowebsite1Click();
    void AboutMIClick();
    void ExitMIClick();
    void Exit2Click();
    void displayhint(const QString& hint);
    void HelpClick();
    void Whatsthis2Click();

    Desktop& realdesktop_;
    FlushingDesktop desktop_;
    std::string programfolder_;
    std::string helpfolder_;
    std::optional<std::string> defaultoutputfolder_;
    Settings settings;
    MoreSettings more_;
    RunFlags runflags;
    // What the last run knew of each address it kept (names, messages, dates).
    std::vector<Contact> lastcontacts_;
    bool firstshow_ = true;
    QMargins placedframe_;
    QWidget* pagearea_ = nullptr;  // the margins around the pages, inside the scroll area  // the frame the
                                   // window was last placed with
    bool closeafterrun_ = false;
    bool skipclosingsteps_ = false;
    class RunThread* runner_ = nullptr;
    bool runcontacts_ = false;  // the run under way reads messages
    std::vector<QPointer<QAction>> lockedactions_;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    ResultLists* results_ = nullptr;
    FilterPanel* filter_ = nullptr;
    StatusText* Stb1 = nullptr;
    QGroupBox* DbxGB = nullptr;
    QLineEdit* DBXE = nullptr;
    QPushButton* dbxbrowseB = nullptr;
    QGroupBox* OutputGB = nullptr;
    QLineEdit* outputE = nullptr;
    QGroupBox* KnownGB = nullptr;
    QLineEdit* KnownE = nullptr;
    QPushButton* knownbrowseB = nullptr;

    QMenu* FileMI = nullptr;
    QMenu* SelectDBX1 = nullptr;
    QMenu* FilterSelectMI = nullptr;
    QMenu* FilterSaveasMI = nullptr;
    QMenu* OutputSelectMI = nullptr;
    QMenu* OutputOpenMI = nullptr;
    QMenu* OptionsMI = nullptr;
    QAction* ExitMI = nullptr;
    QAction* ExportMI = nullptr;
    QAction* ContactsMI = nullptr;
    QAction* BodiesMI = nullptr;
    QAction* PeopleMI = nullptr;
    QAction* OwnerMI = nullptr;

    TMYcustomhistory* MYdbxhistory1 = nullptr;
    TMYcustomhistory* MYfilterhistory1 = nullptr;
    TMYcustomhistory* MYfilterhistory2 = nullptr;
    TMYcustomhistory* MYoutputhistory1 = nullptr;
    TMYcustomhistory* MYoutputhistory2 = nullptr;

    TAboutF* AboutF = nullptr;
    TsepF* sepF = nullptr;
};

}  // namespace pellacot
