/*
 * Shows a small modal dialog with the class name and the display value of one object, both read
 * once while the window is built, and lets the user open that object's own window from it. The
 * dialog has no field for the object; the pointer lives on only in the button's handler, so the
 * object must outlive the window. The free function at the end turns a null object away before a
 * window is made.
 */
#include "materials/propvalues/InheritedPropValueInfo.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/forms/ManagedForm.h"
#include "materials/propvalues/HelpKey.h"
#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr TResourceString rsInhCaption{"Информация об источнике свойства"};
constexpr TResourceString rsInhClose{"&Закрыть"};
constexpr TResourceString rsInhHelp{"С&правка"};
const TResourceStringRegistration inheritedTexts{"frmInheritedPropValueInfo", {&rsInhCaption, &rsInhClose, &rsInhHelp}};

constexpr int kInheritedHelpContext = 23;

}  // namespace

TfrmInheritedPropValueInfo::TfrmInheritedPropValueInfo(om::Object* object, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInheritedPropValueInfo"));
    setWindowTitle(Tr(rsInhCaption));
    AddHelpKey(*this, kInheritedHelpContext);
    setMinimumWidth(250);
    auto* layout = new QVBoxLayout(this);
    class_ = new QLabel(TextOf(object, u"displayName"), this);
    layout->addWidget(class_);
    auto* row = new QHBoxLayout;
    object_ = new QLineEdit(TextOf(object, u"displayValue"), this);
    object_->setReadOnly(true);
    row->addWidget(object_, 1);
    inform_ = new QToolButton(this);
    inform_->setText(QStringLiteral("…"));
    // With a null object the button stays disabled, so a click cannot pass null on to the handler
    // below.
    inform_->setEnabled(object != nullptr);
    row->addWidget(inform_);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(Tr(rsInhClose), this);
    close->setDefault(true);
    auto* help = new QPushButton(Tr(rsInhHelp), this);
    buttons->addWidget(close);
    buttons->addWidget(help);
    layout->addLayout(buttons);
    // Closing ends in reject: there is nothing to accept, and ShowInheritedPropValueInfo ignores
    // the dialog's result.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kInheritedHelpContext); });
    connect(inform_, &QToolButton::clicked, this, [object] { InformObjectByClass(object); });
    // The width can change, the height cannot.
    setFixedHeight(sizeHint().height());
    resize(380, height());
}

void ShowInheritedPropValueInfo(om::Object* object) {
    if (!object) return;
    TfrmInheritedPropValueInfo window(object);
    ExecModal(window);
}

}  // namespace materials
