#include "materials/catalog/MainWindowLogic.h"

#include "materials/catalog/suppliers/AbilityEditor.h"

#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/analogs/AnalogsWindow.h"
#include "materials/catalog/copy/CloneObject.h"
#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/sortament/SortamentExAll.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/catalog/wizards/TreeSelect.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/CommonImages.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/Registry.h"
#include "materials/model/space/CoreObject.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/model/services/APIClasses.h"
#include "materials/model/space/ClassificationEngine.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QClipboard>
#include <QComboBox>
#include <QTableView>
#include <QToolBar>
#include <QKeySequence>
#include <QMetaObject>

namespace materials {

namespace {

const char* const kTabCaptions[mtCount] = {"Материалы", "Сортаменты", "Обработки", "Формы", "Документы",
                                           "Внешний классификатор"};
const int kTabKinds[mtCount] = {tkMaterial, tkSortament, tkProcessing, tkShape, tkGostMat, tkLegacy};
// The active control kind of each tab's tree.
const int kTabControlKinds[mtCount] = {ackMaterialTree, ackSortamentTree, ackProcessingTree, ackShapeTree,
                                       ackGostTree, ackLegacyTree};

// What the active classification routine allows for a node or a leaf of the classifier (its flags
// canUpdateClassificationNode and the like); nothing without an active routine.
bool LegacyRoutineAllows(om::System& system, om::Object* subject, const char16_t* forNode, const char16_t* forLeaf) {
    if (!subject) return false;
    const char16_t* member = subject->isA(u"ClassificationNode") ? forNode : subject->isA(u"ClassificationLeaf") ? forLeaf : nullptr;
    const om::ClassInfo* cls = member ? system.typeSystem().classInfo(u"ClassificationDispatcher") : nullptr;
    const std::vector<om::Object*> dispatchers = cls ? system.allInstances(*cls) : std::vector<om::Object*>();
    om::Object* routine = dispatchers.empty() ? nullptr : dispatchers.front()->get(u"activeRoutine").toObject();
    return routine && routine->get(QStringView(member)).toBool();
}

}  // namespace

TMainWindowLogic::TMainWindowLogic(TCatalogSpace& space, QObject* parent)
    : QObject(parent),
      space_(space),
      summary_(space, QStringLiteral("partners")),
      definedSizes_(space, QStringLiteral("propValue->excluding(self.hiddenPropValue)->orderby(derivedOrder)")),
      substitutes_(space, QStringLiteral("substitutesSubstitution->select(substitutes.visible)->orderby(substitutes.name)")),
      properties_(space, QStringLiteral("inhPropValue->orderby(propDef.name)")),
      typoSizes_(space),
      instances_(space) {
    trees_[mtMaterial] = std::make_unique<TCatalogTreeModel>(space, MaterialTreeDescription(), this);
    trees_[mtSortament] = std::make_unique<TCatalogTreeModel>(space, SortamentTreeDescription(), this);
    trees_[mtProcessing] = std::make_unique<TCatalogTreeModel>(space, ProcessingTreeDescription(), this);
    trees_[mtShape] = std::make_unique<TCatalogTreeModel>(space, ShapeTreeDescription(), this);
    trees_[mtGost] = std::make_unique<TCatalogTreeModel>(space, GostTreeDescription(), this);
    trees_[mtLegacy] = std::make_unique<TCatalogTreeModel>(space, LegacyTreeDescription(), this);
    for (int tab = 0; tab < mtCount; ++tab)
        trees_[size_t(tab)]->ReferenceOf = [this, tab](const QModelIndex& node) { return NodeReference(tab, node); };

    summary_.SetColumns({
        {QStringLiteral("Параметр"), {}, [](om::Object* o) {
             return IsTypeOf(o, u"SortamentEx") ? QStringLiteral("Код") : TextOf(o, u"displayName");
         }},
        {QStringLiteral("Значение"), {}, [](om::Object* o) {
             if (IsTypeOf(o, u"SortamentEx")) return TextOf(o, u"code");
             if (IsTypeOf(o, u"CodificationObject")) return TextOf(o, u"fullCode");
             return TextOf(o, u"displayValue");
         }}});
    definedSizes_.SetColumns(PropertyValueColumns(QStringLiteral("Наименование")));
    properties_.SetColumns(PropertyValueColumns(QStringLiteral("Свойство")));
    substitutes_.SetColumns({{QString(), QStringLiteral("substitutes.nameAndDocument"), {}}});

    CreateActions();
    typoSizes_.SetActionList(ActionList(QStringLiteral("ActionListTypoSizes")));
    instances_.SetActionList(ActionList(QStringLiteral("ActionListSortamentEx")));
    instances_.SetSelectAction(Action(QStringLiteral("ActionSelectExt")));
    instances_.Locate = [this](const QString& reference) { return Navigate(nullptr, reference); };
    instances_.SetTypoSizes(&typoSizes_);
    typoSizes_.OnFocusedChanged = [this](om::Object* typoSize) {
        instances_.SetTypoSizeValue(typoSize);
        definedSizes_.SetRoot(typoSize);
    };
    instances_.OnCurrentChanged = [this](om::Object* instance) {
        // With the typo-sizes or the instances focused the panes show the current instance; without one they
        // go back to what the tree shows, never keeping an instance the list no longer holds.
        if (controlKind_ == ackTypoSizes || controlKind_ == ackSortamentEx)
            SetCurrentObject(instance ? instance : CurrentOfNode(selected_[size_t(activeTab_)]));
        else if (OnCurrentChanged && !showing_)
            OnCurrentChanged();
        UpdateActionStates();
    };
    deletionListener_ = space_.AddDeletionListener([this](om::Object* object) { Forget(object); });
    connect(&GetClipBoard(), &TProgramClipboard::CountChanged, this, [this](int count) {
        UpdateActionStates();
        emit ClipboardCountChanged(count);
    });
    GetClipBoard().Attach(&space.System());
    // The glossary commands follow the link's availability as the bus tells it.
    connect(&PelvarNotifier(), &TPelvarNotifier::AvailabilityChanged, this, [this] { UpdateActionStates(); });

    initialised_ = true;
    UpdateCategoryFilterState();
    UpdatePanelsForTab();
    UpdateActionStates();
}

TMainWindowLogic::~TMainWindowLogic() {
    space_.RemoveDeletionListener(deletionListener_);
    GetClipBoard().Detach(&space_.System());
}

// The grids have let go of the object already (they listen first); what the window keeps follows.
void TMainWindowLogic::Forget(om::Object* object) {
    if (object == cutObject_) {
        cutObject_ = nullptr;
        cutTree_ = -1;
    }
    if (object == summaryRow_) summaryRow_ = nullptr;
    if (object == currentMaterial_) currentMaterial_ = nullptr;
    if (object == currentObject_) SetCurrentObject(nullptr);
}

QString TMainWindowLogic::TabCaption(int tab) { return QString::fromUtf8(kTabCaptions[tab]); }
int TMainWindowLogic::TabImage(int tab) {
    static const int images[mtCount] = {72, 31, 26, 73, 85, 48};
    return images[tab];
}
int TMainWindowLogic::TabKind(int tab) { return kTabKinds[tab]; }

// ---- actions ----

QAction* TMainWindowLogic::Make(const QString& list, const QString& name, const QString& caption,
                                const QString& shortcut, bool checkable) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
    a->setCheckable(checkable);
    actions_.insert(name, a);
    if (!lists_.contains(list)) listOrder_ << list;
    lists_[list].push_back(a);
    return a;
}

QAction* TMainWindowLogic::Action(const QString& name) const { return actions_.value(name); }
QList<QAction*> TMainWindowLogic::ActionList(const QString& listName) const { return lists_.value(listName); }
QStringList TMainWindowLogic::ActionListNames() const { return listOrder_; }

