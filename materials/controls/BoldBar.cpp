/*
 * Keeps captions and status texts equal to the value of an expression on a model element. A handle
 * supplies the element; a follower evaluates the controller's expression on it, subscribes to what
 * the evaluation read, renders the result and passes it to the display through the controller's
 * hook. A change of the handle or of a subscribed member marks the follower dirty, and one queued
 * Apply then starts the round again. The functions at the end count a menu's visible entries and
 * find the model objects behind a view's rows.
 */
#include "materials/controls/BoldBar.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSet>

#include <algorithm>

namespace materials {

// A null object becomes a default-constructed value and leaves the static type alone. The type is
// taken from the first object only: after an A and then a B, StaticType still answers A.
void TBoldReferenceHandle::SetObject(om::Object* object) {
    SetValue(object ? om::ocl::RuntimeModel::value(object) : om::ocl::Value());
    if (object && !staticType_) staticType_ = &object->classInfo();
}

// The signal goes out even when the value equals the old one, so setting the same value again
// makes followers evaluate anew.
void TBoldReferenceHandle::SetValue(const om::ocl::Value& value) {
    value_ = value;
    emit ValueChanged();
}

void TBoldExpressionHandle::SetRootHandle(TBoldElementHandle* root) {
    if (root_) disconnect(root_, nullptr, this, nullptr);
    root_ = root;
    if (root_) {
        connect(root_, &TBoldElementHandle::ValueChanged, this, &TBoldElementHandle::ValueChanged);
        // QPointer is already cleared when destroyed is emitted, so listeners that evaluate on
        // this signal find no root and get nil.
        connect(root_, &QObject::destroyed, this, &TBoldElementHandle::ValueChanged);
    }
    emit ValueChanged();
}

void TBoldExpressionHandle::SetExpression(const QString& expression) {
    expression_ = expression;
    emit ValueChanged();
}

om::ocl::Value TBoldExpressionHandle::Evaluate(om::ocl::ReadObserver* observer) const {
    if (!root_) return {};
    // The root gets the same observer, so that what is read along a chain of handles is reported
    // too, not just what this expression reads.
    const om::ocl::Value root = root_->Evaluate(observer);
    if (expression_.trimmed().isEmpty()) return root;
    try {
        return Ocl().interpreter().evaluate(expression_, root, Variables, observer);
    } catch (const om::ocl::Error&) {
        return {};
    }
}

QString TBoldStringFollowerController::Render(const om::ocl::Value& value, om::ocl::ObjectModel& model) const {
    // A Renderer replaces all the rules below, those for nil and for collections included.
    if (Renderer) return Renderer(value, model);
    using Kind = om::ocl::Value::Kind;
    switch (value.kind()) {
    case Kind::Nil: return NilStringRepresentation;
    case Kind::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Integer: return QString::number(value.toInteger());
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives 0.3, not
    // 0.30000000000000004.
    case Kind::Real: return QString::number(value.toReal(), 'g', 15);
    case Kind::String: return value.toText();
    case Kind::Object: return model.objectText(value.toObject(), 0);
    case Kind::Type: return model.className(value.toType());
    case Kind::Collection: {
        QStringList parts;
        // Each element goes through the same rules, so a nil inside a list shows as
        // NilStringRepresentation, while an empty list gives an empty text.
        for (const om::ocl::Value& element : value.elements()) parts << Render(element, model);
        return parts.join(QStringLiteral(", "));
    }
    }
    return {};
}

TBoldElementHandleFollower::TBoldElementHandleFollower(QObject* owner, TBoldStringFollowerController& controller)
    : QObject(owner), controller_(controller) {}

// The subscribed callbacks capture this follower, so they must be cancelled before it is gone.
TBoldElementHandleFollower::~TBoldElementHandleFollower() { Unsubscribe(); }

void TBoldElementHandleFollower::SetHandle(TBoldElementHandle* handle) {
    if (handle_) disconnect(handle_, nullptr, this, nullptr);
    handle_ = handle;
    if (handle_) {
        connect(handle_, &TBoldElementHandle::ValueChanged, this, &TBoldElementHandleFollower::MarkDirty);
        connect(handle_, &QObject::destroyed, this, &TBoldElementHandleFollower::MarkDirty);
    }
    MarkDirty();
}

// Only the first call queues an Apply. Three members changed in one turn of the event loop thus
// cost one evaluation.
void TBoldElementHandleFollower::MarkDirty() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(this, &TBoldElementHandleFollower::Apply, Qt::QueuedConnection);
}

