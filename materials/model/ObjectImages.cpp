/*
 * Chooses the picture index of a business object by testing its class chain against class names in
 * a fixed order. Some classes pass the question to a linked object, field definitions ask a
 * function installed at run time, and a table or the object's own members settle the rest. An
 * object that matches nothing, or whose link is empty, gets -1.
 */
#include "materials/model/ObjectImages.h"

#include "platform/objectmodel/Model.h"
#include "platform/objectmodel/Object.h"

namespace materials {

namespace {

bool ObjectIsA(const om::Object* object, const char* className) {
    return object && ClassIsA(object->classInfo(), QString::fromLatin1(className));
}

om::Object* LinkOf(om::Object& object, const char16_t* member) { return object.get(QStringView(member)).toObject(); }

}  // namespace

bool ClassIsA(const om::ClassInfo& cls, const QString& className) {
    for (const om::ClassInfo* c = &cls; c; c = c->superclass) {
        if (c->name.compare(className, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

namespace {
// A function-local static is built on first use, so the source can be installed even during static
// initialisation. It is empty until then.
std::function<int(om::Object&)>& fieldDefImageIndexSource() {
    static std::function<int(om::Object&)> source;
    return source;
}
}  // namespace

void SetFieldDefImageIndexSource(std::function<int(om::Object&)> source) { fieldDefImageIndexSource() = std::move(source); }

int GetObjectImageIndex(om::Object& object) {
    if (ObjectIsA(&object, "CodificationObject")) {
        om::Object* native = LinkOf(object, u"nativeObject");
        return native ? GetObjectImageIndex(*native) : -1;
    }
    if (ObjectIsA(&object, "DesignationPattern")) {
        om::Object* owner = LinkOf(object, u"owner");
        return owner ? GetObjectImageIndex(*owner) : -1;
    }
    if (ObjectIsA(&object, "AbsTreeNode")) return 1;
    // A field definition's picture is that of its field kind, which the designation engine knows.
    if (ObjectIsA(&object, "FieldDef")) return fieldDefImageIndexSource() ? fieldDefImageIndexSource()(object) : -1;
    struct TRow {
        const char* ClassName;
        int Index;
    };
    static constexpr TRow kRows[] = {
        {"Material", 12}, {"Shape", 8},        {"Processing", 10},   {"GOST", 6},        {"GOST_Mat", 6},
        {"GOST_SORT", 6}, {"GOST_TU", 6},      {"Sortament", 14},    {"SortamentEx", 4}, {"Coating", 22},
        {"Supplier", 29}, {"ExtObjectProxy", 24}, {"ClassificationNode", 1},
    };
    // The first fitting row wins, so a derived class that needs its own picture must stand before
    // its base class.
    for (const TRow& row : kRows) {
        if (ObjectIsA(&object, row.ClassName)) return row.Index;
    }
    if (ObjectIsA(&object, "ClassificationLeaf")) {
        const QString extClass = object.get(u"extClassID").toString();
        const bool linked = LinkOf(object, u"protoType") != nullptr;
        // With a protoType link a material leaf gets 5, without one 6.
        if (extClass.compare(QLatin1String("MATERIAL"), Qt::CaseInsensitive) == 0) return linked ? 5 : 6;
        if (extClass.compare(QLatin1String("SORTAMENTEX"), Qt::CaseInsensitive) == 0) return linked ? 8 : 10;
        return -1;
    }
    // The topic number itself serves as the picture index.
    if (ObjectIsA(&object, "CodificationTemplateItem")) return object.get(u"topic").toInt();
    return -1;
}

}  // namespace materials
