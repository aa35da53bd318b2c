#pragma once

// The design form of the compression spring over `ProjectCalcLogic`.

#include "plugins/pressel/FormControls.h"
#include "plugins/pressel/ProjectCalcLogic.h"

#include <QDialog>

#include <array>
#include <memory>

class QComboBox;
class QFormLayout;
class QLabel;
class QToolButton;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace plugins::pressel {

class ProjectCalcWindow : public QDialog {
public:
    ProjectCalcWindow(SpringCore& core, SpringPlugin& plugin, QWidget* parent);
    ~ProjectCalcWindow() override;

    ProjectCalcLogic& Logic() { return *logic_; }
    QLineEdit* Edit(ProjectField field) const { return edits_[std::size_t(field)]; }
    QComboBox* MaterialBox() const { return material_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* OtherMaterialButton() const { return otherMaterial_; }
    QScrollBar* EndTypeBar() const { return endType_; }
    // "OK": the search; when it found variants the result form follows.
    virtual void ClickOk();
    void PickOtherMaterial();
    void LoadInputData(const QString& fileName = {});
    // Shows the result form; confirmed, this form closes with OK.
    void ShowResult();
    // The wait window of the search, when it is up.
    QWidget* WaitWindow() const { return wait_.Window(); }
    virtual void Refresh();

protected:
    // The check form builds on the design form with a logic of its own and its help topic.
    ProjectCalcWindow(std::unique_ptr<ProjectCalcLogic> logic, SpringPlugin& plugin, int helpContext, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void fieldChanged(ProjectField field, const QString& text);

    SpringPlugin& plugin_;
    std::unique_ptr<ProjectCalcLogic> logic_;
    QFormLayout* form_ = nullptr;
    QToolButton* klassUp_ = nullptr;
    QToolButton* klassDown_ = nullptr;

private:
    QLineEdit* addField(ProjectField field, const QString& name);

    int helpContext_ = 10;
    std::array<QLineEdit*, 8> edits_{};
    QComboBox* material_ = nullptr;
    QPushButton* otherMaterial_ = nullptr;
    QPushButton* inputOtherMaterial_ = nullptr;  // shown while the material picker is open
    QPushButton* ok_ = nullptr;
    QLineEdit* ns2_ = nullptr;
    QLineEdit* ns3_ = nullptr;
    QScrollBar* endType_ = nullptr;
    QLabel* endPicture_ = nullptr;
    SearchWait wait_;
};

}  // namespace plugins::pressel