void TMainWindowLogic::CreateActions() {
    const QString view = QStringLiteral("ActionListView");
    BindAction(Make(view, QStringLiteral("ActionCollapse"), QStringLiteral("Свернуть дерево"), QStringLiteral("F5")), this, [this] { Collapse(); });
    for (const auto& [name, caption] :
         {std::pair{"ActionViewToolBar", "Панель инструментов"}, std::pair{"ActionViewStatusBar", "Строка состояния"},
          std::pair{"ActionViewProperties", "Панель свойств"}, std::pair{"ActionViewSummary", "Панель параметров объекта"},
          std::pair{"ActionViewSelected", "Строка выбранного объекта"}, std::pair{"ActionViewFind", "Панель  быстрого поиска"}}) {
        QAction* a = Make(view, QString::fromLatin1(name), QString::fromUtf8(caption), {}, true);
        a->setChecked(true);
        BindToggle(a, this, [this] { ApplyViewToggles(); });
    }
    QAction* ability = Make(view, QStringLiteral("ActionAbilityOnly"),
                            QStringLiteral("Показать материалы с учетом применяемости"), {}, true);
    BindToggle(ability, this, [this](bool on) { ApplyAbilityMode(on); });

    const QString main = QStringLiteral("ActionList");
    BindAction(Make(main, QStringLiteral("ActionNewTreeNode"), QStringLiteral("Новая группа материалов..."),
                    QStringLiteral("Ctrl+Ins")),
               this, [this] { NewTreeNode(); });
    BindAction(Make(main, QStringLiteral("ActionNewTreeLeaf"), QStringLiteral("Новый объект..."), QStringLiteral("Ins")),
               this, [this] { NewTreeLeaf(); });
    BindAction(Make(main, QStringLiteral("ActionUpdate"), QStringLiteral("Изменить объект..."), QStringLiteral("F4")), this, [this] { UpdateSubject(); });
    BindAction(Make(main, QStringLiteral("ActionDelete"), QStringLiteral("Удалить объект"), QStringLiteral("Del")), this,
               [this] { DeleteSubject(); });
    BindAction(Make(main, QStringLiteral("ActionInform"), QStringLiteral("Подробнее..."), QStringLiteral("F3")), this, [this] {
                InformObjectByClass(GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]));
            });
    BindAction(Make(main, QStringLiteral("ActionExit"), QStringLiteral("Выход"), QStringLiteral("Alt+X")), this, [this] { if (OnCloseWindow) OnCloseWindow(); });
    BindAction(Make(main, QStringLiteral("ActionNewOnBasis"), QStringLiteral("Создать &копию...")), this,
               [this] { NewOnBasis(); });
    BindAction(Make(main, QStringLiteral("ActionCut"), QStringLiteral("Вырезать"), QStringLiteral("Ctrl+X")), this, [this] { Cut(); });
    BindAction(Make(main, QStringLiteral("ActionPaste"), QStringLiteral("Вставить"), QStringLiteral("Ctrl+V")), this, [this] { Paste(); });
    Make(main, QStringLiteral("ActionSetup"), QStringLiteral("Настройка..."));
    QAction* editMode = Make(main, QStringLiteral("ActionEditMode"), QStringLiteral("Режим редактирования"), {}, true);
    BindAction(editMode, this, [this, editMode](bool checked) {
        // The check follows the mode, which the write probe may refuse.
        editMode->setChecked(!checked);
        SetEditMode(checked);
    });
    BindAction(Make(main, QStringLiteral("ActionContextManager"), QStringLiteral("Контексты...")), this, [this] {
        if (MainWindowHooks().ShowContextManager) MainWindowHooks().ShowContextManager(space_, IsEditMode());
    });
    Make(main, QStringLiteral("ActionSearch"), QStringLiteral("Поиск..."), QStringLiteral("Ctrl+F"));
    // The favourites window toggles; the check follows the window (the form manager sets it on show and close).
    BindAction(Make(main, QStringLiteral("ActionSelected"), QStringLiteral("Избранное..."), QStringLiteral("F6"), true), this,
               [this] {
                   ShowFavorites(space_.System(), Action(QStringLiteral("ActionSelectExt"))->isVisible(),
                                 [this](const QString& reference) { return Navigate(GetFavoritesForm(), reference); });
                   Action(QStringLiteral("ActionSelected"))->setChecked(GetFormManager().FavoritesShown());
               });
    BindAction(Make(main, QStringLiteral("ActionAddToSelected"), QStringLiteral("Включить в избранное"), QStringLiteral("Shift+Ins")),
               this, [this] { AddObjectToSelected(GetNodeSubject(activeTab_, selected_[size_t(activeTab_)])); });
    BindAction(Make(main, QStringLiteral("ActionSortamentExAll"), QStringLiteral("Экземпляры сортаментов...")), this, [this] {
        ShowAllSortamentInstances(space_, IsEditMode(),
                                  [this](QObject* caller, const QString& location) { return Navigate(caller, location); });
        UpdateActionStates();
    });
    QAction* selectExt = Make(main, QStringLiteral("ActionSelectExt"), QStringLiteral("Выбрать"), QStringLiteral("Ctrl+Return"));
    selectExt->setVisible(false);
    BindAction(selectExt, this, [this] {
        selectedFlag_ = true;
    });
    // Escape ends a selection for a caller as a cancel, wherever the focus is in the window.
    QAction* cancelSelect = Make(main, QStringLiteral("ActionCancelSelect"), QStringLiteral("Отменить выбор"), QStringLiteral("Esc"));
    cancelSelect->setVisible(false);
    BindAction(cancelSelect, this, [this] { CancelSelection(); });
    BindAction(Make(main, QStringLiteral("ActionCodification2"), QStringLiteral("Классификатор материалов по коду...")),
               this, [this] {
                   const TMainWindowHooks& hooks = MainWindowHooks();
                   if (!hooks.ShowCodeClassifier) return;
                   om::Object* chosen = hooks.ShowCodeClassifier(
                       space_, selecting_, [this](const QString& location) { return Navigate(this, location); });
                   // A choice for a client is answered with the chosen object's location.
                   if (chosen && selecting_ && IsAPIClassEnabled(chosen->classInfo().name)) ChooseLocation(TextOf(chosen, u"simpleLocation"));
               });
    BindAction(Make(main, QStringLiteral("ActionCodificator"), QStringLiteral("Кодификатор...")), this, [this] {
        if (MainWindowHooks().ShowCodifier) MainWindowHooks().ShowCodifier(space_, nullptr);
    });
    BindAction(Make(main, QStringLiteral("ActionPropDefManager"), QStringLiteral("Свойства...")), this, [this] {
        if (MainWindowHooks().ShowPropDefManager) MainWindowHooks().ShowPropDefManager(space_, IsEditMode());
    });
    Make(main, QStringLiteral("ActionAbout"), QStringLiteral("О программе..."));
    BindAction(Make(main, QStringLiteral("ActionRefreshSystem"), QStringLiteral("Обновить...")), this,
            [this] { Refresh(false); });
    BindAction(Make(main, QStringLiteral("ActionAdminCategoryAll"), QStringLiteral("Категории объектов...")), this, [this] {
        if (!MainWindowHooks().ShowAdmCategories) return;
        MainWindowHooks().ShowAdmCategories(space_, IsEditMode(),
                                            [this](const QString& location) { return Navigate(nullptr, location); });
        UpdateCategoryFilterState();
        UpdateActionStates();
    });
    BindAction(Make(main, QStringLiteral("ActionCategoriesManager"), QStringLiteral("Назначение категорий объектам...")),
               this, [this] { AssignCategories(); });
    BindAction(Make(main, QStringLiteral("ActionWithPrototype"), QStringLiteral("Показать только сопоставленные объекты"), {}, true),
               this, [this] { ShowLegacyConnected(true); });
    BindAction(Make(main, QStringLiteral("ActionWithoutPrototype"), QStringLiteral("Показать только несопоставленные объекты"), {}, true),
               this, [this] { ShowLegacyConnected(false); });
    BindAction(Make(main, QStringLiteral("ActionApplyLegacyFilters"), QStringLiteral("Фильтры..."), {}, true), this,
               [this] { ApplyLegacyFilters(); });
    // The window shows the help, or says that none is installed.
    Make(main, QStringLiteral("ActionHelp"), QStringLiteral("Содержание"), QStringLiteral("F1"))
        ->setToolTip(QStringLiteral("Общая справка"));
    BindAction(Make(main, QStringLiteral("ActionDataDoctor"), QStringLiteral("Проверка данных")), this, [this] {
        if (!IsEditMode() || !MainWindowHooks().ShowDataDoctor) return;
        if (MainWindowHooks().ShowDataDoctor(space_)) Refresh(false);
        else UpdateActionStates();
    });
    BindAction(Make(main, QStringLiteral("ActionFilterCategories"), QStringLiteral("Фильтр по категориям...")), this, [this] {
        if (!MainWindowHooks().ShowCategoryFilter) return;
        MainWindowHooks().ShowCategoryFilter(space_);
        UpdateCategoryFilterState();
        typoSizes_.Refresh();
        UpdateActionStates();
    });
    Make(main, QStringLiteral("ActionClipBoard"), QStringLiteral("Буфер обмена..."));
    BindAction(Make(main, QStringLiteral("ActionGlue"), QStringLiteral("Склеиваемые материалы")), this,
               [this] { ShowGlueModule(nullptr); });
    // The focused document or document section opened in the glossary system.
    BindAction(Make(main, QStringLiteral("ActionPelvar"), QStringLiteral("Открыть в системе Рекснал/Кордилат")), this, [this] {
        OpenObjectInGlossary(GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]));
    });
    BindAction(Make(main, QStringLiteral("ActionPairProperties"), QStringLiteral("Свойства пар материалов")), this,
               [this] { ShowPairProperties(nullptr); });
    BindAction(Make(main, QStringLiteral("ActionCopyToClipBoard"), QStringLiteral("Копировать в буфер обмена")), this, [this] {
                if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                    app->clipboard()->setText(selectedPath_);
            });
    BindAction(Make(main, QStringLiteral("ActionOrderPropDefSizes"), QStringLiteral("Порядок сортировки"), QStringLiteral("Alt+S")),
               this, [this] { OrderPropDefSizes(); });
    BindAction(Make(main, QStringLiteral("ActionCoating"), QStringLiteral("Покрытия")), this, [this] { ShowCoatingModule(nullptr); });
    BindAction(Make(main, QStringLiteral("ActionComposites"), QStringLiteral("Композиционные материалы")), this,
               [this] { ShowComposites(nullptr); });
    BindAction(Make(main, QStringLiteral("ActionCodificationObject"), QStringLiteral("Кодификация объекта...")), this,
               [this] {
                   om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
                   if (subject && MainWindowHooks().ShowCodifier) MainWindowHooks().ShowCodifier(space_, subject);
               });
    // The analog search of the focused object, with the edit mode and this window's navigation.
    BindAction(Make(main, QStringLiteral("ActionAnalogs"), QStringLiteral("Поиск аналога...")), this, [this] {
        om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
        if (CanShowObjectAnalogs(space_, subject))
            ShowObjectAnalogs(space_, subject, nullptr, IsEditMode(),
                              [this](const QString& reference) { return Navigate(nullptr, reference); });
    });
    // The applicability of everything below the selected node, by the tree it was chosen in.
    QAction* abilityEditor =
        Make(main, QStringLiteral("ActionAbilityEditor"), QStringLiteral("Изменение применяемости материалов"));
    // Its toolbar button tells that a window opens.
    abilityEditor->setIconText(QStringLiteral("Изменение применяемости материалов..."));
    BindAction(abilityEditor, this, [this] {
        om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
        if (subject && ExecuteAbilityEditor(space_, GetTreeKind(), subject)) PostMessage(kMsgRepaintTree);
    });
    // The suppliers window shows its objects in this window's trees.
    BindAction(Make(main, QStringLiteral("ActionSuppliers"), QStringLiteral("Производители/поставщики")), this, [this] {
        TfrmSuppliers* window = ShowSuppliers(space_, QString(), [this](const QString& reference) {
            return Navigate(SuppliersWindow(), reference);
        });
        window->Logic().CheckWriteAccess = CheckWriteAccess;
    });
    BindAction(Make(main, QStringLiteral("ActionDemoCatalog"), QStringLiteral("Загрузить демонстрационный справочник...")), this, [this] { if (OnLoadDemo) OnLoadDemo(); });
    for (const auto& [name, caption] :
         {std::pair{"ActionReports", "Отчеты..."}, std::pair{"ActionReports1C", "Отчеты (обработки) 1С"},
          std::pair{"ActionCreate1C", "Создать элемент справочника 1С"},
          std::pair{"ActionDelete1C", "Удалить связь с элементом 1С"},
          std::pair{"ActionLockInfo", "Сведения о блокировке..."},
          std::pair{"ActionFindPrototype", "Найти сопоставленный объект"}})
        Make(main, QString::fromLatin1(name), QString::fromUtf8(caption));

    const QString props = QStringLiteral("ActionListProperties");
    for (const TActionDef& def : PropertyActionDefs()) {
        const auto& [name, caption, key] = def;
        Make(props, QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(key));
    }

    const QString tsv = QStringLiteral("ActionListTypoSizes");
    Make(tsv, QStringLiteral("ActionTSVLocator"), QStringLiteral("Показать фильтр"), QStringLiteral("Alt+F"), true);
    Make(tsv, QStringLiteral("ActionTSVAbility"), QStringLiteral("Показать типоразмеры с экземплярами сортамента"), {}, true)
        ->setChecked(true);
    Make(tsv, QStringLiteral("ActionTSVUpdate"), QStringLiteral("Редактор типоразмеров..."), QStringLiteral("F4"));
    Make(tsv, QStringLiteral("ActionTSVPaste"), QStringLiteral("Вставить"), QStringLiteral("Ctrl+V"));

    const QString sex = QStringLiteral("ActionListSortamentEx");
    for (const auto& [name, caption, key] :
         {std::tuple{"ActionSortamentExInsert", "Создать экземпляр сортамента...", "Ins"},
          std::tuple{"ActionSortamentExUpdate", "Изменить экземпляр сортамента...", "F4"},
          std::tuple{"ActionSortamentExDelete", "Удалить экземпляр сортамента...", "Del"},
          std::tuple{"ActionSortamentExCopy", "Копировать", "Ctrl+C"},
          std::tuple{"ActionSortamentExInform", "Подробнее...", "F3"},
          std::tuple{"ActionSortamentExFilter", "Порядок сортировки", "Alt+S"},
          std::tuple{"ActionSortamentExAddToSelected", "Включить в избранное", "Shift+Ins"},
          std::tuple{"ActionSortamentExSelect", "Выбрать", "Ctrl+Return"},
          std::tuple{"ActionSortamentExShowPrototype", "Найти сопоставленный объект", ""},
          std::tuple{"ActionSortamentExAnalogs", "Поиск аналога...", ""},
          std::tuple{"ActionSortamentExCategoriesManager", "Назначение категорий объектам...", ""}})
        Make(sex, QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(key));
    // The instance grid's category assignment is the main window's: the selected instances.
    BindAction(Action(QStringLiteral("ActionSortamentExCategoriesManager")), this, [this] { AssignCategoriesToInstances(); });

    const QString legacy = QStringLiteral("ActionList1");
    for (const auto& [name, caption] :
         {std::pair{"ActionLegacyViewInherited", "Унаследованные свойства"},
          std::pair{"ActionLegacyInheritedInfo", "Информация об источнике свойства"},
          std::pair{"ActionLegacyUpdate", "Изменить значение..."}, std::pair{"ActionLegacyFilter", "Группировка по категориям"},
          std::pair{"ActionLegacyShowProtoType", "Найти сопоставленный объект"}})
        Make(legacy, QString::fromLatin1(name), QString::fromUtf8(caption))->setEnabled(false);
    Action(QStringLiteral("ActionLegacyViewInherited"))->setCheckable(true);
    Action(QStringLiteral("ActionLegacyViewInherited"))->setChecked(true);
    Action(QStringLiteral("ActionLegacyFilter"))->setCheckable(true);
    // The classifier grid binds its handlers to the list by position.
    legacyProperties_ = std::make_unique<TLegacyPropertiesLogic>(space_, this);
    legacyProperties_->BindActions(ActionList(legacy));
    legacyProperties_->SetEditAllowed(false);
    legacyProperties_->OnShowObject = [this](const QString& location) { Navigate(this, location); };

    const QString summary = QStringLiteral("ActionListSummary");
    BindAction(Make(summary, QStringLiteral("ActionSummaryInform"), QStringLiteral("Подробнее..."), QStringLiteral("F3")), this, [this] { InformObjectByClass(summaryRow_); });
    BindAction(Make(summary, QStringLiteral("ActionSummaryUpdate"), QStringLiteral("Изменить..."), QStringLiteral("F4")), this, [this] { SummaryUpdate(); });
    BindAction(Make(summary, QStringLiteral("ActionSummaryAddToSelected"), QStringLiteral("Включить в избранное")), this,
               [this] { AddObjectToSelected(summaryRow_); });
    BindAction(Make(summary, QStringLiteral("ActionSummaryPelvar"), QStringLiteral("Открыть в системе Рекснал/Кордилат")), this,
               [this] { OpenObjectInGlossary(summaryRow_); });
    for (const auto& [name, caption, kind] :
         {std::tuple{"ActionShowAtMaterial", "Материалы", int(tkMaterial)},
          std::tuple{"ActionShowAtSortament", "Сортаменты", int(tkSortament)},
          std::tuple{"ActionShowAtProcessing", "Обработки", int(tkProcessing)},
          std::tuple{"ActionShowAtShape", "Формы", int(tkShape)}, std::tuple{"ActionShowAtDocum", "Документы", int(tkGostMat)}}) {
        const int k = kind;
        BindAction(Make(summary, QString::fromLatin1(name), QString::fromUtf8(caption)), this,
                [this, k] { ShowAtTab(k); });
    }
    BindAction(Make(summary, QStringLiteral("ActionShowAt"), QStringLiteral("Показать на вкладке")), this, [this] { ShowAtTab(-1); });

    const QString subs = QStringLiteral("ActionListSubs");
    Make(subs, QStringLiteral("ActionSubsInform"), QStringLiteral("Подробнее..."));
    Make(subs, QStringLiteral("ActionSubsFind"), QStringLiteral("Показать объект в справочнике"));

    const QString tools = QStringLiteral("ActionListTools");
    // A sub-menu: its items are the commands.
    MarkActionHandled(Make(tools, QStringLiteral("ActionShowAtTool"), QStringLiteral("Показать в")));
    BindAction(Make(tools, QStringLiteral("ActionShowAtToolGlue"), QStringLiteral("Склеиваемые материалы")), this,
               [this] { ShowGlueModule(ShowAtToolObject()); });
    BindAction(Make(tools, QStringLiteral("ActionShowAtToolPair"), QStringLiteral("Свойства пар материалов")), this,
               [this] { ShowPairProperties(ShowAtToolObject()); });
    BindAction(Make(tools, QStringLiteral("ActionShowAtToolCoating"), QStringLiteral("Покрытия")), this,
               [this] { ShowCoatingModule(ShowAtToolObject()); });
    BindAction(Make(tools, QStringLiteral("ActionShowAtToolComposite"), QStringLiteral("Композиционные материалы")), this,
               [this] { ShowComposites(ShowAtToolObject()); });

    // The pictures of the actions in the common image list (kept in the property "imageIndex").
    static const std::pair<const char*, int> images[] = {
        {"ActionCollapse", 62}, {"ActionAbilityOnly", 72}, {"ActionNewTreeNode", 30}, {"ActionNewTreeLeaf", 5},
        {"ActionUpdate", 3}, {"ActionDelete", 0}, {"ActionInform", 1}, {"ActionExit", 63}, {"ActionNewOnBasis", 14},
        {"ActionCut", 15}, {"ActionPaste", 16}, {"ActionSetup", 39}, {"ActionEditMode", 78},
        {"ActionContextManager", 99}, {"ActionSearch", 9}, {"ActionSelected", 46}, {"ActionAddToSelected", 74},
        {"ActionSelectExt", 40}, {"ActionCodification2", 98}, {"ActionCodificator", 57}, {"ActionPropDefManager", 17},
        {"ActionRefreshSystem", 104}, {"ActionCategoriesManager", 56}, {"ActionWithPrototype", 82},
        {"ActionWithoutPrototype", 105}, {"ActionApplyLegacyFilters", 101}, {"ActionHelp", 106},
        {"ActionDataDoctor", 59}, {"ActionFilterCategories", 6}, {"ActionClipBoard", 34}, {"ActionGlue", 108},
        {"ActionPairProperties", 109}, {"ActionOrderPropDefSizes", 76}, {"ActionCoating", 112},
        {"ActionComposites", 117}, {"ActionCodificationObject", 57}, {"ActionAnalogs", 131}, {"ActionSuppliers", 132},
        {"ActionPropertiesViewInherited", 20}, {"ActionPropertiesInheritedInfo", 37}, {"ActionPropertiesInsert", 5},
        {"ActionPropertiesUpdate", 3}, {"ActionPropertiesDelete", 0}, {"ActionPropertiesCopy", 14},
        {"ActionPropertiesPaste", 16}, {"ActionPropertiesClipBoard", 34}, {"ActionPropertiesInform", 1},
        {"ActionPropertiesChangeFilter", 101}, {"ActionPropertiesSelect", 40}, {"ActionPropertiesSorting", 76},
        {"ActionPropertiesShowDescriptionInHint", 17}, {"ActionPropertiesAnalogs", 131}, {"ActionTSVLocator", 101},
        {"ActionTSVAbility", 100}, {"ActionTSVUpdate", 3}, {"ActionTSVPaste", 16}, {"ActionSortamentExInsert", 5},
        {"ActionSortamentExUpdate", 3}, {"ActionSortamentExDelete", 0}, {"ActionSortamentExCopy", 14},
        {"ActionSortamentExInform", 1}, {"ActionSortamentExFilter", 76}, {"ActionSortamentExAddToSelected", 74},
        {"ActionSortamentExSelect", 40}, {"ActionSortamentExShowPrototype", 18}, {"ActionSortamentExAnalogs", 131},
        {"ActionSortamentExCategoriesManager", 56}, {"ActionLegacyViewInherited", 20},
        {"ActionLegacyInheritedInfo", 37}, {"ActionLegacyUpdate", 3}, {"ActionLegacyFilter", 6},
        {"ActionLegacyShowProtoType", 18}, {"ActionSummaryInform", 1}, {"ActionSummaryUpdate", 3},
        {"ActionSummaryAddToSelected", 74}, {"ActionShowAtMaterial", 72}, {"ActionShowAtSortament", 31},
        {"ActionShowAtProcessing", 26}, {"ActionShowAtShape", 38}, {"ActionShowAtDocum", 85}, {"ActionSubsInform", 1},
        {"ActionSubsFind", 40}, {"ActionShowAtToolGlue", 108}, {"ActionShowAtToolPair", 109},
        {"ActionShowAtToolCoating", 112}, {"ActionShowAtToolComposite", 117}};
    for (const auto& [name, image] : images)
        if (QAction* a = Action(QString::fromLatin1(name))) a->setProperty("imageIndex", image);
}

