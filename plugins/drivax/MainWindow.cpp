/*
 * Builds the main dialog and passes its calculation and file commands on to the logic object. Both
 * calculation windows work on the one DriveState that logic_ refers to, so inputs read or reset
 * here are the ones they find. The buttons go through ShowCalcWindow, which runs a window modally,
 * updates the "Запись" action and closes this dialog once a calculation is finished. Reading and
 * writing first get a path, from a dialog or a replacement function, then let the logic use it and
 * show a PluginError as a message.
 */
#include "plugins/drivax/MainWindow.h"

#include "plugins/common/MessageBoxes.h"
#include "plugins/common/PluginError.h"
#include "plugins/common/Translator.h"
#include "plugins/drivax/CalcWindow.h"
#include "plugins/drivax/FileVersion.h"
#include "plugins/drivax/ReadDataWindow.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace plugins::drivax {

// The title label and the buttons get their parent when they are added to a layout. lblDateSborka_
// has one from the start, since no layout holds it and it is placed by hand.
MainWindow::MainWindow(MainWindowLogic& logic, QWidget* parent)
    : QDialog(parent), logic_(logic), designLogic_(logic.State(), CalcRoad::Design),
      checkLogic_(logic.State(), CalcRoad::Check), lblTitle_(new QLabel(QStringLiteral("MURTEX"))),
      lblDateSborka_(new QLabel(this)), btnGeomCalc_(new QPushButton(QStringLiteral("Проверочный расчет"))),
      btnStrCalc_(new QPushButton(QStringLiteral("Проектный расчет"))) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Расчеты клиноременной передачи"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* menuBar = new QMenuBar(this);
    QMenu* menu = menuBar->addMenu(QStringLiteral("Исходные данные"));
    QAction* miNew = menu->addAction(QStringLiteral("Новый расчет"), this, &MainWindow::NewCalculation);
    miNew->setObjectName(QStringLiteral("miNew"));
    QAction* miRead = menu->addAction(QStringLiteral("Чтение"), this, &MainWindow::ReadData);
    miRead->setObjectName(QStringLiteral("miRead"));
    miRead->setShortcut(Qt::Key_F3);
    miWrite_ = menu->addAction(QStringLiteral("Запись"), this, &MainWindow::WriteData);
    miWrite_->setObjectName(QStringLiteral("miWrite"));
    miWrite_->setShortcut(Qt::Key_F5);
    menu->addSeparator();
    QAction* miExit = menu->addAction(QStringLiteral("Выход"), this, &QDialog::reject);
    miExit->setObjectName(QStringLiteral("miExit"));
    miExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    for (QAction* a : {miNew, miRead, miWrite_, miExit}) {
        addAction(a);
    }

    auto* picture = new QFrame(this);
    picture->setFrameShape(QFrame::Panel);
    picture->setFrameShadow(QFrame::Sunken);
    picture->setMinimumSize(360, 120);
    picture->setStyleSheet(QStringLiteral("QFrame { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                          "stop:0 #dfe8f5, stop:1 #9fb6d8); }"));
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont(QStringLiteral("Times New Roman"));
    titleFont.setBold(true);
    titleFont.setItalic(true);
    titleFont.setPixelSize(37);
    lblTitle_->setFont(titleFont);
    lblTitle_->setStyleSheet(QStringLiteral("color: navy; background: transparent;"));
    lblTitle_->setAlignment(Qt::AlignCenter);
    auto* pictureLayout = new QVBoxLayout(picture);
    pictureLayout->addWidget(lblTitle_);
    lblDateSborka_->setObjectName(QStringLiteral("lblDateSborka"));
    btnGeomCalc_->setObjectName(QStringLiteral("btnGeomCalc"));
    btnStrCalc_->setObjectName(QStringLiteral("btnStrCalc"));

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(picture);
    layout->addWidget(btnGeomCalc_);
    layout->addWidget(btnStrCalc_);
    // Leaves a free strip under the buttons for the date label.
    layout->addSpacing(lblDateSborka_->sizeHint().height() + 8);

    design_ = new CalcWindow(designLogic_, logic_, this);
    check_ = new CalcWindow(checkLogic_, logic_, this);
    for (CalcWindow* w : {design_, check_}) {
        // A save started from a calculation window thus has the same file dialog, suggested name
        // and error message as one from the menu.
        w->writeData = [this] { WriteData(); };
    }
    connect(btnStrCalc_, &QPushButton::clicked, this, [this] { ShowCalcWindow(*design_); });
    connect(btnGeomCalc_, &QPushButton::clicked, this, [this] { ShowCalcWindow(*check_); });

    // Create resets the shared inputs and forbids writing; the action is set after it and so
    // starts disabled.
    logic_.Create();
    miWrite_->setEnabled(logic_.WriteEnabled());
    // The larger of each dimension counts: a hint of 380 x 340 gives 400 x 340.
    setFixedSize(sizeHint().expandedTo(QSize(400, 300)));
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent* event) {
    // Translation runs first, so the date and title set below are left as written.
    TranslateForm(this);
    const QFileInfo module(logic_.State().ModuleFolder + QStringLiteral("Drivax.so"));
    if (module.exists()) {
        lblDateSborka_->setText(module.lastModified().toString(QStringLiteral("dd.MM.yyyy")));
    }
    lblTitle_->setText(TitleWithVersion(QStringLiteral("MURTEX"), module.filePath()));
    // The label must take the size of its new text before placeDateLabel uses its width and
    // height.
    lblDateSborka_->adjustSize();
    placeDateLabel();
    QDialog::showEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    placeDateLabel();
    QDialog::resizeEvent(event);
}

void MainWindow::placeDateLabel() {
    // Keeps the label 15 pixels from the right edge and 5 from the bottom: a 70 x 16 label in a
    // 400 x 300 window goes to (315, 279).
    lblDateSborka_->move(width() - lblDateSborka_->width() - 15, height() - lblDateSborka_->height() - 5);
}

void MainWindow::NewCalculation() {
    logic_.NewCalculation();
    miWrite_->setEnabled(logic_.WriteEnabled());
}

void MainWindow::ReadData() {
    QString path;
    if (askReadPath) {
        path = askReadPath(logic_.State().LastDataFileName);
    } else {
        // The choice is fetched from preview, not from the window. A dialog that is not accepted
        // leaves the path empty, and nothing is read.
        ReadDataLogic preview(logic_.State().ModuleFolder);
        ReadDataWindow window(preview, logic_.State().LastDataFileName, this);
        TranslateForm(&window);
        if (window.exec() == QDialog::Accepted) {
            path = preview.ChosenFileName();
        }
    }
    if (path.isEmpty()) {
        return;
    }
    try {
        logic_.ReadInputFile(path);
    } catch (const PluginError& e) {
        CurrentPrompter().ShowMessage(this, logic_.State().MessageCaption, e.Message(), MessageIcon::Error);
    }
}

void MainWindow::WriteData() {
    // While a calculation window is open it is the active modal widget and has to own the dialogs
    // shown here, since it blocks the main window behind it.
    QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this;
    QString path;
    if (askSavePath) {
        path = askSavePath(logic_.State().LastDataFileName);
    } else {
        QFileDialog dialog(owner, TranslateText(QStringLiteral("Запись исходных данных")));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without a suffix gets this one: "belt" becomes "belt.drivax_dat".
        dialog.setDefaultSuffix(QStringLiteral("drivax_dat"));
        dialog.setNameFilter(TranslateText(QStringLiteral("Файлы данных (*.drivax_dat)")));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.selectFile(logic_.State().LastDataFileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            path = dialog.selectedFiles().first();
        }
    }
    if (path.isEmpty()) {
        return;
    }
    try {
        logic_.WriteInputFile(path);
    } catch (const PluginError& e) {
        CurrentPrompter().ShowMessage(owner, logic_.State().MessageCaption, e.Message(), MessageIcon::Error);
    }
}

void MainWindow::ShowCalcWindow(CalcWindow& window) {
    window.exec();
    // Allows writing however the window was closed, also when no calculation was finished.
    logic_.CalcWindowClosed();
    miWrite_->setEnabled(logic_.WriteEnabled());
    // A finished calculation ends the plug-in's dialogue as soon as its window is closed.
    if (logic_.Finished()) {
        // Queued, so that the click handler that led here returns to the event loop before the
        // dialog closes.
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
    }
}

}  // namespace plugins::drivax
