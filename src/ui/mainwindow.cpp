#include "ui/mainwindow.hpp"

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "common/strings.hpp"
#include "ui/aboutdialog.hpp"
#include "ui/closeonescape.hpp"
#include "ui/contexthelp.hpp"
#include "ui/mycustomhistory.hpp"
#include "ui/qtstrings.hpp"
#include "ui/sepdialog.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pellacot {

TmainF::TmainF(std::string programfolder, std::string helpfolder, Desktop& desktop, QWidget* parent)
    : QMainWindow(parent),
      desktop_(desktop),
      programfolder_(std::move(programfolder)),
      helpfolder_(std::move(helpfolder)) {
    // A malformed separator code, wherever it is decoded, closes the window
    // without saving the settings that hold it.
    desktop_.setonfatal([this] { closewithoutsaving(); });
    setWindowTitle("Pellacot");
    move(239, 133);
    resize(749, 522);
    setMinimumSize(640, 476);

    auto* central = new QWidget(this);
    auto* centrallayout = new QVBoxLayout(central);
    centrallayout->setContentsMargins(8, 16, 20, 10);
    PageControl1 = new QTabWidget(central);
    PageControl1->setFont(QFont("Arial", 8));
    centrallayout->addWidget(PageControl1);
    setCentralWidget(central);

    Stb1 = new QLabel(this);
    Stb1->setTextFormat(Qt::PlainText);
    Stb1->setMinimumWidth(1);
    statusBar()->addWidget(Stb1, 1);
    statusBar()->setSizeGripEnabled(true);

    buildinputpage();
    buildoutputpage();
    buildmenus();
    buildcontexthelp();
    buildhistories();

    qApp->installEventFilter(this);
    FormCreate();
}

TmainF::~TmainF() {
    desktop_.setonfatal({});
    qApp->removeEventFilter(this);
}

