#pragma once

// The design form of the extension spring over `DesignLogic`; the check form builds on it.

#include "plugins/pressel/FormControls.h"
#include "plugins/tensel/DesignLogic.h"

#include <QDialog>

#include <array>
#include <memory>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace plugins::tensel {

class DesignWindow : public QDialog {
public:
    DesignWindow(ExtensionCore& core, SpringPlugin& plugin, QWidget* parent);
    ~DesignWindow() override;

    DesignLogic& Logic() { return *logic_; }
    QLineEdit* Edit(DesignField field) const { return edits_[std::size_t(field)]; }
    QComboBox* MaterialBox() const { return material_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* OtherMaterialButton() const { return otherMaterial_; }
    virtual void ClickOk();
    void PickOtherMaterial();
    void LoadInputData(const QString& fileName = {});
    void ShowResult();
    QWidget* WaitWindow() const { return wait_.Window(); }
    virtual void Refresh();

protected:
    DesignWindow(std::unique_ptr<DesignLogic> logic, SpringPlugin& plugin, int helpContext, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void fieldChanged(DesignField field, const QString& text);
    // Red, focused and unselected: a refused click's field.
    void focusRefused(QLineEdit* edit);

    SpringPlugin& plugin_;
    std::unique_ptr<DesignLogic> logic_;
    QFormLayout* form_ = nullptr;

private:
    QLineEdit* addField(DesignField field, const QString& name, const QString& label);

    int helpContext_ = 65;
    std::array<QLineEdit*, DesignFieldCount> edits_{};
    QComboBox* material_ = nullptr;
    QPushButton* otherMaterial_ = nullptr;
    QPushButton* inputOtherMaterial_ = nullptr;
    QPushButton* ok_ = nullptr;
    pressel::SearchWait wait_;
};

}  // namespace plugins::tensel
