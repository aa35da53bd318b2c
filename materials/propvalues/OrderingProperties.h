#pragma once
// The ordering of property values ("Сортировка свойств объектов"): alphabetical, or the three groups of values
// (inherited, own, designation-pattern properties) in the user's order, designation properties optionally in the
// pattern's order. The choice is the user configuration key "sortProperties": five characters such as "AIOD+".

#include "materials/model/BusinessModel.h"

#include <QDialog>

class QAction;
class QListWidget;
class QRadioButton;
class QWidget;

namespace materials {

class TCatalogSpace;

// The user's key "sortProperties", made with "AIOD+" when missing; none without a current user configuration.
TConfigKey* SortPropertiesKey(TCatalogSpace& space);

class TOrderingPropertiesLogic {
public:
    explicit TOrderingPropertiesLogic(const QString& data);
    bool Alphabetical() const { return alphabetical_; }
    void SetAlphabetical(bool on) { alphabetical_ = on; }
    // The three group letters in list order ("I", "O", "D").
    const QString& Rows() const { return rows_; }
    bool ByTemplate() const { return byTemplate_; }
    void SetByTemplate(bool on) { byTemplate_ = on; }
    int Focused() const { return focused_; }
    void Focus(int row) { focused_ = row; }
    bool CanMoveUp() const { return focused_ > 0 && focused_ < 3; }
    bool CanMoveDown() const { return focused_ >= 0 && focused_ < 2; }
    // "По шаблону" shows only on the designation row.
    bool TemplateVisible() const { return focused_ >= 0 && focused_ < 3 && rows_[focused_] == u'D'; }
    void MoveUp();
    void MoveDown();
    // The key's text: "A" or "U", the rows, "+" or "-".
    QString Data() const;

private:
    bool alphabetical_ = true;
    QString rows_ = QStringLiteral("IOD");
    bool byTemplate_ = true;
    int focused_ = -1;
};

class TfrmOrderingProperties : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOrderingProperties(TOrderingPropertiesLogic& logic, QWidget* parent = nullptr);
    QRadioButton* AlphabeticalButton() const { return alphabetical_; }
    QRadioButton* UserButton() const { return user_; }
    QListWidget* Rows() const { return rows_; }
    QAction* UpAction() const { return up_; }
    QAction* DownAction() const { return down_; }
    QAction* TemplateAction() const { return template_; }
    QWidget* RowsPanel() const { return panel_; }
    void Sync();

private:
    void FillRows();

    TOrderingPropertiesLogic& logic_;
    QRadioButton* alphabetical_ = nullptr;
    QRadioButton* user_ = nullptr;
    QWidget* panel_ = nullptr;
    QListWidget* rows_ = nullptr;
    QAction* up_ = nullptr;
    QAction* down_ = nullptr;
    QAction* template_ = nullptr;
};

// The dialog for the user's key; OK writes it. True when written.
bool ExecuteOrderingProperties(TCatalogSpace& space);

}  // namespace materials