void TBoldElementHandleFollower::Unsubscribe() {
    if (subscribedModel_)
        for (quint64 id : subscriptions_) subscribedModel_->unsubscribe(id);
    subscriptions_.clear();
    subscribedModel_ = nullptr;
}

void TBoldElementHandleFollower::Apply() {
    // Cleared before the evaluation, so that a change arriving during it queues another round
    // instead of being lost. After a direct call an Apply queued earlier still runs; it merely
    // evaluates again.
    pending_ = false;
    // The subscriptions are collected afresh each time, since the expression may read other
    // objects than it did last time.
    Unsubscribe();
    QString text;
    if (handle_) {
        om::ocl::RuntimeEvaluator& ocl = handle_->Ocl();
        // Must be set before evaluating: memberRead and extentRead ignore what is reported while
        // there is no model.
        subscribedModel_ = &ocl.model();
        try {
            const om::ocl::Value element = handle_->Evaluate(this);
            const om::ocl::Value value =
                controller_.Expression.trimmed().isEmpty()
                    ? element
                    : ocl.interpreter().evaluate(controller_.Expression, element, controller_.Variables, this);
            text = controller_.Render(value, ocl.model());
        } catch (const std::exception&) {
            // An expression that does not fit the element shows nothing; it is the window's error.
            text.clear();
        }
    }
    text_ = text;
    ++updates_;
    if (controller_.AfterMakeUptoDate) controller_.AfterMakeUptoDate(*this);
}

void TBoldElementHandleFollower::memberRead(om::ocl::ObjectRef object, om::ocl::MemberRef member) {
    if (!subscribedModel_) return;
    const quint64 id = subscribedModel_->subscribeMember(object, member, [this] { MarkDirty(); });
    // Zero stands for no subscription, so there is nothing to cancel later.
    if (id) subscriptions_.push_back(id);
}

void TBoldElementHandleFollower::extentRead(om::ocl::ClassRef cls) {
    if (!subscribedModel_) return;
    const quint64 id = subscribedModel_->subscribeExtent(cls, [this] { MarkDirty(); });
    if (id) subscriptions_.push_back(id);
}

namespace {

// The bar item and the status panel follow their handle alike: the expression's context is the type of the
// handle's element, and after an update the text (empty while designing) is shown only when it differs from
// what is shown, each real change counted in `sets`.
template <class Display, class Shown, class Show>
void followTextInto(Display* display, TBoldStringFollowerController& controller, Shown shown, Show show, int& sets) {
    controller.OnGetContextType = [display]() -> const om::ClassInfo* {
        return display->BoldHandle() ? display->BoldHandle()->StaticType() : nullptr;
    };
    // The counter is captured by reference. It is a member of the display, which also owns the
    // controller holding this hook.
    controller.AfterMakeUptoDate = [display, shown, show, &sets](TBoldElementHandleFollower& follower) {
        const QString text = display->Designing ? QString() : follower.CurrentText();
        // QString treats null and empty as equal, so a first update to an empty text sets and
        // counts nothing.
        if (text == shown()) return;
        show(text);
        ++sets;
    };
}

}  // namespace

TdxBoldBarStatic::TdxBoldBarStatic(QObject* owner)
    : TdxBarStatic(owner), controller_(std::make_unique<TBoldStringFollowerController>(owner)) {
    follower_ = new TBoldElementHandleFollower(this, *controller_);
    followTextInto(
        this, *controller_, [this] { return Caption(); }, [this](const QString& text) { SetCaption(text); },
        captionSets_);
}

