#pragma once
// The user's export attributes (the extra-properties file) and the logic of the dialog that edits them.

#include "quillon/ui/UiCommon.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace quillon {

class AbstractPartNode;
class UIForms;

// The user's export attributes: derived attributes of a part handed to the host with an inserted part, each
// under a caption and switched on or off. They live in the user's extra-properties file, seeded from and kept in
// step with the example beside the component ("templates/extraprops.swp"). The file is UTF-16 with CR LF, four
// lines a record: caption, attribute name (the last bracketed segment of the derived attribute's name), "1"
// when exported, an empty line.
namespace ExtraProps {
QString GetActualFileName();
QString GetExamplFileName();
// Copies the example to the user's file when that is missing; appends the example's new captions when the
// example is newer. Failures go to the log.
void CheckExtraPropFile();
// Appends the records of the example whose captions (letter case ignored) the user's file lacks; the file is
// written only when something was added. Failures (a missing file too) go to the log.
void SyncExtraPropFiles(const QString& userFile, const QString& exampleFile);
// The index just after the first empty line after aIdx; the line count when none follows.
int NextAttrIdx(const QStringList& lines, int idx);
// Caption and attribute name of every exported record, flattened; a record without its separator line is
// skipped. Raises Error when the file can't be read.
QStringList GetExportAttrs();
// The same of the file's lines.
QStringList ExportAttrsOf(const QStringList& lines);
}  // namespace ExtraProps

struct ExtraPropItem {
    QString text;
    QString attrName;
    bool checked = false;
};

// Reads the records of the file's lines into items (captions translated) until a record lacks its separator
// line: that raises Error("Wrong extra props file structure"), the items before it stay.
void ReadExtraPropRecords(const QStringList& lines, std::vector<ExtraPropItem>& items);

// The list window of the export attributes.
class ExtraPropsForm : public QObject, public ModalLogic {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 180;
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    // The file is checked and read at once; the editor comes from the form factory.
    explicit ExtraPropsForm(UIForms* forms);
    void SetPartNode(AbstractPartNode* node) { fPartNode = node; }
    AbstractPartNode* PartNode() const { return fPartNode; }
    void LoadExtraPropFile();
    void SaveExtraPropFile();

    // Items sorted by text.
    int Count() const { return int(items_.size()); }
    const ExtraPropItem& Item(int index) const { return items_[std::size_t(index)]; }
    int Current() const { return current_; }
    void SetCurrent(int index);
    void SetChecked(int index, bool checked);
    Qt::CheckState SelectAllState() const;
    bool SelectAllEnabled() const { return !items_.empty(); }
    bool EditEnabled() const { return current_ >= 0 && current_ < Count(); }

    void cbSelectAllClick();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void btOKClick();
    void btCancelClick() { Close(mrCancel); }
    void btHelpClick();

signals:
    void Changed();

private:
    int add(ExtraPropItem item);
    UIForms* forms_;
    AbstractPartNode* fPartNode = nullptr;
    std::vector<ExtraPropItem> items_;
    int current_ = -1;
};

// The editor of one export attribute: a caption and one of the part's derived attributes.
class ExtraPropForm : public QObject, public ModalLogic {
    Q_OBJECT
public:
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    ExtraPropForm();
    // Shows the editor for the part (none: the information box and cancel).
    int Init(const QString& name, const QString& code, AbstractPartNode* part);
    QString Name;
    // The part's derived attributes: translated names sorted, and their attribute names.
    const QStringList& Codes() const { return codes_; }
    int Selected() const { return selected_; }
    void SetSelected(int index);
    void SetName(const QString& name);
    QString SelectedAttrName() const;
    bool OKEnabled() const;
    bool IsEditAttr() const { return fIsEditAttr; }
    void btOKClick() { Close(mrOk); }
    void btCancelClick() { Close(mrCancel); }
    void btHelpClick();

signals:
    void Changed();

private:
    void FillPossibleCodes(AbstractPartNode* part);
    QStringList codes_;
    QStringList attrNames_;
    int selected_ = -1;
    bool fIsEditAttr = false;
};

}  // namespace quillon
