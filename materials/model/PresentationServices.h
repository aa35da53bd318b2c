#pragma once
// What the model shows of its objects through the program around it: pictures, plain text, information, the
// localizer and the windows of objects.

#include "materials/model/ServiceChain.h"
#include "platform/objectmodel/Object.h"

#include <functional>

namespace materials {

class PresentationServices {
public:
    virtual ~PresentationServices() = default;
    // The index of an object's picture in the program's common image list. The model's own: -1.
    virtual int ObjectImageIndex(om::Object& object);
    // The plain text of a rich-text description. The model's own: the stored text as it stands.
    virtual QString RichTextToPlainText(const QByteArray& text);
    // Information for the user. The model's own: not shown.
    virtual void ShowInformation(const QString& text);
    // The localizer. The model's own: every text is its own translation.
    virtual QString Translate(const QString& text);
    // The window of an object by the class row of EditObjectByClass and InformObjectByClass (ModelHelpers.h) that
    // the object falls under: the routine of the window the subsystem owning it registered for the row, which opens
    // the object in update (true) or inform (false) mode and answers whether it changed; empty when none is
    // registered. The model's own: no object has a window.
    using TObjectWindowRoutine = std::function<bool(om::Object& object, bool update)>;
    virtual TObjectWindowRoutine ObjectWindow(const om::Object& object, const QString& row);

    class Forward;
};

// Every member handed on to the services below it in the chain: the base of one that serves a few members.
class PresentationServices::Forward : public PresentationServices {
public:
    explicit Forward(const TServiceChain<PresentationServices>& chain) : chain_(chain) {}
    int ObjectImageIndex(om::Object& object) override { return Next().ObjectImageIndex(object); }
    QString RichTextToPlainText(const QByteArray& text) override { return Next().RichTextToPlainText(text); }
    void ShowInformation(const QString& text) override { Next().ShowInformation(text); }
    QString Translate(const QString& text) override { return Next().Translate(text); }
    TObjectWindowRoutine ObjectWindow(const om::Object& object, const QString& row) override {
        return Next().ObjectWindow(object, row);
    }

protected:
    PresentationServices& Next() const { return chain_.Below(*this); }

private:
    const TServiceChain<PresentationServices>& chain_;
};

// The translation of a text by the localizer of the object's (or the system's) services.
QString TranslateModelText(const om::Object& object, const QString& text);
QString TranslateModelText(om::System& system, const QString& text);

}  // namespace materials
