// A window holding each control, drawn and saved as a picture beside the test program, so that a reader can
// see the controls as a user would.
#include "materials/controls/BoldBar.h"
#include "materials/controls/ImageSelect.h"
#include "materials/controls/Indicator.h"
#include "materials/controls/ListDataSource.h"
#include "materials/controls/Locator.h"
#include "materials/controls/PageControlOutLook.h"
#include "materials/controls/SearchBox.h"
#include "materials/controls/TrackBar.h"
#include "TypoModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <gtest/gtest.h>

namespace materials {
namespace {

struct ShotRow {
    QString name;
    QString size;
};

TEST(ControlsWindow, ShotOfEveryControlIsSaved) {
    testing::TypoWorld world;
    ASSERT_TRUE(world.errors.isEmpty());
    om::Object* typo = world.AddTypo(QStringLiteral("10x20"), 1);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Элементы управления"));
    QToolBar* searchBar = window.addToolBar(QStringLiteral("Search"));
    // SetBarName below refers to the toolbar by this object name, not by its title "Search".
    searchBar->setObjectName(QStringLiteral("tbSearch"));
    TImageList glyphs;
    // The glyphs are added in the order in which the box places its buttons: first, prior, next,
    // last.
    for (QStyle::StandardPixmap p : {QStyle::SP_MediaSkipBackward, QStyle::SP_ArrowUp, QStyle::SP_ArrowDown,
                                     QStyle::SP_MediaSkipForward})
        glyphs.Add(window.style()->standardIcon(p).pixmap(16, 16).toImage());
    TlxSearchBoxBarManager searchBox(&window, QStringLiteral("sbShot"));
    searchBox.SetImages(&glyphs);
    searchBox.Controller().SearchEdit.SetWidth(150);
    searchBox.SetBarManager(&window);
    searchBox.SetBarName(QStringLiteral("tbSearch"));
    searchBox.Controller().SearchEdit.SetText(QStringLiteral("сталь"));

    // The break starts a new toolbar row, so the count does not share its width with the search
    // items.
    window.addToolBarBreak();
    QToolBar* countBar = window.addToolBar(QStringLiteral("Count"));
    TBoldReferenceHandle handle(*world.ocl);
    auto* found = new TdxBoldBarStatic(&window);
    found->BoldProperties().Expression = QStringLiteral("'Найдено объектов: ' + TypoSize.allInstances->size.asString");
    found->SetBoldHandle(&handle);
    countBar->addAction(found);

    // The controls are made without a parent. Adding them to the form gives them to central, and
    // setCentralWidget gives central to the window, which deletes them all.
    auto* central = new QWidget;
    auto* form = new QFormLayout(central);
    auto* locator = new TlxLocator;
    // The list of search kinds is empty until Loaded fills it and selects the "contains" kind.
    locator->Loaded();
    locator->SetValue(QStringLiteral("10"));
    form->addRow(QStringLiteral("Локатор"), locator);

    auto* grid = new TListTableView;
    grid->AddColumn(QStringLiteral("Имя"));
    grid->AddColumn(QStringLiteral("Размер"));
    // Loaded comes after the columns, because it binds them by their index: 0 for the name and 1
    // for the size, the numbers the value event tests.
    grid->Loaded();
    QList<ShotRow> rows{{QStringLiteral("Лист"), QStringLiteral("2x1000")}, {QStringLiteral("Круг"), QStringLiteral("d20")}};
    TList list;
    // The list holds addresses inside the storage of rows, so rows must not grow or be reassigned
    // while the grid shows it.
    for (ShotRow& r : rows) list << &r;
    grid->GetDataController().OnGetValueEvent = [](TCustomListDataSource*, void* o, int, int binding) -> QVariant {
        // The cast holds because nothing but ShotRow addresses was put into the list.
        auto* r = static_cast<ShotRow*>(o);
        return binding == 0 ? r->name : r->size;
    };
    grid->GetDataSource()->SetList(&list);
    grid->setFixedHeight(90);
    form->addRow(QStringLiteral("Список"), grid);

    auto* indicator = new TlxIndicator;
    indicator->Logic().SetCount(5);
    indicator->Logic().SetStep(2);
    form->addRow(QStringLiteral("Шаги"), indicator);

    auto* track = new TlxTrackBar;
    track->setFixedWidth(180);
    track->Logic().SetCaption(QStringLiteral("Diffuse"));
    // A position past the start gives the bar a filled part, and in the default percent mode the
    // text beside it reads "50%".
    track->Logic().SetPosition(50);
    form->addRow(QStringLiteral("Ползунок"), track);

    auto* picker = new TlxImageSelect;
    QImage picture(16, 16, QImage::Format_ARGB32);
    // A QImage made from a size has uninitialised pixels, so it is filled before use. qRgb gives a
    // fully opaque colour.
    picture.fill(qRgb(200, 120, 40));
    picker->Logic().SetPicture(picture);
    form->addRow(QStringLiteral("Картинка"), picker);

    auto* pageHost = new QWidget;
    pageHost->setFixedSize(180, 140);
    auto* pages = new QTabWidget(pageHost);
    for (const char* caption : {"Материалы", "Сортаменты", "Покрытия", "Поставщики"})
        pages->addTab(new QLabel(QString::fromUtf8(caption)), QString::fromUtf8(caption));
    TlxPageControlOutLook outlook(&window);
    outlook.SetPageControl(pages);
    outlook.ShowPage(1);
    form->addRow(QStringLiteral("Панель"), pageHost);
    window.setCentralWidget(central);

    auto* status = new TdxBoldStatusBarTextPanelStyle(window.statusBar());
    status->BoldProperties().Expression = QStringLiteral("'Размер: ' + itemValue");
    status->SetBoldHandle(&handle);
    window.statusBar()->addWidget(status, 1);
    // The object is set after the status panel was bound, so the panel's text arrives as a
    // followed change. The count does not depend on it, since its expression starts from
    // allInstances.
    handle.SetObject(typo);

    window.resize(640, 560);
    window.show();
    // Followers render on a turn of the event loop; without this one the status text would still
    // be pending at the check.
    QCoreApplication::processEvents();
    ASSERT_EQ(status->text(), QStringLiteral("Размер: 10x20"));
    QCoreApplication::processEvents();

    // grab() renders the widgets into a pixmap, so another window lying over this one does not
    // appear in the picture.
    const QImage shot = window.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The macro must expand to a string literal, and the folder it names must exist, because
    // QImage::save makes no folders.
    const QString path = QDir(QStringLiteral(SUITE_CONTROLS_SHOT_DIR)).filePath(QStringLiteral("controls-window.png"));
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 0);
    window.close();
    // The followers go before the object system they follow.
    delete status;
    // Deleting a QObject also takes it out of its parent, so the window does not delete these two
    // a second time.
    delete found;
}

}  // namespace
}  // namespace materials
