#pragma once
// The base of the windows that work on an object space, and the look-up of the object space of a frame (a frame
// finds it on its way up through its parents: a window of this base, or a widget that names one).

#include "materials/forms/ManagedForm.h"

namespace materials {

class TObjectSpace;
class TUndoManager;

class TObjectSpaceForm : public TManagedForm {
    Q_OBJECT

public:
    explicit TObjectSpaceForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    // Windows that bind handles of their own override it and call this one first.
    virtual void SetObjectSpace(TObjectSpace* objectSpace) { objectSpace_ = objectSpace; }
    TObjectSpace* ObjectSpace() const { return objectSpace_; }
    // The undo manager of the window's object space; raises EMaterialsError when the window has none.
    TUndoManager* GetUndoManager() const;

private:
    TObjectSpace* objectSpace_ = nullptr;
};

// Names the object space of a widget that is not a TObjectSpaceForm (a container a frame is put in).
void SetWidgetObjectSpace(QWidget* widget, TObjectSpace* objectSpace);
// The first object space met from the frame's parent upwards; none when the chain ends without one.
TObjectSpace* GetFrameObjectSpace(const QWidget* frame);
TUndoManager* GetFrameUndoManager(const QWidget* frame);

}  // namespace materials
