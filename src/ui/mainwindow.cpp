#include "ui/mainwindow.hpp"

#include "common/desktop.hpp"
#include "common/paths.hpp"
#include "icons/applicationicon.hpp"
#include "ui/aboutdialog.hpp"
#include "ui/closeonescape.hpp"
#include "ui/contexthelp.hpp"
#include "ui/filterpanel.hpp"
#include "ui/helpmenu.hpp"
#include "ui/mailboxdialog.hpp"
#include "ui/mycustomhistory.hpp"
#include "ui/qtstrings.hpp"
#include "ui/resultlists.hpp"
#include "ui/runmode.hpp"
#include "ui/sepdialog.hpp"
#include "ui/statustext.hpp"
#include "ui/windowplacement.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace pellacot {

namespace {

template <typename T>
T* named(T* object, const char* name) {
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The designed place and size of the window, and the size it cannot go below.
const QRect designedgeometry(239, 133, 749, 522);
const QSize designedminimum(640, 476);

}  // namespace

TmainF::TmainF(std::string programfolder, std::string helpfolder, Desktop& desktop,
               std::optional<std::string> outputfolder, QWidget* parent)
    : QMainWindow(parent),
      realdesktop_(desktop),
      desktop_(desktop,
               [this] {
                   if (results_ != nullptr) results_->flush();
               }),
      programfolder_(std::move(programfolder)),
      helpfolder_(std::move(helpfolder)),
      defaultoutputfolder_(std::move(outputfolder)) {
    // A malformed separator code, wherever it is decoded, closes the window
    // without saving the settings that hold it.
    realdesktop_.setonfatal([this] { closewithoutsaving(); });
    setObjectName("mainF");
    setWindowTitle("Pellacot");
    setWindowIcon(applicationicon());
    placeonscreen();
    setAcceptDrops(true);

    // The pages never get less room than their controls need: on a screen
    // too small for them (a scaled desktop) the pages scroll instead of
    // squeezing the controls over one another, and the window, status bar
    // included, still fits on the screen.
    pagearea_ = new QWidget;
    auto* centrallayout = new QVBoxLayout(pagearea_);
    centrallayout->setContentsMargins(8, 16, 20, 10);
    PageControl1 = named(new QTabWidget(pagearea_), "PageControl1");
    PageControl1->setFont(QFont("Arial", 8));
    centrallayout->addWidget(PageControl1);
    auto* scroller = named(new QScrollArea(this), "PagesScroll");
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(pagearea_);
    setCentralWidget(scroller);

    Stb1 = new StatusText(this);
    statusBar()->addWidget(Stb1, 1);
    statusBar()->setSizeGripEnabled(true);

    // The histories first: the filter panel records its saves in one of them.
    buildmenus();
    buildhistories();
    buildinputpage();
    results_ = new ResultLists(
        desktop_, [this] { return ss(outputE->text()); }, [this] { return settings.separator; });
    PageControl1->addTab(results_, "Output");
    connect(results_, &ResultLists::runclicked, this, &TmainF::RunBClick);
    connect(results_, &ResultLists::cancelclicked, this, &TmainF::CancelBClick);
    connect(results_, &ResultLists::cleared, this, [this] { keepfoundcontacts({}); });
    connect(results_, &ResultLists::status, Stb1, &StatusText::settext);

    FormCreate();
}

TmainF::~TmainF() { realdesktop_.setonfatal({}); }

// The frame is the window manager's: it is known only once the window is
// shown and framed, which may come after the first showing. So the window is
// placed again whenever its frame differs from the one it was placed with
// (event()); a window the user moves keeps its frame and stays where it is put.
void TmainF::placeonscreen() {
    const QScreen* screen = QGuiApplication::screenAt(designedgeometry.topLeft());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    placedframe_ = frame;
    QSize content(0, 0);
    if (centralWidget() != nullptr) {
        // The pages at their least, with the menu and status bars around them.
        content = minimumSizeHint().expandedTo(QSize(0, 0));
    }
    const Placement placement = screen != nullptr ? fitonscreen(designedgeometry, designedminimum,
                                                                screen->availableGeometry(), frame, content)
                                                  : Placement{designedgeometry, designedminimum};
    setMinimumSize(placement.minimum);
    move(placement.geometry.topLeft());
    resize(placement.geometry.size());
}

void TmainF::buildinputpage() {
    TabSheet1 = named(new QWidget, "TabSheet1");
    PageControl1->addTab(TabSheet1, "Input data");
    auto* page = new QVBoxLayout(TabSheet1);

    DbxGB = named(new QGroupBox("DBX File", TabSheet1), "DbxGB");
    auto* dbxrow = new QHBoxLayout(DbxGB);
    DBXE = named(new QLineEdit(DbxGB), "DBXE");
    dbxbrowseB = named(new QPushButton("...", DbxGB), "dbxbrowseB");
    dbxbrowseB->setFixedSize(25, 17);
    dbxbrowseB->setAccessibleName("Browse for the DBX file");
    dbxrow->addWidget(DBXE, 1);
    dbxrow->addWidget(dbxbrowseB);
    DbxGB->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->addWidget(DbxGB);

    filter_ = new FilterPanel(
        desktop_, [this] { return settings.filterfolder; }, MYfilterhistory1, TabSheet1);
    page->addWidget(filter_, 1);
    connect(filter_, &FilterPanel::status, Stb1, &StatusText::settext);

    OutputGB = named(new QGroupBox("Output File", TabSheet1), "OutputGB");
    auto* outputrow = new QHBoxLayout(OutputGB);
    outputE = named(new QLineEdit(OutputGB), "outputE");
    outputrow->addWidget(outputE);
    OutputGB->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Beside the output: the address book whose people the run leaves out,
    // so the output (and File > Export found as...) holds only new people.
    KnownGB = named(new QGroupBox("Known address book", TabSheet1), "KnownGB");
    auto* knownrow = new QHBoxLayout(KnownGB);
    KnownE = named(new QLineEdit(KnownGB), "KnownE");
    KnownE->setPlaceholderText("none");
    KnownE->setStatusTip(
        "Leaves out everyone in this address book: vCard file or folder, CSV, mutt aliases, abook");
    KnownE->setAccessibleName("Known address book");
    knownbrowseB = named(new QPushButton("...", KnownGB), "knownbrowseB");
    knownbrowseB->setFixedSize(25, 17);
    knownbrowseB->setAccessibleName("Browse for the known address book");
    knownrow->addWidget(KnownE, 1);
    knownrow->addWidget(knownbrowseB);
    KnownGB->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* lastrow = new QHBoxLayout;
    lastrow->addWidget(OutputGB, 3);
    lastrow->addWidget(KnownGB, 2);
    page->addLayout(lastrow);

    DBXE->setToolTip(
        "The mail file to read (.dbx, mbox, .eml...); a folder too in contacts mode. "
        "A file dropped on the window goes here");
    dbxbrowseB->setToolTip("Browse for the mail file");
    outputE->setToolTip("The file the found addresses are written to");
    KnownE->setToolTip(KnownE->statusTip());
    knownbrowseB->setToolTip("Browse for the known address book");

    QList<QWidget*> order = {DBXE, dbxbrowseB};
    order += filter_->taborder();
    order += {outputE, KnownE, knownbrowseB};
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

    attachhelp(DbxGB, "DbxfilePM", "&What's this?", this, &TmainF::HelpClick);
    attachhelp(OutputGB, "outputPM", "&What's this?", this, &TmainF::Whatsthis2Click);
    passcontextmenu(DBXE);
    DBXE->installEventFilter(this);
    passcontextmenu(outputE);

    connect(dbxbrowseB, &QPushButton::clicked, this, &TmainF::dbxbrowseBClick);
    connect(outputE, &QLineEdit::textChanged, this, &TmainF::outputEChange);
    connect(knownbrowseB, &QPushButton::clicked, this, &TmainF::knownbrowseBClick);
}

void TmainF::buildmenus() {
    QMenuBar* bar = menuBar();
    const auto submenu = [](QMenu* parent, const char* title, const char* name) {
        return named(parent->addMenu(QString::fromLatin1(title)), name);
    };
    const auto item = [](QMenu* parent, const char* caption, const char* name) {
        return named(parent->addAction(QString::fromLatin1(caption)), name);
    };
    FileMI = named(bar->addMenu("&File"), "FileMI");
    FileMI->menuAction()->setStatusTip("Entering file menu...");
    SelectDBX1 = submenu(FileMI, "&DBX", "SelectDBX1");
    QAction* DBXBrowseMI = item(SelectDBX1, "&Browse...", "DBXBrowseMI");
    QMenu* SelectFilter1 = submenu(FileMI, "&Filter", "SelectFilter1");
    FilterSelectMI = submenu(SelectFilter1, "Selec&t", "FilterSelectMI");
    QAction* FilterSelectBrowseMI = item(FilterSelectMI, "&Browse...", "FilterSelectBrowseMI");
    FilterSaveasMI = submenu(SelectFilter1, "&Save as...", "FilterSaveasMI");
    QAction* FilterSaveBrowseMI = item(FilterSaveasMI, "&Browse...", "FilterSaveBrowseMI");
    QMenu* OutputMI = submenu(FileMI, "&Output", "OutputMI");
    OutputSelectMI = submenu(OutputMI, "&Select", "OutputSelectMI");
    QAction* outputselectBrowseMI = item(OutputSelectMI, "&Browse...", "outputselectBrowseMI");
    OutputOpenMI = submenu(OutputMI, "&Open", "OutputOpenMI");
    QAction* outopenbrowseMI = item(OutputOpenMI, "&Browse...", "outopenbrowseMI");
    ExportMI = item(FileMI, "&Export found as...", "ExportMI");
    ExportMI->setStatusTip("Saves the found addresses for an address book: vCard, CSV, mutt, JSON...");
    ExportMI->setEnabled(false);
    named(FileMI->addSeparator(), "N1");
    QAction* Exit2 = item(FileMI, "E&xit", "Exit2");

    OptionsMI = named(bar->addMenu("&Options"), "OptionsMI");
    OptionsMI->menuAction()->setStatusTip("Entering options menu...");
    QAction* DBXfolder1 = item(OptionsMI, "&DBX folder", "DBXfolder1");
    DBXfolder1->setShortcut(QKeySequence("Ctrl+D"));
    QAction* Filterfolder1 = item(OptionsMI, "&Filter folder", "Filterfolder1");
    Filterfolder1->setShortcut(QKeySequence("Ctrl+F"));
    QAction* Outputfolder1 = item(OptionsMI, "&Output folder", "Outputfolder1");
    Outputfolder1->setShortcut(QKeySequence("Ctrl+O"));
    QAction* OutputsepMI = item(OptionsMI, "Output &kind...", "OutputsepMI");
    OutputsepMI->setShortcut(QKeySequence("Ctrl+K"));
    named(OptionsMI->addSeparator(), "N2");
    ContactsMI = item(OptionsMI, "&Contacts: read the messages", "ContactsMI");
    ContactsMI->setCheckable(true);
    ContactsMI->setStatusTip(
        "Takes the addresses of the From, To and Cc lines with their names, not every <...>");
    BodiesMI = item(OptionsMI, "Also addresses in message &texts", "BodiesMI");
    BodiesMI->setCheckable(true);
    BodiesMI->setStatusTip("Reading messages, also takes the addresses written in their texts");
    PeopleMI = item(OptionsMI, "&People only: those the owner corresponds with", "PeopleMI");
    PeopleMI->setCheckable(true);
    PeopleMI->setStatusTip(
        "Reading messages, only those the archive's owner wrote to or who wrote to the owner: no robots, "
        "lists or strangers");
    OwnerMI = item(OptionsMI, "O&wner's addresses...", "OwnerMI");
    OwnerMI->setStatusTip("The archive owner's own addresses; without them they are found in the messages");

    QMenu* Help1 = named(bar->addMenu("&Help"), "Help1");
    Help1->menuAction()->setStatusTip("Entering help menu...");
    QAction* Quickhelp1 = item(Help1, "&Quick help", "Quickhelp1");
    QAction* Contents1 = item(Help1, "&Contents", "Contents1");
    Contents1->setShortcut(QKeySequence(Qt::Key_F1));
    QAction* Gotowebsite1 = item(Help1, "&Go to website", "Gotowebsite1");

    QAction* AboutMI = named(bar->addAction("&About"), "AboutMI");
    ExitMI = named(bar->addAction("E&xit"), "ExitMI");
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
    connect(ExportMI, &QAction::triggered, this, &TmainF::ExportMIClick);
    connect(ContactsMI, &QAction::triggered, this, &TmainF::ContactsMIClick);
    connect(BodiesMI, &QAction::triggered, this, &TmainF::BodiesMIClick);
    connect(PeopleMI, &QAction::triggered, this, &TmainF::PeopleMIClick);
    connect(OwnerMI, &QAction::triggered, this, &TmainF::OwnerMIClick);
    connect(Quickhelp1, &QAction::triggered, this, &TmainF::Quickhelp1Click);
    connect(Contents1, &QAction::triggered, this, &TmainF::Contents1Click);
    connect(Gotowebsite1, &QAction::triggered, this, &TmainF::Gotowebsite1Click);
    connect(AboutMI, &QAction::triggered, this, &TmainF::AboutMIClick);
    connect(ExitMI, &QAction::triggered, this, &TmainF::ExitMIClick);
}

void TmainF::buildhistories() {
    struct Menu {
        TMYcustomhistory*& history;
        const char* name;
        QMenu* host;
        const char* histname;
        const char* maxhistname;
        void (TmainF::*clicked)(const std::string&);
    };
    const Menu menus[] = {
        {MYdbxhistory1, "MYdbxhistory1", SelectDBX1, "dbx.his", "dbxmax.his",
         &TmainF::MYdbxhistory1itemclicked},
        {MYfilterhistory1, "MYfilterhistory1", FilterSelectMI, "filter.his", "filtermax.his",
         &TmainF::MYfilterhistory1itemclicked},
        {MYfilterhistory2, "MYfilterhistory2", FilterSaveasMI, "filter2.his", "filter2max.his",
         &TmainF::MYfilterhistory2itemclicked},
        {MYoutputhistory1, "MYoutputhistory1", OutputSelectMI, "output.his", "outputmax.his",
         &TmainF::MYoutputhistory1itemclicked},
        {MYoutputhistory2, "MYoutputhistory2", OutputOpenMI, "output2.his", "outputmax2.his",
         &TmainF::MYoutputhistory2itemclicked},
    };
    for (const Menu& menu : menus) {
        menu.history = named(new TMYcustomhistory(desktop_, this), menu.name);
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
    AboutF = named(new TAboutF(qs(settingspath(programfolder_)), this), "AboutF");
    sepF = named(new TsepF(desktop_, this), "sepF");
}

void TmainF::closewithoutsaving() {
    skipclosingsteps_ = true;
    close();
}

// Which run the next Run makes, in the title and on the Output page, so a
// run that reads messages never comes as a surprise.
void TmainF::showmode() {
    const RunMode mode = runmode(more_.contacts, more_.people);
    setWindowTitle(qs(modetitle(mode)));
    results_->setmode(qs(modeline(mode)));
}

void TmainF::HelpClick() { desktop_.showplain(contexthelp::dbxfile); }
void TmainF::Whatsthis2Click() { desktop_.showplain(contexthelp::outputfile); }

QString TmainF::statustext() const { return Stb1->fulltext(); }

void TmainF::setstatus(const std::string& text) { Stb1->settext(qs(text)); }

void TmainF::displayhint(const QString& hint) {
    const auto bar = hint.indexOf(QLatin1Char('|'));
    Stb1->settext(bar >= 0 ? hint.mid(bar + 1) : hint);
}

bool TmainF::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        displayhint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    // Not when maximised: a window manager may drop the frame then, and the
    // window is the screen's already.
    if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && !firstshow_ &&
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) == 0 && windowHandle() != nullptr &&
        windowHandle()->frameMargins() != placedframe_)
        placeonscreen();
    return QMainWindow::event(e);
}

