/*
 * Copies a catalog object after asking, in a small modal window, for the new name and the
 * attributes to take along. CloneObject runs the window, the window passes the name and the ticks
 * to the logic, and the logic's Confirm makes the copy that CloneObject returns. A sortament is
 * copied through its stored rows by TBoldObjectCopier and then completed in the model; other
 * objects are built in the model within one edit. Both ways look for a duplicate before anything
 * is created. The window listens to the logic's progress indicator and blocks its own input while
 * progress is shown.
 */
#include "materials/catalog/copy/CloneObject.h"

#include "materials/catalog/copy/CopyRoutines.h"
#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/forms/FormManager.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectCopier.h"
#include "materials/space/ObjectSpace.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/DesignationPatterns.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace materials {

namespace {

constexpr int kMinHeight = 318;
constexpr int kMaxHeight = 420;
// Zero-based positions in the sortament list of the constructor below: propDef is entry 4 and
// typoSizeValue entry 6. Inserting or moving an entry there means changing these two as well,
// since SetChecked indexes by them.
constexpr int kDefinedSizesItem = 4;
constexpr int kTypoSizesItem = 6;

QString WindowText(const char* text) { return Tr(QString::fromUtf8(text), QStringLiteral("TfrmCloneObject")); }

// A null document gives an empty text, so the duplicate messages can pass on whatever link they
// have.
QString DocumentName(TCatalogSpace& space, om::Object* proxy) {
    return proxy ? space.EvaluateText(QStringLiteral("gost.nameAndTitle"), proxy) : QString();
}

}  // namespace

TCloneObjectLogic::TCloneObjectLogic(TCatalogSpace& space, om::Object* source) : space_(space), source_(source) {
    Name = QStringLiteral("%1 (копия)").arg(TextOf(source, u"name"));
    // The order matters beyond display: for anything but a sortament, Confirm copies the ticked
    // attributes in this order. A source that fits none of the branches gets an empty list, and
    // its copy takes only the name and the group.
    std::vector<std::pair<const char*, const char*>> entries;
    if (IsTypeOf(source, u"Material"))
        entries = {{"gost_Mat", "Документ"}, {"description", "Описание"}, {"substitutes", "Заменители"},
                   {"propValue", "Свойства"}};
    else if (IsSortament())
        entries = {{"gost_Sort", "Документ"},
                   {"shape", "Форма"},
                   {"processing", "Обработка"},
                   {"description", "Описание"},
                   {"propDef", "Список определяемых размеров"},
                   {"material", "Перечень материалов"},
                   {"typoSizeValue", "Типоразмеры (шаблон и список)"},
                   {"propValue", "Свойства"}};
    else if (IsKindOf(source, u"SortamentMember"))
        entries = {{"description", "Описание"}, {"propValue", "Свойства"}};
    // Everything starts ticked, so confirming at once copies all that is offered.
    for (const auto& [name, caption] : entries)
        attributes_.push_back({QString::fromLatin1(name), WindowText(caption), true});
    // A replaceable hook: DuplicateExists calls it when the user asks to see the object that is
    // already there.
    ShowObject = [](om::Object* object) { InformObjectByClass(object); };
}

bool TCloneObjectLogic::IsSortament() const { return IsTypeOf(source_, u"Sortament"); }

int TCloneObjectLogic::WindowHeight() const { return IsSortament() ? kMaxHeight : kMinHeight; }

// Tells whether the source's designation is built from one of its own defined sizes. It looks for
// a pattern field whose definition is also in the source's propDef list; no pattern, or fields
// without a definition, count as no.
bool TCloneObjectLogic::PatternUsesDefinedSize() const {
    om::Object* pattern = LinkOf(source_, u"designationPattern");
    if (!pattern) return false;
    const std::vector<om::Object*> sizes = space_.ListOf(source_, u"propDef");
    for (om::Object* field : space_.ListOf(pattern, u"fieldDef")) {
        om::Object* propDef = LinkOf(field, u"propDef");
        if (propDef && std::find(sizes.begin(), sizes.end(), propDef) != sizes.end()) return true;
    }
    return false;
}

