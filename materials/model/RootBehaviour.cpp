// Behaviour of the root and the common base classes of the business model: temporary flags, hidden parameters,
// creation defaults, delete preparation, codes and topics, tree pasting and group types.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ObjectHash.h"
#include "materials/foundation/Crc64.h"
#include "materials/model/ModelServices.h"

#include <QUuid>

namespace materials {

// ---- TBusinessClassesRoot ----

void TBusinessClassesRoot::Destroy() { ForgetFollowUps(*this); }

bool TBusinessClassesRoot::DeriveMember(om::Derivation& d) {
    if (d.member.index == M_imageIndex().index) {
        // A field definition's picture is that of its field type; every other object keeps its picture.
        if (isA(u"FieldDef")) d.subscribe(u"fieldType");
        d.value = om::Value(qint32(ModelServicesOf(*this).Presentation().ObjectImageIndex(*this)));
        return true;
    }
    if (d.member.index == M_descriptionAsString().index) {
        // A document placement shows its document's description.
        om::Object* owner = this;
        if (isA(u"GOST_Proxy")) owner = static_cast<TGOST_Proxy*>(static_cast<om::Object*>(this))->gost();
        TDescription* description = owner ? static_cast<TBusinessClassesRoot*>(owner)->description() : nullptr;
        const QByteArray text = description ? description->strings() : QByteArray();
        d.value = om::Value(ModelServicesOf(*this).Presentation().RichTextToPlainText(text));
        return true;
    }
    if (d.member.index == M_derivedHash().index) {
        // A sortament instance is fingerprinted by its place and its designation values; every other object by its
        // checksum. Whatever the derivation reads makes the fingerprint stale when it changes.
        if (isA(u"SortamentEx")) d.value = om::Value(SortamentExDerivedHash(static_cast<TSortamentEx*>(static_cast<om::Object*>(this))));
        else d.value = om::Value(CheckSumToHex(GetObjectHash(this)));
        return true;
    }
    return om::Object::DeriveMember(d);
}

bool TBusinessClassesRoot::GetTmpFlag(qint32 value) { return (tmpOptions() & value) != 0; }

qint32 TBusinessClassesRoot::TmpFlagOn(qint32 value) {
    setTmpOptions(tmpOptions() | value);
    return tmpOptions();
}

qint32 TBusinessClassesRoot::TmpFlagOff(qint32 value) {
    setTmpOptions(tmpOptions() & ~value);
    return tmpOptions();
}

qint32 TBusinessClassesRoot::SetTmpFlag(qint32 flag, bool on) { return on ? TmpFlagOn(flag) : TmpFlagOff(flag); }

qint32 TBusinessClassesRoot::InvertTmpFlag(qint32 value) { return SetTmpFlag(value, !GetTmpFlag(value)); }

bool TBusinessClassesRoot::CanRunInform() {
    if (isA(u"IDAbleObject")) return !isA(u"PropDefDomain");
    return isA(u"DesignationPattern") || isA(u"CompositePart") || isA(u"PropValue") || isA(u"CodificationObject");
}

// ---- TSelectedAbleObject ----

namespace {

// Article lines are stored as text lines each ended by CR LF, the way the catalog database has always held them.
QStringList articleLines(const QByteArray& text) {
    QStringList lines = QString::fromUtf8(text).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return lines;
}

QByteArray articleText(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) text += line.toUtf8() + "\r\n";
    return text;
}

}  // namespace

TArticle* TSelectedAbleObject::GetHiddenArticle() {
    TArticleList articles = article();
    if (articles.Count() > 0) return articles[0];
    auto* hidden = static_cast<TArticle*>(objectSystem().create(TArticle::ModelClassName()));
    hidden->setTheme(QStringLiteral("Attributes.Hidden"));
    hidden->setStatus(1);
    hidden->setOwner(this);
    return hidden;
}

