#pragma once

#include "materials/controls/BarItems.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QAbstractItemView;
class QMenu;
class QModelIndex;

namespace materials {

// A model element a display follows: an object, a list or any value of the object model.
class TBoldElementHandle : public QObject {
    Q_OBJECT
public:
    TBoldElementHandle(om::ocl::RuntimeEvaluator& ocl, QObject* owner = nullptr) : QObject(owner), ocl_(ocl) {}
    om::ocl::RuntimeEvaluator& Ocl() const { return ocl_; }
    virtual om::ocl::Value Value() const = 0;
    // The element, telling the observer every member its computation reads (a follower subscribes to them).
    virtual om::ocl::Value Evaluate(om::ocl::ReadObserver* /*observer*/) const { return Value(); }
    // The model type of the element, none when not known.
    virtual const om::ClassInfo* StaticType() const = 0;

signals:
    // The handle now designates another element.
    void ValueChanged();

private:
    om::ocl::RuntimeEvaluator& ocl_;
};

// A handle the window points at an object (or a list it made) itself.
class TBoldReferenceHandle : public TBoldElementHandle {
    Q_OBJECT
public:
    using TBoldElementHandle::TBoldElementHandle;
    om::ocl::Value Value() const override { return value_; }
    const om::ClassInfo* StaticType() const override { return staticType_; }
    void SetStaticType(const om::ClassInfo* type) { staticType_ = type; }
    void SetObject(om::Object* object);
    void SetValue(const om::ocl::Value& value);

private:
    om::ocl::Value value_;
    const om::ClassInfo* staticType_ = nullptr;
};

// The value of an expression on another handle's element (a search result as a list, the links of the
// selected object). It designates another element whenever its root does; what the expression reads is
// followed by the displays that show it.
class TBoldExpressionHandle : public TBoldElementHandle {
    Q_OBJECT
public:
    using TBoldElementHandle::TBoldElementHandle;
    TBoldElementHandle* RootHandle() const { return root_; }
    void SetRootHandle(TBoldElementHandle* root);
    QString Expression() const { return expression_; }
    void SetExpression(const QString& expression);
    om::ocl::Variables Variables;
    om::ocl::Value Value() const override { return Evaluate(nullptr); }
    // Nil when there is no root or the expression does not fit it.
    om::ocl::Value Evaluate(om::ocl::ReadObserver* observer) const override;
    const om::ClassInfo* StaticType() const override { return nullptr; }

private:
    QPointer<TBoldElementHandle> root_;
    QString expression_;
};

class TBoldElementHandleFollower;

// The expression a display shows of its element and how its value becomes text.
class TBoldStringFollowerController {
public:
    explicit TBoldStringFollowerController(QObject* owningComponent) : owningComponent_(owningComponent) {}
    QObject* OwningComponent() const { return owningComponent_; }

    QString Expression;
    om::ocl::Variables Variables;
    // The text of a nil value.
    QString NilStringRepresentation;
    // Turns the expression's value into text; unset: the value's own text.
    std::function<QString(const om::ocl::Value& value, om::ocl::ObjectModel& model)> Renderer;

    // Run each time the follower has brought its value up to date.
    std::function<void(TBoldElementHandleFollower& follower)> AfterMakeUptoDate;
    // The type in whose context the expression is read.
    std::function<const om::ClassInfo*()> OnGetContextType;
    const om::ClassInfo* ContextType() const { return OnGetContextType ? OnGetContextType() : nullptr; }

    QString Render(const om::ocl::Value& value, om::ocl::ObjectModel& model) const;

private:
    QObject* owningComponent_;
};

// Keeps the text of an expression on a handle's element current: the evaluation subscribes to every member
// it read, and any change of them, or of the handle, brings the text up to date on the next turn of the event
// loop (changes made together are rendered once). A follower must go before the object system it follows.
class TBoldElementHandleFollower : public QObject, private om::ocl::ReadObserver {
    Q_OBJECT
public:
    TBoldElementHandleFollower(QObject* owner, TBoldStringFollowerController& controller);
    ~TBoldElementHandleFollower() override;

    TBoldElementHandle* Handle() const { return handle_; }
    void SetHandle(TBoldElementHandle* handle);
    // The rendered text as of the last update.
    QString CurrentText() const { return text_; }
    int Updates() const { return updates_; }
    // Brings the text up to date now.
    void Apply();

private:
    void MarkDirty();
    void Unsubscribe();
    void memberRead(om::ocl::ObjectRef object, om::ocl::MemberRef member) override;
    void extentRead(om::ocl::ClassRef cls) override;

    TBoldStringFollowerController& controller_;
    QPointer<TBoldElementHandle> handle_;
    std::vector<quint64> subscriptions_;
    om::ocl::RuntimeModel* subscribedModel_ = nullptr;
    QString text_;
    bool pending_ = false;
    int updates_ = 0;
};

// A static toolbar item whose caption is the text of an expression on a model element.
class TdxBoldBarStatic : public TdxBarStatic {
    Q_OBJECT
public:
    explicit TdxBoldBarStatic(QObject* owner);
    ~TdxBoldBarStatic() override;
    TBoldElementHandle* BoldHandle() const { return follower_->Handle(); }
    void SetBoldHandle(TBoldElementHandle* handle) { follower_->SetHandle(handle); }
    TBoldStringFollowerController& BoldProperties() { return *controller_; }
    TBoldElementHandleFollower& Follower() { return *follower_; }
    // While the bar is being designed the caption stays empty.
    bool Designing = false;
    // How often the follower really set the caption.
    int CaptionSets() const { return captionSets_; }

private:
    std::unique_ptr<TBoldStringFollowerController> controller_;
    TBoldElementHandleFollower* follower_;
    int captionSets_ = 0;
};

// A status-bar panel whose text is the text of an expression on a model element.
class TdxBoldStatusBarTextPanelStyle : public QLabel {
    Q_OBJECT
public:
    explicit TdxBoldStatusBarTextPanelStyle(QWidget* statusBar);
    ~TdxBoldStatusBarTextPanelStyle() override;
    TBoldElementHandle* BoldHandle() const { return follower_->Handle(); }
    void SetBoldHandle(TBoldElementHandle* handle) { follower_->SetHandle(handle); }
    TBoldStringFollowerController& BoldProperties() { return *controller_; }
    TBoldElementHandleFollower& Follower() { return *follower_; }
    bool Designing = false;
    int TextSets() const { return textSets_; }

private:
    std::unique_ptr<TBoldStringFollowerController> controller_;
    TBoldElementHandleFollower* follower_;
    int textSets_ = 0;
};

// Points a status panel at an object (none: the panel's nil text) through a reference handle the panel owns, so that
// the panel shows its expression on that object and follows the object's changes (a renamed group shows its new
// path) without code in the window. A system without an expression evaluator leaves the panel empty. A window that
// lets go of its system points its panels at none before the system goes.
void SetPanelObject(TdxBoldStatusBarTextPanelStyle& panel, om::Object* object);

// The item role under which a model-bound grid keeps a row's object (in column 0, as a void*).
constexpr int ObjectRole = Qt::UserRole;

// The entries of a popup menu that are shown (separators aside); model-bound trees and grids show their
// menu only when there is one.
int CountVisibleItemLinks(const QMenu& popupMenu);
// The object a row holds in column 0.
void* ObjectOfRow(const QModelIndex& row);
// The distinct objects behind the selected rows (or, with none selected, the focused row), in the order of
// their first appearance, each given to Proc once.
void ForEachSelectedGridObject(const QAbstractItemView& view, const std::function<void(void* object)>& proc);

}  // namespace materials
