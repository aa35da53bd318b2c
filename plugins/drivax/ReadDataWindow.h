#pragma once

// `TFormReadData` ("Чтение исходных данных"): picks an input-data file and shows its inputs and
// subject lines before the main window reads it.

#include "plugins/drivax/ReadDataLogic.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace plugins::drivax {

class ReadDataWindow : public QDialog {
    Q_OBJECT
public:
    ReadDataWindow(ReadDataLogic& logic, const QString& lastDataFileName, QWidget* parent);

    QLineEdit* FileNameEdit() const { return filenameEdit_; }
    QPushButton* OkButton() const { return btnOk_; }
    QTableWidget* Grid() const { return dbgBase_; }

private:
    void fileNameChanged(const QString& name);
    void browse();

    ReadDataLogic& logic_;
    QLineEdit* filenameEdit_;
    QTableWidget* dbgBase_;
    QPushButton* btnOk_;
};

}  // namespace plugins::drivax
