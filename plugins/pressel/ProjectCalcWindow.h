#pragma once

// The design form of the compression spring over `ProjectCalcLogic`.

#include "plugins/pressel/GroundForm.h"
#include "plugins/pressel/ProjectCalcLogic.h"

#include <QDialog>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace plugins::pressel {

class ProjectCalcWindow : public QDialog {
public:
    ProjectCalcWindow(SpringCore& core, SpringPlugin& plugin, QWidget* parent);
    ~ProjectCalcWindow() override;

    ProjectCalcLogic& Logic() { return logic_; }
    QLineEdit* Edit(ProjectField field) const { return edits_[std::size_t(field)]; }
    QComboBox* MaterialBox() const { return material_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* OtherMaterialButton() const { return otherMaterial_; }
    QScrollBar* EndTypeBar() const { return endType_; }
    // "OK": the search; when it found variants the result form follows.
    void ClickOk();
    void PickOtherMaterial();
    void LoadInputData();
    // Shows the result form; confirmed, this form closes with OK.
    void ShowResult();
    // The wait window of the search, when it is up.
    QWidget* WaitWindow() const { return wait_.get(); }
    void Refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addField(ProjectField field, const QString& name);
    void fieldChanged(ProjectField field, const QString& text);
    void showWaitWindow(bool show);

    SpringPlugin& plugin_;
    ProjectCalcLogic logic_;
    std::array<QLineEdit*, 8> edits_{};
    QComboBox* material_ = nullptr;
    QPushButton* otherMaterial_ = nullptr;
    QPushButton* inputOtherMaterial_ = nullptr;  // shown while the material picker is open
    QPushButton* ok_ = nullptr;
    QLineEdit* ns2_ = nullptr;
    QLineEdit* ns3_ = nullptr;
    QScrollBar* endType_ = nullptr;
    QLabel* endPicture_ = nullptr;
    std::unique_ptr<QWidget> wait_;
    GroundForm ground_;
};

}  // namespace plugins::pressel