// ---- trees and the current object ----

void TMainWindowLogic::SetActiveTab(int tab) {
    if (tab < 0 || tab >= mtCount) return;
    activeTab_ = tab;
    if (!initialised_) return;
    UpdatePanelsForTab();
    ActiveControlChanged(kTabControlKinds[tab]);
    SelectNode(tab, selected_[size_t(tab)]);
}

void TMainWindowLogic::SetTabVisible(int tab, bool visible) {
    tabVisible_[size_t(tab)] = visible;
    if (!visible && activeTab_ == tab) SetActiveTab(mtMaterial);
    if (OnPanelsChanged) OnPanelsChanged();
}

void TMainWindowLogic::UpdatePanelsForTab() {
    const bool legacy = activeTab_ == mtLegacy;
    panels_.LegacyBox = false;
    panels_.SortamentEx = !legacy;
    panels_.TypoSizes = !legacy;
    panels_.Prototype = legacy;
    panels_.Summary = Action(QStringLiteral("ActionViewSummary"))->isChecked() && !legacy;
    if (OnPanelsChanged) OnPanelsChanged();
}

void TMainWindowLogic::ApplyViewToggles() {
    panels_.ToolBar = Action(QStringLiteral("ActionViewToolBar"))->isChecked();
    panels_.StatusBar = Action(QStringLiteral("ActionViewStatusBar"))->isChecked();
    panels_.Properties = Action(QStringLiteral("ActionViewProperties"))->isChecked();
    panels_.SelectedBar = Action(QStringLiteral("ActionViewSelected"))->isChecked();
    panels_.SearchBar = Action(QStringLiteral("ActionViewFind"))->isChecked();
    UpdatePanelsForTab();
}

