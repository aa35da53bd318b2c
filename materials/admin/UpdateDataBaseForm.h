#pragma once
// The update window "Обновление базы данных от версии %s до версии %s": the offered steps (ticked as they run), the
// progress of the current step and of the inner work of long steps, "&Выполнить" and "&Закрыть". It cannot be
// closed while the steps run; after a successful run it closes with OK.

#include "materials/admin/UpdateDataBase.h"
#include "materials/space/widgets/ObjectSpaceForm.h"

#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace materials {

class TfrmUpdateDataBase : public TObjectSpaceForm, public TUpdateDataBaseView {
    Q_OBJECT
public:
    explicit TfrmUpdateDataBase(TUpdateDataBase& update, QWidget* parent = nullptr);

    TUpdateDataBase& Update() { return update_; }
    QGroupBox* RunGroup() const { return gbRun_; }
    const std::vector<QCheckBox*>& Items() const { return items_; }
    QLabel* ProgressLabel() const { return lblProgress_; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    QWidget* InnerPanel() const { return pnlProgress1_; }
    QPushButton* RunButton() const { return btnOk_; }
    QPushButton* CloseButton() const { return btnCancel_; }
    // The columns the items stand in (two for more than ten items).
    int Columns() const { return columns_; }

    // "&Выполнить": runs the update (btnOkClick).
    void RunUpdate();

    // TUpdateDataBaseView
    void ShowItem(int item, Qt::CheckState state) override;
    void ShowProgressText(const QString& text) override;
    void ShowBar(bool visible) override;
    void SetBar(int done, int total) override;
    void ShowInner(bool visible, const QString& text) override;
    void SetInnerBar(int done, int total) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    TUpdateDataBase& update_;
    QGroupBox* gbRun_ = nullptr;
    std::vector<QCheckBox*> items_;
    QLabel* lblProgress_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QWidget* pnlProgress1_ = nullptr;
    QLabel* lblProgress1_ = nullptr;
    QProgressBar* progressBar1_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    int columns_ = 1;
};

}  // namespace materials
