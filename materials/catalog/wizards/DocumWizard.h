#pragma once
// The document wizard (TfrmDocumWizard, "Добавление документа"): a normative document (GOST) with its designation,
// title and location, edited through one of its sections (document proxies: on materials, on sortaments, technical
// conditions); the kinds of content create and delete sections; outside insert mode the materials, sortaments and
// sortament instances that refer to it are listed.
//
//   om::Object* proxy = ExecuteDocumWizard(space, 0, nullptr, true, materialDocumentsGroup);   // insert

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/catalog/wizards/MaterialsWizard.h"

#include <QSize>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace materials {

class TExpressionListModel;

// The section created, changed or shown; none when cancelled (a new section and document are then discarded).
om::Object* ExecuteDocumWizard(TCatalogSpace& space, int editMode, om::Object* proxy, bool makePersistent,
                               om::Object* documentGroup);

// Starting (and minimum) size: 450 x 405 inserting, 450 x 390 otherwise at 96 pixels per inch; 510 x 485 and
// 510 x 460 at any other resolution.
QSize DocumWizardConstraints(TlxWizardMode mode, int pixelsPerInch);

// The proxy class of a document group's type (1 GOST_Mat, 2 GOST_SORT, 4 GOST_TU); empty for another type.
QString DocumentProxyClassOfGroup(om::Object* group);

// The glossary link as the document wizard uses it: the window opener "glossary.document" of its space's registry,
// which accepts while the link can open documents and opens the designation in the request's Text.

class TDocumWizard;

// The three kinds of content: materials, sortaments, technical conditions.
enum TDocumentKind : int { dkMaterial = 0, dkSortament = 1, dkTU = 2 };

class TfrmDocumWizard : public QWidget {
    Q_OBJECT
public:
    TfrmDocumWizard(TCatalogSpace& space, int editMode);
    ~TfrmDocumWizard() override;

    TlxCustomWizard& Wizard() { return wizard_; }
    TDocumWizard* ObjectWizard() const { return objectWizard_.get(); }
    void SetObjectWizard(std::unique_ptr<TDocumWizard> wizard);

    QLineEdit* NameEdit() const { return edName_; }
    QLineEdit* TitleEdit() const { return edTitle_; }
    QLineEdit* UrlEdit() const { return edURL_; }
    QToolButton* UrlButton() const { return btnURL_; }
    QPushButton* ViewButton() const { return btnView_; }
    QPushButton* GlossaryButton() const { return btnPelvar_; }
    QWidget* DescriptionHost() const { return pnDescription_; }
    QCheckBox* KindBox(int kind) const { return boxes_[size_t(kind)]; }
    QLabel* KindPath(int kind) const { return paths_[size_t(kind)]; }
    QPushButton* PatternButton() const { return btnPattern_; }
    QTableView* ListView(int kind) const { return lists_[size_t(kind)]; }
    QPushButton* ListInformButton(int kind) const { return informs_[size_t(kind)]; }

private:
    TCatalogSpace& space_;
    TlxCustomWizard wizard_;
    std::unique_ptr<TDocumWizard> objectWizard_;
    QLineEdit* edName_ = nullptr;
    QLineEdit* edTitle_ = nullptr;
    QLineEdit* edURL_ = nullptr;
    QToolButton* btnURL_ = nullptr;
    QPushButton* btnView_ = nullptr;
    QPushButton* btnPelvar_ = nullptr;
    QWidget* pnDescription_ = nullptr;
    std::array<QCheckBox*, 3> boxes_{};
    std::array<QLabel*, 3> paths_{};
    QPushButton* btnPattern_ = nullptr;
    std::array<QTableView*, 3> lists_{};
    std::array<QPushButton*, 3> informs_{};
};

class TDocumWizard : public TAbsTreeLeafWizard {
public:
    TDocumWizard(TfrmDocumWizard& host, om::Object* group, const QString& proxyClass, bool makePersistent,
                 TCatalogSpace& space);
    ~TDocumWizard() override;

    om::Object* Setup(om::Object* object) override;
    void Show() override;
    void FocusFirst() override;
    void Apply() override;
    bool CanNext() override;
    void GetCheckSum() override;

    om::Object* Proxy() const { return EditedObject(); }
    om::Object* Document() const { return LinkOf(EditedObject(), u"gost"); }
    // The section of a kind the document has; none.
    om::Object* ProxyOfKind(int kind) const;

    void NameChanged();
    void TitleChanged();
    void UrlChanged();
    void ChooseLocation();
    void ViewLocation();
    void OpenInGlossary();
    // "Шаблон обозначения": the pattern of the technical conditions (made when missing) in the pattern editor.
    void EditPattern();
    // The content page: boxes, paths, the pattern button.
    void UpdateContentPage();
    // A box checked or unchecked by the user.
    void KindToggled(int kind, bool on);
    // Another document of the same designation: the questions; true when the step may go on.
    bool CheckDuplicate();
    // Set when the duplicate check closed the wizard to reopen it on the found document.
    om::Object* FoundDocument() const;
    void StepChanged();
    void RebuildSummary();
    TExpressionListModel* List(int kind) const { return lists_[size_t(kind)].get(); }

protected:
    om::Object* PagesObjectOf(om::Object* edited) override;

private:
    bool KindLocked(int kind) const;
    void LoadList(int kind);

    TfrmDocumWizard& host_;
    QString proxyClass_;
    bool updatingContent_ = false;
    std::array<std::unique_ptr<TExpressionListModel>, 3> lists_;
    std::array<bool, 3> loaded_{};
};

}  // namespace materials
