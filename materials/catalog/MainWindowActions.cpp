// The main window's commands: the action lists of its menus, toolbars and grids with their shortcuts and
// pictures, and what enables each command for the focused tree, the current object and the edit mode.
#include "materials/catalog/MainWindowLogic.h"

#include "materials/catalog/analogs/AnalogsWindow.h"
#include "materials/catalog/copy/CloneObject.h"
#include "materials/catalog/core/ActionBinding.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/glossary/PelvarIntegrator.h"
#include "materials/catalog/sortament/SortamentExAll.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/catalog/suppliers/AbilityEditor.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/forms/FormManager.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/APIClasses.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>

namespace materials {

namespace {

// What the active classification routine allows for a node or a leaf of the classifier (its flags
// canUpdateClassificationNode and the like); nothing without an active routine.
bool LegacyRoutineAllows(om::System& system, om::Object* subject, const char16_t* forNode, const char16_t* forLeaf) {
    // A null subject, which is what an empty selection gives, is refused before its class is asked
    // for.
    if (!subject) return false;
    // The class of the subject picks the flag to read. For an object that is neither a node nor a
    // leaf the name stays null, which leaves the class lookup, the dispatcher list and the routine
    // empty in turn, so the answer falls through to false without a separate branch.
    const char16_t* member = subject->isA(u"ClassificationNode") ? forNode : subject->isA(u"ClassificationLeaf") ? forLeaf : nullptr;
    const om::ClassInfo* cls = member ? system.typeSystem().classInfo(u"ClassificationDispatcher") : nullptr;
    const std::vector<om::Object*> dispatchers = cls ? system.allInstances(*cls) : std::vector<om::Object*>();
    // The routine is taken from the first dispatcher in the list, and further instances are not
    // looked at. Having no dispatcher and having one without an active routine end alike, in a
    // null routine and the answer false.
    om::Object* routine = dispatchers.empty() ? nullptr : dispatchers.front()->get(u"activeRoutine").toObject();
    return routine && routine->get(QStringView(member)).toBool();
}

}  // namespace

// ---- actions ----

QAction* TMainWindowLogic::Make(const QString& list, const QString& name, const QString& caption,
                                const QString& shortcut, bool checkable) {
    // The logic object is the Qt parent, so the action is deleted with it unless
    // SyncRegisteredWindows deletes it sooner. The object name set below is the key for Action()
    // and is what SyncRegisteredWindows reads to take an action out of the map again.
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(caption);
    if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
    a->setCheckable(checkable);
    // Names must be unique across all the lists, because there is one map for them all. A second
    // action under the same name would replace the first here, while both would stay in their
    // lists, and the first could no longer be reached by name.
    actions_.insert(name, a);
    // The test has to come before the indexing below, which creates the list as a side effect. In
    // the other order the name would already be found and the list would be missing from
    // ActionListNames.
    if (!lists_.contains(list)) listOrder_ << list;
    lists_[list].push_back(a);
    return a;
}

// An unknown name gives null. The set helper in UpdateActionStates and the picture loop test for
// that, while other callers dereference the result at once and so rely on CreateActions having
// run.
QAction* TMainWindowLogic::Action(const QString& name) const { return actions_.value(name); }
QList<QAction*> TMainWindowLogic::ActionList(const QString& listName) const { return lists_.value(listName); }
QStringList TMainWindowLogic::ActionListNames() const { return listOrder_; }

// Runs before anything asks for an action by name. An action made here without a binding has no
// handler yet, and UpdateActionStates keeps it disabled until one is attached. To add a command,
// make it here, bind it, and give it a rule in UpdateActionStates if its state depends on the
// selection or the mode.
void TMainWindowLogic::CreateActions() {
    const QString view = QStringLiteral("ActionListView");
    BindAction(Make(view, QStringLiteral("ActionCollapse"), QStringLiteral("Свернуть дерево"), QStringLiteral("F5")), this, [this] { Collapse(); });
    // The panel toggles share one handler that is not told which of them changed. They are checked
    // before BindToggle attaches it, so the initial state does not run ApplyViewToggles while the
    // actions are still being made.
    for (const auto& [name, caption] :
         {std::pair{"ActionViewToolBar", "Панель инструментов"}, std::pair{"ActionViewStatusBar", "Строка состояния"},
          std::pair{"ActionViewProperties", "Панель свойств"}, std::pair{"ActionViewSummary", "Панель параметров объекта"},
          std::pair{"ActionViewSelected", "Строка выбранного объекта"}, std::pair{"ActionViewFind", "Панель  быстрого поиска"}}) {
        QAction* a = Make(view, QString::fromLatin1(name), QString::fromUtf8(caption), {}, true);
        a->setChecked(true);
        BindToggle(a, this, [this] { ApplyViewToggles(); });
    }
    // Unlike the panel toggles this one starts unchecked, and its handler receives the new state
    // as an argument.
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
                // The subject is looked up when the command runs, not when it is bound, so the
                // handler works on whatever is selected in the active tab at that moment.
                InformObjectByClass(GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]));
            });
    // OnCloseWindow is a callback supplied from outside, and the command does nothing while it is
    // unset. OnLoadDemo below is treated the same way.
    BindAction(Make(main, QStringLiteral("ActionExit"), QStringLiteral("Выход"), QStringLiteral("Alt+X")), this, [this] { if (OnCloseWindow) OnCloseWindow(); });
    BindAction(Make(main, QStringLiteral("ActionNewOnBasis"), QStringLiteral("Создать &копию...")), this,
               [this] { NewOnBasis(); });
    BindAction(Make(main, QStringLiteral("ActionCut"), QStringLiteral("Вырезать"), QStringLiteral("Ctrl+X")), this, [this] { Cut(); });
    BindAction(Make(main, QStringLiteral("ActionPaste"), QStringLiteral("Вставить"), QStringLiteral("Ctrl+V")), this, [this] { Paste(); });
    // Made without a handler, as are the search, about, help and clipboard commands below. Whoever
    // owns the window in question binds them by name, and until then the handler test in
    // UpdateActionStates keeps them disabled.
    Make(main, QStringLiteral("ActionSetup"), QStringLiteral("Настройка..."));
    QAction* editMode = Make(main, QStringLiteral("ActionEditMode"), QStringLiteral("Режим редактирования"), {}, true);
    BindAction(editMode, this, [this, editMode](bool checked) {
        // The check follows the mode, which the write probe may refuse.
        editMode->setChecked(!checked);
        SetEditMode(checked);
    });
    Make(main, QStringLiteral("ActionSearch"), QStringLiteral("Поиск..."), QStringLiteral("Ctrl+F"));
    // The favourites window toggles; the check follows the window (the form manager sets it on show and close).
    BindAction(Make(main, QStringLiteral("ActionSelected"), QStringLiteral("Избранное..."), QStringLiteral("F6"), true), this,
               [this] {
                   // The visibility of ActionSelectExt stands for "an object is being chosen for a
                   // caller", since UpdateActionStates shows that action exactly while selecting_
                   // is set. Showing it for another reason would change what the favourites window
                   // is told.
                   ShowFavorites(space_.System(), Action(QStringLiteral("ActionSelectExt"))->isVisible(),
                                 [this](const QString& reference) { return Navigate(GetFavoritesForm(), reference); });
                   // The click has already flipped the check, so it is set again from whether the
                   // window is really shown.
                   Action(QStringLiteral("ActionSelected"))->setChecked(GetFormManager().FavoritesShown());
               });
    BindAction(Make(main, QStringLiteral("ActionAddToSelected"), QStringLiteral("Включить в избранное"), QStringLiteral("Shift+Ins")),
               this, [this] { AddObjectToSelected(GetNodeSubject(activeTab_, selected_[size_t(activeTab_)])); });
    BindAction(Make(main, QStringLiteral("ActionSortamentExAll"), QStringLiteral("Экземпляры сортаментов...")), this, [this] {
        // The edit mode is read at the click and handed over as a value. The action states are
        // recomputed afterwards, because work with the instances may have changed what the rules
        // look at.
        ShowAllSortamentInstances(space_, IsEditMode(),
                                  [this](QObject* caller, const QString& location) { return Navigate(caller, location); });
        UpdateActionStates();
    });
    QAction* selectExt = Make(main, QStringLiteral("ActionSelectExt"), QStringLiteral("Выбрать"), QStringLiteral("Ctrl+Return"));
    // Hidden until a selection for a caller starts. UpdateActionStates then shows it and enables
    // it at a selected tree object.
    selectExt->setVisible(false);
    BindAction(selectExt, this, [this] {
        // The handler only raises a flag and neither reads the selection nor closes anything. The
        // code that waits for the choice has to look at selectedFlag_.
        selectedFlag_ = true;
    });
    // Escape ends a selection for a caller as a cancel, wherever the focus is in the window.
    QAction* cancelSelect = Make(main, QStringLiteral("ActionCancelSelect"), QStringLiteral("Отменить выбор"), QStringLiteral("Esc"));
    cancelSelect->setVisible(false);
    BindAction(cancelSelect, this, [this] { CancelSelection(); });
    Make(main, QStringLiteral("ActionAbout"), QStringLiteral("О программе..."));
    BindAction(Make(main, QStringLiteral("ActionRefreshSystem"), QStringLiteral("Обновить...")), this,
            [this] { Refresh(false); });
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
    Make(main, QStringLiteral("ActionClipBoard"), QStringLiteral("Буфер обмена..."));
    // The focused document or document section opened in the glossary system.
    BindAction(Make(main, QStringLiteral("ActionPelvar"), QStringLiteral("Открыть в системе Рекснал/Кордилат")), this, [this] {
        OpenObjectInGlossary(GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]));
    });
    BindAction(Make(main, QStringLiteral("ActionCopyToClipBoard"), QStringLiteral("Копировать в буфер обмена")), this, [this] {
                // The clipboard belongs to the GUI application. When the process runs with a plain
                // QCoreApplication the cast gives null and the command copies nothing.
                if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                    app->clipboard()->setText(selectedPath_);
            });
    BindAction(Make(main, QStringLiteral("ActionOrderPropDefSizes"), QStringLiteral("Порядок сортировки"), QStringLiteral("Alt+S")),
               this, [this] { OrderPropDefSizes(); });
    // The codifier at the selected object, when one is registered.
    BindAction(Make(main, QStringLiteral("ActionCodificationObject"), QStringLiteral("Кодификация объекта...")), this,
               [this] {
                   // The test for null matters here: OpenRegisteredWindow accepts a null start and
                   // would open the codifier without an object, and in a selection it would also
                   // ask it for a choice.
                   if (om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]))
                       OpenRegisteredWindow(extid::Codifier, subject);
               });
    // The analog search of the focused object, with the edit mode and this window's navigation.
    BindAction(Make(main, QStringLiteral("ActionAnalogs"), QStringLiteral("Поиск аналога...")), this, [this] {
        om::Object* subject = GetNodeSubject(activeTab_, selected_[size_t(activeTab_)]);
        // The same condition enables the command in UpdateActionStates. It is asked again here
        // because the selection can change between the last update of the states and the click.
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
        // The repaint is posted only when the editor returns true, so a cancelled or refused edit
        // leaves the tree as it is.
        if (subject && ExecuteAbilityEditor(space_, GetTreeKind(), subject)) PostMessage(kMsgRepaintTree);
    });
    // The suppliers window shows its objects in this window's trees.
    BindAction(Make(main, QStringLiteral("ActionSuppliers"), QStringLiteral("Производители/поставщики")), this, [this] {
        // The window gets the navigation as a callback, with itself as the caller, and the write
        // check as a function, so it needs no knowledge of this class.
        ShowSuppliers(
            space_, QString(), [this](const QString& reference) { return Navigate(SuppliersWindow(), reference); },
            CheckWriteAccess);
    });
    BindAction(Make(main, QStringLiteral("ActionDemoCatalog"), QStringLiteral("Загрузить демонстрационный справочник...")), this, [this] { if (OnLoadDemo) OnLoadDemo(); });
    // These have no handler, and UpdateActionStates hides every one of them by name. A command
    // that gets its handler must also be taken out of that list there, or it stays invisible.
    for (const auto& [name, caption] :
         {std::pair{"ActionReports", "Отчеты..."}, std::pair{"ActionReports1C", "Отчеты (обработки) 1С"},
          std::pair{"ActionCreate1C", "Создать элемент справочника 1С"},
          std::pair{"ActionDelete1C", "Удалить связь с элементом 1С"},
          std::pair{"ActionLockInfo", "Сведения о блокировке..."},
          std::pair{"ActionFindPrototype", "Найти сопоставленный объект"}})
        Make(main, QString::fromLatin1(name), QString::fromUtf8(caption));

    const QString props = QStringLiteral("ActionListProperties");
    // The property list comes from a table kept outside this method, with name, caption and key in
    // that order. Names and keys are plain Latin text, while captions hold Cyrillic letters and so
    // must be decoded as UTF-8.
    for (const TActionDef& def : PropertyActionDefs()) {
        const auto& [name, caption, key] = def;
        Make(props, QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(key));
    }

    const QString tsv = QStringLiteral("ActionListTypoSizes");
    Make(tsv, QStringLiteral("ActionTSVLocator"), QStringLiteral("Показать фильтр"), QStringLiteral("Alt+F"), true);
    // Starts checked, and the check is set before any handler is attached, so none runs for it.
    Make(tsv, QStringLiteral("ActionTSVAbility"), QStringLiteral("Показать типоразмеры с экземплярами сортамента"), {}, true)
        ->setChecked(true);
    // F4 and Ctrl+V are also the keys of ActionUpdate and ActionPaste, and the instance list below
    // reuses Ins, Del, F3 and others. Qt triggers neither of two enabled actions that share a key
    // in the same active context, so such actions must be kept apart by their shortcut context or
    // by their enabled state.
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

    // The order of this list is part of its contract: the handlers are attached by position
    // further down, so inserting, removing or moving an entry would tie commands to the wrong
    // handlers. The actions are made disabled until the logic of the grid decides otherwise.
    const QString legacy = QStringLiteral("ActionList1");
    for (const auto& [name, caption] :
         {std::pair{"ActionLegacyViewInherited", "Унаследованные свойства"},
          std::pair{"ActionLegacyInheritedInfo", "Информация об источнике свойства"},
          std::pair{"ActionLegacyUpdate", "Изменить значение..."}, std::pair{"ActionLegacyFilter", "Группировка по категориям"},
          std::pair{"ActionLegacyShowProtoType", "Найти сопоставленный объект"}})
        Make(legacy, QString::fromLatin1(name), QString::fromUtf8(caption))->setEnabled(false);
    // The loop above makes plain actions, so the two toggles are turned into checkable ones here.
    // The check of the inherited view is set before the handlers are bound, which keeps the
    // initial state from running one.
    Action(QStringLiteral("ActionLegacyViewInherited"))->setCheckable(true);
    Action(QStringLiteral("ActionLegacyViewInherited"))->setChecked(true);
    Action(QStringLiteral("ActionLegacyFilter"))->setCheckable(true);
    // The classifier grid binds its handlers to the list by position.
    legacyProperties_ = std::make_unique<TLegacyPropertiesLogic>(space_, this);
    // Must come after the loop that fills the list. ActionList returns the list by value, so an
    // action added to it later would not be seen by this binding.
    legacyProperties_->BindActions(ActionList(legacy));
    // Editing is refused from the start, and it has to be allowed explicitly once the edit mode is
    // on.
    legacyProperties_->SetEditAllowed(false);
    legacyProperties_->OnShowObject = [this](const QString& location) { Navigate(this, location); };

    const QString summary = QStringLiteral("ActionListSummary");
    // The commands of this list work on summaryRow_, the row of the summary grid, and not on the
    // object selected in the tree. UpdateActionStates offers them while the summary is the focused
    // control.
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
        // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
        // It also gives each handler its own kind: the one made for "Формы" keeps tkShape after
        // the loop has moved on.
        const int k = kind;
        BindAction(Make(summary, QString::fromLatin1(name), QString::fromUtf8(caption)), this,
                [this, k] { ShowAtTab(k); });
    }
    // No kind is given here: -1 leaves the tab to be found from the row itself. The caption naming
    // that tab is worked out in UpdateActionStates.
    BindAction(Make(summary, QStringLiteral("ActionShowAt"), QStringLiteral("Показать на вкладке")), this, [this] { ShowAtTab(-1); });

    // Both commands are bound elsewhere, and UpdateActionStates enables them while the list of
    // substitutes has at least one row.
    const QString subs = QStringLiteral("ActionListSubs");
    Make(subs, QStringLiteral("ActionSubsInform"), QStringLiteral("Подробнее..."));
    Make(subs, QStringLiteral("ActionSubsFind"), QStringLiteral("Показать объект в справочнике"));

    // The action opens a sub-menu and has nothing to run itself. Without the mark it would count
    // as a command without a handler, and the last loop of UpdateActionStates would disable it
    // together with its items.
    const QString tools = QStringLiteral("ActionListTools");
    // A sub-menu: its items are the commands of the registered windows that open at a material or group.
    MarkActionHandled(Make(tools, QStringLiteral("ActionShowAtTool"), QStringLiteral("Показать в")));

    // The pictures of the actions in the common image list (kept in the property "imageIndex").
    static const std::pair<const char*, int> images[] = {
        {"ActionCollapse", 62}, {"ActionAbilityOnly", 72}, {"ActionNewTreeNode", 30}, {"ActionNewTreeLeaf", 5},
        {"ActionUpdate", 3}, {"ActionDelete", 0}, {"ActionInform", 1}, {"ActionExit", 63}, {"ActionNewOnBasis", 14},
        {"ActionCut", 15}, {"ActionPaste", 16}, {"ActionSetup", 39}, {"ActionEditMode", 78},
        {"ActionSearch", 9}, {"ActionSelected", 46}, {"ActionAddToSelected", 74},
        {"ActionSelectExt", 40}, {"ActionRefreshSystem", 104}, {"ActionCategoriesManager", 56}, {"ActionWithPrototype", 82},
        {"ActionWithoutPrototype", 105}, {"ActionApplyLegacyFilters", 101}, {"ActionHelp", 106},
        {"ActionClipBoard", 34}, {"ActionOrderPropDefSizes", 76}, {"ActionCodificationObject", 57}, {"ActionAnalogs", 131}, {"ActionSuppliers", 132},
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
        {"ActionSubsFind", 40}};
    // Runs after all the lists are made, because the actions are found by name, and a name without
    // an action is skipped. The commands of registered windows are not in the table: they take
    // their picture from their place in SyncRegisteredWindows.
    for (const auto& [name, image] : images)
        if (QAction* a = Action(QString::fromLatin1(name))) a->setProperty("imageIndex", image);
}

