/*
 * Reads the units catalogue from XML text and implements the wrappers that view and edit it.
 * MNatureColFromXML parses the text, checks the root tag and nesting depth, and hands out the root
 * wrapper; the other wrappers are reached from it and share the same document. Collections keep no
 * index: they count and find items by walking the sibling elements of one tag, so an edit shows at
 * once in other wrappers of that element. Lookups answer a miss with a null wrapper, while a bad
 * index raises.
 */
#include "materials/units/UnitsCatalogue.h"

#include "materials/foundation/DecimalSeparator.h"
#include "materials/units/NumberText.h"

#include <QByteArray>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace materials {

namespace {

// Counts down over the children with this tag only, so other elements between them do not shift
// the index. A negative or too large index gives a null node, which ItemNode turns into an
// exception.
pugi::xml_node NthChild(pugi::xml_node parent, const char* tag, int index) {
    if (index < 0) return {};
    for (pugi::xml_node child = parent.child(tag); child; child = child.next_sibling(tag))
        if (index-- == 0) return child;
    return {};
}

[[noreturn]] void ThrowListIndex(int index) {
    throw std::out_of_range("Индекс списка вне границ (" + std::to_string(index) + ")");
}

// Names compare as the user reads them: without surrounding blanks and without regard to case,
// Cyrillic included.
QString UnitsNameKey(const QString& name) { return name.trimmed().toUpper(); }

template <class TItem, class TCollection, class TMember>
TItem FindUnitsItem(const TCollection& collection, TMember member, const QString& wanted) {
    // Item(i) walks from the first child again, so the cost of a search grows with the square of
    // the item count.
    for (int i = 0, n = collection.Count(); i < n; ++i) {
        TItem item = collection.Item(i);
        if ((item.*member)() == wanted) return item;
    }
    return {};
}

template <class TItem, class TCollection>
TItem FindUnitsItemByName(const TCollection& collection, const QString& name) {
    for (int i = 0, n = collection.Count(); i < n; ++i) {
        TItem item = collection.Item(i);
        if (UnitsNameKey(item.Name()) == UnitsNameKey(name)) return item;
    }
    return {};
}

// Sub-natures nest to any depth a catalogue needs; far deeper nesting is refused, because the users of the
// catalogue walk the nesting recursively.
constexpr int kMaxCatalogueDepth = 256;

// Walks the tree depth first and returns the deepest level, the root being level 0. Text inside an
// element is a node too and counts as a level: a root holding one element with text gives 2.
int CatalogueDepth(const pugi::xml_node& root) {
    int depth = 0;
    int deepest = 0;
    pugi::xml_node node = root;
    // Iterative, so that the check itself cannot run out of stack on the texts it guards against.
    while (node) {
        deepest = std::max(deepest, depth);
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        // Climbs until a node has a next sibling, lowering depth with each step so that it matches
        // the node again. The test against root keeps the walk from leaving the subtree.
        while (node && !node.next_sibling() && node != root) {
            node = node.parent();
            --depth;
        }
        if (!node || node == root) break;
        node = node.next_sibling();
    }
    return deepest;
}

}  // namespace

QString TXMLUnitsNode::Attribute(const char* name) const {
    return QString::fromUtf8(node_.attribute(name).value());
}

void TXMLUnitsNode::SetAttribute(const char* name, const QString& value) {
    if (!node_) return;
    pugi::xml_attribute attribute = node_.attribute(name);
    if (!attribute) attribute = node_.append_attribute(name);
    attribute.set_value(value.toUtf8().constData());
}

template <class TItem>
pugi::xml_node TXMLUnitsCollection<TItem>::ItemNode(int index) const {
    // Item, Insert and Delete get their range check from here.
    const pugi::xml_node node = NthChild(Node(), TItem::Tag, index);
    if (!node) ThrowListIndex(index);
    return node;
}

template <class TItem>
int TXMLUnitsCollection<TItem>::Count() const {
    int count = 0;
    for (pugi::xml_node child = Node().child(TItem::Tag); child; child = child.next_sibling(TItem::Tag)) ++count;
    return count;
}

template <class TItem>
TItem TXMLUnitsCollection<TItem>::Item(int index) const {
    return TItem(Document(), ItemNode(index));
}

template <class TItem>
TItem TXMLUnitsCollection<TItem>::Add() {
    if (!Node()) return {};
    // After the last item of the kind, so that items stay together when an element holds other children.
    pugi::xml_node last;
    for (pugi::xml_node child = Node().child(TItem::Tag); child; child = child.next_sibling(TItem::Tag)) last = child;
    return TItem(Document(), last ? Node().insert_child_after(TItem::Tag, last) : Node().append_child(TItem::Tag));
}

template <class TItem>
TItem TXMLUnitsCollection<TItem>::Insert(int index) {
    if (!Node()) return {};
    // An index equal to the count has no item to insert before, so it appends; a larger one raises
    // in ItemNode.
    if (index == Count()) return Add();
    return TItem(Document(), Node().insert_child_before(TItem::Tag, ItemNode(index)));
}