// Keeps one rule for sortaments: when the pattern uses a defined size, typo-sizes cannot be ticked
// without the defined sizes. Unticking row 4 clears row 6, and ticking row 6 while row 4 is off is
// undone at once. Ticking row 4 again does not bring row 6 back.
void TCloneObjectLogic::SetChecked(int index, bool checked) {
    if (index < 0 || index >= int(attributes_.size())) return;
    attributes_[size_t(index)].Checked = checked;
    if (IsSortament() && !attributes_[kDefinedSizesItem].Checked && PatternUsesDefinedSize())
        attributes_[kTypoSizesItem].Checked = false;
}

// The comparison is case-sensitive, so callers must spell names as the constructor does: gost_Sort
// here, although the link itself is read as gost_SORT. An unknown name counts as not ticked.
bool TCloneObjectLogic::IsChecked(const QString& name) const {
    for (const TAttribute& a : attributes_)
        if (a.Name == name) return a.Checked;
    return false;
}

// Returns true whenever a duplicate is found, whatever the user answers; the answer only decides
// whether the found object is shown. Callers must stop on true. Kinds without a branch here are
// not checked and give false.
bool TCloneObjectLogic::DuplicateExists() {
    const QString name = GetNewName();
    if (IsTypeOf(source_, u"Material")) {
        om::Object* document = nullptr;
        om::Object* found = nullptr;
        {
            // The busy cursor lasts only for the search; the inner block ends it before a question
            // box can open.
            TCursorScope busy;
            // The document takes part only when it will be copied. Unticked, the search runs with
            // null, because the copy would have no document either.
            if (IsChecked(QStringLiteral("gost_Mat"))) document = LinkOf(source_, u"gost_Mat");
            found = FindMaterialByName(space_, document, nullptr, name);
        }
        if (!found) return false;
        const QString text = WindowText("Материал уже присутствует в справочнике.\n  Наименование: %s\nДокумент: %s\n"
                                        "Показать указанный материал в справочнике?");
        if (AskWarning(FillFormat(text, {TextOf(found, u"name"), DocumentName(space_, document)}))) ShowObject(found);
        return true;
    }
    if (IsSortament()) {
        om::Object* found = nullptr;
        om::Object* document = nullptr;
        om::Object* processing = nullptr;
        {
            TCursorScope busy;
            if (IsChecked(QStringLiteral("gost_Sort"))) document = LinkOf(source_, u"gost_SORT");
            if (IsChecked(QStringLiteral("processing"))) processing = LinkOf(source_, u"processing");
            // Only sortaments in the source's own group can clash, since the copy is put there. A
            // clash needs the same name regardless of case, plus the same document and processing.
            for (om::Object* part : space_.ListOf(LinkOf(source_, u"partOf"), u"parts")) {
                if (!IsLiving(part) || !IsTypeOf(part, u"Sortament")) continue;
                if (TextOf(part, u"name").compare(name, Qt::CaseInsensitive) != 0) continue;
                // An unticked link is null and matches only a sortament without that link. With
                // processing unticked, a sibling of the same name that has a processing is
                // therefore no duplicate.
                if (LinkOf(part, u"gost_SORT") != document || LinkOf(part, u"processing") != processing) continue;
                found = part;
                break;
            }
        }
        if (!found) return false;
        // The order must follow the %s marks of the text below: name, document, processing, group.
        const QStringList args{TextOf(found, u"name"), DocumentName(space_, document), TextOf(processing, u"name"),
                               TextOf(LinkOf(found, u"partOf"), u"name")};
        const QString text = WindowText("Сортамент уже присутствует в справочнике.\n  Наименование: %s\n  Документ: %s\n"
                                  "  Обработка: %s\n  Группа: %s\nПоказать указанный сортамент в справочнике?");
        if (AskWarning(FillFormat(text, args))) ShowObject(found);
        return true;
    }
    if (IsTypeOf(source_, u"Shape") || IsTypeOf(source_, u"Processing")) {
        // For shapes and processings the name within the group is enough; no attribute is
        // compared.
        om::Object* found = FindLeafByName(space_, name, LinkOf(source_, u"partOf"), nullptr);
        if (!found) return false;
        if (AskWarning(QStringLiteral("Объект \"%1\" уже присутствует в выбранной группе.\nПоказать указанный объект в "
                                      "справочнике?")
                           .arg(TextOf(found, u"name"))))
            ShowObject(found);
        return true;
    }
    return false;
}