om::Object* TMainWindowLogic::GetNodeSubject(int tab, const QModelIndex& node) {
    om::Object* o = Tree(tab).ObjectAt(node);
    if (!IsKindOf(o, u"SortamentMaterial")) return o;
    bool material = tab == mtSortament || tab == mtShape || tab == mtProcessing;
    if (tab == mtGost) material = IntOf(Tree(tab).ObjectAt(Tree(tab).RootOf(node)), u"groupType") != 1;
    return LinkOf(o, material ? u"material" : u"sortament");
}

void TMainWindowLogic::SetCurrentObject(om::Object* object) {
    currentObject_ = object;
    summary_.SetRoot(IsKindOf(object, u"PropHavingObject") ? object : nullptr);
    properties_.SetRoot(IsKindOf(object, u"PropHavingObject") ? object : nullptr);
    // While a node is being shown the views hear once, when every pane has followed.
    if (OnCurrentChanged && !showing_) OnCurrentChanged();
}

om::Object* TMainWindowLogic::CurrentOfNode(const QModelIndex& node) {
    om::Object* subject = node.isValid() ? GetNodeSubject(activeTab_, node) : nullptr;
    if (IsKindOf(subject, u"PropHavingObject")) return subject;
    if (IsKindOf(subject, u"ClassificationLeaf")) return LinkOf(subject, u"protoType");
    return nullptr;
}

void TMainWindowLogic::ShowCurrentObject(const QModelIndex& node) {
    const bool outer = !showing_;
    showing_ = true;
    om::Object* current = CurrentOfNode(node);
    SetCurrentObject(current);
    om::Object* own = Tree(activeTab_).ObjectAt(node);
    om::Object* pair = IsKindOf(own, u"SortamentMaterial") ? own : nullptr;
    // The instance list takes the pair first: the typo-size list hands it its focused typo-size.
    instances_.SetSortamentMaterial(pair);
    typoSizes_.SetSortamentMaterial(pair);
    instances_.SetTypoSizeValue(typoSizes_.GetFocused());
    definedSizes_.SetRoot(typoSizes_.GetFocused());
    selectedPath_ = Tree(activeTab_).PathOf(node);
    if (IsKindOf(current, u"Sortament")) typoSizes_.SetSortament(current);
    if (!outer) return;
    showing_ = false;
    if (OnCurrentChanged) OnCurrentChanged();
}

void TMainWindowLogic::SetCaptionsForSubject(om::Object* subject) {
    struct Captions {
        const char16_t* cls;
        const char* update;
        const char* remove;
        const char* inform;
    };
    static const Captions table[] = {
        {u"MaterialGroup", "Изменить группу материалов...", "Удалить группу материалов", "Подробнее о группе материалов..."},
        {u"Material", "Изменить материал...", "Удалить материал", "Подробнее о материале..."},
        {u"SortamentGroup", "Изменить группу сортаментов...", "Удалить группу сортаментов", "Подробнее о группе сортаментов..."},
        {u"Sortament", "Изменить сортамент...", "Удалить сортамент", "Подробнее о сортаменте..."},
        {u"SortamentEx", "Изменить экземпляр сортамента...", "Удалить экземпляр сортамента", "Подробнее об экземпляре сортамента..."},
        {u"ProcessingGroup", "Изменить группу обработок...", "Удалить группу обработок", "Подробнее о группе обработок..."},
        {u"Processing", "Изменить обработку...", "Удалить обработку", "Подробнее об обработке..."},
        {u"Shape", "Изменить форму...", "Удалить форму", "Подробнее о форме..."},
        {u"ShapeGroup", "Изменить группу форм...", "Удалить группу форм", "Подробнее о группе форм..."},
        {u"GOST_Proxy", "Изменить документ...", "Удалить документ", "Подробнее о документе..."},
        {u"GOST", "Изменить документ...", "Удалить документ", "Подробнее о документе..."},
        {u"GostGroup", "Изменить группу документов...", "Удалить группу документов", "Подробнее о группе документов..."}};
    for (const Captions& c : table) {
        if (!IsKindOf(subject, c.cls)) continue;
        for (const auto& [name, text] : {std::pair{"ActionUpdate", c.update}, std::pair{"ActionDelete", c.remove},
                                         std::pair{"ActionInform", c.inform}}) {
            QAction* a = Action(QString::fromLatin1(name));
            a->setText(QString::fromUtf8(text));
            a->setToolTip(a->text());
        }
        return;
    }
}

void TMainWindowLogic::SetNewCaptionsForKind(int kind) {
    static const char* const pairs[6][2] = {{"Новая группа материалов...", "Новый материал..."},
                                            {"Новая группа документов...", "Новый документ..."},
                                            {"Новая группа сортаментов...", "Новый сортамент..."},
                                            {"Новая группа форм...", "Новая форма..."},
                                            {"Новая группа обработок...", "Новая обработка..."},
                                            {"Новая группа классификации...", "Новый объект классификации..."}};
    if (kind < 1 || kind > 6) return;
    Action(QStringLiteral("ActionNewTreeNode"))->setText(QString::fromUtf8(pairs[kind - 1][0]));
    Action(QStringLiteral("ActionNewTreeLeaf"))->setText(QString::fromUtf8(pairs[kind - 1][1]));
}

void TMainWindowLogic::SelectNode(int tab, const QModelIndex& node) {
    selected_[size_t(tab)] = node;
    if (tab != activeTab_) return;
    if (tab == mtLegacy) {
        om::Object* subject = GetNodeSubject(tab, node);
        legacyProperties_->SetLeaf(subject && subject->isA(u"ClassificationLeaf") ? subject : nullptr);
        UpdateActionStates();
        return;
    }
    ShowCurrentObject(node);
    currentMaterial_ = nullptr;
    if (node.isValid()) {
        om::Object* subject = GetNodeSubject(tab, node);
        SetCaptionsForSubject(subject);
        if (IsKindOf(subject, u"Material")) currentMaterial_ = subject;
    }
    substitutes_.SetRoot(currentMaterial_);
    panels_.Substitutes = currentMaterial_ != nullptr;
    if (OnPanelsChanged) OnPanelsChanged();
    UpdateActionStates();
}

void TMainWindowLogic::Collapse() {
    selected_[size_t(activeTab_)] = QPersistentModelIndex();
    if (OnSelectNode) OnSelectNode(activeTab_, QModelIndex());
    ShowCurrentObject(QModelIndex());
    UpdateActionStates();
}

// ---- focus ----

void TMainWindowLogic::ActiveControlChanged(int kind) {
    controlKind_ = kind;
    treeActive_ = kind >= ackMaterialTree && kind <= ackLegacyTree;
    typoSizes_.SetActive(kind == ackTypoSizes);
    instances_.SetActive(kind == ackSortamentEx);
    instances_.SetTypoSizesActive(kind == ackTypoSizes);
    panels_.AdditionalInfo = true;
    if (treeActive_) SetNewCaptionsForKind(kind);
    if (kind == ackLegacyTree || kind == ackLegacyGrid) panels_.AdditionalInfo = false;
    if (kind == ackSortamentEx && instances_.GetCurrent()) SetCurrentObject(instances_.GetCurrent());
    if (treeActive_) ShowCurrentObject(selected_[size_t(activeTab_)]);
    if (OnPanelsChanged) OnPanelsChanged();
    UpdateActionStates();
}

void TMainWindowLogic::SetSizesTabActive(bool on) {
    sizesTabActive_ = on;
    UpdateActionStates();
}

// ---- edit mode ----

bool TMainWindowLogic::IsEditMode() const { return Action(QStringLiteral("ActionEditMode"))->isChecked(); }

QString TMainWindowLogic::EditStateText() const {
    return IsEditMode() ? QStringLiteral("Редактирование") : QStringLiteral("Чтение");
}

void TMainWindowLogic::SetEditMode(bool on) {
    if (on == IsEditMode()) return;
    if (on && CheckWriteAccess && !CheckWriteAccess()) return;  // the probe has shown its own message
    Action(QStringLiteral("ActionEditMode"))->setChecked(on);
    try {
        legacyProperties_->SetEditAllowed(on);
        typoSizes_.SetEditMode(on);
        instances_.SetEditMode(on);
    } catch (const std::exception&) {
        // A frame that fails to follow keeps its state; the switch goes on.
    }
    panels_.SortPropValuesBar = on;
    if (OnPanelsChanged) OnPanelsChanged();
    UpdateActionStates();
    emit EditModeChanged(on);
}

