/*
 * Finds which object space, and through it which undo manager, a frame works on by climbing its
 * parent widgets. A window of this base answers with its own pointer, while other widgets answer
 * through a dynamic property set beforehand. The frame look-ups return null when nothing is found,
 * whereas the window's own undo look-up raises.
 */
#include "materials/space/widgets/ObjectSpaceForm.h"

#include "materials/foundation/Exception.h"
#include "materials/space/ObjectSpace.h"

#include <QVariant>

namespace materials {

namespace {
constexpr const char* kObjectSpaceProperty = "materialsObjectSpace";
}  // namespace

TObjectSpaceForm::TObjectSpaceForm(QWidget* parent, Qt::WindowFlags flags) : TManagedForm(parent, flags) {}

TUndoManager* TObjectSpaceForm::GetUndoManager() const {
    if (!objectSpace_) throw EMaterialsError(QStringLiteral("Окно не связано с базой данных."));
    return objectSpace_->UndoManager();
}

void SetWidgetObjectSpace(QWidget* widget, TObjectSpace* objectSpace) {
    // A null objectSpace removes the name in effect, because the search passes over a null
    // pointer.
    if (widget) widget->setProperty(kObjectSpaceProperty, QVariant::fromValue(static_cast<void*>(objectSpace)));
}

TObjectSpace* GetFrameObjectSpace(const QWidget* frame) {
    for (const QWidget* w = frame ? frame->parentWidget() : nullptr; w; w = w->parentWidget()) {
        const QVariant named = w->property(kObjectSpaceProperty);
        if (named.isValid() && named.value<void*>()) {
            // Only a registered object space counts: a stale name leads nowhere.
            auto* space = static_cast<TObjectSpace*>(named.value<void*>());
            // The stored pointer is only compared, not dereferenced, until the registry confirms
            // it; without a match the climb goes on.
            for (TObjectSpace* s : ObjectSpaces())
                if (s == space) return space;
        }
        if (auto* form = qobject_cast<const TObjectSpaceForm*>(w); form && form->ObjectSpace()) return form->ObjectSpace();
    }
    return nullptr;
}

TUndoManager* GetFrameUndoManager(const QWidget* frame) {
    TObjectSpace* space = GetFrameObjectSpace(frame);
    return space ? space->UndoManager() : nullptr;
}

}  // namespace materials