// ---- the registered windows' commands ----

void TMainWindowLogic::SyncRegisteredWindows() {
    // Made anew from what is registered now: an opener may have gone, come or come again with another place.
    for (const TRegisteredCommand& command : registered_)
        for (QAction* a : {command.Action, command.ShowAt})
            if (a) {
                // The action leaves the map and the lists before it is deleted. UpdateActionStates
                // walks the whole map, so a pointer left behind would be used after its deletion.
                actions_.remove(a->objectName());
                // The command does not record which list it went into, so every list is searched.
                // A list that becomes empty stays known, and listOrder_ keeps its place for the
                // commands made next.
                for (QList<QAction*>& list : lists_) list.removeAll(a);
                delete a;
            }
    registered_.clear();
    for (const IWindowOpener* opener : space_.Extensions().All<IWindowOpener>()) {
        const TMenuPlace place = opener->Place();
        // An opener with no menu and no name for "Показать в" gets no command at all, but
        // OpenRegisteredWindow can still open it by its identifier.
        if (place.Menu == mmNone && place.ShowAtAction.isEmpty()) continue;
        TRegisteredCommand command{opener->Id(), place.Order, place.Menu, place.EditModeOnly, nullptr, nullptr};
        // Makes one command of the window. The start argument is the method that finds the object
        // to open at. It is null for the main menu command, which opens the window without an
        // object.
        const auto make = [&](const QString& list, const QString& name, om::Object* (TMainWindowLogic::*start)()) {
            QAction* a = Make(list, name, opener->Caption());
            if (place.Image >= 0) a->setProperty("imageIndex", place.Image);
            // The identifier is captured and not the opener, which may be unregistered while the
            // action lives. OpenRegisteredWindow looks it up again at each click and returns false
            // if it has gone. The start object is likewise found at the click, from the selection
            // of that moment.
            BindAction(a, this, [this, id = command.Id, start] { OpenRegisteredWindow(id, start ? (this->*start)() : nullptr); });
            return a;
        };
        // One window may get both commands, one in the main list and one under "Показать в". The
        // two names must differ, as they share one map of actions.
        if (place.Menu != mmNone) command.Action = make(QStringLiteral("ActionList"), place.Action, nullptr);
        if (!place.ShowAtAction.isEmpty())
            command.ShowAt = make(QStringLiteral("ActionListTools"), place.ShowAtAction, &TMainWindowLogic::ShowAtToolObject);
        registered_.push_back(command);
    }
    // A stable sort keeps windows of equal order in the sequence in which they were listed. With
    // orders 20, 10, 10 the two tens come first, in their former sequence, and the twenty last.
    // RegisteredMenuEntries and ShowAtActions depend on this order and do not sort again.
    std::stable_sort(registered_.begin(), registered_.end(),
                     [](const TRegisteredCommand& a, const TRegisteredCommand& b) { return a.Order < b.Order; });
    // The states are set before the signal, so whoever rebuilds a menu on it finds the new actions
    // already shown and enabled by their rules. Menus must be rebuilt then, since the earlier
    // actions are deleted.
    UpdateActionStates();
    emit RegisteredWindowsChanged();
}