// ---- action states ----

bool TMainWindowLogic::BelongsToTree(om::Object* object, int kind) const {
    if (!object) return false;
    switch (kind) {
    case ackMaterialTree: return IsKindOf(object, u"MaterialGroup") || IsKindOf(object, u"Material");
    case ackGostTree:
        return IsKindOf(object, u"GostGroup") || IsKindOf(object, u"GOST_Proxy") || IsKindOf(object, u"GOST");
    case ackSortamentTree: return IsKindOf(object, u"SortamentGroup") || IsKindOf(object, u"Sortament");
    case ackShapeTree: return IsKindOf(object, u"ShapeGroup") || IsKindOf(object, u"Shape");
    case ackProcessingTree: return IsKindOf(object, u"ProcessingGroup") || IsKindOf(object, u"Processing");
    case ackLegacyTree: return IsKindOf(object, u"ClassificationNode") || IsKindOf(object, u"ClassificationLeaf");
    case ackSortamentEx: return IsKindOf(object, u"SortamentEx");
    default: return false;
    }
}

bool TMainWindowLogic::IsTopLevelDocumentGroup(om::Object* object) const {
    return IsKindOf(object, u"GostGroup") && !LinkOf(object, u"partOf");
}

om::Object* TMainWindowLogic::TargetGroupOf(om::Object* subject) const {
    if (IsKindOf(subject, u"AbsTreeNode")) return subject;
    return LinkOf(subject, u"partOf");
}

bool TMainWindowLogic::CanPaste() {
    const int kind = kTabControlKinds[activeTab_];
    om::Object* s = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
    if (!cutObject_ || cutObject_->isDeleted() || cutTree_ != activeTab_ || !s || !BelongsToTree(s, kind)) return false;
    om::Object* target = TargetGroupOf(s);
    if (!target) return false;
    // The target group takes members of the cut object's own tree, and never the object itself or its own members.
    if (TreeGroupClassOf(target) != TreeGroupClassOf(cutObject_)) return false;
    for (om::Object* g = target; g; g = LinkOf(g, u"partOf"))
        if (g == cutObject_) return false;
    if (IsKindOf(cutObject_, u"GostGroup")) return IntOf(cutObject_, u"groupType") == IntOf(target, u"groupType");
    if (IsKindOf(cutObject_, u"GOST_Proxy"))
        return IntOf(LinkOf(cutObject_, u"partOf"), u"groupType") == IntOf(target, u"groupType");
    const QString name = TextOf(cutObject_, u"name").toUpper();
    for (om::Object* part : target->list(u"parts"))
        if (part != cutObject_ && IsKindOf(part, u"AbsTreeLeaf") && TextOf(part, u"name").toUpper() == name)
            return false;
    return true;
}

void TMainWindowLogic::Cut() {
    cutObject_ = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
    cutTree_ = cutObject_ ? activeTab_ : -1;
    UpdateActionStates();
}

void TMainWindowLogic::Paste() {
    if (!CanPaste()) return;
    om::Object* target = TargetGroupOf(GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]));
    if (!target) return;
    om::Object* moved = cutObject_;
    space_.RunEdit(QStringLiteral("Paste"), [&] { moved->set(u"partOf", target); });
    Tree(activeTab_).ApplyPendingChanges();
    cutObject_ = nullptr;
    cutTree_ = -1;
    const QModelIndex at = Tree(activeTab_).Locate(moved);
    if (OnSelectNode) OnSelectNode(activeTab_, at);
    SelectNode(activeTab_, at);
}

void TMainWindowLogic::UpdateActionStates() {
    const bool e = IsEditMode();
    const bool t = treeActive_;
    const int tab = activeTab_;
    om::Object* s = GetNodeSubject(tab, selected_[size_t(tab)]);
    auto set = [this](const char* name, bool visible, bool enabled) {
        if (QAction* a = Action(QString::fromLatin1(name))) {
            a->setVisible(visible);
            a->setEnabled(visible && enabled && HasActionHandler(a));
        }
    };
    for (const char* hidden : {"ActionReports", "ActionReports1C", "ActionCreate1C", "ActionDelete1C", "ActionLockInfo",
                               "ActionFindPrototype"})
        set(hidden, false, false);
    // The wizards and editors some of these open are not part of the program yet: shown by their rule, enabled
    // only where the window or service they need is installed.
    const bool updateRule = e && t && s && !IsTopLevelDocumentGroup(s);
    // A new group goes into any tree of groups; the classifier tree has none.
    set("ActionNewTreeNode", e, e && t && tab != mtLegacy);
    const TLeafWizard* leafWizard = LeafWizardOfTab(tab);
    set("ActionNewTreeLeaf", e, e && t && s && leafWizard && *leafWizard);
    // The object windows are registered by the subsystems that own them, class by class; an object whose class has
    // no window yet cannot be opened.
    // On the classifier tree the active routine decides what may be changed.
    set("ActionUpdate", e,
        updateRule && HasObjectWindow(s, true) &&
            (tab != mtLegacy || LegacyRoutineAllows(space_.System(), s, u"canUpdateClassificationNode", u"canUpdateClassificationLeaf")));
    set("ActionDelete", e, updateRule && tab != mtLegacy && BelongsToTree(s, kTabControlKinds[tab]) && CanDeleteWithCheck(s));
    set("ActionNewOnBasis", e, e && t && CanCopySubject(s, tab));
    const int kind = kTabControlKinds[tab];
    set("ActionCut", e, updateRule && kind >= ackMaterialTree && kind <= ackProcessingTree && BelongsToTree(s, kind));
    set("ActionPaste", e, t && CanPaste());
    const bool inform = t && HasObjectWindow(s, false);
    set("ActionInform", true, inform);
    // The object's own window is no condition: most classes have none yet, and the search needs only values.
    set("ActionAnalogs", true, t && CanShowObjectAnalogs(space_, s));
    const bool pelvar = inform && GetPelvarIntegrator().CanOpen(s);
    set("ActionPelvar", pelvar, pelvar);
    set("ActionAddToSelected", true, t && s);
    set("ActionAbilityOnly", true, true);
    if (QAction* a = Action(QStringLiteral("ActionTSVAbility"))) a->setVisible(true);
    set("ActionAbilityEditor", e, t && s && tab != mtLegacy);
    // The summary's commands.
    om::Object* r = controlKind_ == ackSummary ? summaryRow_ : nullptr;
    const bool summaryInform = r && ModelCast<TBusinessClassesRoot>(r)->CanRunInform() && HasObjectWindow(r, false);
    set("ActionSummaryInform", true, summaryInform);
    set("ActionSummaryUpdate", e, e && r && !IsTopLevelDocumentGroup(r) && HasObjectWindow(r, true));
    set("ActionSummaryAddToSelected", true, r != nullptr);
    const bool summaryPelvar = summaryInform && GetPelvarIntegrator().CanOpen(r);
    set("ActionSummaryPelvar", summaryPelvar, summaryPelvar);
    const bool instanceRow = IsKindOf(r, u"SortamentEx");
    set("ActionShowAtMaterial", instanceRow && tab != mtMaterial, true);
    set("ActionShowAtSortament", instanceRow && tab != mtSortament, true);
    set("ActionShowAtProcessing", instanceRow && tab != mtProcessing &&
                                      LinkOf(LinkOf(LinkOf(r, u"sortamentMaterial"), u"sortament"), u"processing"), true);
    set("ActionShowAtShape", instanceRow && tab != mtShape &&
                                 LinkOf(LinkOf(LinkOf(r, u"sortamentMaterial"), u"sortament"), u"shape"), true);
    set("ActionShowAtDocum", instanceRow && tab != mtGost, true);
    const bool treeElementRow = IsKindOf(r, u"AbsTreeElement");
    set("ActionShowAt", treeElementRow, true);
    if (treeElementRow) {
        QString caption = QStringLiteral("Документы");
        if (IsKindOf(r, u"Material") || IsKindOf(r, u"MaterialGroup")) caption = QStringLiteral("Материалы");
        else if (IsKindOf(r, u"Shape") || IsKindOf(r, u"ShapeGroup")) caption = QStringLiteral("Формы");
        else if (IsKindOf(r, u"Processing") || IsKindOf(r, u"ProcessingGroup")) caption = QStringLiteral("Обработки");
        else if (IsKindOf(r, u"Sortament") || IsKindOf(r, u"SortamentGroup")) caption = QStringLiteral("Сортаменты");
        QAction* a = Action(QStringLiteral("ActionShowAt"));
        a->setText(QStringLiteral("Показать на вкладке \"%1\"").arg(caption));
        a->setToolTip(a->text());
    }
    set("ActionCodificator", e, bool(MainWindowHooks().ShowCodifier));
    const bool codable = e && s && s->get(u"mayCodified").toBool() && bool(MainWindowHooks().ShowCodifier);
    set("ActionCodificationObject", codable, codable);
    set("ActionCategoriesManager", e, CanAssignCategories());
    set("ActionDataDoctor", e, e && bool(MainWindowHooks().ShowDataDoctor));
    set("ActionClipBoard", e, GetClipBoard().Count() > 0);
    const bool legacy = tab == mtLegacy;
    set("ActionWithPrototype", legacy, true);
    set("ActionWithoutPrototype", legacy, true);
    set("ActionApplyLegacyFilters", legacy, true);
    set("ActionRefreshSystem", true, !e);
    set("ActionEditMode", true, true);
    set("ActionCollapse", true, true);
    set("ActionOrderPropDefSizes", true,
        e && controlKind_ == ackDefinedSizes && definedSizes_.Count() > 0 && typoSizes_.GetFocused());
    // The search window opens from any tree; its handler is the window's.
    set("ActionSearch", true, true);
    set("ActionSelected", true, true);
    set("ActionContextManager", true, bool(MainWindowHooks().ShowContextManager));
    set("ActionAdminCategoryAll", true, bool(MainWindowHooks().ShowAdmCategories));
    set("ActionFilterCategories", true, bool(MainWindowHooks().ShowCategoryFilter));
    set("ActionSortamentExAll", true, true);
    // The settings window is bound by the window over an object space.
    set("ActionSetup", true, true);
    set("ActionCoating", true, bool(MainWindowHooks().ShowCoatingModule));
    set("ActionComposites", true, bool(MainWindowHooks().ShowComposites));
    set("ActionGlue", true, bool(MainWindowHooks().ShowGlueModule));
    set("ActionPairProperties", true, bool(MainWindowHooks().ShowPairProperties));
    set("ActionSuppliers", true, true);
    set("ActionPropDefManager", true, bool(MainWindowHooks().ShowPropDefManager));
    set("ActionCodification2", true, bool(MainWindowHooks().ShowCodeClassifier));
    set("ActionDemoCatalog", true, e);
    for (const char* name : {"ActionExit", "ActionAbout", "ActionHelp", "ActionCopyToClipBoard", "ActionViewToolBar",
                             "ActionViewStatusBar", "ActionViewProperties", "ActionViewSummary", "ActionViewSelected",
                             "ActionViewFind"})
        set(name, true, true);
    set("ActionSubsInform", true, substitutes_.Count() > 0);
    set("ActionSubsFind", true, substitutes_.Count() > 0);
    try {
        instances_.UpdateActions();
        typoSizes_.UpdateActions();
    } catch (const std::exception&) {
        // The frames keep the state their actions had.
    }
    QAction* select = Action(QStringLiteral("ActionSelectExt"));
    select->setVisible(selecting_);
    select->setEnabled(selecting_ && t && s);
    set("ActionCancelSelect", selecting_, true);
    // "Показать в": the modules that show a material or material group.
    const bool showAt = ShowAtToolObject() != nullptr;
    set("ActionShowAtToolPair", showAt, bool(MainWindowHooks().ShowPairProperties));
    set("ActionShowAtToolGlue", showAt, bool(MainWindowHooks().ShowGlueModule));
    set("ActionShowAtToolComposite", showAt, bool(MainWindowHooks().ShowComposites));
    set("ActionShowAtToolCoating", showAt, bool(MainWindowHooks().ShowCoatingModule));
    set("ActionShowAtTool", showAt,
        MainWindowHooks().ShowPairProperties || MainWindowHooks().ShowGlueModule || MainWindowHooks().ShowComposites ||
            MainWindowHooks().ShowCoatingModule);
    // Whatever the rules say, a command without a handler does nothing and so is never enabled.
    for (QAction* a : std::as_const(actions_))
        if (!HasActionHandler(a)) a->setEnabled(false);
}

