// The browser window's main menu and main tool bar: the commands, named as the logic names them.
#include "quillon/ui/MainWindow.h"

#include <QAction>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillon {

// Fills the window with its commands: the menu bar, a few shortcut-only actions and a tool bar.
// Apart from the add-to-favourites pair, an action is wired here to a lambda that calls straight
// into form_, so the decisions stay in the logic. Actions and menus are created without captions
// and carry only object names, by which other code can find them. Menu and tool bar have separate
// QAction objects for the same command, so a state such as a check or enabled flag must be set on
// both. The constructor has to install the window's layout before either method runs.
void MainWindow::buildMenus() {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu"));
    // The menu bar sits in the layout's own menu slot, above its items, so a later addWidget or
    // addLayout cannot push it down.
    static_cast<QVBoxLayout*>(layout())->setMenuBar(bar);
    // With no parent the menu goes on the bar, otherwise it becomes a submenu of the parent. The
    // QMenu and its menuAction share one name, so a lookup finds it as either type; the entry is
    // shown, hidden or disabled through the menuAction.
    const auto menu = [&](QMenu* parent, const char* name) {
        QMenu* m = parent ? parent->addMenu(QString()) : bar->addMenu(QString());
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu* file = menu(nullptr, "MFile");
    QAction* insert = action("mInsert", QStringLiteral("Ctrl+I"));
    connect(insert, &QAction::triggered, this, [this] { form_.btnPickClick(); });
    file->addAction(insert);
    QAction* rexnal = action("mRexnal", QStringLiteral("Ctrl+T"));
    connect(rexnal, &QAction::triggered, this, [this] { form_.ShowInRexnal(); });
    file->addAction(rexnal);
    QAction* exportItem = action("mExport", QStringLiteral("Ctrl+E"));
    connect(exportItem, &QAction::triggered, this, [this] { form_.ExportToAnyFormat(); });
    file->addAction(exportItem);
    QMenu* recent = menu(file, "mLastInserted");
    for (int i = 1; i <= 7; ++i) {
        // The Latin-1 buffer lives only until the end of this statement, which is enough because
        // action() copies the name into a QString. The names run from mli1 to mli7.
        QAction* item = action(QStringLiteral("mli%1").arg(i).toLatin1().constData());
        // The number is captured by value, as the loop variable is gone when the click comes; mli3
        // passes 3, counted from one.
        connect(item, &QAction::triggered, this, [this, i] { form_.RecentItemClick(i); });
        recent->addAction(item);
    }
    file->addSeparator();
    QAction* exit = action("mExit", QStringLiteral("Ctrl+Q"));
    connect(exit, &QAction::triggered, this, [this] { form_.btnCloseClick(); });
    file->addAction(exit);

    QMenu* view = menu(nullptr, "MView");
    QMenu* docID = menu(view, "mDocID");
    // No QActionGroup joins the two here. Qt flips the clicked action's check before triggered
    // fires, and the handler ignores that flag and passes a fixed identifier.
    QAction* doc2D = action("mDocID2D", QString(), true);
    QAction* doc3D = action("mDocID3D", QString(), true);
    connect(doc2D, &QAction::triggered, this, [this] { form_.SetDocumentID(QStringLiteral("2D")); });
    connect(doc3D, &QAction::triggered, this, [this] { form_.SetDocumentID(QStringLiteral("3DSolid")); });
    docID->addAction(doc2D);
    docID->addAction(doc3D);
    QMenu* style = menu(view, "mViewStyle");
    QAction* icons = action("mViewStyleIcons", QString(), true);
    QAction* report = action("mViewStyleReport", QString(), true);
    connect(icons, &QAction::triggered, this, [this] { form_.SetListViewStyle(ContentListModel::vsIcon); });
    connect(report, &QAction::triggered, this, [this] { form_.SetListViewStyle(ContentListModel::vsReport); });
    style->addAction(icons);
    style->addAction(report);

    QMenu* service = menu(nullptr, "MService");
    // No handler is connected here. The action is a child of the window and can be looked up by
    // its name after the menus are built.
    service->addAction(action("mAddToFav", QStringLiteral("Ctrl+D")));
    QAction* find = action("mFind", QStringLiteral("Ctrl+F"));
    connect(find, &QAction::triggered, this, [this] { form_.mFindClick(); });
    service->addAction(find);
    QAction* extraProps = action("mExtraProp", QStringLiteral("Ctrl+P"));
    connect(extraProps, &QAction::triggered, this, [this] { form_.ExtraPropClick(); });
    service->addAction(extraProps);

    QMenu* help = menu(nullptr, "MHelp");
    QAction* contents = action("mHelpContent", QStringLiteral("F1"));
    connect(contents, &QAction::triggered, this, [this] { form_.HelpContents(); });
    help->addAction(contents);
    QAction* about = action("mAbout");
    connect(about, &QAction::triggered, this, [this] { form_.AboutClick(); });
    help->addAction(about);

    // The hidden shortcuts: search, collapse the tree, choose a tab.
    QAction* designations = action("_mSaveAllDesignations", QStringLiteral("Ctrl+Alt+D"));
    connect(designations, &QAction::triggered, this, [this] { form_.GenerateAllDesignations(); });
    // Being a child of the window does not make a shortcut work: the action must also be added to
    // a widget, and these are in no menu.
    addAction(designations);
    QAction* indexParams = action("ShowIndexParams1", QStringLiteral("Ctrl+Shift+F12"));
    connect(indexParams, &QAction::triggered, this, [this] { form_.ShowIndexParams(); });
    addAction(indexParams);
    QAction* findAgain = action("AlternativeFind1", QStringLiteral("F3"));
    connect(findAgain, &QAction::triggered, this, [this] { form_.mFindClick(); });
    addAction(findAgain);
    QAction* collapse = action("CollapsTree1", QStringLiteral("Ctrl+F4"));
    connect(collapse, &QAction::triggered, this, [this] { form_.CollapseAll(); });
    addAction(collapse);
    const char* const tabs[] = {"Main1", "KTE1", "KR1", "User1", "Fav1"};
    for (int tab = 0; tab < 5; ++tab) {
        // Position in the array is the index given to SelectTab, so reordering the names changes
        // which tab a key opens. Tab 0 gets Ctrl+F5 and tab 4 gets Ctrl+F9, just above the Ctrl+F4
        // used for collapsing.
        QAction* select = action(tabs[tab], QStringLiteral("Ctrl+F%1").arg(5 + tab));
        connect(select, &QAction::triggered, this, [this, tab] { form_.SelectTab(tab); });
        addAction(select);
    }
}

void MainWindow::buildToolBars() {
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBarMain"));
    // The buttons show their pictures, their texts as hints; "Экспорт" and "Добавить в избранное" their captions too.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    // Tool bar actions take no shortcut: a key already held by the menu action would become
    // ambiguous in Qt and trigger neither.
    QAction* exportButton = action("tbExport");
    exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(exportButton, &QAction::triggered, this, [this] { form_.ExportToAnyFormat(); });
    bar->addAction(exportButton);
    QAction* rexnal = action("tbRexnal");
    rexnal->setIcon(style()->standardIcon(QStyle::SP_FileLinkIcon));
    connect(rexnal, &QAction::triggered, this, [this] { form_.ShowInRexnal(); });
    bar->addAction(rexnal);
    QAction* favourite = action("tbAddToFav");
    bar->addAction(favourite);
    QAction* findButton = action("tbFind", QString(), true);
    findButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // Unlike the menu's find command, this one hands on the button's new check state, true when it
    // has just been pressed in.
    connect(findButton, &QAction::triggered, this, [this](bool down) { form_.tbFindClick(down); });
    bar->addAction(findButton);
    // No icon is set here, and a QToolButton without one draws its text even in the icon-only
    // style.
    QAction* doc2D = action("tbDocID2D", QString(), true);
    QAction* doc3D = action("tbDocID3D", QString(), true);
    connect(doc2D, &QAction::triggered, this, [this] { form_.SetDocumentID(QStringLiteral("2D")); });
    connect(doc3D, &QAction::triggered, this, [this] { form_.SetDocumentID(QStringLiteral("3DSolid")); });
    bar->addAction(doc2D);
    bar->addAction(doc3D);
    bar->addSeparator();
    QAction* icons = action("tbListViewStyleIcon", QString(), true);
    QAction* report = action("tbListViewStyleReport", QString(), true);
    icons->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    report->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(icons, &QAction::triggered, this, [this] { form_.SetListViewStyle(ContentListModel::vsIcon); });
    connect(report, &QAction::triggered, this, [this] { form_.SetListViewStyle(ContentListModel::vsReport); });
    bar->addAction(icons);
    bar->addAction(report);
    bar->addSeparator();
    QAction* help = action("tbHelp");
    help->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    connect(help, &QAction::triggered, this, [this] { form_.HelpContents(); });
    bar->addAction(help);
    QAction* about = action("tbAbout");
    about->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    connect(about, &QAction::triggered, this, [this] { form_.AboutClick(); });
    bar->addAction(about);
    // The bar creates a button only when its action is added, so this must follow the addAction
    // calls. It must also follow the bar's own setToolButtonStyle, which would overwrite the style
    // of single buttons.
    for (QAction* captioned : {exportButton, favourite})
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(captioned)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The bar was made without a parent; the layout gives it to the window, which then owns it.
    // The constructor adds the splitter and the bottom buttons later, so the bar stays above them.
    layout()->addWidget(bar);
}

}  // namespace quillon
