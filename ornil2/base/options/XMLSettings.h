#pragma once
// XML settings: values are attributes of elements; a host class derived from XMLSettings chooses
// the elements. Documents are parsed without document types or external entities.
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ornil2/base/Strings.h"

namespace ornil2 {

// The XML kit's node, as the host sees it too.
using XMLNode = pugi::xml_node;

class XMLSettings {
public:
    XMLSettings(const XMLSettings& other);
    XMLSettings& operator=(const XMLSettings& other);
    virtual ~XMLSettings();

    // Text null: the file named in the object; isString: `text` is the XML itself; otherwise the
    // file named `text`. The root node becomes the element of the root name. False on a parse error.
    virtual bool LoadPrepare(const char16_t* text, bool isString);
    // A new document whose top element has the root name, without a declaration.
    virtual bool SavePrepare();
    // The index-th child element of that name of parent (the root when null) becomes current.
    virtual void SetCurrentNode(const char16_t* name, unsigned index, const XMLNode* parent);
    virtual void SetSingleNode(const char16_t* name, const XMLNode* parent);
    // Attributes of the current node. A missing attribute gives null, 0 or false.
    virtual const char16_t* LoadStringW(const char16_t* name, bool);
    virtual int LoadInteger(const char16_t* name);
    virtual double LoadFloat(const char16_t* name);
    // "true" (any case) or a nonzero integer.
    virtual bool LoadFlag(const char16_t* name);
    virtual void SaveString(const char16_t* name, const char16_t* value);
    virtual void SaveInteger(const char16_t* name, int value);
    // Six decimals ("%f").
    virtual void SaveFloat(const char16_t* name, double value);
    virtual void SaveFlag(const char16_t* name, bool value);

    // A new child element of parent (the root when null), which becomes current.
    void CreateChildNode(const char16_t* name, XMLNode* parent);
    const char16_t* GetXMLFileName() const { return fileName_.get(); }
    // The whole document, unformatted.
    std::u16string GetXMLString() const;
    XMLNode GetRootNode() const { return root_; }
    XMLNode GetCurrentNode() const { return current_; }

protected:
    XMLSettings(const char16_t* rootName, const char16_t* fileName);

private:
    Text fileName_;
    Text rootName_;
    XMLNode root_;
    XMLNode current_;
    std::shared_ptr<pugi::xml_document> document_;
    std::u16string loaded_;  // the text LoadStringW gave last
};

} // namespace ornil2