template <class TItem>
void TXMLUnitsCollection<TItem>::Delete(int index) {
    if (!Node()) return;
    Node().remove_child(ItemNode(index));
}

template <class TItem>
void TXMLUnitsCollection<TItem>::Clear() {
    if (!Node()) return;
    while (pugi::xml_node child = Node().child(TItem::Tag)) Node().remove_child(child);
}

// The member templates are defined in this source file, so each item type used in a collection
// needs an instantiation here, or other sources fail to link.
template class TXMLUnitsCollection<TXMLMNatureType>;
template class TXMLUnitsCollection<TXMLMSubNatureType>;
template class TXMLUnitsCollection<TXMLDerivedUnitType>;

int TXMLBasicUnitType::OKEICode() const {
    bool ok = false;
    // The whole trimmed text must be a decimal integer: "006" gives 6, while "6a" gives 0.
    const int code = Attribute("OKEICode").trimmed().toInt(&ok, 10);
    return ok ? code : 0;
}

void TXMLBasicUnitType::SetOKEICode(int value) { SetAttribute("OKEICode", QString::number(value)); }

double TXMLDerivedUnitType::FromBasicFactor() const {
    const QString text = Attribute("FromBasicFactor");
    // The catalogue writes the factor with a point; the program's separator is lent to the conversion and
    // given back on every way out.
    const TDecimalSeparatorScope pointForTheFactor(u'.');
    // DecimalSeparator() yields the point set just above. An absent attribute reads as empty text,
    // which has no digits and therefore raises.
    const auto value = ParseDecimalText(QStringView(text).trimmed(), DecimalSeparator());
    if (!value) {
        // Both arguments go into one arg call, so a "%2" inside the catalogue's own text is not
        // taken for a placeholder.
        throw EUnitsCatalogueError(
            QStringLiteral("Значение \"%1\" не является числом (коэффициент единицы \"%2\")").arg(text, ID()).toStdString());
    }
    return *value;
}

void TXMLDerivedUnitType::SetFromBasicFactor(double value) {
    // Written in the form the getter reads, never in the display form: the catalogue must read back.
    SetAttribute("FromBasicFactor", StorageNumberText(value));
}

TXMLDerivedUnitType TXMLMUnitColType::FindDerivedUnitByID(const QString& id) const {
    // DerivedUnits() wraps this same element but visits only the DerivedUnit tag, which is why the
    // basic unit is never found here.
    return FindUnitsItem<TXMLDerivedUnitType>(DerivedUnits(), &TXMLDerivedUnitType::ID, id);
}

TXMLDerivedUnitType TXMLMUnitColType::FindDerivedUnitByName(const QString& name) const {
    return FindUnitsItemByName<TXMLDerivedUnitType>(DerivedUnits(), name);
}

TXMLMSubNatureType TXMLMSubNatureColType::FindByID(const QString& id) const {
    return FindUnitsItem<TXMLMSubNatureType>(*this, &TXMLMSubNatureType::ID, id);
}

TXMLMNatureType TXMLMNatureColType::FindByID(const QString& id) const {
    return FindUnitsItem<TXMLMNatureType>(*this, &TXMLMNatureType::ID, id);
}

TXMLMNatureType TXMLMNatureColType::FindByName(const QString& name) const {
    return FindUnitsItemByName<TXMLMNatureType>(*this, name);
}

TXMLMNatureColType MNatureColFromXML(const QString& xml) {
    // The wrappers share ownership of the document, so the tree lives as long as any of them. The
    // parser works on its own copy of the bytes, so utf8 may go when the function returns.
    auto document = std::make_shared<pugi::xml_document>();
    const QByteArray utf8 = xml.toUtf8();
    // The text is already decoded: whatever encoding its declaration names, its bytes are now UTF-8.
    const pugi::xml_parse_result result =
        document->load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        const QByteArray before = utf8.left(qsizetype(result.offset));
        const qsizetype line = before.count('\n') + 1;
        const qsizetype column = QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1)).size() + 1;
        throw EUnitsCatalogueError(QStringLiteral("Ошибка в XML справочника единиц измерения: %1 (строка %2, позиция %3)")
                                       .arg(QString::fromUtf8(result.description()))
                                       .arg(line)
                                       .arg(column)
                                       .toStdString());
    }
    const pugi::xml_node root = document->document_element();
    if (std::string(root.name()) != TXMLMNatureColType::Tag) {
        throw EUnitsCatalogueError(
            QStringLiteral("Ошибка в XML справочника единиц измерения: корневой элемент \"%1\" вместо \"MNatureCol\"")
                .arg(QString::fromUtf8(root.name()))
                .toStdString());
    }
    // Each level of sub-natures takes two elements, the collection and the item, so the limit of
    // 256 leaves room for 127 nested levels.
    if (CatalogueDepth(root) > kMaxCatalogueDepth)
        throw EUnitsCatalogueError("Ошибка в XML справочника единиц измерения: слишком глубокая вложенность элементов");
    return TXMLMNatureColType(document, root);
}

}  // namespace materials