// Returns the commands of one menu with their order numbers, already sorted. The pointers hold
// until the next SyncRegisteredWindows, which deletes the actions and makes others.
std::vector<std::pair<int, QAction*>> TMainWindowLogic::RegisteredMenuEntries(TMainMenu menu) const {
    std::vector<std::pair<int, QAction*>> entries;
    for (const TRegisteredCommand& command : registered_)
        if (command.Menu == menu && command.Action) entries.emplace_back(command.Order, command.Action);
    return entries;
}

QList<QAction*> TMainWindowLogic::ShowAtActions() const {
    QList<QAction*> actions;
    for (const TRegisteredCommand& command : registered_)
        if (command.ShowAt) actions.push_back(command.ShowAt);
    return actions;
}

bool TMainWindowLogic::OpenRegisteredWindow(QStringView id, om::Object* start, const QString& location, bool select) {
    IWindowOpener* opener = space_.Extensions().Find<IWindowOpener>(id);
    // The edit mode is checked here as well as in the action states, because the method is also
    // called directly, as for the codifier, and not only through a command that may be hidden.
    if (!opener || (opener->Place().EditModeOnly && !IsEditMode())) return false;
    // Read before the window opens, so that nothing below has to touch the opener after Open has
    // run.
    const int effects = opener->Effects();
    TOpenRequest request(space_);
    request.Start = start;
    request.Location = location;
    request.Editable = IsEditMode();
    // A window opened at an object is not asked for a choice unless the caller says so; one opened
    // without an object follows the selection in progress. With selecting_ set and select false, a
    // null start gives true and a given start gives false.
    request.Select = select || (start ? false : selecting_);
    // The callback captures this object, so a window that keeps it must not call it once the main
    // window's logic is gone.
    request.ShowInCatalog = [this](const QString& at) { return Navigate(nullptr, at); };
    request.CheckWriteAccess = CheckWriteAccess;
    // Open may leave an object in Chosen. It is passed on below whatever the answer is, but only
    // while a selection is in progress and if the client accepts the class of that object.
    const bool answer = opener->Open(request);
    // A choice for a client is answered with the chosen object's location.
    if (om::Object* chosen = request.Chosen; chosen && selecting_ && IsAPIClassEnabled(chosen->classInfo().name))
        ChooseLocation(TextOf(chosen, u"simpleLocation"));
    // A changed catalog calls for a full refresh, which takes the place of the finer updates. If
    // the answer is false, a window with oeCatalog falls into the second branch and at least the
    // action states are recomputed.
    if ((effects & oeCatalog) && answer) {
        Refresh(false);
    } else if (effects != oeNone) {
        // The effects are bit flags and are tested independently, so one window can ask for both
        // updates. They are carried out whatever the answer was. A window that declares no effects
        // changes nothing here.
        if (effects & oeCategories) UpdateCategoryFilterState();
        if (effects & oeTypoSizes) typoSizes_.Refresh();
        UpdateActionStates();
    }
    return answer;
}