// Gives an empty object of the source's class, or null when a duplicate exists or creation fails.
// In both cases the user has already been told, so the caller should simply stop.
om::Object* TCloneObjectLogic::CreateCopyObject(const QString& name) {
    if (DuplicateExists()) return nullptr;
    om::Object* copy = nullptr;
    try {
        copy = space_.System().create(source_->classInfo().name);
        if (!IsKindOf(copy, u"AbsTreeLeaf")) throw EMaterialsError(QStringLiteral("Объект не является элементом дерева."));
    } catch (const std::exception& e) {
        // The exception ends here and does not reach the enclosing edit, which will therefore not
        // take the object back. It has to be deleted by hand.
        if (copy && !copy->isDeleted()) copy->deleteObject();
        indicator_.Finish();
        ShowErrorMessage(FillFormat(WindowText("Ошибка при создании объекта \"%s\".\n%s"), {name, UserErrorText(e)}));
        return nullptr;
    }
    return copy;
}

void TCloneObjectLogic::CopyAttribute(om::Object* copy, const QString& name) {
    // Handled before the member lookup, with its own copy routine and regardless of case.
    if (name.compare(QStringLiteral("description"), Qt::CaseInsensitive) == 0) {
        CopyDescriptionTo(*copy, *source_);
        return;
    }
    // The member's kind decides; a name the source does not have is an error of the program.
    const om::MemberInfo& member = GetMemberClass(source_, name);
    // Plain values and single links share one routine. Multi-links need a branch of their own
    // below; one without a branch is left uncopied.
    if (member.kind != om::MemberKind::MultiLink) {
        CopyMemberValue(copy, source_, name);
    } else if (name == u"propValue") {
        CopyPropValues(copy, space_.ListOf(source_, u"propValue"));
    } else if (IsTypeOf(source_, u"Material") && name == u"substitutes") {
        // The link objects are passed, not the substitutes themselves; the sortament's definitions
        // and materials below are read through their link objects in the same way.
        CopySubstitutions(copy, space_.ListOf(source_, u"substitutesSubstitution"));
    } else if (IsSortament() && name == u"propDef") {
        // The sizes come with the definitions: a lone placeholder typo-size gives way to a new one that has them.
        const std::vector<om::Object*> sizes = LivingOf(space_.ListOf(copy, u"typoSizeValue"));
        if (sizes.size() == 1) sizes.front()->deleteObject();
        CopySortamentPropDefs(copy, space_.ListOf(source_, u"sortamentPropDef"));
        // The pattern comes after the definitions because its fields link to them.
        CopyDesignationPattern(ModelCast<TDesignationPattern>(LinkOf(source_, u"designationPattern")),
                               ModelCast<TDesignationPattern>(LinkOf(copy, u"designationPattern")));
        if (LivingOf(space_.ListOf(copy, u"typoSizeValue")).empty())
            AddTypoSizeValue(ModelCast<TSortament>(copy), false);
    } else if (IsSortament() && name == u"material") {
        CopySortamentMaterials(copy, space_.ListOf(source_, u"sortamentMaterial"));
    }
}