QString TSelectedAbleObject::GetHiddenParam(const QString& name, const QString& defaultValue) {
    TArticle* hidden = GetHiddenArticle();
    QStringList lines = articleLines(hidden->Lines());
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    if (defaultValue.isEmpty()) return QString();
    lines << name + u'=' + defaultValue;
    hidden->setLines(articleText(lines));
    return defaultValue;
}

// ---- TPropHavingObject ----

void TPropHavingObject::CompleteCreate() {
    TSelectedAbleObject::CompleteCreate();
    setOptions(0);
}

void TPropHavingObject::PrepareDelete() {
    TSelectedAbleObject::PrepareDelete();
    // Property values go last first, so that the list never shifts under the deletion.
    TPropValueList values = propValue();
    for (int i = values.Count() - 1; i >= 0; --i) values[i]->deleteObject();
}

bool TPropHavingObject::EnsureValidDesignation() {
    if (!isA(u"TypoSizeValue")) return true;
    DesignationServices& services = ModelServicesOf(*this).Designations();
    if (!services.BuildsDesignations()) throw om::Error(QStringLiteral("The designation builder is not installed"));
    auto* size = static_cast<TTypoSizeValue*>(static_cast<om::Object*>(this));
    services.EnsureTypoSizeValues(*this);
    size->setItemValue(services.BuildDesignation(*this, 1));
    size->setItemKey(services.TypoSizeItemKey(*this));
    return size->itemValue() != QStringLiteral("Обозначение не сформировано");
}

// ---- TIDAbleObject ----

void TIDAbleObject::CompleteCreate() {
    TPropHavingObject::CompleteCreate();
    // An identifier is "V" and the 32 hexadecimal digits of a fresh GUID.
    setObjectID(QStringLiteral("V") + QUuid::createUuid().toString(QUuid::Id128).toUpper());
}

// ---- TNameAbleObject ----

void TNameAbleObject::SetCode(const QString& code) {
    if (!isA(u"Material") && !isA(u"SortamentEx")) return;
    const QString trimmed = code.trimmed();
    if (get(memberInfo(u"code").index).toString() != trimmed) set(memberInfo(u"code").index, om::Value(trimmed));
}

std::set<int> TNameAbleObject::CodificationTopicSet() {
    if (isA(u"Material")) return {0};
    if (!isA(u"SortamentEx")) return {};
    auto* instance = static_cast<TSortamentEx*>(static_cast<om::Object*>(this));
    TSortamentMaterial* sm = instance->sortamentMaterial();
    const bool hasShape = sm && sm->sortament() && sm->sortament()->shape();
    return hasShape ? std::set<int>{0, 1, 2} : std::set<int>{0, 2};
}

std::set<int> TNameAbleObject::MandatoryCodificationTopicSet() {
    if (isA(u"Material")) return {0};
    if (isA(u"SortamentEx")) return {2};
    return {};
}

// ---- TAbsTreeElement ----

namespace {

// The name a tree element is known by: a document placement goes by its document's name.
QString reallyNameOf(TAbsTreeElement* element) {
    if (element->isA(u"GOST_Proxy")) {
        TGOST* gost = static_cast<TGOST_Proxy*>(static_cast<om::Object*>(element))->gost();
        return gost ? gost->name() : QString();
    }
    return element->name();
}

// The property domain of an element: that of a property definition or group, none for any other element.
om::Object* domainOf(TAbsTreeElement* element) {
    if (element->isA(u"PropDef")) {
        TAbsTreeNode* parent = element->partOf();
        return parent && parent->isA(u"PropDefGroup") ? domainOf(parent) : nullptr;
    }
    if (element->isA(u"PropDefGroup")) {
        TAbsTreeNode* parent = element->partOf();
        if (!parent) return static_cast<TPropDefGroup*>(static_cast<om::Object*>(element))->propDefDomainNative();
        return parent->isA(u"PropDefGroup") ? domainOf(parent) : nullptr;
    }
    return nullptr;
}

}  // namespace

