#pragma once
// The properties frame over a grid: the grid's selection, focus and double click go to the frame's logic, and with
// description marks on, a value cell with a description carries a green corner mark that shows the description in
// a balloon for ten seconds while the mouse rests on it.
//
//   auto frame = std::make_unique<TPropertiesFrame>(space, grid, list);
//   frame->Logic().BindActions(actions);

#include "materials/catalog/MainWindowLogic.h"
#include "materials/propvalues/PropertiesFrame.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QWidget>

#include <memory>

class QComboBox;
class QTableView;

namespace materials {

class TBalloonHint;

class TPropertiesFrame : public QObject, public IPropertiesFrame {
    Q_OBJECT
public:
    TPropertiesFrame(TCatalogSpace& space, QTableView& grid, TExpressionListModel& list);
    ~TPropertiesFrame() override;
    TPropertiesFrameLogic& Logic() { return logic_; }
    QTableView& Grid() const { return grid_; }
    // The description balloon over the grid.
    TBalloonHint& Balloon() const { return *balloon_; }

    void SetPropHavingObject(om::Object* object) override;
    void SetAllowEdit(bool allow) override { logic_.SetAllowEdit(allow); }
    void SetActive(bool active) override { logic_.SetActive(active); }
    void SetAcceptedDomains(quint8 domains) override;
    // The grid's selection and current row read into the logic.
    void ReadSelection();
    // The host's filter combo: filled with "Все свойства" and the user's filters, its choice applied.
    void SetFilterComboBox(QComboBox* combo);
    void FillFilters(const QString& select = {});
    // The selected rows (the current one when none is selected), each as its name, value and unit joined by tabs;
    // CopyRowsText puts them on the system clipboard.
    QString SelectedRowsText() const;
    void CopyRowsText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Opens the unit cell's combo of the entity's units at that cell (none for a value without units).
    void OpenUnitCombo(const QModelIndex& at);

private:
    void ShowColumns();

    TPropertiesFrameLogic logic_;
    QTableView& grid_;
    TBalloonHint* balloon_ = nullptr;
    QComboBox* filters_ = nullptr;
    QPersistentModelIndex unitCell_;
};

// The frame as a page of its own, with a tool bar of the fourteen property actions (the common wizard pages and
// other windows without their own action list).
class TPropertiesPage : public QWidget {
    Q_OBJECT
public:
    TPropertiesPage(TCatalogSpace& space, om::Object* holder, bool allowEdit, QWidget* parent = nullptr);
    ~TPropertiesPage() override;
    TPropertiesFrame& Frame() { return *frame_; }
    QTableView* Grid() const { return grid_; }
    QList<QAction*> Actions() const { return actions_; }

private:
    std::unique_ptr<TExpressionListModel> list_;
    QTableView* grid_ = nullptr;
    QList<QAction*> actions_;
    std::unique_ptr<TPropertiesFrame> frame_;
};

// The fourteen property actions in their positions, with the main window's captions and shortcuts.
QList<QAction*> MakePropertyActions(QObject* owner);

}  // namespace materials