// Returns the copy, or null when the name is empty, a duplicate exists or creation has already
// reported its error; other failures are thrown. The result is cleared first, so a failed second
// try cannot return an earlier copy.
om::Object* TCloneObjectLogic::Confirm() {
    result_ = nullptr;
    const QString name = GetNewName();
    if (name.isEmpty()) return nullptr;
    if (!IsSortament()) {
        TCursorScope busy;
        om::Object* copy = nullptr;
        // The copy and its parts are one edit, saved at its end; a failure takes all of it back.
        space_.RunEdit(QStringLiteral("Создание копии"), [&] {
            copy = CreateCopyObject(name);
            // Leaving the edit early is no failure: nothing has been created, or it has been
            // deleted again.
            if (!copy) return;
            copy->set(u"partOf", om::Value(LinkOf(source_, u"partOf")));
            copy->set(u"name", name);
            for (const TAttribute& a : attributes_)
                if (a.Checked) CopyAttribute(copy, a.Name);
        });
        // Checked once more after the edit has closed, so that a deleted object is never handed
        // out as the result.
        result_ = copy && !copy->isDeleted() ? copy : nullptr;
        return result_;
    }
    // This path does not go through CreateCopyObject, so it has to make the duplicate check
    // itself.
    if (DuplicateExists()) return nullptr;
    TObjectSpace* objectSpace = GetObjectSpace(source_);
    if (!objectSpace) throw EMaterialsError(QStringLiteral("Сортамент не связан с базой данных."));
    // The stored row takes the new name and the ticked links at once: a copy never stands in the catalog as a
    // second row of its source.
    TSortamentCopyTarget target;
    target.Name = name;
    target.PartOf = LinkOf(source_, u"partOf");
    // Document and processing follow the same ticks as in DuplicateExists, so the combination
    // checked there is the one that gets stored.
    if (IsChecked(QStringLiteral("gost_Sort"))) target.Document = LinkOf(source_, u"gost_SORT");
    if (IsChecked(QStringLiteral("shape"))) target.Shape = LinkOf(source_, u"shape");
    if (IsChecked(QStringLiteral("processing"))) target.Processing = LinkOf(source_, u"processing");
    TBoldObjectCopier copier(*objectSpace, &indicator_);
    // The model part is one block: kept and left pending until the next save when it is made; taken back,
    // together with the stored rows, when any step fails. (Opening it writes what is pending: the copy reads the
    // stored rows.)
    TUndoManager* undo = objectSpace->UndoManager();
    // An object space may have no undo manager; each use is guarded, and without one a failure
    // removes only the copier's rows.
    if (undo) undo->Start(QStringLiteral("Создание копии"));
    om::Object* copy = nullptr;
    try {
        copy = copier.CopySortament(source_, IsChecked(QStringLiteral("typoSizeValue")), target);
        // Only what the copier was not given: name, group, document, shape and processing went in
        // through the target, and typo-sizes through the flag above.
        for (const char* part : {"description", "propDef", "material", "propValue"})
            if (IsChecked(QString::fromLatin1(part))) CopyAttribute(copy, QString::fromLatin1(part));
    } catch (const std::exception& e) {
        try {
            // The model is rolled back before the stored rows are removed. If this clean-up fails
            // too, both messages are joined in one error, so the first cause is not lost.
            if (undo) undo->RollBack();
            copier.RemoveCopy();
        } catch (const std::exception& removal) {
            throw EMaterialsError(QStringLiteral("%1\n%2").arg(ErrorMessageOf(e), ErrorMessageOf(removal)));
        }
        // Passes on the original exception with its own type once everything has been taken back.
        throw;
    }
    if (undo) undo->MakePersistent();
    result_ = copy;
    return result_;
}

// ---- the window ----

