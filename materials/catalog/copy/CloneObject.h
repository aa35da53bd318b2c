#pragma once
// The copy window (TfrmCloneObject, "Создание копии объекта"): a new catalog object made on the basis of a tree
// leaf. The user types the new name and ticks which parts of the source are copied. A sortament is copied mostly
// by SQL (TBoldObjectCopier) and then completed in the model, where its changes stay pending until the next save;
// every other leaf is copied in the model and saved at once.
//
//   om::Object* copy = CloneObject(space, leaf, parent);   // none when the user left with "Выход"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/forms/ManagedForm.h"

#include <QString>

#include <functional>
#include <vector>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QLabel;
class QWidget;

namespace materials {

// What the window copies of one source; the widget is a thin view over it.
class TCloneObjectLogic {
public:
    // One part of the source that can be copied: its member name and its caption, ticked or not.
    struct TAttribute {
        QString Name;
        QString Caption;
        bool Checked = true;
    };

    TCloneObjectLogic(TCatalogSpace& space, om::Object* source);

    om::Object* Source() const { return source_; }
    bool IsSortament() const;
    // The window's height: the largest for a sortament (its longer list), the smallest otherwise.
    int WindowHeight() const;

    // The new name as typed; "<source name> (копия)" at first.
    QString Name;
    // The trimmed name; "O&K" is enabled only when it is not empty.
    QString GetNewName() const { return Name.trimmed(); }
    bool CanConfirm() const { return !GetNewName().isEmpty(); }

    // The parts by the source's class, all ticked at first.
    const std::vector<TAttribute>& Attributes() const { return attributes_; }
    // Ticks or unticks part `index`. A sortament whose designation pattern shows one of its defined sizes cannot
    // keep its typo-sizes without its defined sizes: unticking "Список определяемых размеров" also unticks
    // "Типоразмеры (шаблон и список)".
    void SetChecked(int index, bool checked);
    bool IsChecked(const QString& name) const;

    // Looks for an object the copy would duplicate; when one is found asks whether to show it (and shows it on
    // yes) and answers true.
    bool DuplicateExists();
    // "O&K": makes the copy. None when a duplicate was found or the copy could not be made (the window stays
    // open); the copy otherwise. Errors of the copy itself propagate.
    om::Object* Confirm();
    om::Object* Result() const { return result_; }

    // The progress of a sortament copy; the window installs its handler.
    TProgressIndicator& Indicator() { return indicator_; }
    // Shows a found duplicate (the object's window in inform mode unless a test sets another).
    std::function<void(om::Object* object)> ShowObject;

private:
    om::Object* CreateCopyObject(const QString& name);
    void CopyAttribute(om::Object* copy, const QString& name);
    bool PatternUsesDefinedSize() const;

    TCatalogSpace& space_;
    om::Object* source_;
    om::Object* result_ = nullptr;
    std::vector<TAttribute> attributes_;
    TProgressIndicator indicator_;
};

class TfrmCloneObject : public TManagedForm {
    Q_OBJECT
public:
    TfrmCloneObject(TCatalogSpace& space, om::Object* source, QWidget* parent = nullptr);
    ~TfrmCloneObject() override;

    TCloneObjectLogic& Logic() { return logic_; }
    QLineEdit* NameEdit() const { return edName_; }
    QListWidget* AttributeList() const { return cgAttributes_; }
    QPushButton* OkButton() const { return btnOK_; }
    QWidget* StatusBar() const { return statusBar_; }

protected:
    void DoShow() override;

private:
    void FillAttributes();
    void Confirm();
    bool ProgressHandler(TProgressCode code, int value, const QString& text);

    TCloneObjectLogic logic_;
    QLineEdit* edName_ = nullptr;
    QListWidget* cgAttributes_ = nullptr;
    QWidget* statusBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QWidget* pnButtons_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    bool filling_ = false;
};

// Runs the window modally for a tree leaf; the new object, none when none was made.
om::Object* CloneObject(TCatalogSpace& space, om::Object* source, QWidget* parent = nullptr);

}  // namespace materials