void TmainF::buildinputpage() {
    TabSheet1 = new QWidget;
    PageControl1->addTab(TabSheet1, "Input data");
    auto* page = new QVBoxLayout(TabSheet1);

    DbxGB = new QGroupBox("DBX File", TabSheet1);
    auto* dbxrow = new QHBoxLayout(DbxGB);
    DBXE = new QLineEdit(DbxGB);
    dbxbrowseB = new QPushButton("...", DbxGB);
    dbxbrowseB->setFixedSize(25, 17);
    dbxrow->addWidget(DBXE, 1);
    dbxrow->addWidget(dbxbrowseB);
    DbxGB->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->addWidget(DbxGB);

    ExcludeGB = new QGroupBox("Exclude Filter", TabSheet1);
    auto* exclude = new QGridLayout(ExcludeGB);

    Panel1 = new QFrame(ExcludeGB);
    auto* panel1 = new QGridLayout(Panel1);
    panel1->setContentsMargins(0, 0, 0, 0);
    FilteritemsCB = new QCheckBox("Specific items", Panel1);
    filteritemtoaddE = new QLineEdit(Panel1);
    addfilteritemB = new QPushButton("Add", Panel1);
    RemoveB = new QPushButton("Remove", Panel1);
    filteritemsLB = new QListWidget(Panel1);
    panel1->addWidget(FilteritemsCB, 0, 0);
    panel1->addWidget(filteritemtoaddE, 0, 1);
    panel1->addWidget(addfilteritemB, 0, 2);
    panel1->addWidget(RemoveB, 0, 3);
    panel1->addWidget(filteritemsLB, 1, 0, 1, 4);
    panel1->setColumnStretch(1, 1);
    panel1->setRowStretch(1, 1);

    auto* right = new QVBoxLayout;
    auto* buttonsrow = new QHBoxLayout;
    stdfilterB = new QPushButton("Standard", ExcludeGB);
    deffilterB = new QPushButton("Default", ExcludeGB);
    buttonsrow->addWidget(stdfilterB);
    buttonsrow->addWidget(deffilterB);
    right->addLayout(buttonsrow);
    doublesCB = new QCheckBox("Doubles", ExcludeGB);
    right->addWidget(doublesCB);
    Panel2 = new QFrame(ExcludeGB);
    auto* panel2 = new QVBoxLayout(Panel2);
    panel2->setContentsMargins(0, 0, 0, 0);
    longerCB = new QCheckBox("Longer than ... characters", Panel2);
    longerE = new QLineEdit(Panel2);
    longerE->setFixedWidth(49);
    panel2->addWidget(longerCB);
    panel2->addWidget(longerE);
    right->addWidget(Panel2);
    FilterSaveStdB = new QPushButton("Save as standard", ExcludeGB);
    right->addWidget(FilterSaveStdB);
    right->addStretch(1);

    auto* bottom = new QHBoxLayout;
    FilternameL = new QLabel("Filter name:", ExcludeGB);
    filternameE = new QLineEdit(ExcludeGB);
    FiltersaveB = new QPushButton("Save", ExcludeGB);
    bottom->addWidget(FilternameL);
    bottom->addWidget(filternameE, 1);
    bottom->addWidget(FiltersaveB);

    exclude->addWidget(Panel1, 0, 0);
    exclude->addLayout(right, 0, 1);
    exclude->addLayout(bottom, 1, 0, 1, 2);
    exclude->setColumnStretch(0, 1);
    exclude->setRowStretch(0, 1);
    page->addWidget(ExcludeGB, 1);

    OutputGB = new QGroupBox("Output File", TabSheet1);
    auto* outputrow = new QHBoxLayout(OutputGB);
    outputE = new QLineEdit(OutputGB);
    outputrow->addWidget(outputE);
    OutputGB->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->addWidget(OutputGB);

    setTabOrder(DBXE, dbxbrowseB);
    setTabOrder(dbxbrowseB, FilteritemsCB);
    setTabOrder(FilteritemsCB, filteritemtoaddE);
    setTabOrder(filteritemtoaddE, addfilteritemB);
    setTabOrder(addfilteritemB, RemoveB);
    setTabOrder(RemoveB, filteritemsLB);
    setTabOrder(filteritemsLB, stdfilterB);
    setTabOrder(stdfilterB, deffilterB);
    setTabOrder(deffilterB, doublesCB);
    setTabOrder(doublesCB, longerCB);
    setTabOrder(longerCB, longerE);
    setTabOrder(longerE, FilterSaveStdB);
    setTabOrder(FilterSaveStdB, filternameE);
    setTabOrder(filternameE, FiltersaveB);
    setTabOrder(FiltersaveB, outputE);

    connect(dbxbrowseB, &QPushButton::clicked, this, &TmainF::dbxbrowseBClick);
    connect(filteritemtoaddE, &QLineEdit::textChanged, this, &TmainF::filteritemtoaddEChange);
    connect(addfilteritemB, &QPushButton::clicked, this, &TmainF::addfilteritemBClick);
    connect(RemoveB, &QPushButton::clicked, this, &TmainF::RemoveBClick);
    connect(longerE, &QLineEdit::textChanged, this, &TmainF::longerEChange);
    connect(deffilterB, &QPushButton::clicked, this, &TmainF::deffilterBClick);
    connect(stdfilterB, &QPushButton::clicked, this, &TmainF::stdfilterBClick);
    connect(FiltersaveB, &QPushButton::clicked, this, &TmainF::FiltersaveBClick);
    connect(FilterSaveStdB, &QPushButton::clicked, this, &TmainF::FilterSaveStdBClick);
    connect(filternameE, &QLineEdit::textChanged, this, &TmainF::filternameEChange);
    connect(outputE, &QLineEdit::textChanged, this, &TmainF::outputEChange);
}

