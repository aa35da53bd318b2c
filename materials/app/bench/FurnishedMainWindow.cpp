// A main window of Qt furnished as the program's is, without data: a menu bar, a tool bar, a tree view beside a
// grid, a status bar. What a main window of this kind costs to build and show on this machine, the baseline of the
// program's start (an empty window costs less than any working main window).
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>

#include <initializer_list>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Главное окно Qt"));
    window.resize(1090, 738);

    // The menus with a few commands each; the tool bar repeats some of them with the style's pictures.
    auto* toolBar = window.addToolBar(QStringLiteral("Панель"));
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_FileIcon, QStyle::SP_DirOpenIcon,
                                               QStyle::SP_FileDialogDetailedView, QStyle::SP_BrowserReload};
    int command = 0;
    for (const char* title : {"&Файл", "&Редактор", "&Вид", "&Инструменты", "С&ервис", "&Справка"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromUtf8(title));
        for (int i = 1; i <= 4; ++i, ++command) {
            QAction* action = menu->addAction(QStringLiteral("Команда %1").arg(command + 1));
            if (i == 1) {
                action->setIcon(application.style()->standardIcon(pictures[command / 4 % 4]));
                toolBar->addAction(action);
            }
        }
    }

    // The tree beside the grid, both over empty models with their headers.
    auto* tree = new QStandardItemModel(0, 1, &window);
    tree->setHorizontalHeaderLabels({QStringLiteral("Объекты")});
    auto* grid = new QStandardItemModel(0, 3, &window);
    grid->setHorizontalHeaderLabels({QStringLiteral("Свойство"), QStringLiteral("Значение"),
                                     QStringLiteral("Единица")});
    auto* body = new QSplitter(Qt::Horizontal, &window);
    auto* treeView = new QTreeView(body);
    treeView->setModel(tree);
    auto* gridView = new QTableView(body);
    gridView->setModel(grid);
    gridView->horizontalHeader()->setStretchLastSection(true);
    body->setSizes({490, 600});
    window.setCentralWidget(body);

    for (const char* text : {"Режим", "Буфер обмена"})
        window.statusBar()->addWidget(new QLabel(QString::fromUtf8(text), window.statusBar()));

    window.show();
    return application.exec();
}
