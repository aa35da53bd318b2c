/*
 * Turns chains of model objects into reference text and back. FromChain gives each object a class
 * name and a key, Text joins the parts behind the tree kind, FromText takes them apart, and
 * Resolve looks the objects up again. WithPairs then works on the objects themselves and needs no
 * text.
 */
#include "materials/catalog/core/CatalogReference.h"

#include "platform/objectmodel/ocl/ObjectLookup.h"

namespace materials {

TCatalogReference TCatalogReference::FromText(const QString& text) {
    TCatalogReference r;
    // The kind ends at whichever separator comes first. A one-part reference has only the "^":
    // "3^Material:P12" gives kind 3 and the part Material, P12.
    const qsizetype first = [&] {
        const qsizetype a = text.indexOf(QLatin1Char(';')), b = text.indexOf(QLatin1Char('^'));
        if (a < 0) return b;
        if (b < 0) return a;
        return std::min(a, b);
    }();
    if (first < 0) return r;
    bool ok = false;
    r.kind_ = text.left(first).trimmed().toInt(&ok);
    if (!ok) {
        r.kind_ = -1;
        return r;
    }
    QString rest = text.mid(first + 1);
    rest.replace(QLatin1Char('^'), QLatin1Char(';'));
    for (const QString& item : rest.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(QLatin1Char(':'));
        // Skips an item with no colon or with no class name before it. Only the first colon
        // splits, so a key may hold further ones.
        if (colon <= 0) continue;
        r.parts_.push_back({item.left(colon), item.mid(colon + 1)});
    }
    return r;
}

QString TCatalogReference::Text() const {
    // The kind is dropped with an empty chain, so reading this text back gives kind -1.
    if (parts_.empty()) return QString();
    QString out = QString::number(kind_);
    for (size_t i = 0; i < parts_.size(); ++i)
        out += (i + 1 == parts_.size() ? QStringLiteral("^") : QStringLiteral(";")) + parts_[i].ClassName +
               QLatin1Char(':') + parts_[i].Key;
    return out;
}

// The object must not be null. A stored object without an objectID is named by its database id,
// one not stored yet by its identity number in the space's model.
QString ReferenceKeyOf(TCatalogSpace& space, om::Object* object) {
    const QString id = TextOf(object, u"objectID");
    if (!id.isEmpty()) return id;
    if (object->dbId() >= 0) return QStringLiteral("P%1").arg(object->dbId());
    return QStringLiteral("M%1").arg(space.Model().identityNumber(om::ocl::RuntimeModel::ref(object)));
}

TCatalogReference TCatalogReference::FromChain(TCatalogSpace& space, int kind, const std::vector<om::Object*>& chain) {
    TCatalogReference r;
    r.kind_ = kind;
    for (om::Object* o : chain)
        if (o) r.parts_.push_back({o->classInfo().name, ReferenceKeyOf(space, o)});
    return r;
}

om::Object* FindReferencedObject(TCatalogSpace& space, const QString& className, const QString& key) {
    try {
        return om::ocl::RuntimeModel::object(om::ocl::FindObjectByKey(space.Interpreter(), className, key));
    } catch (const std::exception&) {
        return nullptr;  // a malformed key names nothing
    }
}

std::vector<om::Object*> TCatalogReference::Resolve(TCatalogSpace& space) const {
    std::vector<om::Object*> out;
    // A part that is not found leaves a null in its place, so positions still match Parts().
    for (const TReferencePart& p : parts_) out.push_back(FindReferencedObject(space, p.ClassName, p.Key));
    return out;
}

std::vector<om::Object*> TCatalogReference::WithPairs(TCatalogSpace& space, const std::vector<om::Object*>& chain) {
    std::vector<om::Object*> out = chain;
    // The second of the two neighbours gives way to the pair and the first stays: group, material,
    // sortament becomes group, material, pair. Either order of the two matches, and neighbours
    // without a pair object stay as they are.
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        om::Object* a = out[i];
        om::Object* b = out[i + 1];
        om::Object* material = IsKindOf(a, u"Material") ? a : IsKindOf(b, u"Material") ? b : nullptr;
        om::Object* sortament = IsKindOf(a, u"Sortament") ? a : IsKindOf(b, u"Sortament") ? b : nullptr;
        if (!material || !sortament || material == sortament) continue;
        for (om::Object* pair : space.ListOf(material, u"sortamentMaterial"))
            if (LinkOf(pair, u"sortament") == sortament) {
                out[i + 1] = pair;
                break;
            }
    }
    return out;
}

}  // namespace materials