// The follower refers to the controller, so it goes first; left to QObject's child cleanup, it
// would outlive the controller.
TdxBoldBarStatic::~TdxBoldBarStatic() { delete follower_; }

TdxBoldStatusBarTextPanelStyle::TdxBoldStatusBarTextPanelStyle(QWidget* statusBar)
    : QLabel(statusBar), controller_(std::make_unique<TBoldStringFollowerController>(statusBar)) {
    follower_ = new TBoldElementHandleFollower(this, *controller_);
    followTextInto(
        this, *controller_, [this] { return text(); }, [this](const QString& value) { setText(value); }, textSets_);
}

TdxBoldStatusBarTextPanelStyle::~TdxBoldStatusBarTextPanelStyle() { delete follower_; }

void SetPanelObject(TdxBoldStatusBarTextPanelStyle& panel, om::Object* object) {
    auto* handle = panel.findChild<TBoldReferenceHandle*>(QStringLiteral("PanelObject"), Qt::FindDirectChildrenOnly);
    // An evaluator of another kind gives null here and is treated like having no object.
    auto* ocl = object ? dynamic_cast<om::ocl::RuntimeEvaluator*>(object->objectSystem().expressionEvaluator()) : nullptr;
    if (handle && (!ocl || &handle->Ocl() != ocl)) {
        // No object (a window let go of its system), or one of another system (a reloaded catalog): the follower
        // lets go of what it followed now, while that system is still there, and the handle of it goes.
        panel.SetBoldHandle(nullptr);
        panel.Follower().Apply();
        delete handle;
        handle = nullptr;
    }
    if (!ocl) {
        panel.setText(QString());
        return;
    }
    if (!handle) {
        handle = new TBoldReferenceHandle(*ocl, &panel);
        handle->setObjectName(QStringLiteral("PanelObject"));
    }
    // A plain value, so that the handle's type does not stay that of the first object shown.
    handle->SetValue(om::ocl::RuntimeModel::value(object));
    // With the handle already in place, SetValue has marked the follower dirty. The direct Apply
    // below makes the text current before returning, and the queued one then normally finds
    // nothing to change.
    if (panel.BoldHandle() != handle) panel.SetBoldHandle(handle);
    panel.Follower().Apply();
}

// A submenu counts as one entry; its own entries are not looked into.
int CountVisibleItemLinks(const QMenu& popupMenu) {
    const QList<QAction*> actions = popupMenu.actions();
    return static_cast<int>(std::count_if(actions.begin(), actions.end(),
                                          [](const QAction* a) { return a->isVisible() && !a->isSeparator(); }));
}

// Any cell of the row will do, as the lookup moves to column 0. An invalid index gives null, as
// does a row without an object.
void* ObjectOfRow(const QModelIndex& row) {
    if (!row.isValid()) return nullptr;
    return row.siblingAtColumn(0).data(ObjectRole).value<void*>();
}

// The objects are gathered before the first call, so proc may change the selection without
// disturbing the loop. Three selected cells of one row give one call.
void ForEachSelectedGridObject(const QAbstractItemView& view, const std::function<void(void* object)>& proc) {
    std::vector<void*> objects;
    QSet<void*> seen;
    auto take = [&](const QModelIndex& index) {
        void* object = ObjectOfRow(index);
        if (object && !seen.contains(object)) {
            seen.insert(object);
            objects.push_back(object);
        }
    };
    const QItemSelectionModel* selection = view.selectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    // The focused row counts only when nothing is selected; selected rows without objects do not
    // fall back to it.
    if (!selected.isEmpty()) {
        for (const QModelIndex& index : selected) take(index);
    } else if (view.currentIndex().isValid()) {
        take(view.currentIndex());
    }
    for (void* object : objects) proc(object);
}

}  // namespace materials
