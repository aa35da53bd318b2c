/*
 * Dialog that previews a data file while its name is typed or picked. Every change of the name
 * edit, from the keyboard, the browse button or the constructor, ends in fileNameChanged, which
 * lets the logic read the file and then copies its records and enabled flag into the widgets. The
 * chosen name reaches the logic only through the OK button. The logic is held by reference and
 * must outlive the window.
 */
#include "plugins/drivax/ReadDataWindow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace plugins::drivax {

ReadDataWindow::ReadDataWindow(ReadDataLogic& logic, const QString& lastDataFileName, QWidget* parent)
    : QDialog(parent), logic_(logic), filenameEdit_(new QLineEdit(this)), dbgBase_(new QTableWidget(this)),
      btnOk_(new QPushButton(QStringLiteral("Да"), this)) {
    setObjectName(QStringLiteral("FormReadData"));
    setWindowTitle(QStringLiteral("Чтение исходных данных"));
    filenameEdit_->setObjectName(QStringLiteral("FilenameEdit"));
    auto* browseButton = new QToolButton(this);
    browseButton->setText(QStringLiteral("..."));
    connect(browseButton, &QToolButton::clicked, this, &ReadDataWindow::browse);
    dbgBase_->setObjectName(QStringLiteral("dbgBase"));
    dbgBase_->setColumnCount(2);
    dbgBase_->horizontalHeader()->hide();
    dbgBase_->verticalHeader()->hide();
    dbgBase_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgBase_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgBase_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // A value is shown whole ("1440,00000000"); the descriptions take the rest.
    dbgBase_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    // The name is handed over before accept() closes the dialog, so whoever started it finds
    // ChosenFileName already set.
    connect(btnOk_, &QPushButton::clicked, this, [this] {
        logic_.Accept(filenameEdit_->text());
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(filenameEdit_, &QLineEdit::textChanged, this, &ReadDataWindow::fileNameChanged);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(filenameEdit_);
    fileRow->addWidget(browseButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addWidget(dbgBase_);
    layout->addLayout(buttons);
    resize(620, 420);

    filenameEdit_->setText(logic_.InitialFileName(lastDataFileName));
    // setText signals only when the text differs from the current one, so an empty first name
    // would leave the button and the grid unset without this call.
    fileNameChanged(filenameEdit_->text());
}

void ReadDataWindow::fileNameChanged(const QString& name) {
    logic_.FileNameChanged(name);
    btnOk_->setEnabled(logic_.OkEnabled());
    const QList<PreviewRecord>& records = logic_.Records();
    // Shrinking the row count removes the rows of a longer file shown before; zero records leave
    // an empty grid.
    dbgBase_->setRowCount(int(records.size()));
    for (int i = 0; i < records.size(); ++i) {
        auto* nameItem = new QTableWidgetItem(records[i].NAME);
        auto* valueItem = new QTableWidgetItem(records[i].VALUE);
        if (records[i].TYPE == 0) {
            nameItem->setForeground(Qt::blue);
        }
        // The table takes ownership of the items and deletes the ones they replace.
        dbgBase_->setItem(i, 0, nameItem);
        dbgBase_->setItem(i, 1, valueItem);
    }
    if (!records.isEmpty()) {
        dbgBase_->setCurrentCell(0, 0);
    }
}

void ReadDataWindow::browse() {
    // The dialog starts in the folder of the name now in the edit.
    const QString chosen = QFileDialog::getOpenFileName(this, windowTitle(), QFileInfo(filenameEdit_->text()).path(),
                                                        QStringLiteral("Файлы данных (*.drivax_dat)"));
    // A cancelled dialog returns an empty string, and the current name then stays.
    if (!chosen.isEmpty()) {
        filenameEdit_->setText(chosen);
    }
}

}  // namespace plugins::drivax
