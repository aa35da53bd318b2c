/*
 * Declares four dialogs and one frame that put Qt widgets over the logic objects of the included
 * header. Each dialog holds its logic by value and hands it out through Logic(); its widget
 * pointers start as null, and getters expose part of them. The property frame differs: it can run
 * on logic borrowed from a host, so that a leaf window and the frame inside it work on the same
 * state. Where ending a dialog takes more than closing it, done() is overridden.
 */
#pragma once
// The widgets of the external classifier's windows over their logic (ClassifierEditors.h).

#include "materials/catalog/classifier/ClassifierEditors.h"

#include <QDialog>
#include <QFrame>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QTreeWidget;

namespace materials {

// Used here by pointer alone, so its full definition is needed just where the object is built or
// called.
class TfrmDescriptionEditor;

class TfrmExternalPropEditor : public QDialog {
    Q_OBJECT
public:
    TfrmExternalPropEditor(TCatalogSpace& space, om::Object& prop, QWidget* parent = nullptr);
    TExternalPropEditorLogic& Logic() { return logic_; }
    QLineEdit* NumberEdit() const { return number_; }
    QComboBox* UnitCombo() const { return units_; }
    QComboBox* EnumCombo() const { return enums_; }
    QLineEdit* TextEdit() const { return text_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* ErrorButton() const { return error_; }
    void ShowState();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Members are destroyed before the QDialog base deletes its child widgets, so a signal raised
    // during that last teardown must not reach this object.
    TExternalPropEditorLogic logic_;
    QLineEdit* name_ = nullptr;
    // A stacked widget shows one page at a time; a control on another page still exists and keeps
    // its contents while hidden.
    QStackedWidget* pages_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLabel* unitLabel_ = nullptr;
    QComboBox* units_ = nullptr;
    QComboBox* enums_ = nullptr;
    QLineEdit* text_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* error_ = nullptr;
};

// The frame of a classifier object's properties: the grid on "Свойства", the linked object on
// "Сопоставленный объект". Its host gives it the five actions by position.
class TframeLegacyPropertiesGrid : public QFrame {
    Q_OBJECT
public:
    // `logic`: the logic of a host that owns it (the leaf window's); none: the frame's own.
    TframeLegacyPropertiesGrid(TCatalogSpace& space, QWidget* parent = nullptr, TLegacyPropertiesLogic* logic = nullptr);
    TLegacyPropertiesLogic& Logic() { return *logic_; }
    QTreeWidget* Grid() const { return grid_; }
    QTabWidget* Pages() const { return pages_; }
    QTreeWidget* LinkedTree() const { return linkedTree_; }
    void SetTabsVisible(bool visible);
    void ShowRows();

private:
    // Empty when a host passes its logic. Code in the frame goes through logic_, which is set in
    // both cases, and not through this pointer.
    std::unique_ptr<TLegacyPropertiesLogic> own_;
    // Not owning: a host that lends its logic has to keep it alive for as long as the frame uses
    // it.
    TLegacyPropertiesLogic* logic_;
    QTabWidget* pages_ = nullptr;
    QTreeWidget* grid_ = nullptr;
    QTreeWidget* linkedTree_ = nullptr;
    QLabel* linkedInstance_ = nullptr;
};

class TfrmClassLeafEditor : public QDialog {
    Q_OBJECT
public:
    TfrmClassLeafEditor(TCatalogSpace& space, om::Object& leaf, int mode, QWidget* parent = nullptr);
    TClassLeafEditorLogic& Logic() { return logic_; }
    TframeLegacyPropertiesGrid* Frame() const { return frame_; }
    QList<QAction*> FrameActions() const { return actions_; }
    QPushButton* SelectButton() const { return select_; }
    QPushButton* DeleteButton() const { return delete_; }
    QCheckBox* SyncBox() const { return sync_; }
    void ShowState();

protected:
    // QDialog's accept() and reject() both end in done(), so one override sees either way out
    // together with its result code.
    void done(int result) override;

private:
    TClassLeafEditorLogic logic_;
    TframeLegacyPropertiesGrid* frame_ = nullptr;
    // Callers take actions from this list by position, so inserting or reordering an entry changes
    // which action they get.
    QList<QAction*> actions_;
    QLabel* image_ = nullptr;
    QLineEdit* code_ = nullptr;
    QLineEdit* linked_ = nullptr;
    QPushButton* select_ = nullptr;
    QCheckBox* sync_ = nullptr;
    QPushButton* delete_ = nullptr;
};

class TfrmClassNodeEditor : public QDialog {
    Q_OBJECT
public:
    TfrmClassNodeEditor(TCatalogSpace& space, om::Object& node, int mode, QWidget* parent = nullptr);
    TClassNodeEditorLogic& Logic() { return logic_; }
    QLineEdit* NameEdit() const { return name_; }
    QCheckBox* RootBox() const { return root_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }
    TfrmDescriptionEditor* Description() const { return description_; }
    void Confirm();
    void Cancel();

private:
    TClassNodeEditorLogic logic_;
    QLineEdit* name_ = nullptr;
    QCheckBox* root_ = nullptr;
    TfrmDescriptionEditor* description_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

class TfrmLegacyFilters : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLegacyFilters(TCatalogSpace& space, QWidget* parent = nullptr);
    TLegacyFiltersLogic& Logic() { return logic_; }
    QTableWidget* Grid() const { return grid_; }
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* CancelButton() const { return cancel_; }
    bool Applied() const { return applied_; }
    // Closing applies (Accepted) or rolls the window's block back (any other result), once.
    void done(int result) override;

private:
    TLegacyFiltersLogic logic_;
    QTableWidget* grid_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool applied_ = false;
    // Keeps the block from being settled twice: a reject() that follows an accept() must neither
    // apply nor roll back again.
    bool finished_ = false;
};

}  // namespace materials