TfrmCloneObject::TfrmCloneObject(TCatalogSpace& space, om::Object* source, QWidget* parent)
    : TManagedForm(parent), logic_(space, source) {
    setObjectName(QStringLiteral("frmCloneObject"));
    setWindowTitle(WindowText("Создание копии объекта"));
    SetHelpContextOf(this, 915);
    setMinimumSize(350, kMinHeight);
    setMaximumHeight(kMaxHeight);
    // 420 high for a sortament with its eight rows, 318 for the shorter lists.
    resize(389, logic_.WindowHeight());
    auto* layout = new QVBoxLayout(this);

    auto* label = new QLabel(WindowText("Наименование нового объекта"), this);
    edName_ = new QLineEdit(logic_.Name, this);
    edName_->setObjectName(QStringLiteral("edName"));
    edName_->setMaxLength(255);
    label->setBuddy(edName_);
    layout->addWidget(label);
    layout->addWidget(edName_);

    auto* group = new QLabel(WindowText("Копировать"), this);
    layout->addWidget(group);
    cgAttributes_ = new QListWidget(this);
    cgAttributes_->setObjectName(QStringLiteral("cgAttributes"));
    layout->addWidget(cgAttributes_, 1);

    statusBar_ = new QWidget(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    auto* status = new QHBoxLayout(statusBar_);
    status->setContentsMargins(0, 0, 0, 0);
    statusText_ = new QLabel(statusBar_);
    statusText_->setMinimumWidth(200);
    statusText_->setAlignment(Qt::AlignCenter);
    progressBar_ = new QProgressBar(statusBar_);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    status->addWidget(statusText_);
    status->addWidget(progressBar_, 1);
    statusBar_->hide();
    layout->addWidget(statusBar_);

    pnButtons_ = new QWidget(this);
    pnButtons_->setObjectName(QStringLiteral("pnButtons"));
    auto* buttons = new QHBoxLayout(pnButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    btnOK_ = new QPushButton(WindowText("O&K"), pnButtons_);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    auto* btnExit = new QPushButton(WindowText("В&ыход"), pnButtons_);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto* btnHelp = new QPushButton(WindowText("С&правка"), pnButtons_);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnExit);
    buttons->addWidget(btnHelp);
    layout->addWidget(pnButtons_);

    FillAttributes();
    // Set by hand because textChanged reports only later edits, not the name the field was created
    // with.
    btnOK_->setEnabled(logic_.CanConfirm());
    connect(edName_, &QLineEdit::textChanged, this, [this](const QString& text) {
        logic_.Name = text;
        btnOK_->setEnabled(logic_.CanConfirm());
    });
    connect(cgAttributes_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (filling_) return;
        // Ticking one row can clear another by the rule in SetChecked, so the whole list is read
        // back from the logic.
        logic_.SetChecked(cgAttributes_->row(item), item->checkState() == Qt::Checked);
        FillAttributes();
    });
    connect(btnOK_, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The handler captures this window, which is why the destructor replaces it with an empty one.
    logic_.Indicator().SetHandler(true, [this](TProgressCode code, int value, const QString& text) {
        return ProgressHandler(code, value, text);
    });
    // move() takes the top left corner, so the window's own centre is subtracted. For a 389 by 420
    // window on a free area of 1920 by 1040 starting at 0, 0 that is 959 - 194 = 765 and 519 - 209
    // = 310.
    if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

TfrmCloneObject::~TfrmCloneObject() { logic_.Indicator().SetHandler(true, {}); }

void TfrmCloneObject::DoShow() {
    TManagedForm::DoShow();
    edName_->setFocus();
    // The proposed name is selected as a whole, so typing replaces it.
    edName_->selectAll();
}

void TfrmCloneObject::FillAttributes() {
    // Setting a check state fires itemChanged, whose handler calls this method again. The flag
    // makes the handler ignore changes made by the refill itself.
    filling_ = true;
    const auto& attributes = logic_.Attributes();
    // The rows are created on the first call only; later calls find the right count and just
    // update the ticks, so the selection and scroll position survive.
    if (cgAttributes_->count() != int(attributes.size())) {
        cgAttributes_->clear();
        for (const auto& a : attributes) {
            auto* item = new QListWidgetItem(a.Caption, cgAttributes_);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        }
    }
    for (int i = 0; i < int(attributes.size()); ++i)
        cgAttributes_->item(i)->setCheckState(attributes[size_t(i)].Checked ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
}

void TfrmCloneObject::Confirm() {
    if (!logic_.CanConfirm()) return;
    try {
        // A null result means that the name was refused or the user has already seen a message.
        // The window stays open for another try.
        if (logic_.Confirm()) accept();
    } catch (const std::exception& e) {
        // The copy failed as a whole (the SQL copy is one transaction): the window stays open.
        logic_.Indicator().Finish();
        ShowErrorMessage(UserErrorText(e));
    }
}

// Switches the window between input and progress: the start disables the fields and puts the
// status bar in place of the buttons, and the end reverses it.
bool TfrmCloneObject::ProgressHandler(TProgressCode code, int value, const QString& text) {
    switch (code) {
    case pcStart:
        edName_->setEnabled(false);
        cgAttributes_->setEnabled(false);
        pnButtons_->setEnabled(false);
        statusBar_->show();
        // The upper bound is held at 1 or more, so a total of 0 gives the range 1 to 1 and not one
        // that ends before it starts.
        progressBar_->setRange(1, std::max(1, value));
        progressBar_->setValue(1);
        pnButtons_->hide();
        statusText_->setText(text);
        break;
    case pcPosition:
        progressBar_->setValue(value);
        // The copy runs inside the click handler, so the event loop is not turning. Pending events
        // are processed here to keep the window drawn, without user input, so no click or key can
        // act in the middle of the copy.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        break;
    case pcEnd:
        edName_->setEnabled(true);
        cgAttributes_->setEnabled(true);
        pnButtons_->setEnabled(true);
        progressBar_->setValue(progressBar_->minimum());
        statusBar_->hide();
        pnButtons_->show();
        break;
    case pcStatusText: statusText_->setText(text); break;
    default: break;
    }
    // Draws at once; a plain update() would wait for the event loop, which is held up by the copy.
    repaint();
    return true;
}

// Returns null for a null source or when the user leaves without a copy. Without a parent the
// active window is used. The window lives on the stack, so the result is read before it goes.
om::Object* CloneObject(TCatalogSpace& space, om::Object* source, QWidget* parent) {
    if (!source) return nullptr;
    TfrmCloneObject window(space, source, parent ? parent : QApplication::activeWindow());
    ExecModal(window);
    return window.Logic().Result();
}

}  // namespace materials