void TmainF::buildoutputpage() {
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet2, "Output");
    auto* page = new QGridLayout(TabSheet2);

    auto* buttons = new QHBoxLayout;
    RunB = new QPushButton("&Run", TabSheet2);
    CancelB = new QPushButton("&Cancel", TabSheet2);
    sortB = new QPushButton("&Sort", TabSheet2);
    ClearoutputB = new QPushButton("Clear &all", TabSheet2);
    buttons->addWidget(RunB);
    buttons->addWidget(CancelB);
    buttons->addWidget(sortB);
    buttons->addStretch(1);
    buttons->addWidget(ClearoutputB);
    page->addLayout(buttons, 0, 0, 1, 2);

    FoundL = new QLabel("Found (added to output-file)", TabSheet2);
    FoundL->setToolTip("Double-click to open the output file");
    foundLB = new QListWidget(TabSheet2);
    foundLB->setFixedWidth(260);
    Label2 = new QLabel("Excluded", TabSheet2);
    excludedLB = new QListWidget(TabSheet2);
    excludedLB->setSelectionMode(QAbstractItemView::SingleSelection);
    // One line of text per entry: the lists need not measure every row after a batch of additions.
    // Long lists are laid out in batches between events, so that a growing
    // list does not hold up the window during a run.
    for (QListWidget* list : {foundLB, excludedLB}) {
        list->setUniformItemSizes(true);
        list->setLayoutMode(QListView::Batched);
        list->setBatchSize(2000);
    }
    addanywayB = new QPushButton("&Add anyway", TabSheet2);
    outputPB = new QProgressBar(TabSheet2);
    outputPB->setRange(0, 100);
    outputPB->setValue(0);

    page->addWidget(FoundL, 1, 0);
    page->addWidget(foundLB, 2, 0, 2, 1);
    page->addWidget(Label2, 1, 1);
    page->addWidget(excludedLB, 2, 1);
    page->addWidget(addanywayB, 3, 1, Qt::AlignLeft);
    page->addWidget(outputPB, 4, 0, 1, 2);
    page->setColumnStretch(1, 1);
    page->setRowStretch(2, 1);

    CancelB->setEnabled(false);
    sortB->setEnabled(false);
    ClearoutputB->setEnabled(false);
    addanywayB->setEnabled(false);

    setTabOrder(RunB, CancelB);
    setTabOrder(CancelB, sortB);
    setTabOrder(sortB, ClearoutputB);
    setTabOrder(ClearoutputB, foundLB);
    setTabOrder(foundLB, excludedLB);
    setTabOrder(excludedLB, outputPB);
    setTabOrder(outputPB, addanywayB);

    connect(RunB, &QPushButton::clicked, this, &TmainF::RunBClick);
    connect(CancelB, &QPushButton::clicked, this, &TmainF::CancelBClick);
    connect(sortB, &QPushButton::clicked, this, &TmainF::sortBClick);
    connect(ClearoutputB, &QPushButton::clicked, this, &TmainF::ClearoutputBClick);
    connect(addanywayB, &QPushButton::clicked, this, &TmainF::addanywayBClick);
    FoundL->installEventFilter(this);
}

