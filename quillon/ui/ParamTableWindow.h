#pragma once
// The parameter-table window's widget over its logic (ParamTableForm.h).

#include "quillon/ui/ParamTableForm.h"

#include <QDialog>
#include <QStandardItemModel>

#include <vector>

class QLabel;
class QTableView;

namespace quillon {

// The parameter-table window's widget: the band with the table's name, the filter row (a list or a typed
// value per column) whose header the user moves, sizes and clicks to sort, and the row list below.
class ParamTableDialog : public QDialog, public ModalView {
    Q_OBJECT
public:
    ParamTableDialog(ParamTableForm& form, QWidget* parent);
    ~ParamTableDialog() override;

    // Opens with the focus in the row list: the arrows choose a row, Enter takes it.
    int Exec() override;
    void Done(int result) override { done(result); }
    QTableView* FilterGrid() const { return filters_; }
    QTableView* RowGrid() const { return rows_; }
    void reject() override;
    // As wide as all of its columns where the screen's free area has the room (it opens so on its screen).
    void FitColumnsOn(const QRect& available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildColumns();
    void showFilters();
    void showLayout();
    void showSelection(int row);
    void applyControl(const QString& name);

    ParamTableForm& form_;
    QLabel* band_;
    QTableView* filters_;
    QStandardItemModel filterModel_;
    QTableView* rows_;
    QLabel* total_;
    std::vector<QWidget*> editors_;
    int columnsWidth_ = 0;
    bool updating_ = false;
};

}  // namespace quillon
