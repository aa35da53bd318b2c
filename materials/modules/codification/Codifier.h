#pragma once
// The codifier window (TfrmCodification, "Кодификатор") over TCodifierLogic: the group tree, the current group's
// template and code, its template items and coded objects, a menu and toolbar of the commands, and the status
// line of the completeness state. One window per process, bound to the caller's catalog space on every call.

#include "materials/modules/codification/CodificationTreeForm.h"
#include "materials/modules/codification/CodifierLogic.h"

namespace materials {

class TfrmCodification : public TCodificationTreeForm<TCodifierLogic> {
    Q_OBJECT
public:
    explicit TfrmCodification(TCatalogSpace& space, QWidget* parent = nullptr);

    QTableView* ItemsGrid() const { return items_; }
    QTableView* ObjectsGrid() const { return objects_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ShowState() override;

private:
    QTableView* items_ = nullptr;
    QTableView* objects_ = nullptr;
    QLabel* template_ = nullptr;
    QLabel* groupCode_ = nullptr;
    QToolBar* bar_ = nullptr;
};

// The single codifier window, made on first use and bound to the space (a window of another space is made again).
TfrmCodification* GetCodifierForm(TCatalogSpace& space);
// The codifier: with an object, the object's codes (an object already coded goes to its code assignment at once,
// the window shows only when that is cancelled); without one, the whole codifier. True when the object was coded.
bool ExecuteCodifier(TCatalogSpace& space, om::Object* object, const QString& proposedText);

}  // namespace materials
