/*
 * Keeps a classifier tree in memory as flat lists of records that refer to each other by text key,
 * reads and writes it as XML, and answers queries by class name, key and role. Leaves take over
 * the property values of the nodes above them: LeafProps works out that set, and FindProp and
 * Designation build on it. Look-ups by key use position indexes that EnsureIndex builds on demand,
 * so code that adds or erases records calls Reindex. Filters chosen for the current routine limit
 * which leaves are listed.
 */
#include "outside/classifier/ClassifierData.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace outside::classifier {

namespace {

std::string Attr(const pugi::xml_node& node, const char* name) { return node.attribute(name).as_string(); }

// Accepts a decimal comma, outer blanks and a leading plus, none of which from_chars takes: " +2,5
// " becomes "2.5" and gives 2.5. The result is false for empty text and when characters are left
// over, as in "2.5mm".
bool ParseNumber(std::string text, double& value) {
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    std::replace(text.begin(), text.end(), ',', '.');
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Characters of a UTF-8 text.
size_t Utf8Length(const std::string& text) {
    // Counts the bytes that are not of the form 10xxxxxx, the mark of a UTF-8 continuation byte,
    // so a two-byte Cyrillic letter counts once.
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

void TClassifierData::Clear() {
    Nodes.clear();
    Leaves.clear();
    Categories.clear();
    PropDefs.clear();
    Enums.clear();
    Props.clear();
    Filters.clear();
    Name.clear();
    filtersOn_.clear();
    Reindex();
}

// Empties the object first, so a failed load leaves no data rather than the previous classifier. A
// missing section is no failure: pugixml then iterates over nothing.
bool TClassifierData::Load(const std::string& fileName, std::string& error) {
    Clear();
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(fileName.c_str());
    if (!parsed) {
        error = fileName + ": " + parsed.description();
        return false;
    }
    const pugi::xml_node root = document.child("classifier");
    if (!root) {
        error = fileName + ": no <classifier> element";
        return false;
    }
    Reindex();
    Name = Attr(root, "name");
    for (pugi::xml_node n : root.child("nodes").children("node"))
        Nodes.push_back({Attr(n, "key"), Attr(n, "name"), Attr(n, "parent")});
    for (pugi::xml_node n : root.child("leaves").children("leaf"))
        Leaves.push_back({Attr(n, "key"), Attr(n, "code"), Attr(n, "designation"), Attr(n, "parent"), Attr(n, "classId")});
    for (pugi::xml_node n : root.child("categories").children("category"))
        Categories.push_back({Attr(n, "key"), Attr(n, "name"), n.attribute("priority").as_int()});
    for (pugi::xml_node n : root.child("definitions").children("definition")) {
        TPropDef d;
        d.Key = Attr(n, "key");
        d.Name = Attr(n, "name");
        d.Code = Attr(n, "code");
        d.Category = Attr(n, "category");
        d.Options = n.attribute("options").as_int();
        // A definition without a type counts as type 2, the kind whose length Validate checks.
        d.Type = n.attribute("type").as_int(2);
        d.Priority = n.attribute("priority").as_int();
        d.HasMin = ParseNumber(Attr(n, "min"), d.Min);
        d.HasMax = ParseNumber(Attr(n, "max"), d.Max);
        d.MaxLength = n.attribute("maxLength").as_int();
        d.Constraints = Attr(n, "constraints");
        PropDefs.push_back(d);
        // An enum entry stands inside its definition, so its link is taken from there; Save nests
        // the entries the same way.
        for (pugi::xml_node e : n.children("enum")) Enums.push_back({Attr(e, "key"), d.Key, Attr(e, "value")});
    }
    for (pugi::xml_node n : root.child("values").children("value"))
        Props.push_back({Attr(n, "key"), Attr(n, "owner"), Attr(n, "definition"), Attr(n, "value"), Attr(n, "enum")});
    for (pugi::xml_node n : root.child("filters").children("filter"))
        Filters.push_back({Attr(n, "routine"), Attr(n, "code"), Attr(n, "classId")});
    // The positions by key are made with the data, while the file is read, not by the first look-up of a key.
    EnsureIndex();
    return true;
}

// Builds the whole document in memory, writes it to a temporary file beside the target and renames
// that over it. A failed write leaves the old file as it was and returns false.
bool TClassifierData::Save(const std::string& fileName) const {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("classifier");
    root.append_attribute("name") = Name.c_str();
    pugi::xml_node nodes = root.append_child("nodes");
    for (const TNode& n : Nodes) {
        pugi::xml_node e = nodes.append_child("node");
        e.append_attribute("key") = n.Key.c_str();
        e.append_attribute("name") = n.Name.c_str();
        if (!n.Parent.empty()) e.append_attribute("parent") = n.Parent.c_str();
    }
    pugi::xml_node leaves = root.append_child("leaves");
    for (const TLeaf& l : Leaves) {
        pugi::xml_node e = leaves.append_child("leaf");
        e.append_attribute("key") = l.Key.c_str();
        e.append_attribute("parent") = l.Parent.c_str();
        e.append_attribute("code") = l.Code.c_str();
        e.append_attribute("designation") = l.Designation.c_str();
        e.append_attribute("classId") = l.ClassId.c_str();
    }
    pugi::xml_node categories = root.append_child("categories");
    for (const TCategory& c : Categories) {
        pugi::xml_node e = categories.append_child("category");
        e.append_attribute("key") = c.Key.c_str();
        e.append_attribute("name") = c.Name.c_str();
        e.append_attribute("priority") = c.Priority;
    }
    pugi::xml_node definitions = root.append_child("definitions");
    for (const TPropDef& d : PropDefs) {
        pugi::xml_node e = definitions.append_child("definition");
        e.append_attribute("key") = d.Key.c_str();
        e.append_attribute("name") = d.Name.c_str();
        e.append_attribute("code") = d.Code.c_str();
        e.append_attribute("category") = d.Category.c_str();
        e.append_attribute("type") = d.Type;
        e.append_attribute("options") = d.Options;
        e.append_attribute("priority") = d.Priority;
        if (d.HasMin) e.append_attribute("min") = NumberText(d.Min).c_str();
        if (d.HasMax) e.append_attribute("max") = NumberText(d.Max).c_str();
        if (d.MaxLength > 0) e.append_attribute("maxLength") = d.MaxLength;
        if (!d.Constraints.empty()) e.append_attribute("constraints") = d.Constraints.c_str();
        for (const TEnum& en : Enums) {
            if (en.PropDef != d.Key) continue;
            pugi::xml_node v = e.append_child("enum");
            v.append_attribute("key") = en.Key.c_str();
            v.append_attribute("value") = en.Value.c_str();
        }
    }
    pugi::xml_node values = root.append_child("values");
    for (const TProp& p : Props) {
        pugi::xml_node e = values.append_child("value");
        e.append_attribute("key") = p.Key.c_str();
        e.append_attribute("owner") = p.Owner.c_str();
        e.append_attribute("definition") = p.PropDef.c_str();
        e.append_attribute("value") = p.Value.c_str();
        if (!p.Enum.empty()) e.append_attribute("enum") = p.Enum.c_str();
    }
    pugi::xml_node filters = root.append_child("filters");
    for (const TFilter& f : Filters) {
        pugi::xml_node e = filters.append_child("filter");
        e.append_attribute("routine") = f.Routine.c_str();
        e.append_attribute("code") = f.Code.c_str();
        e.append_attribute("classId") = f.ClassId.c_str();
    }
    // The file lies in the target's directory because rename works only within one file system;
    // the process number keeps two running programs from writing the same temporary file.
    const std::string temporary = fileName + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The block above has closed the stream by now. On POSIX, rename replaces an existing file in
    // one step, so a reader sees the old file or the new one.
    if (std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// ---- look-ups ----

void TClassifierData::EnsureIndex() const {
    // The indexes are a cache, rebuilt whole when indexed_ is not set. emplace keeps the first of
    // several equal keys, which matches the linear searches that stop at the first hit.
    if (indexed_) return;
    nodeIndex_.clear();
    leafIndex_.clear();
    propIndex_.clear();
    defIndex_.clear();
    for (size_t i = 0; i < Nodes.size(); ++i) nodeIndex_.emplace(Nodes[i].Key, i);
    for (size_t i = 0; i < Leaves.size(); ++i) leafIndex_.emplace(Leaves[i].Key, i);
    for (size_t i = 0; i < Props.size(); ++i) propIndex_.emplace(Props[i].Key, i);
    for (size_t i = 0; i < PropDefs.size(); ++i) defIndex_.emplace(PropDefs[i].Key, i);
    indexed_ = true;
}

const TNode* TClassifierData::FindNode(const std::string& key) const {
    EnsureIndex();
    const auto it = nodeIndex_.find(key);
    return it == nodeIndex_.end() ? nullptr : &Nodes[it->second];
}
const TLeaf* TClassifierData::FindLeaf(const std::string& key) const {
    EnsureIndex();
    const auto it = leafIndex_.find(key);
    return it == leafIndex_.end() ? nullptr : &Leaves[it->second];
}
const TCategory* TClassifierData::FindCategory(const std::string& key) const {
    for (const TCategory& c : Categories)
        if (c.Key == key) return &c;
    return nullptr;
}
const TPropDef* TClassifierData::FindPropDef(const std::string& key) const {
    EnsureIndex();
    const auto it = defIndex_.find(key);
    return it == defIndex_.end() ? nullptr : &PropDefs[it->second];
}
const TEnum* TClassifierData::FindEnum(const std::string& key) const {
    for (const TEnum& e : Enums)
        if (e.Key == key) return &e;
    return nullptr;
}

// An inherited value is not in Props, so it is taken from LeafProps and copied to scratch. The
// result may therefore point to scratch, which must outlive it; SetValue tells the two cases apart
// by comparing with that address.
const TProp* TClassifierData::FindProp(const std::string& key, TProp& scratch) const {
    // A stored value (an inherited one the leaf has made its own keeps the inherited key).
    EnsureIndex();
    if (const auto it = propIndex_.find(key); it != propIndex_.end()) return &Props[it->second];
    const size_t at = key.find('@');
    if (at == std::string::npos) return nullptr;
    // An inherited value: the node's value under the leaf, while the leaf inherits it.
    const std::string leafKey = key.substr(at + 1);
    for (const TProp& p : LeafProps(leafKey))
        if (p.Key == key) {
            scratch = p;
            return &scratch;
        }
    return nullptr;
}

// Own values come first, then those of the parent node, its parent and so on up. A definition
// already seen is skipped on the way, so the nearest value wins. An inherited copy keeps the node
// as Owner but gets a key made of the stored key, '@' and the leaf key: P5 seen under L2 becomes
// P5@L2. An unknown leaf gives an empty list.
std::vector<TProp> TClassifierData::LeafProps(const std::string& leafKey) const {
    std::vector<TProp> result;
    const TLeaf* leaf = FindLeaf(leafKey);
    if (!leaf) return result;
    std::set<std::string> defined;
    for (const TProp& p : Props)
        if (p.Owner == leafKey) {
            result.push_back(p);
            defined.insert(p.PropDef);
        }
    std::string node = leaf->Parent;
    // The depth limit ends the walk when parent keys form a loop; a parent that does not exist
    // ends it too.
    for (int depth = 0; !node.empty() && depth < 256; ++depth) {
        for (const TProp& p : Props) {
            if (p.Owner != node || defined.count(p.PropDef)) continue;
            TProp inherited = p;
            inherited.Key = p.Key + "@" + leafKey;
            result.push_back(inherited);
            defined.insert(p.PropDef);
        }
        const TNode* n = FindNode(node);
        node = n ? n->Parent : std::string();
    }
    return result;
}

// Gives the key of the node a value comes from, or empty for a value that is not inherited. The
// '@' alone does not decide: an overwritten value keeps its key, so a key found in the index
// counts as own. Otherwise, for P5@L2, P5 is looked up and its owner returned.
std::string TClassifierData::InheritedFrom(const TProp& prop) const {
    const size_t at = prop.Key.find('@');
    EnsureIndex();
    if (at == std::string::npos || propIndex_.count(prop.Key)) return std::string();
    TProp scratch;
    const TProp* stored = FindProp(prop.Key.substr(0, at), scratch);
    return stored ? stored->Owner : std::string();
}

bool TClassifierData::LeafListed(const TLeaf& leaf) const {
    // With no filter on, every leaf is listed; otherwise one active filter of the current routine
    // that names the leaf's class is enough.
    if (filtersOn_.empty()) return true;
    for (const TFilter& f : Filters)
        if (f.Routine == routine_ && filtersOn_.count(f.Code) && f.ClassId == leaf.ClassId) return true;
    return false;
}

std::vector<std::string> TClassifierData::KeyList(const std::string& className) const {
    std::vector<std::string> keys;
    if (className == "ClassificationNode")
        for (const TNode& n : Nodes) keys.push_back(n.Key);
    else if (className == "ClassificationLeaf")
        for (const TLeaf& l : Leaves) {
            if (LeafListed(l)) keys.push_back(l.Key);
        }
    else if (className == "ExternalPropDefCategory")
        for (const TCategory& c : Categories) keys.push_back(c.Key);
    return keys;
}

std::vector<std::string> TClassifierData::Member(const std::string& className, const std::string& key,
                                                 const std::string& role) const {
    std::vector<std::string> keys;
    if (className == "ClassificationNode" && role == "partsG") {
        for (const TNode& n : Nodes)
            if (n.Parent == key) keys.push_back(n.Key);
    } else if (className == "ClassificationNode" && role == "partsM") {
        for (const TLeaf& l : Leaves)
            if (l.Parent == key && LeafListed(l)) keys.push_back(l.Key);
    } else if (className == "ClassificationLeaf" && role == "externalProp") {
        for (const TProp& p : LeafProps(key)) keys.push_back(p.Key);
    } else if (className == "ExternalPropDefCategory" && role == "externalPropDef") {
        for (const TPropDef& d : PropDefs)
            if (d.Category == key) keys.push_back(d.Key);
    } else if (className == "ExternalPropDef" && role == "externalEnum") {
        for (const TEnum& e : Enums)
            if (e.PropDef == key) keys.push_back(e.Key);
    } else if (className == "ExternalPropDef" && role == "externalProp") {
        // Only stored values owned by leaves are given: values set on nodes and the inherited
        // copies under leaves are left out.
        for (const TProp& p : Props)
            if (p.PropDef == key && FindLeaf(p.Owner)) keys.push_back(p.Key);
    }
    return keys;
}

bool TClassifierData::Exists(const std::string& key) const {
    if (key.empty()) return false;
    TProp scratch;
    return FindNode(key) || FindLeaf(key) || FindCategory(key) || FindPropDef(key) || FindEnum(key) ||
           FindProp(key, scratch);
}

// Takes the lowest free number: with N1 and N3 in use the next key is N2. Exists looks through all
// kinds of records, so the new key is unique across the whole classifier, not merely within its
// class.
std::string TClassifierData::NewKey(char prefix) {
    for (int n = 1;; ++n) {
        std::string key = prefix + std::to_string(n);
        if (!Exists(key)) return key;
    }
}

bool TClassifierData::CanCreate(const std::string& className, const std::string& parent) const {
    if (className == "ClassificationNode") return parent.empty() || FindNode(parent);
    if (className == "ClassificationLeaf") return FindNode(parent) != nullptr;
    return false;
}

std::string TClassifierData::Create(const std::string& className, const std::string& parent) {
    if (!CanCreate(className, parent)) return std::string();
    if (className == "ClassificationNode") {
        const std::string key = NewKey('N');
        Nodes.push_back({key, std::string(), parent});
        // The new record has to reach the index before the next look-up, or FindNode would miss it
        // and NewKey could hand out the same key again.
        Reindex();
        return key;
    }
    const std::string key = NewKey('L');
    Leaves.push_back({key, std::string(), std::string(), parent, std::string()});
    Reindex();
    return key;
}

// Deleting a node takes the whole branch: child nodes first, recursively, then its leaves, then
// the node itself, each with the values it owns. False means that the key was not found or that
// the class cannot be deleted.
bool TClassifierData::Delete(const std::string& className, const std::string& key) {
    if (className == "ClassificationLeaf") {
        const auto it = std::find_if(Leaves.begin(), Leaves.end(), [&](const TLeaf& l) { return l.Key == key; });
        if (it == Leaves.end()) return false;
        Leaves.erase(it);
        Reindex();
        Props.erase(std::remove_if(Props.begin(), Props.end(), [&](const TProp& p) { return p.Owner == key; }), Props.end());
        return true;
    }
    if (className != "ClassificationNode" || !FindNode(key)) return false;
    // Member returns a list of copied keys, so the recursion may erase from Nodes while this loop
    // runs.
    for (const std::string& child : Member("ClassificationNode", key, "partsG")) Delete(className, child);
    // Leaves are collected directly rather than through Member, whose partsM role leaves out
    // filtered ones; those would stay behind without a parent.
    std::vector<std::string> leaves;
    for (const TLeaf& l : Leaves)
        if (l.Parent == key) leaves.push_back(l.Key);
    for (const std::string& leaf : leaves) Delete("ClassificationLeaf", leaf);
    Nodes.erase(std::remove_if(Nodes.begin(), Nodes.end(), [&](const TNode& n) { return n.Key == key; }), Nodes.end());
    Reindex();
    Props.erase(std::remove_if(Props.begin(), Props.end(), [&](const TProp& p) { return p.Owner == key; }), Props.end());
    return true;
}

// Writes the name of a node or the value of a property, and returns false for another class or an
// unknown key. The text is not checked here; Validate is a separate call.
bool TClassifierData::SetValue(const std::string& className, const std::string& key, const std::string& value) {
    if (className == "ClassificationNode") {
        for (TNode& n : Nodes)
            if (n.Key == key) {
                n.Name = value;
                return true;
            }
        return false;
    }
    if (className != "ExternalProp") return false;
    TProp scratch;
    const TProp* found = FindProp(key, scratch);
    if (!found) return false;
    TProp* own = nullptr;
    if (found == &scratch) {
        // Writing an inherited value gives the leaf a value of its own under the same key.
        Props.push_back(scratch);
        Reindex();
        // Taken after push_back, which may move the vector's contents and void earlier pointers.
        own = &Props.back();
        // The key stays P5@L2 while the owner becomes L2. From then on LeafProps lists the value
        // as the leaf's own and skips the node's value of the same definition.
        own->Owner = key.substr(key.find('@') + 1);
    } else {
        own = &*std::find_if(Props.begin(), Props.end(), [&](const TProp& p) { return p.Key == key; });
    }
    own->Value = value;
    // The old link belonged to the old value. For type 1 it is set again if the new text equals an
    // entry of the definition; otherwise it stays empty.
    own->Enum.clear();
    const TPropDef* definition = FindPropDef(own->PropDef);
    if (definition && definition->Type == 1)
        for (const TEnum& e : Enums)
            if (e.PropDef == definition->Key && e.Value == value) own->Enum = e.Key;
    return true;
}

// Type 0 is checked as a number within inclusive bounds, type 2 by its length in characters when a
// maximum is set; other types, and keys without a definition, pass. With Min 1 and Max 5, "5,0"
// passes and "5,1" fails. constraints is written only on failure.
bool TClassifierData::Validate(const std::string& propKey, const std::string& text, std::string& constraints) const {
    TProp scratch;
    const TProp* prop = FindProp(propKey, scratch);
    const TPropDef* definition = prop ? FindPropDef(prop->PropDef) : nullptr;
    if (!definition) return true;
    bool valid = true;
    if (definition->Type == 0) {
        double value = 0;
        valid = ParseNumber(text, value) && (!definition->HasMin || value >= definition->Min) &&
                (!definition->HasMax || value <= definition->Max);
    } else if (definition->Type == 2 && definition->MaxLength > 0) {
        valid = Utf8Length(text) <= size_t(definition->MaxLength);
    }
    if (!valid) constraints = definition->Constraints;
    return valid;
}

// Replaces each {code} in the leaf's designation with the value of the property whose definition
// has that code: "M{d}" with d = 8 gives "M8". A code with no match is dropped, and inserted text
// is not searched for further braces.
std::string TClassifierData::Designation(const TLeaf& leaf) const {
    std::string text = leaf.Designation;
    if (text.find('{') == std::string::npos) return text;
    const std::vector<TProp> props = LeafProps(leaf.Key);
    std::string result;
    for (size_t i = 0; i < text.size();) {
        const size_t open = text.find('{', i);
        const size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
        // No complete pair is left, so the rest is copied as it stands, an unclosed brace
        // included.
        if (close == std::string::npos) {
            result += text.substr(i);
            break;
        }
        result += text.substr(i, open - i);
        const std::string code = text.substr(open + 1, close - open - 1);
        for (const TProp& p : props) {
            const TPropDef* d = FindPropDef(p.PropDef);
            if (d && d->Code == code) {
                result += p.Value;
                break;
            }
        }
        i = close + 1;
    }
    return result;
}

// Filter codes are matched together with the routine, so choices made for the previous routine are
// dropped.
void TClassifierData::SetRoutine(const std::string& code) {
    routine_ = code;
    filtersOn_.clear();
}

void TClassifierData::SetFilter(const std::string& code, bool on) {
    if (on) filtersOn_.insert(code);
    else filtersOn_.erase(code);
}

}  // namespace outside::classifier