// ---- action states ----

void TMainWindowLogic::UpdateActionStates() {
    // The states are computed afresh from the current mode, focus, tab and selection, with nothing
    // carried over from the last call. So the method has to be called after any change of these,
    // and calling it once too often does no harm.
    const bool e = IsEditMode();
    const bool t = treeActive_;
    const int tab = activeTab_;
    // The active tab must be a valid index into selected_. The subject is null when nothing is
    // selected, so the rules below test it before they ask it anything.
    om::Object* s = GetNodeSubject(tab, selected_[size_t(tab)]);
    // A command is enabled only if it is also visible and has a handler. So the rules below may
    // pass true for enabled and leave the rest to this helper, and a hidden command does not
    // answer to its shortcut.
    const auto setAction = [](QAction* a, bool visible, bool enabled) {
        a->setVisible(visible);
        a->setEnabled(visible && enabled && HasActionHandler(a));
    };
    auto set = [this, &setAction](const char* name, bool visible, bool enabled) {
        // A name that has no action is passed over silently, so a misspelt name in a rule shows up
        // only as a command whose state does not change.
        if (QAction* a = Action(QString::fromLatin1(name))) setAction(a, visible, enabled);
    };
    for (const char* hidden : {"ActionReports", "ActionReports1C", "ActionCreate1C", "ActionDelete1C", "ActionLockInfo",
                               "ActionFindPrototype"})
        set(hidden, false, false);
    // The wizards and editors some of these open are not part of the program yet: shown by their rule, enabled
    // only where the window or service they need is installed.
    const bool updateRule = e && t && s && !IsTopLevelDocumentGroup(s);
    // A new group goes into any tree of groups; the classifier tree has none.
    set("ActionNewTreeNode", e, e && t && tab != mtLegacy);
    set("ActionNewTreeLeaf", e, e && t && s && bool(RegisteredLeafWizard(space_, LeafWizardOfTab(tab))));
    // The object windows are registered by the subsystems that own them, class by class; an object whose class has
    // no window yet cannot be opened.
    // On the classifier tree the active routine decides what may be changed.
    set("ActionUpdate", e,
        updateRule && HasObjectWindow(s, true) &&
            (tab != mtLegacy || LegacyRoutineAllows(space_.System(), s, u"canUpdateClassificationNode", u"canUpdateClassificationLeaf")));
    set("ActionDelete", e, updateRule && tab != mtLegacy && BelongsToTree(s, TabControlKind(tab)) && CanDeleteWithCheck(s));
    set("ActionNewOnBasis", e, e && t && CanCopySubject(s, tab));
    // Cutting is limited to a range of tree kinds, so the rule depends on the order of the
    // enumerators: a kind inserted between ackMaterialTree and ackProcessingTree would become
    // cuttable as well.
    const int kind = TabControlKind(tab);
    set("ActionCut", e, updateRule && kind >= ackMaterialTree && kind <= ackProcessingTree && BelongsToTree(s, kind));
    set("ActionPaste", e, t && CanPaste());
    // Kept in a variable because the analog search and the glossary command build on it: neither
    // is offered for an object that has no information window.
    const bool inform = t && HasObjectWindow(s, false);
    set("ActionInform", true, inform);
    // The analog search starts from what the information window shows: an object that has one and property values.
    set("ActionAnalogs", true, inform && CanShowObjectAnalogs(space_, s));
    // The result decides visibility too, so the command disappears for other objects and does not
    // merely turn grey. The summary's glossary command and the codifier command work the same way.
    const bool pelvar = inform && GetPelvarIntegrator().CanOpen(s);
    set("ActionPelvar", pelvar, pelvar);
    set("ActionAddToSelected", true, t && s);
    set("ActionAbilityOnly", true, true);
    // Only the visibility is set here. The enabled state is not computed by this rule and is left
    // to the frame of type sizes and the handler check at the end.
    if (QAction* a = Action(QStringLiteral("ActionTSVAbility"))) a->setVisible(true);
    set("ActionAbilityEditor", e, t && s && tab != mtLegacy);
    // The summary's commands.
    om::Object* r = controlKind_ == ackSummary ? summaryRow_ : nullptr;
    // The row is tested first, because the result of the cast is used at once. The row must allow
    // the information itself, and its class must have a window for it.
    const bool summaryInform = r && ModelCast<TBusinessClassesRoot>(r)->CanRunInform() && HasObjectWindow(r, false);
    set("ActionSummaryInform", true, summaryInform);
    set("ActionSummaryUpdate", e, e && r && !IsTopLevelDocumentGroup(r) && HasObjectWindow(r, true));
    set("ActionSummaryAddToSelected", true, r != nullptr);
    const bool summaryPelvar = summaryInform && GetPelvarIntegrator().CanOpen(r);
    set("ActionSummaryPelvar", summaryPelvar, summaryPelvar);
    // A sortament instance can be shown in several trees, and the tab that is already active is
    // left out. Processing and shape also need the link through the material to the sortament. On
    // the material tab, an instance whose sortament has a shape but no processing gets the
    // commands for sortaments, shapes and documents.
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
    // The caption is rewritten only while the command is visible, so a hidden one keeps its last
    // text. Documents are the fallback for a tree element that matches none of the pairs below. A
    // row of class Shape gives: Показать на вкладке "Формы".
    if (treeElementRow) {
        QString caption = QStringLiteral("Документы");
        if (IsKindOf(r, u"Material") || IsKindOf(r, u"MaterialGroup")) caption = QStringLiteral("Материалы");
        else if (IsKindOf(r, u"Shape") || IsKindOf(r, u"ShapeGroup")) caption = QStringLiteral("Формы");
        else if (IsKindOf(r, u"Processing") || IsKindOf(r, u"ProcessingGroup")) caption = QStringLiteral("Обработки");
        else if (IsKindOf(r, u"Sortament") || IsKindOf(r, u"SortamentGroup")) caption = QStringLiteral("Сортаменты");
        QAction* a = Action(QStringLiteral("ActionShowAt"));
        a->setText(QStringLiteral("Показать на вкладке \"%1\"").arg(caption));
        // Make sets an explicit tooltip, and Qt does not let such a tooltip follow the text, so it
        // has to be renewed together with the caption.
        a->setToolTip(a->text());
    }
    // The object itself tells through mayCodified whether it takes part, and an opener for the
    // codifier must be registered. The edit mode and the selection are tested first, so the
    // property is not read from a null subject.
    const bool codable = e && s && s->get(u"mayCodified").toBool() && HasOpener(space_, extid::Codifier);
    set("ActionCodificationObject", codable, codable);
    set("ActionCategoriesManager", e, CanAssignCategories());
    set("ActionClipBoard", e, GetClipBoard().Count() > 0);
    // The filters by matched objects belong to the classifier tree and are hidden on the other
    // tabs.
    const bool legacy = tab == mtLegacy;
    set("ActionWithPrototype", legacy, true);
    set("ActionWithoutPrototype", legacy, true);
    set("ActionApplyLegacyFilters", legacy, true);
    // Also in edit mode: two users on one catalog see each other's changes without leaving it (the refresh writes
    // what is pending and takes the edit mode up again).
    set("ActionRefreshSystem", true, true);
    set("ActionEditMode", true, true);
    set("ActionCollapse", true, true);
    set("ActionOrderPropDefSizes", true,
        e && controlKind_ == ackDefinedSizes && definedSizes_.Count() > 0 && typoSizes_.GetFocused());
    // The search window opens from any tree; its handler is the window's.
    set("ActionSearch", true, true);
    set("ActionSelected", true, true);
    set("ActionSortamentExAll", true, true);
    // The settings window is bound by the window over an object space.
    set("ActionSetup", true, true);
    set("ActionSuppliers", true, true);
    set("ActionDemoCatalog", true, e);
    // These do not depend on the selection or the mode: they are visible at all times and enabled
    // as soon as they have a handler.
    for (const char* name : {"ActionExit", "ActionAbout", "ActionHelp", "ActionCopyToClipBoard", "ActionViewToolBar",
                             "ActionViewStatusBar", "ActionViewProperties", "ActionViewSummary", "ActionViewSelected",
                             "ActionViewFind"})
        set(name, true, true);
    set("ActionSubsInform", true, substitutes_.Count() > 0);
    set("ActionSubsFind", true, substitutes_.Count() > 0);
    // A failure in one of the grids must not stop the rules that follow, which include the
    // selection commands and the registered windows. If the instance grid throws, the type size
    // grid is not updated in this call either.
    try {
        instances_.UpdateActions();
        typoSizes_.UpdateActions();
    } catch (const std::exception&) {
        // The frames keep the state their actions had.
    }
    QAction* select = Action(QStringLiteral("ActionSelectExt"));
    select->setVisible(selecting_);
    // Choosing needs an object and the focus in a tree, while the cancel below needs only the
    // selection in progress, so that Escape works from other controls too.
    select->setEnabled(selecting_ && t && s);
    set("ActionCancelSelect", selecting_, true);
    // The registered windows' commands: shown by their place (in the edit mode only, where it says so), enabled
    // while their window is there to open; under "Показать в", at a selected material or material group.
    om::Object* showAtObject = ShowAtToolObject();
    bool anyShowAt = false;
    for (const TRegisteredCommand& command : registered_) {
        // The opener is looked up by identifier each time, because it may have been unregistered
        // since the commands were made. A null result leaves the command shown but disabled.
        const IWindowOpener* opener = space_.Extensions().Find<IWindowOpener>(command.Id);
        const bool shown = !command.EditModeOnly || e;
        // Accepts is asked with a null object here, as this command opens the window without one;
        // the command under "Показать в" is asked with the object it would open at.
        if (command.Action) setAction(command.Action, shown, opener && opener->Accepts(nullptr));
        if (command.ShowAt) {
            setAction(command.ShowAt, showAtObject != nullptr, opener && opener->Accepts(showAtObject));
            // Set as soon as one such command exists, even if its window does not accept the
            // object. The sub-menu then still opens and shows its items disabled.
            anyShowAt = true;
        }
    }
    set("ActionShowAtTool", showAtObject != nullptr, anyShowAt);
    // Whatever the rules say, a command without a handler does nothing and so is never enabled.
    for (QAction* a : std::as_const(actions_))
        if (!HasActionHandler(a)) a->setEnabled(false);
}

}  // namespace materials
