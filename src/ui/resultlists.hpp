#pragma once
// The Output page: Run, Cancel, Sort and Clear all, the found and the
// excluded list, Add anyway and the progress bar. During a scan new entries
// wait in batches and the bar's position waits too, until the window next
// handles its events (flush); so a run does not spend its time drawing.
//
// A found entry is an address, written to the output file, and the text the
// list shows for it, which is the address itself unless told otherwise.

#include "common/contact.hpp"
#include "ui/entrylist.hpp"
#include "ui/windowrun.hpp"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QTableView;
class QProgressBar;
class QPushButton;

namespace pellacot {

class Desktop;

class ResultLists : public QWidget {
    Q_OBJECT
public:
    // outputpath and separatorcode give the output path box and the
    // Separator setting as they are at the moment they are asked for.
    ResultLists(Desktop& desktop, std::function<std::string()> outputpath,
                std::function<std::string()> separatorcode, QWidget* parent = nullptr);

    // The run's side.
    void setbuttons(RunButtons state);
    void setprogressrange(std::int64_t maximum);
    void setprogress(std::int64_t position);
    void found(const std::string& address, const std::string& shown = {});
    void excluded(const std::string& entry);
    // Many at once, in order; the vectors are taken.
    void foundmany(std::vector<ListEntry>&& entries);
    void excludedmany(std::vector<ListEntry>&& entries);
    // Puts the waiting entries into the lists and the bar at its position.
    void flush();
    // Shows each found entry as the text shownof gives for its row and
    // address (an empty text: as it is).
    void renamefound(const std::function<std::string(std::size_t row, const std::string& address)>& shownof);

    // After a run that read messages, the found side shows these records as
    // a table (sortable, narrowed by a filter box) in place of the list; a
    // new run or Clear all brings the list back.
    void showcontacts(std::vector<Contact> contacts);
    bool showingcontacts() const;
    // The records as the table shows them: its order, its filter, its removals.
    std::vector<Contact> showncontacts() const;

    // The line that says which kind of run Run makes.
    void setmode(const QString& text);

    // The addresses of the found list, in the order shown.
    std::vector<std::string> foundaddresses() const;
    int foundcount() const;
    // The found list's entries (those a flush has shown), in the order shown.
    const std::deque<ListEntry>& foundentries() const;

signals:
    void runclicked();
    void cancelclicked();
    // Clear all emptied both lists.
    void cleared();
    void status(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sortBClick();
    void ClearoutputBClick();
    void addanywayBClick();
    void FoundLDblClick();
    void Whatsthis1Click();
    void Whatsthis10Click();

    void insertsorted(ListEntry entry);
    void showlist();
    void copycontacts();
    void removecontacts();
    void showprogress();

    Desktop& desktop_;
    std::function<std::string()> outputpath_;
    std::function<std::string()> separatorcode_;

    bool foundsorted_ = false;
    bool batched_ = false;
    int progressshift_ = 0;
    std::int64_t pendingprogress_ = 0;

    QPushButton* RunB;
    QPushButton* CancelB;
    QPushButton* sortB;
    QPushButton* ClearoutputB;
    QLabel* ModeL;
    QLabel* FoundL;
    EntryListModel* found_;
    EntryListView* foundLB;
    QWidget* FoundContacts;
    QLineEdit* contactsfilterE;
    QTableView* foundTV;
    class ContactsModel* contacts_;
    class ContactsView* contactsview_;
    QLabel* Label2;
    EntryListModel* excluded_;
    EntryListView* excludedLB;
    QPushButton* addanywayB;
    QProgressBar* outputPB;
};

}  // namespace pellacot
