/*
 * Backs a settings window and its external-tool dialog, holding what the widgets show and applying
 * their commands to the object model, the font pages, the status drawing and the registry
 * configuration. A window session runs from construction, which binds the configuration keys,
 * through Show, which fills the status and login fields and remembers the masks, to Close, which
 * writes the result. Units, tools and masks are changed in the model as the user works, while
 * status colours, pictures and credentials wait in fields until Close. Close compares the masks
 * with the remembered ones to decide whether to ask about synchronisation.
 */
#include "materials/catalog/settings/SetupLogic.h"

#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/FontManagedPages.h"
#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/sortament/RenameSortamentEx.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/services/RegistryConfig.h"
#include "materials/services/UserConfig.h"
#include "materials/space/ObjectSpace.h"
#include "materials/space/SortamentExDrawing.h"

#include <QFileInfo>
#include <QFont>

#include <algorithm>

namespace materials {

namespace {

QString SetupText(const char* text) { return Tr(QString::fromUtf8(text), QStringLiteral("TfrmSetup")); }

// The user's configuration in the database; an error when the program has none.
TRegistryConfig& Registry() {
    TRegistryConfig* registry = GetRegistryConfig();
    if (!registry) throw EMaterialsError(QStringLiteral("Нет конфигурации пользователя."));
    return *registry;
}

// Reads without creating: a missing child gives an empty string, the same as a child whose data is
// empty.
QString ChildData(om::Object* key, const QString& child) {
    om::Object* found = FindChildConfigKey(key, child);
    return found ? found->get(u"data").toString() : QString();
}

void SetChildData(om::Object* key, const QString& child, const QString& data) {
    OpenChildConfigKey(key, child)->set(u"data", data);
}

// These names must match the literals used in the constructor and in Close, otherwise a tool's
// texts would be read from one child and written to another.
constexpr const char* kToolChildren[] = {"program", "workDir", "params"};
// Must stay in ascending order, because FontSizes finds the place for an extra size by binary
// search.
constexpr int kStandardSizes[] = {8, 9, 10, 12, 14, 18, 24};
// The pages the window edits: all but the classifier's two.
constexpr int kHiddenFontPages = 2;

}  // namespace

// ---- one external tool ----

TSetupToolsLogic::TSetupToolsLogic(om::System& system, om::Object* tool) : key_(tool), isNew_(tool == nullptr) {
    // The new key has no parent yet, so TSetupLogic::Tools, which lists the parts of the tools
    // key, cannot find it until InsertTool sets partOf.
    if (isNew_) {
        key_ = system.create(u"ConfigKey");
        return;
    }
    Title = key_->get(u"id").toString();
    Program = ChildData(key_, QStringLiteral("program"));
    WorkDir = ChildData(key_, QStringLiteral("workDir"));
    Params = ChildData(key_, QStringLiteral("params"));
    // Called only for its side effect of making the missing children; the returned keys are not
    // needed.
    for (const char* child : kToolChildren) OpenChildConfigKey(key_, QString::fromLatin1(child));
}

QString TSetupToolsLogic::Caption() const {
    return Tr(isNew_ ? QStringLiteral("Добавление") : QStringLiteral("Изменение"), QStringLiteral("CommonDefs"));
}

void TSetupToolsLogic::ProgramChosen(const QString& fileName) {
    // An empty name leaves both fields as they were. Otherwise both are replaced, so a work folder
    // typed earlier is lost: choosing /opt/calc/run gives the program /opt/calc/run and the folder
    // /opt/calc.
    if (fileName.isEmpty()) return;
    const QFileInfo file(fileName);
    Program = file.absoluteFilePath();
    WorkDir = file.absolutePath();
}

// CanConfirm is not consulted here, so the dialog has to check it before passing true. Cancelling
// an existing tool leaves its title and texts untouched.
om::Object* TSetupToolsLogic::Close(bool confirmed) {
    if (confirmed) {
        key_->set(u"id", Title);
        SetChildData(key_, QStringLiteral("program"), Program);
        SetChildData(key_, QStringLiteral("workDir"), WorkDir);
        SetChildData(key_, QStringLiteral("params"), Params);
    } else if (isNew_ && key_) {
        key_->deleteObject();
        // Clearing the pointer makes the method return null for a cancelled new tool and keeps a
        // repeated cancel from deleting the key twice.
        key_ = nullptr;
    }
    return key_;
}

// ---- the settings window ----

TSetupLogic::TSetupLogic(TCatalogSpace& space, TObjectSpace* objectSpace, bool editMode, TFontManagedPageList& pages,
                         TSortamentExDrawing& drawing)
    : space_(space), objectSpace_(objectSpace), editMode_(editMode), pages_(pages), drawing_(drawing),
      windowFont_(std::make_unique<QFont>()) {
    // Only stored here and first called in Show, so a replacement must be set between construction
    // and Show.
    GlossaryAvailable = [] { return GetPelvarIntegrator().Available(); };
    Bind();
}

// Defined here because the header only forward-declares QFont, and destroying the unique_ptr needs
// the complete type.
TSetupLogic::~TSetupLogic() = default;

const QFont& TSetupLogic::WindowFont() const { return *windowFont_; }

// The font kept here is also the default that ResetFontPage and ResetSettings fall back to.
void TSetupLogic::SetWindowFont(const QFont& font) {
    *windowFont_ = font;
    // The pages read the database configuration with the window's font as their default.
    pages_.LoadFromRegistry(Registry(), *windowFont_);
}

void TSetupLogic::Bind() {
    // Checked before anything is read, so a TSetupLogic cannot be constructed without a user
    // configuration and later methods use objectSpace_ without testing it.
    if (!objectSpace_ || !objectSpace_->GetUserConfig())
        throw EMaterialsError(QStringLiteral("Нет конфигурации пользователя."));
    pages_.LoadFromRegistry(Registry(), *windowFont_);
    toolsKey_ = GetUserConfigKey(objectSpace_->GetUserConfig(), QStringLiteral("tools"), QString());
    // Masks come from the system configuration, unlike the tools above, which belong to the
    // user's.
    masksKey_ = GetUserConfigKey(objectSpace_->GetSysConfig(), QStringLiteral("designationPatternMasks"), QString());
}

// Has to run before Close: Close writes the status fields unconditionally, and with no remembered
// masks any existing mask would count as a change.
void TSetupLogic::Show() {
    oldMasks_.clear();
    for (om::Object* mask : Masks()) oldMasks_ << mask->get(u"id").toString();
    oldMasks_.sort(Qt::CaseInsensitive);
    LoadStatusDrawing();
    glossaryVisible_ = GlossaryAvailable && GlossaryAvailable();
    if (glossaryVisible_) {
        // Credentials that cannot be read show as empty fields; what the user types is written on closing.
        try {
            const TPelvarCredentials credentials = LoadCredentials();
            Login = credentials.Login;
            Password = credentials.Password;
            // Set only after a successful read. Close compares the typed password with it to tell
            // whether the user entered a new one.
            shownPassword_ = Password;
        } catch (const std::exception&) {
            Login.clear();
            Password.clear();
        }
    }
}

bool TSetupLogic::Close() {
    // Outside the edit mode the masks cannot change, so the question never comes. A write that failed leaves the
    // window open: closing it again writes with the answer already given.
    if (!synchronise_)
        synchronise_ = MasksChanged() && AskWarning(SetupText("Необходимо выполнить синхронизацию обозначений "
                                                              "экземпляров сортаментов.\n\nВыполнить ее сейчас?"));
    const bool synchronise = *synchronise_;
    TRenameSortamentExList& renames = RenameSortamentExList();
    // Both switches are set before the first write and hold until the function returns, which
    // covers Flush and UpdateDatabase.
    renames.WatchMaskKeys = synchronise;
    if (synchronise) renames.DirectWrite = true;
    // The switches go back whatever happens to the save.
    struct Restore {
        TRenameSortamentExList& list;
        ~Restore() {
            // Fixed values are put back, not the ones found on entry, so Close expects to start
            // with DirectWrite off and WatchMaskKeys on.
            list.DirectWrite = false;
            list.WatchMaskKeys = true;
        }
    } restore{renames};
    TRegistryConfig& registry = Registry();
    pages_.SaveToRegistry(registry);
    SaveStatusDrawing();
    // Without a keyring the password lasts for this run; the user hears of it once for a password typed.
    if (glossaryVisible_ && !SaveCredentials({Login, Password}) && Password != shownPassword_) {
        shownPassword_ = Password;
        ShowWarningMessage(SetupText("Пароль не сохранен: хранилище паролей недоступно. Он будет использоваться до "
                                     "завершения работы программы."));
    }
    // Flush must follow the saving of pages and statuses, which put their values into this
    // registry, and come before the database update.
    registry.Flush();
    objectSpace_->UpdateDatabase();
    return synchronise;
}

// ---- units ----

std::vector<om::Object*> TSetupLogic::RootEntities() {
    return space_.EvaluateList(QStringLiteral("MeasurementEntity.allInstances->select(partOf=nil)->orderby(caption)"),
                               nullptr);
}

std::vector<om::Object*> TSetupLogic::EntityParts(om::Object* entity) {
    return entity ? space_.EvaluateList(QStringLiteral("parts->orderby(caption)"), entity) : std::vector<om::Object*>{};
}

std::vector<om::Object*> TSetupLogic::EntityUnits(om::Object* entity) {
    return entity ? space_.EvaluateList(QStringLiteral("units->orderby(caption)"), entity) : std::vector<om::Object*>{};
}

// The letters add up: a basic unit that the user also chose gives "БП". Units are matched by their
// ID text, and a missing configuration, which makes Registry throw, yields an empty status.
QString TSetupLogic::UnitStatus(om::Object* entity, om::Object* unit) {
    try {
        if (!entity || !unit) return {};
        QString status;
        if (unit->get(u"isBasic").toBool()) status += QStringLiteral("Б");
        const QString id = unit->get(u"ID").toString();
        if (entity->get(u"userUnitID").toString() == id) status += QStringLiteral("П");
        if (Registry().ReadCatalogBinding(entity->get(u"ID").toString()) == id) status += QStringLiteral("О");
        return status;
    } catch (const std::exception&) {
        return {};
    }
}

void TSetupLogic::BindUserUnit(om::Object* entity, om::Object* unit) {
    if (!entity || !unit) return;
    const QString unitId = unit->get(u"ID").toString();
    // The attribute changes what the model holds now; the binding written next keeps the choice in
    // the configuration. Both are needed.
    entity->set(u"userUnitID", unitId);
    Registry().WriteMeasurementBinding(entity->get(u"ID").toString(), unitId);
}

void TSetupLogic::BindCatalogUnit(om::Object* entity, om::Object* unit) {
    if (!entity || !unit || !CatalogUnitAvailable()) return;
    const QString entityId = entity->get(u"ID").toString();
    const QString unitId = unit->get(u"ID").toString();
    Registry().WriteCatalogBinding(entityId, unitId);
    // A user's own choice wins over the catalog's. Without one, only the attribute is set and no
    // user binding is written, so this user still counts as having chosen none and follows later
    // catalog changes.
    if (Registry().ReadMeasurementBinding(entityId).isEmpty()) entity->set(u"userUnitID", unitId);
}

// ---- tools ----

std::vector<om::Object*> TSetupLogic::Tools() {
    return LivingOf(space_.EvaluateList(QStringLiteral("parts->orderby(id)"), toolsKey_));
}

QString TSetupLogic::ToolValue(om::Object* tool, const QString& child) { return ChildData(tool, child); }

om::Object* TSetupLogic::InsertTool() {
    if (!EditTool) return nullptr;
    om::Object* tool = EditTool(nullptr);
    // Setting partOf is what puts the new tool in the list. A cancelled dialog leaves no living
    // key, so nothing is attached.
    if (IsLiving(tool)) tool->set(u"partOf", om::Value(toolsKey_));
    return tool;
}

void TSetupLogic::UpdateTool(om::Object* tool) {
    if (IsLiving(tool) && EditTool) EditTool(tool);
}

bool TSetupLogic::DeleteTool(om::Object* tool) {
    if (!IsLiving(tool)) return false;
    if (!AskYesNo(SetupText("Удалить \"%s\"?").replace(QStringLiteral("%s"), tool->get(u"id").toString())))
        return false;
    tool->deleteObject();
    return true;
}

// ---- masks ----

std::vector<om::Object*> TSetupLogic::Masks() {
    return LivingOf(space_.EvaluateList(QStringLiteral("parts->orderby(id)"), masksKey_));
}

IValueInput* TSetupLogic::ValueInput() const { return space_.Extensions().First<IValueInput>(); }

bool TSetupLogic::MaskCommandsAvailable() const { return editMode_ && ValueInput(); }

// A key that is no longer living counts as absent, so its text can be used again.
om::Object* TSetupLogic::MaskWithText(const QString& text) {
    om::Object* found = FindChildConfigKey(masksKey_, text);
    return IsLiving(found) ? found : nullptr;
}

// Mode 0 is an insert and mode 1 an update. Updating mask "A" without changing its text finds "A"
// itself, which equals focused, and is accepted; changing it to an existing "B" is refused.
QString TSetupLogic::ValidateMask(int mode, const QString& text, om::Object* focused) {
    if (text.isEmpty()) return SetupText("Пустые значения недопустимы!");
    om::Object* existing = MaskWithText(text);
    if (mode == 0 && existing) return SetupText("Маска с таким наименованием уже присутствует в списке!");
    if (mode == 1 && existing && existing != focused) return SetupText("Дубликаты значений недопустимы!");
    return {};
}

om::Object* TSetupLogic::InsertMask() {
    if (!MaskCommandsAvailable()) return nullptr;
    QString text;
    if (!ValueInput()->Input(0, SetupText("Маска"), text, true,
                             [this](int mode, const QString& value) { return ValidateMask(mode, value, nullptr); }))
        return nullptr;
    // This call would hand back an existing key of the same name, so it relies on ValidateMask
    // having refused duplicates during input.
    om::Object* mask = OpenChildConfigKey(masksKey_, text);
    mask->set(u"data", QStringLiteral("dpmask"));
    return mask;
}

bool TSetupLogic::UpdateMask(om::Object* mask) {
    if (!MaskCommandsAvailable() || !IsLiving(mask)) return false;
    QString text = mask->get(u"id").toString();
    if (!ValueInput()->Input(1, SetupText("Маска"), text, true,
                             [this, mask](int mode, const QString& value) { return ValidateMask(mode, value, mask); }))
        return false;
    mask->set(u"id", text);
    return true;
}

bool TSetupLogic::DeleteMask(om::Object* mask) {
    // Needs only the edit mode, not a value input, because nothing is typed.
    if (!editMode_ || !IsLiving(mask)) return false;
    if (!ConfirmDelete(mask->get(u"id").toString())) return false;
    mask->deleteObject();
    return true;
}

// With equal counts, one text absent from the remembered list is enough: A, B becoming A, C is a
// change, while a, b is not, as case is ignored.
bool TSetupLogic::MasksChanged() {
    const std::vector<om::Object*> masks = Masks();
    if (int(masks.size()) != oldMasks_.size()) return true;
    for (om::Object* mask : masks)
        if (!oldMasks_.contains(mask->get(u"id").toString(), Qt::CaseInsensitive)) return true;
    return false;
}

// ---- fonts ----

QStringList TSetupLogic::FontPageCaptions() const {
    QStringList captions;
    // The hidden pages are taken to be the last two in the list, so caption positions equal page
    // indices. With seven pages, indices 0 to 4 are offered.
    for (int i = 0; i < pages_.GetCount() - kHiddenFontPages; ++i) captions << pages_.GetItem(i)->GetCaption();
    return captions;
}

void TSetupLogic::SelectFontPage(int index) {
    // The inner max keeps the upper bound from going below zero, which std::clamp does not allow.
    // With seven pages, 9 becomes 4 and -1 becomes 0.
    fontPage_ = std::clamp(index, 0, std::max(0, pages_.GetCount() - kHiddenFontPages - 1));
}

TCustomFontManagedPage* TSetupLogic::FontPage() const { return pages_.GetItem(fontPage_); }

std::vector<int> TSetupLogic::FontSizes() const {
    std::vector<int> sizes(std::begin(kStandardSizes), std::end(kStandardSizes));
    // Qt reports -1 for a font sized in pixels, and then the standard list is returned unchanged.
    // A page size of 11 is inserted between 10 and 12.
    const int size = FontPage() ? FontPage()->Font().pointSize() : -1;
    if (size > 0 && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
        sizes.insert(std::upper_bound(sizes.begin(), sizes.end(), size), size);
    return sizes;
}

void TSetupLogic::SetFontName(const QString& family) {
    if (FontPage() && !family.isEmpty()) FontPage()->Font().setFamily(family);
}

void TSetupLogic::SetFontSize(int size) {
    if (FontPage() && size > 0) FontPage()->Font().setPointSize(size);
}

// Replaces all four attributes, so a bit left out switches its attribute off: 5 means bold and
// underlined, not italic, not struck out. FontStyle packs the same bits back.
void TSetupLogic::SetFontStyle(int style) {
    if (!FontPage()) return;
    QFont& font = FontPage()->Font();
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
}

int TSetupLogic::FontStyle() const {
    if (!FontPage()) return 0;
    const QFont& font = FontPage()->Font();
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) | (font.strikeOut() ? 8 : 0);
}

void TSetupLogic::SetFontColor(TColor color) {
    if (FontPage()) FontPage()->FontColor = color;
}

void TSetupLogic::ResetFontPage() {
    if (!FontPage()) return;
    FontPage()->Font() = *windowFont_;
    FontPage()->FontColor = clBlack;
    // The status drawing is reset along with the font only on the page that shows it;
    // applicability colours are left alone.
    if (AbilitySheet() == 1) ResetStatusDrawing();
}

int TSetupLogic::AbilitySheet() const {
    if (!FontPage()) return -1;
    if (pages_.FindAbilityPage(FontPage()->PageType())) return 0;
    return FontPage()->PageType() == fmpSortamentEx ? 1 : -1;
}

void TSetupLogic::SetAbility(bool checked, TColor abilited, TColor notAbilited) {
    TAbilityFontManagedPage* page = FontPage() ? pages_.FindAbilityPage(FontPage()->PageType()) : nullptr;
    if (!page) return;
    page->Checked = checked;
    page->ColorAbilited = abilited;
    page->ColorNotAbilited = notAbilited;
}

bool TSetupLogic::FontColorEnabled() const {
    switch (AbilitySheet()) {
    // FindAbilityPage needs no null test here, because AbilitySheet returns 0 only when it found
    // that page.
    case 0: return !pages_.FindAbilityPage(FontPage()->PageType())->Checked;
    case 1: return !StatusEnabled;
    default: return true;
    }
}

// ---- statuses ----

void TSetupLogic::LoadStatusDrawing() {
    StatusEnabled = drawing_.GetEnabled();
    for (int i = 0; i < TSortamentExDrawing::kStatusCount; ++i) {
        StatusColor[size_t(i)] = TColor(drawing_.GetStatusColor(i));
        // A disabled status is held as a null image, and SaveStatusDrawing turns a null image back
        // into a disabled status. The fields hold three entries, so kStatusCount must not exceed
        // that.
        StatusPicture[size_t(i)] = drawing_.GetStatusEnabled(i) ? drawing_.Picture(i) : QImage();
    }
}

void TSetupLogic::SaveStatusDrawing() {
    drawing_.SetEnabled(StatusEnabled);
    for (int i = 0; i < TSortamentExDrawing::kStatusCount; ++i) {
        const QImage& picture = StatusPicture[size_t(i)];
        drawing_.SetStatusEnabled(i, !picture.isNull());
        // A null image is never passed on; the status is just switched off.
        if (!picture.isNull()) drawing_.SetPicture(i, picture);
        drawing_.SetStatusColor(i, int(StatusColor[size_t(i)]));
    }
    drawing_.SaveToRegistry(Registry());
    drawing_.UpdateHash();
}

bool TSetupLogic::CanSelectPicture(bool sixteenBySixteen) {
    if (sixteenBySixteen) return true;
    ShowWarningMessage(SetupText("Размер изображения должен быть 16x16!"));
    return false;
}

// The drawing itself is reset first, then the fields are refilled from it; otherwise Close would
// write the old field values over the defaults.
void TSetupLogic::ResetStatusDrawing() {
    drawing_.ResetToDefaults();
    LoadStatusDrawing();
}

// ---- reset ----

void TSetupLogic::ResetSettings() {
    TRegistryConfig& registry = Registry();
    // Masks are not among these keys, so they survive a reset.
    for (const char* key : {"\\properties\\bind", "\\fonts", "\\tools", "\\color.ability", "\\Pelvar", "\\Legacy",
                            "\\sortamentExDrawing"})
        registry.ClearKey(QString::fromLatin1(key));
    // The glossary password is kept outside the database: it goes too (the login went with "\Pelvar"). Nothing is
    // written to the database before the window closes.
    ForgetPassword();
    // Reloading has to come after the keys are cleared, so that bindings and pages pick up
    // defaults instead of the old settings.
    registry.LoadMeasurementBindings();
    pages_.LoadFromRegistry(registry, *windowFont_);
    ResetStatusDrawing();
}

}  // namespace materials
