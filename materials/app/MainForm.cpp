/*
 * Builds the main window in its constructor: the menus, tree and status bar are children of the
 * form, so Qt frees them with it. The exit action goes through close(), so it takes the same path
 * as the title bar. The connection text is shown exactly as passed in, so masking must happen
 * before the call.
 */
#include "materials/app/MainForm.h"

#include "materials/app/Startup.h"
#include "materials/forms/CommonUtils.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace materials {

// Members initialise in declaration order, so statusBar_ must stay declared before the two labels
// that take it as parent.
TfrmMain::TfrmMain(const QString& catalog, QWidget* parent)
    : TManagedForm(parent, Qt::Window), menuBar_(new QMenuBar(this)), tree_(new QTreeWidget(this)),
      statusBar_(new QStatusBar(this)), editState_(new QLabel(statusBar_)), catalog_(new QLabel(statusBar_)) {
    setObjectName(QStringLiteral("frmClient"));
    setWindowTitle(TranslatedApplicationTitle());
    setSizeGripEnabled(false);
    resize(900, 600);

    QMenu* file = menuBar_->addMenu(QStringLiteral("&Файл"));
    QAction* exit = file->addAction(QStringLiteral("В&ыход"));
    exit->setObjectName(QStringLiteral("ActionExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* help = menuBar_->addMenu(QStringLiteral("&Справка"));
    QAction* about = help->addAction(QStringLiteral("&О программе..."));
    about->setObjectName(QStringLiteral("ActionAbout"));
    connect(about, &QAction::triggered, this, [this] { ShowAboutBox(this); });

    tree_->setObjectName(QStringLiteral("tvCatalog"));
    tree_->setHeaderLabel(QStringLiteral("Каталог"));
    tree_->header()->setStretchLastSection(true);

    editState_->setObjectName(QStringLiteral("pnlEditState"));
    catalog_->setObjectName(QStringLiteral("pnlCatalog"));
    catalog_->setText(catalog);
    // Stretch 1 gives the connection text the spare width; the permanent widget stays at the
    // right, where temporary messages don't cover it.
    statusBar_->addWidget(catalog_, 1);
    statusBar_->addPermanentWidget(editState_);
    ShowEditState(editState_, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(tree_, 1);
    layout->addWidget(statusBar_);
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
    // Returning here keeps Escape from the base handler; other keys still reach it.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    TManagedForm::keyPressEvent(event);
}

TfrmDummy::TfrmDummy(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmDummy"));
    setWindowTitle(QStringLiteral("ser"));
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(647, 376, 115, 42);
}

}  // namespace materials