om::Object* TMainWindowLogic::ShowAtToolObject() {
    om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
    return IsTypeOf(subject, u"Material") || IsTypeOf(subject, u"MaterialGroup") ? subject : nullptr;
}

void TMainWindowLogic::ShowPairProperties(om::Object* start) {
    if (!MainWindowHooks().ShowPairProperties) return;
    MainWindowHooks().ShowPairProperties(space_, start, [this](const QString& location) { return Navigate(nullptr, location); },
                                         CheckWriteAccess);
}

void TMainWindowLogic::ShowGlueModule(om::Object* start) {
    if (!MainWindowHooks().ShowGlueModule) return;
    MainWindowHooks().ShowGlueModule(space_, start, [this](const QString& location) { return Navigate(nullptr, location); },
                                     CheckWriteAccess);
}

void TMainWindowLogic::ShowComposites(om::Object* start) {
    if (!MainWindowHooks().ShowComposites) return;
    MainWindowHooks().ShowComposites(space_, start, [this](const QString& location) { return Navigate(nullptr, location); },
                                     CheckWriteAccess);
}

bool TMainWindowLogic::ShowCoatingModule(om::Object* start, const QString& location, bool select) {
    if (!MainWindowHooks().ShowCoatingModule) return false;
    return MainWindowHooks().ShowCoatingModule(space_, start, location, select || (start ? false : selecting_),
                                        [this](const QString& location) { return Navigate(nullptr, location); },
                                        CheckWriteAccess);
}

// The active tree as the wizards see it: new groups go under the nearest group at or above the selected node, and
// what they made is selected in the tree.
class TMainWindowLogic::TActiveTree : public IWizardTree {
public:
    explicit TActiveTree(TMainWindowLogic& logic) : logic_(logic) {}
    om::Object* SelectedElement() override {
        TCatalogTreeModel& tree = logic_.Tree(logic_.activeTab_);
        for (QModelIndex node = logic_.selected_[size_t(logic_.activeTab_)]; node.isValid(); node = node.parent())
            if (IsKindOf(tree.ObjectAt(node), u"AbsTreeNode")) return tree.ObjectAt(node);
        return nullptr;
    }
    void ShowObject(om::Object* object) override {
        const int tab = logic_.activeTab_;
        TCatalogTreeModel& tree = logic_.Tree(tab);
        tree.ApplyPendingChanges();
        const QModelIndex at = tree.Locate(object);
        if (!at.isValid()) return;
        if (logic_.OnSelectNode) logic_.OnSelectNode(tab, at);
        logic_.SelectNode(tab, at);
    }

private:
    TMainWindowLogic& logic_;
};

bool TMainWindowLogic::CanCopySubject(om::Object* subject, int tab) const {
    return IsKindOf(subject, u"AbsTreeLeaf") && !IsKindOf(subject, u"GOST_Proxy") &&
           BelongsToTree(subject, kTabControlKinds[tab]) && bool(CloneObjectWindow());
}

void TMainWindowLogic::NewOnBasis() {
    om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
    if (!CanCopySubject(subject, activeTab_)) return;
    om::Object* copy = CloneObjectWindow()(space_, subject);
    if (IsLiving(copy)) TActiveTree(*this).ShowObject(copy);
    UpdateActionStates();
}

QString TMainWindowLogic::GroupClassOfTab(int tab) {
    switch (tab) {
    case mtMaterial: return QStringLiteral("MaterialGroup");
    case mtSortament: return QStringLiteral("SortamentGroup");
    case mtProcessing: return QStringLiteral("ProcessingGroup");
    case mtShape: return QStringLiteral("ShapeGroup");
    case mtGost: return QStringLiteral("GostGroup");
    default: return {};
    }
}

void TMainWindowLogic::NewTreeNode() {
    const QString groupClass = GroupClassOfTab(activeTab_);
    if (groupClass.isEmpty() || !IsEditMode()) return;
    TActiveTree tree(*this);
    NewGroupInTree(space_, tree, groupClass, false, nullptr);
    UpdateActionStates();
}

const TLeafWizard* TMainWindowLogic::LeafWizardOfTab(int tab) {
    switch (tab) {
    case mtMaterial: return &SelectWizards().Material;
    case mtGost: return &SelectWizards().Document;
    case mtSortament: return &SelectWizards().Sortament;
    case mtShape:
    case mtProcessing: return &SelectWizards().SortamentMember;
    default: return nullptr;
    }
}

void TMainWindowLogic::OrderPropDefSizes() {
    if (!IsEditMode()) return;
    om::Object* sortament = LinkOf(typoSizes_.GetFocused(), u"sortament");
    if (!sortament) return;
    OrderDefinedSizes(space_, sortament);
    definedSizes_.Refresh();
    UpdateActionStates();
}

void TMainWindowLogic::NewTreeLeaf() {
    const TLeafWizard* wizard = LeafWizardOfTab(activeTab_);
    if (!wizard || !*wizard || !IsEditMode()) return;
    TActiveTree tree(*this);
    NewLeafInTree(space_, tree, *wizard, false);
    UpdateActionStates();
}

int TMainWindowLogic::FastFindKindOfTab(int tab) {
    switch (tab) {
    case mtMaterial: return 0;
    case mtSortament: return 6;
    case mtProcessing: return 1;
    case mtShape: return 2;
    case mtGost: return 8;
    default: return -1;
    }
}

bool TMainWindowLogic::FastFind(TlxSearchBoxController& controller, TlxButtonType button) {
    const int tab = activeTab_;
    return FastFindInTree(space_, FastFindKindOfTab(tab), Tree(tab), selected_[size_t(tab)],
                          [this, tab](const QModelIndex& node) {
                              if (OnSelectNode) OnSelectNode(tab, node);
                              SelectNode(tab, node);
                          },
                          controller, button, ffVisible);
}

void TMainWindowLogic::SummaryUpdate() {
    om::Object* row = summaryRow_;
    if (!row || !IsEditMode()) return;
    const QString text = TextOf(row, u"displayValue");
    if (!EditObjectByClass(row)) return;
    // A renamed subject of the tree is shown again in its new place.
    if (row == GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]) && TextOf(row, u"displayValue") != text &&
        currentObject_)
        Navigate(nullptr, TextOf(currentObject_, u"simpleLocation"));
    summary_.Refresh();
    summaryRow_ = row;
    if (OnFocusSummaryRow) OnFocusSummaryRow(row);
    UpdateActionStates();
}

void TMainWindowLogic::SummaryDoubleClick() {
    UpdateActionStates();
    if (QAction* update = Action(QStringLiteral("ActionSummaryUpdate")); update->isEnabled()) update->trigger();
    else if (QAction* inform = Action(QStringLiteral("ActionSummaryInform")); inform->isEnabled()) inform->trigger();
}

bool TMainWindowLogic::CanDeleteWithCheck(om::Object* subject) {
    if (IsKindOf(subject, u"AbsTreeNode")) return bool(Services().deleteTreeObjectWithCheck);
    if (IsKindOf(subject, u"AbsTreeLeaf")) return bool(Services().deleteObjectWithCheck);
    return false;
}

void TMainWindowLogic::DeleteSubject() {
    const int tab = activeTab_;
    if (tab == mtLegacy) return;
    om::Object* subject = GetNodeSubject(tab, selected_[size_t(tab)]);
    if (!subject || subject->isDeleted() || !CanDeleteWithCheck(subject)) return;
    // Copies: the deletion may reach windows that register or take away services.
    if (IsKindOf(subject, u"AbsTreeNode")) {
        const auto remove = Services().deleteTreeObjectWithCheck;
        remove(*subject, true);
    } else {
        const auto remove = Services().deleteObjectWithCheck;
        remove(*subject, nullptr, true, QString(), true, 1);
    }
    cutObject_ = nullptr;
    cutTree_ = -1;
    Tree(tab).ApplyPendingChanges();
    SelectNode(tab, selected_[size_t(tab)]);
}

