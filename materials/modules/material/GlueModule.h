#pragma once
// The glueability module window (TfrmMainGlue, "Склеиваемые материалы"), its source dialog (TfrmGlueMembers,
// "Информация об источнике назначения") and the assembly search (TfrmSearchAssembly); its clipboard
// (TfrmClipBoardGlue, "Буфер обмена") is declared beside the modules' clipboard window in ModuleWindow.h. One module
// window per process; the main window is disabled while it is open.
//
//   ShowGlueModule(space, material, navigate);

#include "materials/modules/core/ModuleWindow.h"
#include "materials/modules/material/GlueLogic.h"

#include <QDialog>

namespace materials {

class TfrmMainGlue : public TPropertyModuleWindow<TGlueLogic, TfrmClipBoardGlue> {
    Q_OBJECT
public:
    explicit TfrmMainGlue(TCatalogSpace& space, QWidget* parent = nullptr);

    QTableView* GlueGrid() const { return glues_; }
    QTableView* PropertyGrid() const { return properties_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* glues_ = nullptr;
    QTableView* properties_ = nullptr;
};

class TfrmGlueMembers : public QDialog {
    Q_OBJECT
public:
    TfrmGlueMembers(TCatalogSpace& space, TAssemblyMember* glue, bool editable, bool canLocate,
                    std::function<bool(const QString&)> showInCatalog, QWidget* parent = nullptr);
    TGlueSourceLogic& Logic() { return logic_; }
    QListWidget* Parts() const { return parts_; }
    QButtonGroup* Areas() const { return areas_; }

private:
    TGlueSourceLogic logic_;
    QListWidget* parts_ = nullptr;
    QButtonGroup* areas_ = nullptr;
};

class TfrmSearchAssembly : public QDialog {
    Q_OBJECT
public:
    TfrmSearchAssembly(TGlueLogic& module, om::Object* glue, QWidget* parent = nullptr);
    ~TfrmSearchAssembly() override;
    TGlueSearchLogic& Logic() { return logic_; }
    QTableView* Pairs() const { return pairs_; }
    QTableView* PropertyGrid() const { return properties_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillPairs();

    TGlueSearchLogic logic_;
    QLabel* glue_ = nullptr;
    QTableView* pairs_ = nullptr;
    QTableView* properties_ = nullptr;
};

TfrmMainGlue* GetGlueForm(TCatalogSpace& space);
// Shows the module window, with the object (a material or material group) focused in both trees when given.
TfrmMainGlue* ShowGlueModule(TCatalogSpace& space, om::Object* object, std::function<bool(const QString&)> showInCatalog);

}  // namespace materials
