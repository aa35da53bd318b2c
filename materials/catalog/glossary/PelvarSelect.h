#pragma once
// The glossary search window (TfrmPelvarSelect, "Поиск документов в системе Рекснал/Кордилат"): the search text with
// "&Поиск", the cards found with their designation (an ellipsis button before it opens the document) and title, and
// "Показывать" the document's text or its card. A thin view over TPelvarSelectLogic.
//
//   ExecutePelvarSelect(QStringLiteral("ГОСТ 8509-93"), cards);   // modal

#include "materials/catalog/glossary/PelvarSelectLogic.h"
#include "materials/forms/ManagedForm.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace materials {

class TfrmPelvarSelect : public TManagedForm {
    Q_OBJECT
public:
    // Opens with the search text and the cards found (not owned, may be none).
    TfrmPelvarSelect(const QString& text, TCardInfoList* cards, QWidget* parent = nullptr);
    ~TfrmPelvarSelect() override;

    TPelvarSelectLogic& Logic() { return *logic_; }
    QLineEdit* SearchEdit() const { return edtFintText_; }
    QPushButton* FindButton() const { return btnFind_; }
    QTreeWidget* CardList() const { return tlCards_; }
    QRadioButton* ShowButton(int show) const { return show == psDocumentCard ? rbCard_ : rbText_; }
    // The ellipsis button of a row.
    QWidget* OpenButton(int row) const;
    // Lists the logic's cards again.
    void Fill();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenRow(int row);

    std::unique_ptr<TPelvarSelectLogic> logic_;
    QLineEdit* edtFintText_ = nullptr;
    QPushButton* btnFind_ = nullptr;
    QTreeWidget* tlCards_ = nullptr;
    QRadioButton* rbText_ = nullptr;
    QRadioButton* rbCard_ = nullptr;
};

// Shows the window modally over the active window.
void ExecutePelvarSelect(const QString& text, TCardInfoList& cards);

}  // namespace materials