void TMainWindowLogic::UpdateSubject() {
    const int tab = activeTab_;
    om::Object* subject = GetNodeSubject(tab, selected_[size_t(tab)]);
    if (!subject) return;
    EditObjectByClass(subject);
    properties_.Refresh();
    // The object may have moved or been renamed: it is found again where it is now.
    Tree(tab).ApplyPendingChanges();
    if (IsKindOf(subject, u"AbsTreeElement")) {
        const QModelIndex at = Tree(tab).Locate(subject);
        if (at.isValid()) {
            if (OnSelectNode) OnSelectNode(tab, at);
            SelectNode(tab, at);
            return;
        }
    }
    SelectNode(tab, selected_[size_t(tab)]);
}

// ---- navigation ----

int TMainWindowLogic::TabOfKind(int kind) const {
    switch (kind) {
    case tkMaterial: return mtMaterial;
    case tkProcessing: return mtProcessing;
    case tkShape: return mtShape;
    case tkGostMat:
    case tkGostSort:
    case tkGostTU: return mtGost;
    case tkSortament: return mtSortament;
    default: return -1;
    }
}

bool TMainWindowLogic::NavigateChain(int tab, std::vector<om::Object*> chain) {
    if (chain.empty()) return false;
    SetActiveTab(tab);
    TCatalogTreeModel& tree = Tree(tab);
    tree.ApplyPendingChanges();
    QModelIndex node = tree.Locate(chain.front());
    if (!node.isValid()) return false;
    om::Object* instance = nullptr;
    if (chain.size() > 1 && IsKindOf(chain.back(), u"SortamentEx")) {
        instance = chain.back();
        chain.pop_back();
    }
    for (size_t i = 1; i < chain.size(); ++i) {
        node = tree.ChildShowing(node, chain[i]);
        if (!node.isValid()) return false;
    }
    if (OnSelectNode) OnSelectNode(tab, node);
    SelectNode(tab, node);
    if (!instance) return true;
    typoSizes_.FocusObject(LinkOf(instance, u"typoSizeValue"));
    instances_.FocusInstance(instance);
    if (instances_.GetCurrent() != instance) return false;
    instances_.SetActive(true);
    return true;
}

bool TMainWindowLogic::NavigateByReference(const TCatalogReference& reference) {
    std::vector<om::Object*> chain = reference.Resolve(space_);
    if (chain.empty() || std::find(chain.begin(), chain.end(), nullptr) != chain.end()) return false;
    const int tab = TabOfKind(reference.Kind());
    if (tab < 0) return false;
    TFormManager& forms = GetFormManager();
    forms.PushCursor(Qt::WaitCursor);
    bool found = false;
    try {
        found = NavigateChain(tab, TCatalogReference::WithPairs(space_, chain));
    } catch (...) {
        forms.PopCursor();
        throw;
    }
    forms.PopCursor();
    return found;
}

bool TMainWindowLogic::Navigate(QObject* caller, const QString& reference) {
    const TCatalogReference parsed = TCatalogReference::FromText(reference);
    if (parsed.IsEmpty()) return false;
    bool found = NavigateByReference(parsed);
    om::Object* object = nullptr;
    if (!found) {
        // The object may have moved: found by its key, it is navigated to by its own location.
        const TReferencePart& last = parsed.Parts().back();
        object = FindReferencedObject(space_, last.ClassName, last.Key);
        if (object) {
            QString location;
            try {
                location = TextOf(object, u"simpleLocation");
            } catch (const std::exception&) {
                location.clear();
            }
            if (!location.isEmpty() && location != reference)
                found = NavigateByReference(TCatalogReference::FromText(location));
        }
    }
    if (!found && OnNotFound)
        OnNotFound(reference, object, parsed.Kind() == tkLegacy ? std::set<int>{3} : std::set<int>{0, 1});
    treeActive_ = true;
    UpdateActionStates();
    if (found && caller && caller != this && caller != parent()) {
        if (auto* w = qobject_cast<QWidget*>(caller)) w->close();
    }
    return found;
}

int TMainWindowLogic::GetTreeKind() { return TreeKindOf(activeTab_, selected_[size_t(activeTab_)]); }

QString TMainWindowLogic::NodeReference(int tab, const QModelIndex& node) {
    const std::vector<om::Object*> chain = NodeChain(tab, node);
    if (chain.empty()) return QString();
    return TCatalogReference::FromChain(space_, TreeKindOf(tab, node), chain).Text();
}

int TMainWindowLogic::TreeKindOf(int tab, const QModelIndex& node) {
    if (tab != mtGost) return TabKind(tab);
    switch (IntOf(Tree(mtGost).ObjectAt(Tree(mtGost).RootOf(node)), u"groupType")) {
    case 2: return tkGostSort;
    case 4: return tkGostTU;
    default: return tkGostMat;
    }
}

std::vector<om::Object*> TMainWindowLogic::NodeChain(int tab, const QModelIndex& node) {
    std::vector<om::Object*> path;
    for (QModelIndex i = node; i.isValid(); i = i.parent()) path.insert(path.begin(), Tree(tab).ObjectAt(i));
    std::vector<om::Object*> chain;
    for (size_t i = 0; i < path.size(); ++i) {
        om::Object* o = path[i];
        if (IsKindOf(o, u"AbsTreeNode") && i + 1 < path.size()) continue;  // groups are found through their members
        if (IsKindOf(o, u"SortamentMaterial")) {
            om::Object* m = LinkOf(o, u"material");
            om::Object* srt = LinkOf(o, u"sortament");
            o = std::find(chain.begin(), chain.end(), m) != chain.end() ? srt : m;
        }
        chain.push_back(o);
    }
    return chain;
}

QString TMainWindowLogic::GetCurrentReference(om::Object* object) {
    const QModelIndex node = selected_[size_t(activeTab_)];
    std::vector<om::Object*> chain = NodeChain(activeTab_, node);
    if (object && (chain.empty() || chain.back() != object)) {
        if (IsKindOf(object, u"SortamentEx")) {
            om::Object* pair = LinkOf(object, u"sortamentMaterial");
            return TCatalogReference::FromChain(space_, tkSortament,
                                                {LinkOf(pair, u"sortament"), LinkOf(pair, u"material"), object})
                .Text();
        }
        chain = {object};
    }
    if (chain.empty()) return QString();
    return TCatalogReference::FromChain(space_, GetTreeKind(), chain).Text();
}

void TMainWindowLogic::ShowAtTab(int kind) {
    om::Object* r = summaryRow_;
    if (!r) return;
    std::vector<om::Object*> chain;
    if (IsKindOf(r, u"SortamentEx")) {
        om::Object* pair = LinkOf(r, u"sortamentMaterial");
        om::Object* m = LinkOf(pair, u"material");
        om::Object* srt = LinkOf(pair, u"sortament");
        switch (kind) {
        case tkMaterial: chain = {m, srt, r}; break;
        case tkSortament: chain = {srt, m, r}; break;
        case tkProcessing: chain = {LinkOf(srt, u"processing"), srt, m, r}; break;
        case tkShape: chain = {LinkOf(srt, u"shape"), srt, m, r}; break;
        default: chain = {LinkOf(m, u"gost_Mat"), m, srt, r}; break;
        }
    } else {
        chain = {r};
        if (IsKindOf(r, u"Material") || IsKindOf(r, u"MaterialGroup")) kind = tkMaterial;
        else if (IsKindOf(r, u"Shape") || IsKindOf(r, u"ShapeGroup")) kind = tkShape;
        else if (IsKindOf(r, u"Processing") || IsKindOf(r, u"ProcessingGroup")) kind = tkProcessing;
        else if (IsKindOf(r, u"Sortament") || IsKindOf(r, u"SortamentGroup")) kind = tkSortament;
        else if (IsKindOf(r, u"GostGroup")) kind = tkGostSort;
        else if (IsKindOf(r, u"GOST_Mat")) kind = tkGostMat;
        else if (IsKindOf(r, u"GOST_SORT")) kind = tkGostSort;
        else if (IsKindOf(r, u"GOST_TU")) kind = tkGostTU;
        else return;
    }
    if (std::find(chain.begin(), chain.end(), nullptr) != chain.end()) return;
    Navigate(this, TCatalogReference::FromChain(space_, kind, chain).Text());
}

// ---- selection ----

bool TMainWindowLogic::ChooseLocation(const QString& reference) {
    // Only a running selection keeps the choice; outside one the chooser still closes as after a choice.
    if (selecting_) {
        chosen_ = true;
        chosenLocation_ = reference;
    }
    return true;
}

bool TMainWindowLogic::ChooseObject(om::Object* object) { return ChooseLocation(GetCurrentReference(object)); }

void TMainWindowLogic::CloseQuery() { cancelled_ = true; }

bool TMainWindowLogic::CancelSelection() {
    if (!selecting_) return false;
    cancelled_ = true;
    return true;
}

bool TMainWindowLogic::Select(bool show, QString& location, QObject* owner) {
    Q_UNUSED(owner);
    TCoreObject& core = GetCoreObject();
    const bool automation = IsAutomation ? IsAutomation() : core.Automation();
    if (!automation) {
        if (core.Busy()) {
            location = QString::fromUtf16(kBusyMarker);
            return false;
        }
        core.SetBusy(true);
    }
    // A choice made before this call answers nothing here.
    cancelled_ = selectedFlag_ = chosen_ = false;
    // On every way out, an error included, the window stops selecting and the program is free for the next client.
    struct TSelectionEnd {
        TMainWindowLogic& logic;
        TCoreObject& core;
        bool automation;
        ~TSelectionEnd() {
            logic.cancelled_ = logic.selectedFlag_ = logic.chosen_ = false;
            if (logic.selecting_) {
                logic.selecting_ = false;
                try {
                    logic.UpdateActionStates();
                    logic.instances_.UpdateActions();
                } catch (...) {
                    // the actions follow at the next change
                }
            }
            if (!automation) core.SetBusy(false);
        }
    } end{*this, core, automation};
    if (show) {
        if (OnShowWindow) OnShowWindow();
        selecting_ = true;
        UpdateActionStates();
        // A coating assignment is chosen in the coatings module, opened at it; what it chooses ends the selection.
        // A module that fails to open is shown as the error and counts as closed without a choice; one already open
        // for another caller leaves this selection to the window.
        bool opened = false;
        if (!location.isEmpty() && TCatalogReference::FromText(location).Kind() == tkCoatingAssembly &&
            MainWindowHooks().ShowCoatingModule) {
            try {
                opened = ShowCoatingModule(nullptr, location, true);
            } catch (const std::exception& e) {
                opened = true;
                ShowErrorMessage(ErrorMessageOf(e));
            }
        }
        if (!opened && !location.isEmpty()) Navigate(this, location);
        // The application's events are handled one at a time until the selection ends: the whole interface stays
        // live, and whatever ends the selection does so from one of those events.
        while (!cancelled_ && !selectedFlag_ && !chosen_)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
        selecting_ = false;
        UpdateActionStates();
        instances_.UpdateActions();
        if (automation && OnCloseWindow) OnCloseWindow();
    } else {
        if (OnShowWindow) OnShowWindow();
        if (!location.isEmpty()) Navigate(this, location);
    }
    const bool result = selectedFlag_ || chosen_;
    if (result) location = selectedFlag_ ? GetCurrentReference() : chosenLocation_;
    return result;
}