// Escape reaches the window only when nothing in it took the key for itself:
// an open menu, the menu bar while it has the keyboard, a pop-up or a box
// use Escape to close themselves, and only the next Escape closes the window.
void TmainF::keyPressEvent(QKeyEvent* e) {
    char key = e->key() == Qt::Key_Escape ? 27 : 0;
    if (key != 0) FormKeyPress(key);
    if (key == 0 && e->key() == Qt::Key_Escape) return;  // consumed
    QMainWindow::keyPressEvent(e);
}

void TmainF::FormKeyPress(char& key) {
    if (runflags.running) return;
    closeonescape([this] { close(); }, key);
}

// Only a click on the window's own surface, the margins around the pages,
// clears the status text; clicks on labels, group boxes and pages reach
// here too, as their widgets pass them on.
void TmainF::mousePressEvent(QMouseEvent* e) {
    QWidget* under = childAt(e->position().toPoint());
    if (under == nullptr || under == pagearea_ || under == centralWidget()) FormClick();
    QMainWindow::mousePressEvent(e);
}

void TmainF::FormClick() { Stb1->settext({}); }

void TmainF::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    FormShow();
}

// Shows every page once, so that all of their controls exist before the
// user acts; and now that the window has its frame, keeps it on the screen.
void TmainF::FormShow() {
    if (!firstshow_) return;
    firstshow_ = false;
    placeonscreen();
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

// Joined by line feed, carriage return: the box shows each pair as one line end.
QString TmainF::quickhelptext() {
    const QStringList lines = {
        "- In the menu choose \"file\", then \"DBX\" and browse for the Outlook Express file you want to "
        "use. It will be entered then automatically in the right field from the input data sheet.",
        "- Keep the other fields from the input data sheet or change them as you wish.",
        "- Click on the the output tab and hit the \"run\" button... . The found email-adresses will be "
        "written to the screen and an output-file!",
        "",
        "- Watch the status bar at the bottom of your screen while clicking...",
        "- You can use the right mouse button on some items to find more.",
        "- Please check other help info for more in depth help.",
        QString("- For still more info on this and other software fly to our site ") + websiteaddress,
        "",
        "- Options > Contacts: the run reads each message's From, To and Cc lines and lists every address "
        "with its name (File > Export found as... writes them for an address book); off, it takes every "
        "<address> in the file. People only: just those the archive's owner writes to or hears from. The "
        "title bar and the Output page show the mode.",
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
    const auto chosen = desktop_.openfile(mailboxdialog(settings.dbxfolder, more_.contacts));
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
