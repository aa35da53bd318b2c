#pragma once
// One value of an enumeration-like property definition ("Ввод значения"): an item of an enumeration, with its rich
// description, or a coded item of a multiple property (code and text). TEnumItemEditorLogic holds the behaviour
// (the new item, duplicate checks, continuous entry, the close question); TfrmEnumItemEditor is its window.
//
//   om::Object* item = nullptr;
//   if (ExecuteEnumItemEditor(0, propDef, item)) ...   // item: the last one saved

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace om {
class Object;
}

namespace materials {

class TDescriptionEditorLogic;
class TfrmDescriptionEditor;

class TEnumItemEditorLogic {
public:
    // Mode: 0 insert, 1 update, 2 information. Without an item (insert, update) a new one is made, linked to the
    // definition only when saved.
    TEnumItemEditorLogic(int mode, om::Object* propDef, om::Object* item);

    int Mode() const { return mode_; }
    bool Inform() const { return mode_ != 0 && mode_ != 1; }
    // A multiple property: the first field is the code, the second the item's text.
    bool Multiple() const;
    int FirstMaxLength() const { return Multiple() ? 8 : 80; }
    static constexpr int MemoMaxLength = 80;
    om::Object* Item() const { return item_; }
    om::Object* PropDef() const { return propDef_; }
    bool ItemIsNew() const { return newItem_; }

    // The texts as the window shows them (the window writes them back as the user types).
    QString First;
    QString Memo;
    // "Непрерывный ввод": offered, and ticked, only when inserting.
    bool Continuous = false;
    bool ContinuousVisible() const { return mode_ == 0; }
    void TextChanged();
    bool OkEnabled() const { return okEnabled_; }
    QString CancelCaption() const;

    // "O&K": false when a duplicate or a description that cannot be stored stopped it (the message is shown);
    // true when saved: then ContinueEntry tells whether the window stays for the next value.
    enum TOkFocus { ofNone, ofFirst, ofMemo };
    bool Ok(TDescriptionEditorLogic* description, TOkFocus& focus);
    bool ContinueEntry() const { return continued_; }

    bool HasChanges(const TDescriptionEditorLogic* description) const;
    // "Закрыть" closes without the question.
    void CloseButton() { justSaved_ = false; }
    // The close question ("Отказываетесь от внесенных изменений?"); true when the window may close.
    bool CanClose(const TDescriptionEditorLogic* description);
    // At the end: an item made here and never saved goes again.
    void Finish();

    om::Object* LastSaved() const { return lastSaved_; }
    bool Result() const { return result_; }

private:
    void NewItem();
    void Load();
    om::Object* FindDuplicate(const QString& member, const QString& text) const;

    int mode_;
    om::Object* propDef_;
    om::Object* item_;
    bool newItem_ = false;
    QString loadedFirst_;
    QString loadedMemo_;
    bool okEnabled_ = false;
    bool justSaved_ = false;
    bool continued_ = false;
    om::Object* lastSaved_ = nullptr;
    bool result_ = false;
};

class TfrmEnumItemEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEnumItemEditor(TEnumItemEditorLogic& logic, QWidget* parent = nullptr);

    TEnumItemEditorLogic& Logic() { return logic_; }
    QLineEdit* FirstEdit() const { return edFirst_; }
    QPlainTextEdit* MemoEdit() const { return edMemo_; }
    QCheckBox* ContinuousBox() const { return cbContinuous_; }
    QPushButton* OkButton() const { return btnOk_; }
    QPushButton* CancelButton() const { return btnCancel_; }
    TfrmDescriptionEditor* Description() const { return description_; }
    void PressOk();

    void done(int result) override;

private:
    void Refresh();

    TEnumItemEditorLogic& logic_;
    QStackedWidget* pages_ = nullptr;
    QLabel* lbFirst_ = nullptr;
    QLineEdit* edFirst_ = nullptr;
    QPlainTextEdit* edMemo_ = nullptr;
    TfrmDescriptionEditor* description_ = nullptr;
    QCheckBox* cbContinuous_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    bool closingByButton_ = false;
};

// The item editor for a definition; `item` becomes the last item saved (none when nothing was). True when
// anything was saved.
bool ExecuteEnumItemEditor(int mode, om::Object* propDef, om::Object*& item);

}  // namespace materials
