#pragma once
// The exclude filter on the input page: the specific items with their box
// and list, the Standard and Default buttons, Doubles, the length limit and
// the filter name with Save. The filter lives only in these controls; the
// window reads it from here when a run starts and loads and saves filter
// files through the routines below.

#include "filter/filterfile.hpp"

#include <QGroupBox>
#include <QList>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pellacot {

class Desktop;
class TMYcustomhistory;

class FilterPanel : public QGroupBox {
    Q_OBJECT
public:
    // filterfolder gives the Filter folder setting as it is now; selecthistory
    // is the history of File > Filter > Select, which a save adds its path to.
    FilterPanel(Desktop& desktop, std::function<std::string()> filterfolder, TMYcustomhistory* selecthistory,
                QWidget* parent = nullptr);

    ExcludeFilter currentfilter() const;
    // Whether the user set the length limit since the default filter was
    // last applied: changed its switch or limit, or loaded a filter file.
    bool lengthlimitset() const { return longerset_; }
    // The default filter's values; the items are emptied.
    void applydefaults();
    // Writes the filter to path and tells so in the status bar, or shows why it could not.
    void filtersave(const std::string& path);
    // Loads the filter file at path into the controls, or shows why it cannot be used.
    void opendbxfilter(const std::string& path);
    // Whether path holds a filter file; otherwise the reason has been shown.
    bool isfilterfile(const std::string& path);
    void setfiltername(const std::string& name);
    // The controls that take the focus, in tab order.
    QList<QWidget*> taborder() const;

signals:
    void status(const QString& text);

private:
    void filteritemtoaddEChange();
    void addfilteritemBClick();
    void RemoveBClick();
    void longerEChange();
    void deffilterBClick();
    void stdfilterBClick();
    void FiltersaveBClick();
    void FilterSaveStdBClick();
    void filternameEChange();
    void whatsthis3Click();
    void Whatsthis4Click();
    void Whatsthis5Click();
    void Whatsthis6Click();
    void Whatsthis7Click();
    void Whatsthis8Click();
    void Whatsthis9Click();

    void setlongertext(const std::string& text);
    std::string filterfilepath(const std::string& name) const;
    std::optional<FilterFileText> readvalidfilter(const std::string& path);

    Desktop& desktop_;
    bool longerset_ = false;
    std::function<std::string()> filterfolder_;
    TMYcustomhistory* selecthistory_;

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
};

}  // namespace pellacot