TAbsTreeNode* TAbsTreeElement::asNode() {
    if (isA(u"AbsTreeNode")) return static_cast<TAbsTreeNode*>(static_cast<om::Object*>(this));
    return partOf();
}

bool TAbsTreeElement::CanPaste(TAbsTreeElement* newMember, qint32 options) {
    if (!newMember || newMember == this) return false;
    TAbsTreeNode* node = asNode();
    if (!newMember->isA(u"AbsTreeLeaf"))
        for (TAbsTreeNode* p = node; p; p = p->partOf())
            if (p == newMember) return false;  // a group cannot go below itself
    if ((options & 0x1) && node) {
        const QString name = reallyNameOf(newMember);
        for (TAbsTreeElement* part : node->parts())
            if (reallyNameOf(part).compare(name, Qt::CaseInsensitive) == 0) return false;
    }
    return domainOf(this) == domainOf(newMember);
}

void TAbsTreeElement::Paste(TAbsTreeElement* newMember, qint32 options) {
    if (CanPaste(newMember, options)) newMember->setPartOf(asNode());
}

// ---- change receivers ----

namespace {

void handOnChange(om::Object& object, const om::MemberInfo& member) {
    ModelServicesOf(object).FollowUps().MemberChanged(object, member);
}

}  // namespace

void TAbsTreeElement::ReceiveEventFromOwned(om::Object* originator, const om::MemberInfo& member) {
    TNameAbleObject::ReceiveEventFromOwned(originator, member);
    handOnChange(*this, member);
}

void TSortamentMaterial::ReceiveEventFromOwned(om::Object* originator, const om::MemberInfo& member) {
    TPropHavingObject::ReceiveEventFromOwned(originator, member);
    handOnChange(*this, member);
}

void TPropDefEnumItem::ReceiveEventFromOwned(om::Object* originator, const om::MemberInfo& member) {
    TSelectedAbleObject::ReceiveEventFromOwned(originator, member);
    handOnChange(*this, member);
}

// ---- TAbsTreeNode ----

bool TAbsTreeNode::DeriveMember(om::Derivation& d) {
    if (d.member.index == M_groupType().index) {
        // The first set bit of the group-kind bits, in this order, tells what the group holds.
        const qint32 bits = options();
        qint32 type = 0;
        for (qint32 bit : {0x1, 0x2, 0x4, 0x10})
            if (bits & bit) {
                type = bit;
                break;
            }
        d.value = om::Value(type);
        return true;
    }
    return TAbsTreeElement::DeriveMember(d);
}

QString TAbsTreeNode::leafClassID() {
    const QString cls = classInfo().name;
    if (cls == u"MaterialGroup") return QStringLiteral("Material");
    if (cls == u"SortamentGroup") return QStringLiteral("Sortament");
    if (cls == u"ProcessingGroup") return QStringLiteral("Processing");
    if (cls == u"ShapeGroup") return QStringLiteral("Shape");
    if (cls == u"CoatingGroup") return QStringLiteral("Coating");
    if (cls == u"PropDefGroup") return QStringLiteral("PropDef");
    if (cls == u"ContextGroup") return QStringLiteral("Context");
    if (cls == u"GostGroup") {
        switch (groupType()) {
        case 1: return QStringLiteral("Gost_Mat");
        case 2: return QStringLiteral("Gost_Sort");
        case 4: return QStringLiteral("Gost_TU");
        default: break;
        }
    }
    return QString();
}

// ---- TArticle ----

void TArticle::CompleteCreate() {
    TBusinessClassesRoot::CompleteCreate();
    setLines(QByteArray(" "));
}

bool TArticle::MayUpdate() {
    // An article never holds an empty text: one space stands for none.
    if (Lines().isEmpty()) setLines(QByteArray(" "));
    return true;
}

}  // namespace materials
