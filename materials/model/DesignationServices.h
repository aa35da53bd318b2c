#pragma once
// The designation builder as the model reaches it: designations of typo-sizes and sortament instances, the
// schema of a pattern and the rebuilding of what depends on it, the drawn designation and the sort text.

#include "materials/model/ServiceChain.h"
#include "platform/objectmodel/Object.h"

#include <QImage>

namespace materials {

class DesignationServices {
public:
    virtual ~DesignationServices() = default;
    // Whether a builder stands behind BuildDesignation. The model's own has none: its designations are empty, and
    // a typo-size cannot be given a valid one (EnsureValidDesignation raises).
    virtual bool BuildsDesignations() const { return false; }
    // The designation of an object by mode (1 the plain one). The model's own: empty.
    virtual QString BuildDesignation(om::Object& object, int mode);
    // The property values a typo-size must have, and its key. The model's own: EnsureTypoSizeValues and the
    // typo-size's GetItemKey.
    virtual void EnsureTypoSizeValues(om::Object& typoSize);
    virtual QString TypoSizeItemKey(om::Object& typoSize);
    // The schema text of a pattern, and the rebuilding of the designations that depend on a pattern (with the
    // database updated when asked). The model's own: empty schema, nothing rebuilt.
    virtual QString DesignationSchema(om::Object& pattern);
    virtual void RecalculateDesignations(om::Object& pattern, bool updateDatabase);
    // The picture of an object's designation drawn with the object's font and background (GetBitMap). The model's
    // own: an empty picture.
    virtual QImage DesignationBitmap(om::Object& object);
    // The sort text of a sortament instance (its designation fields in the pattern's custom order). The model's
    // own: the instance's name, after its status digits when the pattern orders by status.
    virtual QByteArray SortamentExOrder(om::Object& instance);

    class Forward;
};

// Every member handed on to the services below it in the chain: the base of one that serves a few members.
class DesignationServices::Forward : public DesignationServices {
public:
    explicit Forward(const TServiceChain<DesignationServices>& chain) : chain_(chain) {}
    bool BuildsDesignations() const override { return Next().BuildsDesignations(); }
    QString BuildDesignation(om::Object& object, int mode) override { return Next().BuildDesignation(object, mode); }
    void EnsureTypoSizeValues(om::Object& typoSize) override { Next().EnsureTypoSizeValues(typoSize); }
    QString TypoSizeItemKey(om::Object& typoSize) override { return Next().TypoSizeItemKey(typoSize); }
    QString DesignationSchema(om::Object& pattern) override { return Next().DesignationSchema(pattern); }
    void RecalculateDesignations(om::Object& pattern, bool updateDatabase) override {
        Next().RecalculateDesignations(pattern, updateDatabase);
    }
    QImage DesignationBitmap(om::Object& object) override { return Next().DesignationBitmap(object); }
    QByteArray SortamentExOrder(om::Object& instance) override { return Next().SortamentExOrder(instance); }

protected:
    DesignationServices& Next() const { return chain_.Below(*this); }

private:
    const TServiceChain<DesignationServices>& chain_;
};

}  // namespace materials