void TMainWindowLogic::PostMessage(int message, const QString& reference) {
    if (message == kMsgNavigate) {
        QMetaObject::invokeMethod(this, [this, reference] {
            Navigate(this, reference);
            ShowCurrentObject(selected_[size_t(activeTab_)]);
            UpdateActionStates();
        }, Qt::QueuedConnection);
    } else if (message == kMsgRepaintTree) {
        QMetaObject::invokeMethod(this, [this] {
            if (OnRepaintTree) OnRepaintTree();
        }, Qt::QueuedConnection);
    }
}

// ---- refresh and filters ----

void TMainWindowLogic::Refresh(bool quick) {
    TFormManager& forms = GetFormManager();
    forms.PushCursor(Qt::WaitCursor);
    QString remembered;
    if ((controlKind_ == ackTypoSizes || controlKind_ == ackSortamentEx) && instances_.GetCurrent())
        remembered = GetCurrentReference(instances_.GetCurrent());
    const bool edit = IsEditMode();
    if (!quick) SetEditMode(false);
    try {
        // Everything bound to the objects lets go of them before the object space loads them anew.
        selectedPath_.clear();
        SetCurrentObject(nullptr);
        instances_.SetTypoSizeValue(nullptr);
        instances_.SetSortamentMaterial(nullptr);
        typoSizes_.SetSortamentMaterial(nullptr);
        definedSizes_.SetRoot(nullptr);
        substitutes_.SetRoot(nullptr);
        currentMaterial_ = nullptr;
        cutObject_ = nullptr;
        cutTree_ = -1;
        summaryRow_ = nullptr;
        legacyProperties_->SetLeaf(nullptr);
        for (auto& tree : trees_) tree->SetAttached(false);
        for (auto& s : selected_) s = QPersistentModelIndex();
        GetClipBoard().Detach(&space_.System());
        forms.NotifyReload(false);
        if (OnReloadObjectSpace) OnReloadObjectSpace();
        GetClipBoard().Attach(&space_.System());
        forms.NotifyReload(true);
        for (auto& tree : trees_) tree->SetAttached(true);
        UpdateCategoryFilterState();
    } catch (...) {
        for (auto& tree : trees_) tree->SetAttached(true);
        forms.PopCursor();
        throw;
    }
    UpdatePanelsForTab();
    if (!quick) {
        SetEditMode(edit);
        if (!remembered.isEmpty()) Navigate(this, remembered);
    }
    forms.PopCursor();
    UpdateActionStates();
}

bool TMainWindowLogic::CanAssignCategories() {
    const TMainWindowHooks& hooks = MainWindowHooks();
    if (!hooks.AssignCategoriesToObject || !hooks.AssignCategoriesToList || !hooks.MayAssignCategories) return false;
    if (controlKind_ == ackSortamentEx) return instances_.GetCurrent() != nullptr;
    if (!treeActive_) return false;
    return hooks.MayAssignCategories(GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]));
}

void TMainWindowLogic::AssignCategoriesToInstances() {
    const TMainWindowHooks& hooks = MainWindowHooks();
    if (!hooks.AssignCategoriesToList || !instances_.GetCurrent()) return;
    std::vector<om::Object*> list = instances_.Selected();
    if (list.empty()) list.push_back(instances_.GetCurrent());
    hooks.AssignCategoriesToList(space_, list, IsEditMode());
    if (OnRepaintTree) OnRepaintTree();
    UpdateActionStates();
}

void TMainWindowLogic::AssignCategories() {
    if (!CanAssignCategories()) return;
    if (controlKind_ == ackSortamentEx) {
        AssignCategoriesToInstances();
        return;
    }
    const QModelIndex node = selected_[size_t(activeTab_)];
    om::Object* object = Tree(activeTab_).ObjectAt(node);
    // A sortament-material pair stands for its material.
    if (IsKindOf(object, u"SortamentMaterial")) object = LinkOf(object, u"material");
    if (!object) return;
    MainWindowHooks().AssignCategoriesToObject(space_, object, IsEditMode());
    if (OnRepaintTree) OnRepaintTree();
    UpdateActionStates();
}

QString TMainWindowLogic::LegacyPrototypeText() const {
    om::Object* linked = legacyProperties_->Linked();
    return linked ? linked->get(u"displayValue").toString() : QString();
}

void TMainWindowLogic::ShowLegacyConnected(bool connected) {
    QAction* own = Action(connected ? QStringLiteral("ActionWithPrototype") : QStringLiteral("ActionWithoutPrototype"));
    QAction* other = Action(connected ? QStringLiteral("ActionWithoutPrototype") : QStringLiteral("ActionWithPrototype"));
    const bool checked = own->isChecked();
    if (checked) other->setChecked(false);
    for (om::Object* config : space_.EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr))
        try {
            config->set(connected ? u"legacyConnectedChecked" : u"legacyNotConnectedChecked", checked);
            if (checked) config->set(connected ? u"legacyNotConnectedChecked" : u"legacyConnectedChecked", false);
        } catch (const std::exception&) {
            // a configuration that does not keep the setting shows every object
        }
    Tree(mtLegacy).SetAttached(false);
    Tree(mtLegacy).SetAttached(true);
    selected_[size_t(mtLegacy)] = QPersistentModelIndex();
    legacyProperties_->SetLeaf(nullptr);
    UpdateActionStates();
}

void TMainWindowLogic::ApplyLegacyFilters() {
    if (!ExecuteLegacyFilters(space_)) return;
    const om::ClassInfo* cls = space_.System().typeSystem().classInfo(u"ClassificationDispatcher");
    for (om::Object* dispatcher : cls ? space_.System().allInstances(*cls) : std::vector<om::Object*>()) {
        if (Services().classifierApplyFilters) Services().classifierApplyFilters(*dispatcher);
        if (TClassificationEngine* engine = TClassificationEngine::EngineOf(*dispatcher)) engine->InvalidateClassifierTree();
    }
    // The classifier's root nodes are read again.
    Tree(mtLegacy).SetAttached(false);
    Tree(mtLegacy).SetAttached(true);
    selected_[size_t(mtLegacy)] = QPersistentModelIndex();
    legacyProperties_->SetLeaf(nullptr);
    UpdateActionStates();
}

void TMainWindowLogic::UpdateCategoryFilterState() {
    bool filterDisabled = true;
    try {
        const om::ocl::Value v = space_.Evaluate(
            QStringLiteral("UserConfig.allInstances->select(isCurrent)->first.filterDisabled"), nullptr);
        if (v.isBoolean()) filterDisabled = v.toBool();
    } catch (const std::exception&) {
        filterDisabled = true;  // a configuration that cannot be read filters nothing
    }
    ApplyCategoryFilterState(filterDisabled);
}

void TMainWindowLogic::ApplyCategoryFilterState(bool filterDisabled) {
    panels_.CategoryFilter = !filterDisabled;
    if (OnPanelsChanged) OnPanelsChanged();
    const QString expression = MaterialChildExpression(filterDisabled);
    Tree(mtMaterial).SetPartExpression(QStringLiteral("Material"), 0, expression);
    Tree(mtGost).SetPartExpression(QStringLiteral("Material"), 0, expression);
}

void TMainWindowLogic::ApplyAbilityMode(bool on) {
    for (om::Object* config : space_.EvaluateList(QStringLiteral("UserConfig.allInstances->select(isCurrent)"), nullptr))
        try {
            config->set(u"abilityChecked", on);
        } catch (const std::exception&) {
            // A configuration that does not keep the setting leaves the trees as they are.
        }
    // Every catalog tree is built again from its roots.
    for (int tab : {mtMaterial, mtSortament, mtProcessing, mtShape, mtGost}) {
        Tree(tab).SetAttached(false);
        Tree(tab).SetAttached(true);
        selected_[size_t(tab)] = QPersistentModelIndex();
    }
    if (activeTab_ != mtLegacy) ShowCurrentObject(QModelIndex());
    typoSizes_.Refresh();
    UpdateActionStates();
}

// ---- settings ----

namespace {
const char* const kCheckedSettings[] = {"ActionViewToolBar", "ActionViewStatusBar", "ActionViewProperties",
                                        "ActionViewSummary", "ActionViewSelected", "ActionViewFind", "ActionAbilityOnly"};
}

void TMainWindowLogic::LoadSettings(TCustomRegistry& registry) {
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    for (const char* name : kCheckedSettings) {
        QAction* a = Action(QString::fromLatin1(name));
        const bool value = registry.ReadBool(QString::fromLatin1(name) + QStringLiteral(".Checked"), true);
        if (a->isChecked() != value) a->setChecked(value);
        else if (QByteArray(name) == "ActionAbilityOnly") ApplyAbilityMode(value);
    }
    ApplyViewToggles();
}

void TMainWindowLogic::SaveSettings(TCustomRegistry& registry) {
    registry.OpenKey(QStringLiteral("\\startup\\TfrmClient"));
    for (const char* name : kCheckedSettings)
        registry.WriteBool(QString::fromLatin1(name) + QStringLiteral(".Checked"),
                           Action(QString::fromLatin1(name))->isChecked());
    registry.Flush();
}

}  // namespace materials
