#pragma once
// The program's one working window: two pages (input data, output), the
// main menu with its five history menus, the status bar and the context help.
// The work itself lives in the core; this class moves values between its
// controls and the core and shows the results.

#include "filter/filterfile.hpp"
#include "settings/settings.hpp"
#include "ui/windowrun.hpp"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace pellacot {

class Desktop;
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
    TmainF(std::string programfolder, std::string helpfolder, Desktop& desktop, QWidget* parent = nullptr);
    ~TmainF() override;

    // Creates the About box and the Output kind dialog, in that order, after the window.
    void createdialogs();
    // After a fatal error the window closes without saving the settings.
    void closewithoutsaving();

    const Settings& currentsettings() const { return settings; }
    QString statustext() const;
    bool running() const { return runflags.running; }

    // RunHost
    Desktop& desktop() override { return desktop_; }
    RunFlags& flags() override { return runflags; }
    void disableitems() override;
    void enableitems() override;
    void setbuttons(RunButtons state) override;
    void addhistory(History which, const std::string& path) override;
    void setstatus(const std::string& text) override;
    void setprogressrange(std::int64_t maximum) override;
    void setprogress(std::int64_t position) override;
    void found(const std::string& address) override;
    void excluded(const std::string& entry) override;
    void pump() override;
    std::string currentoutputpath() override;

    // The pop-up of the nearest control that has one, from w outward.
    QMenu* contexthelpfor(QWidget* w) const;
    static QString quickhelptext();

    // Pages and controls.
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QLabel* Stb1;
    QGroupBox* DbxGB;
    QLineEdit* DBXE;
    QPushButton* dbxbrowseB;
    QGroupBox* ExcludeGB;
    QFrame* Panel1;
    QCheckBox* FilteritemsCB;
    QLineEdit* filteritemtoaddE;
    QPushButton* addfilteritemB;
    QPushButton* RemoveB;
    QListWidget* filteritemsLB;
    QPushButton* stdfilterB;
    QPushButton* deffilterB;
    QCheckBox* doublesCB;
    QFrame* Panel2;
    QCheckBox* longerCB;
    QLineEdit* longerE;
    QPushButton* FilterSaveStdB;
    QLabel* FilternameL;
    QPushButton* FiltersaveB;
    QLineEdit* filternameE;
    QGroupBox* OutputGB;
    QLineEdit* outputE;
    QPushButton* RunB;
    QPushButton* CancelB;
    QPushButton* sortB;
    QPushButton* ClearoutputB;
    QLabel* FoundL;
    QListWidget* foundLB;
    QLabel* Label2;
    QListWidget* excludedLB;
    QPushButton* addanywayB;
    QProgressBar* outputPB;

    // Main menu.
    QMenu* FileMI;
    QMenu* SelectDBX1;
    QAction* DBXBrowseMI;
    QMenu* SelectFilter1;
    QMenu* FilterSelectMI;
    QAction* FilterSelectBrowseMI;
    QMenu* FilterSaveasMI;
    QAction* FilterSaveBrowseMI;
    QMenu* OutputMI;
    QMenu* OutputSelectMI;
    QAction* outputselectBrowseMI;
    QMenu* OutputOpenMI;
    QAction* outopenbrowseMI;
    QAction* Exit2;
    QMenu* OptionsMI;
    QAction* DBXfolder1;
    QAction* Filterfolder1;
    QAction* Outputfolder1;
    QAction* OutputsepMI;
    QMenu* Help1;
    QAction* Quickhelp1;
    QAction* Contents1;
    QAction* Gotowebsite1;
    QAction* AboutMI;
    QAction* ExitMI;

    TMYcustomhistory* MYdbxhistory1;
    TMYcustomhistory* MYfilterhistory1;
    TMYcustomhistory* MYfilterhistory2;
    TMYcustomhistory* MYoutputhistory1;
    TMYcustomhistory* MYoutputhistory2;

    TAboutF* AboutF = nullptr;
    TsepF* sepF = nullptr;

    // Handlers, named after their control and event.
    void RunBClick();
    void CancelBClick();
    void addanywayBClick();
    void sortBClick();
    void ClearoutputBClick();
    void FoundLDblClick();
    void outputEChange();
    void outputselectBrowseMIClick();
    void outopenbrowseMIClick();
    void MYoutputhistory1itemclicked(const std::string& str);
    void MYoutputhistory2itemclicked(const std::string& str);

    void filteritemtoaddEChange();
    void addfilteritemBClick();
    void RemoveBClick();
    void longerEChange();
    void deffilterBClick();
    void stdfilterBClick();
    void FiltersaveBClick();
    void FilterSaveStdBClick();
    void filternameEChange();
    void FilterSelectBrowseMIClick();
    void FilterSaveBrowseMIClick();
    void MYfilterhistory1itemclicked(const std::string& str);
    void MYfilterhistory2itemclicked(const std::string& str);
    void filtersave(const std::string& path);
    void opendbxfilter(const std::string& path);

    void DBXfolder1Click();
    void Filterfolder1Click();
    void Outputfolder1Click();
    void OutputsepMIClick();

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
    // "What's this?" of the pop-up menus.
    void HelpClick();
    void Whatsthis1Click();
    void Whatsthis2Click();
    void whatsthis3Click();
    void Whatsthis4Click();
    void Whatsthis5Click();
    void Whatsthis6Click();
    void Whatsthis7Click();
    void Whatsthis8Click();
    void Whatsthis9Click();
    void Whatsthis10Click();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void flushlists();
    void buildinputpage();
    void buildoutputpage();
    void buildmenus();
    void buildcontexthelp();
    void buildhistories();
    void FormCreate();
    void FormShow();
    bool FormClose();
    void setlongertext(const std::string& text);
    void setfiltername(const std::string& name);
    void setoutputpath(const std::string& path);
    ExcludeFilter currentfilter() const;
    std::string filterfilepath(const std::string& name) const;
    void addtofilterhistories(const std::string& path);
    void addtooutputhistories(const std::string& path);
    // The filter file at path, or nothing after telling why it cannot be used.
    std::optional<FilterFileText> readvalidfilter(const std::string& path);

    Desktop& desktop_;
    std::string programfolder_;
    std::string helpfolder_;
    Settings settings;
    RunFlags runflags;
    bool firstshow_ = true;
    bool foundsorted_ = false;
    bool closeafterrun_ = false;
    bool skipclosingsteps_ = false;
    int progressshift_ = 0;
    std::int64_t pendingprogress_ = 0;
    bool listsbatched_ = false;
    QStringList pendingfound_;
    QStringList pendingexcluded_;
    int pumpcalls_ = 0;
    QElapsedTimer pumpclock_;
    std::map<QWidget*, QMenu*> contexthelp_;
    std::vector<QPointer<QAction>> lockedactions_;
};

}  // namespace pellacot