void TmainF::buildmenus() {
    QMenuBar* bar = menuBar();
    FileMI = bar->addMenu("&File");
    FileMI->menuAction()->setStatusTip("Entering file menu...");
    SelectDBX1 = FileMI->addMenu("&DBX");
    DBXBrowseMI = SelectDBX1->addAction("&Browse...");
    SelectFilter1 = FileMI->addMenu("&Filter");
    FilterSelectMI = SelectFilter1->addMenu("Selec&t");
    FilterSelectBrowseMI = FilterSelectMI->addAction("&Browse...");
    FilterSaveasMI = SelectFilter1->addMenu("&Save as...");
    FilterSaveBrowseMI = FilterSaveasMI->addAction("&Browse...");
    OutputMI = FileMI->addMenu("&Output");
    OutputSelectMI = OutputMI->addMenu("&Select");
    outputselectBrowseMI = OutputSelectMI->addAction("&Browse...");
    OutputOpenMI = OutputMI->addMenu("&Open");
    outopenbrowseMI = OutputOpenMI->addAction("&Browse...");
    FileMI->addSeparator();
    Exit2 = FileMI->addAction("E&xit");

    OptionsMI = bar->addMenu("&Options");
    OptionsMI->menuAction()->setStatusTip("Entering options menu...");
    DBXfolder1 = OptionsMI->addAction("&DBX folder");
    DBXfolder1->setShortcut(QKeySequence("Ctrl+D"));
    Filterfolder1 = OptionsMI->addAction("&Filter folder");
    Filterfolder1->setShortcut(QKeySequence("Ctrl+F"));
    Outputfolder1 = OptionsMI->addAction("&Output folder");
    Outputfolder1->setShortcut(QKeySequence("Ctrl+O"));
    OutputsepMI = OptionsMI->addAction("Output &kind...");
    OutputsepMI->setShortcut(QKeySequence("Ctrl+K"));

    Help1 = bar->addMenu("&Help");
    Help1->menuAction()->setStatusTip("Entering help menu...");
    Quickhelp1 = Help1->addAction("&Quick help");
    Contents1 = Help1->addAction("&Contents");
    Contents1->setShortcut(QKeySequence(Qt::Key_F1));
    Gotowebsite1 = Help1->addAction("&Go to website");

    AboutMI = bar->addAction("&About");
    ExitMI = bar->addAction("E&xit");
    ExitMI->setStatusTip("Exits the program");

    // Shortcuts work without opening the menu, from anywhere in the window.
    for (QAction* a : {DBXfolder1, Filterfolder1, Outputfolder1, OutputsepMI, Contents1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    connect(DBXBrowseMI, &QAction::triggered, this, &TmainF::DBXBrowseMIClick);
    connect(FilterSelectBrowseMI, &QAction::triggered, this, &TmainF::FilterSelectBrowseMIClick);
    connect(FilterSaveBrowseMI, &QAction::triggered, this, &TmainF::FilterSaveBrowseMIClick);
    connect(outputselectBrowseMI, &QAction::triggered, this, &TmainF::outputselectBrowseMIClick);
    connect(outopenbrowseMI, &QAction::triggered, this, &TmainF::outopenbrowseMIClick);
    connect(Exit2, &QAction::triggered, this, &TmainF::Exit2Click);
    connect(DBXfolder1, &QAction::triggered, this, &TmainF::DBXfolder1Click);
    connect(Filterfolder1, &QAction::triggered, this, &TmainF::Filterfolder1Click);
    connect(Outputfolder1, &QAction::triggered, this, &TmainF::Outputfolder1Click);
    connect(OutputsepMI, &QAction::triggered, this, &TmainF::OutputsepMIClick);
    connect(Quickhelp1, &QAction::triggered, this, &TmainF::Quickhelp1Click);
    connect(Contents1, &QAction::triggered, this, &TmainF::Contents1Click);
    connect(Gotowebsite1, &QAction::triggered, this, &TmainF::Gotowebsite1Click);
    connect(AboutMI, &QAction::triggered, this, &TmainF::AboutMIClick);
    connect(ExitMI, &QAction::triggered, this, &TmainF::ExitMIClick);
}

void TmainF::buildcontexthelp() {
    struct Help {
        QWidget* control;
        const char* caption;
        void (TmainF::*handler)();
    };
    const Help helps[] = {
        {DbxGB, "&What's this?", &TmainF::HelpClick},
        {ExcludeGB, "&What's this?", &TmainF::whatsthis3Click},
        {Panel1, "&What's this?", &TmainF::Whatsthis4Click},
        {stdfilterB, "&What's this?", &TmainF::Whatsthis5Click},
        {deffilterB, "&What's this?", &TmainF::Whatsthis6Click},
        {FilterSaveStdB, "&What's this", &TmainF::Whatsthis7Click},
        {FiltersaveB, "&What's this?", &TmainF::Whatsthis8Click},
        {filternameE, "&What's this?", &TmainF::Whatsthis9Click},
        {OutputGB, "&What's this?", &TmainF::Whatsthis2Click},
        {TabSheet2, "&What's this?", &TmainF::Whatsthis10Click},
        {addanywayB, "&What's this?", &TmainF::Whatsthis1Click},
    };
    for (const Help& help : helps) {
        auto* menu = new QMenu(this);
        connect(menu->addAction(help.caption), &QAction::triggered, this, help.handler);
        contexthelp_[help.control] = menu;
    }
    // Every control of the pages shows the pop-up of its nearest container.
    for (QWidget* page : {TabSheet1, TabSheet2}) {
        page->installEventFilter(this);
        for (QWidget* child : page->findChildren<QWidget*>()) child->installEventFilter(this);
    }
}

void TmainF::buildhistories() {
    struct Menu {
        TMYcustomhistory*& history;
        QMenu* host;
        const char* histname;
        const char* maxhistname;
        void (TmainF::*clicked)(const std::string&);
    };
    const Menu menus[] = {
        {MYdbxhistory1, SelectDBX1, "dbx.his", "dbxmax.his", &TmainF::MYdbxhistory1itemclicked},
        {MYfilterhistory1, FilterSelectMI, "filter.his", "filtermax.his",
         &TmainF::MYfilterhistory1itemclicked},
        {MYfilterhistory2, FilterSaveasMI, "filter2.his", "filter2max.his",
         &TmainF::MYfilterhistory2itemclicked},
        {MYoutputhistory1, OutputSelectMI, "output.his", "outputmax.his",
         &TmainF::MYoutputhistory1itemclicked},
        {MYoutputhistory2, OutputOpenMI, "output2.his", "outputmax2.his",
         &TmainF::MYoutputhistory2itemclicked},
    };
    for (const Menu& menu : menus) {
        menu.history = new TMYcustomhistory(desktop_, this);
        menu.history->Menuitem = menu.host;
        menu.history->histname = menu.histname;
        menu.history->maxhistname = menu.maxhistname;
        menu.history->maxitemlenname = "maxlen.his";
        const auto clicked = menu.clicked;
        menu.history->Onitemclicked = [this, clicked](TMYcustomhistory*, const std::string& str) {
            (this->*clicked)(str);
        };
    }
}

void TmainF::createdialogs() {
    AboutF = new TAboutF(qs(settingspath(programfolder_)), this);
    sepF = new TsepF(desktop_, this);
}

void TmainF::closewithoutsaving() {
    skipclosingsteps_ = true;
    close();
}

void TmainF::HelpClick() { desktop_.showplain(contexthelp::dbxfile); }
void TmainF::Whatsthis1Click() { desktop_.showplain(contexthelp::addanyway); }
void TmainF::Whatsthis2Click() { desktop_.showplain(contexthelp::outputfile); }
void TmainF::whatsthis3Click() { desktop_.showplain(contexthelp::excludegroup); }
void TmainF::Whatsthis4Click() { desktop_.showplain(contexthelp::filteritems); }
void TmainF::Whatsthis5Click() { desktop_.showplain(contexthelp::standardbutton); }
void TmainF::Whatsthis6Click() { desktop_.showplain(contexthelp::defaultbutton); }
void TmainF::Whatsthis7Click() { desktop_.showplain(contexthelp::savestandardbutton); }
void TmainF::Whatsthis8Click() { desktop_.showplain(contexthelp::savebutton); }
void TmainF::Whatsthis9Click() { desktop_.showplain(contexthelp::filtername); }
void TmainF::Whatsthis10Click() { desktop_.showplain(contexthelp::outputpage); }

QString TmainF::statustext() const { return Stb1->text(); }

void TmainF::setstatus(const std::string& text) { Stb1->setText(qs(text)); }

void TmainF::displayhint(const QString& hint) {
    const auto bar = hint.indexOf(QLatin1Char('|'));
    Stb1->setText(bar >= 0 ? hint.mid(bar + 1) : hint);
}

bool TmainF::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        displayhint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

QMenu* TmainF::contexthelpfor(QWidget* w) const {
    for (; w != nullptr && w != this; w = w->parentWidget()) {
        const auto found = contexthelp_.find(w);
        if (found != contexthelp_.end()) return found->second;
    }
    return nullptr;
}

bool TmainF::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::KeyPress: {
            // The window sees every key first: Escape closes it unless a run goes on.
            auto* w = qobject_cast<QWidget*>(watched);
            if (w == nullptr || w->window() != this) break;
            char key = static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape ? 27 : 0;
            if (key == 0 || runflags.running) break;
            closeonescape([this] { close(); }, key);
            return true;
        }
        case QEvent::ContextMenu: {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w == nullptr || w->window() != this) break;
            if (QMenu* menu = contexthelpfor(w)) {
                menu->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
                return true;
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (watched == FoundL) {
                FoundLDblClick();
                return true;
            }
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TmainF::mousePressEvent(QMouseEvent* e) {
    Stb1->clear();
    QMainWindow::mousePressEvent(e);
}

void TmainF::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    FormShow();
}

// Shows every page once, so that all of their controls exist before the user acts.
void TmainF::FormShow() {
    if (!firstshow_) return;
    firstshow_ = false;
    const int active = PageControl1->currentIndex();
    for (int i = 0; i < PageControl1->count(); ++i) PageControl1->setCurrentIndex(i);
    PageControl1->setCurrentIndex(active);
    DBXE->setFocus();
}

void TmainF::closeEvent(QCloseEvent* e) {
    if (runflags.running) {
        // Closing during a run cancels it; the window closes once the run has ended.
        closeafterrun_ = true;
        CancelBClick();
        e->ignore();
        return;
    }
    if (!skipclosingsteps_) FormClose();
    e->accept();
}

void TmainF::disableitems() {
    for (QMenu* menu : {FileMI, OptionsMI}) {
        menu->menuAction()->setEnabled(false);
        // A disabled menu does not disable its actions' shortcuts: disable the actions too.
        for (QAction* action : menu->findChildren<QAction*>()) {
            if (!action->isEnabled()) continue;
            action->setEnabled(false);
            lockedactions_.emplace_back(action);
        }
    }
    ExitMI->setEnabled(false);
    TabSheet1->setEnabled(false);
}

void TmainF::enableitems() {
    for (const auto& action : lockedactions_)
        if (action) action->setEnabled(true);
    lockedactions_.clear();
    FileMI->menuAction()->setEnabled(true);
    OptionsMI->menuAction()->setEnabled(true);
    ExitMI->setEnabled(true);
    TabSheet1->setEnabled(true);
}

QString TmainF::quickhelptext() {
    const QStringList lines = {
        "- In the menu choose \"file\", then \"DBX\" and browse for the Outlook Express file you want to "
        "use. It "
        "will be entered then automatically in the right field from the input data sheet.",
        "- Keep the other fields from the input data sheet or change them as you wish.",
        "- Click on the the output tab and hit the \"run\" button... . The found email-adresses will be "
        "written to "
        "the screen and an output-file!",
        "",
        "- Watch the status bar at the bottom of your screen while clicking...",
        "- You can use the right mouse button on some items to find more.",
        "- Please check other help info for more in depth help.",
        QString("- For still more info on this and other software fly to our site ") + websiteaddress,
    };
    return lines.join("\n\r");
}

void TmainF::Quickhelp1Click() { desktop_.showplain(ss(quickhelptext())); }

void TmainF::Contents1Click() {
    const std::string beside = joinpath(helpfolder_, helpfilename);
    desktop_.shellopen(fileexists(beside) ? beside : std::string(helpfilename));
}

void TmainF::Gotowebsite1Click() { desktop_.shellopen(websiteaddress); }

void TmainF::AboutMIClick() {
    if (AboutF != nullptr) AboutF->exec();
}

void TmainF::ExitMIClick() { close(); }

void TmainF::Exit2Click() { close(); }

void TmainF::DBXBrowseMIClick() {
    FileDialogRequest request;
    request.initialfolder = settings.dbxfolder;
    request.filters = {{"Outlook Express archive files (*.dbx)", "*.dbx"}, {"All files (*.*)", "*"}};
    const auto chosen = desktop_.openfile(request);
    if (!chosen) return;
    MYdbxhistory1->additem(*chosen);
    DBXE->setText(qs(*chosen));
}

void TmainF::dbxbrowseBClick() { DBXBrowseMIClick(); }

void TmainF::MYdbxhistory1itemclicked(const std::string& str) {
    MYdbxhistory1->additem(str);
    DBXE->setText(qs(str));
}

}  // namespace pellacot
