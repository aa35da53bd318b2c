/*
 * Fills a bundle of callbacks that join the designation-pattern editor to the field editor, looked
 * up in the space, and to the process-wide clipboard. Patterns go in through the copy callback and
 * come back through a modal clipboard window, which is given the caller's check and paste
 * functions.
 */
#include "materials/catalog/core/PatternEditorTools.h"

#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/core/Extensions.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/ModelCast.h"

#include <QApplication>

namespace materials {

TPatternEditorTools PatternEditorTools(TCatalogSpace& space) {
    TPatternEditorTools tools;
    // Asked for when a field is edited: the field editor's subsystem may have gone meanwhile.
    if (space.Extensions().First<IFieldDefEditor>())
        tools.EditField = [&space](TFieldDef* field, int mode, const TEnvironmentList& environment) {
            if (IFieldDefEditor* editor = space.Extensions().First<IFieldDefEditor>())
                editor->EditField(field, mode, environment);
        };
    tools.CopyToClipBoard = [](TDesignationPattern* copied) { GetClipBoard().AddObject(copied); };
    tools.ClipBoardPatterns = [] { return GetClipBoard().CountOfClass(u"DesignationPattern"); };
    tools.ShowClipBoard = [](const std::function<QString(TDesignationPattern*)>& check,
                             const std::function<void(TDesignationPattern*)>& paste) {
        TfrmClipBoard window(GetClipBoard(), QApplication::activeWindow());
        // An empty text from check means the object may be pasted; other text is the refusal
        // handed back in message. check is called untested, so it must hold a function.
        window.CanPaste = [check](om::Object* chosen, QString& message) {
            message = check(ModelCast<TDesignationPattern>(chosen));
            return message.isEmpty();
        };
        if (paste) window.Paste = [paste](om::Object* chosen) { paste(ModelCast<TDesignationPattern>(chosen)); };
        window.Focus(cbpDesignationPattern, 0);
        ExecModal(window);
    };
    return tools;
}

}  // namespace materials
