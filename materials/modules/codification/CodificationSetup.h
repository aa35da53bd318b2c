#pragma once
// The codification setup window (TfrmCodificationSetup, "Настройка кодификатора") over TCodificationSetupLogic: the
// pages of attributes, tables, templates, options and typo-size codes, each list with its commands.

#include "materials/forms/ManagedForm.h"
#include "materials/modules/codification/CodificationSetupLogic.h"

#include <array>

class QTabWidget;
class QTableView;

namespace materials {

class TframeTSVCodes;

class TfrmCodificationSetup : public TManagedForm {
    Q_OBJECT
public:
    explicit TfrmCodificationSetup(TCatalogSpace& space, QWidget* parent = nullptr);
    ~TfrmCodificationSetup() override;

    TCodificationSetupLogic& Logic() { return *logic_; }
    QTabWidget* Pages() const { return pages_; }
    QTableView* Grid(int list) const { return grids_[size_t(list)]; }
    TframeTSVCodes* TypoSizeFrame() const { return tsv_; }

    void done(int result) override;

protected:
    void DoShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TCodificationSetupLogic> logic_;
    QTabWidget* pages_ = nullptr;
    std::array<QTableView*, 5> grids_{};
    TframeTSVCodes* tsv_ = nullptr;
    bool confirmed_ = false;
};

// The setup, modal; its changes are kept with OK.
int ShowCodificationSetup(TCatalogSpace& space);

}  // namespace materials
