#pragma once
// The API class sets: which business classes an automation client may see (listed), select (enabled) and create
// (creatable). The set on top of a process-wide stack governs the selection windows; the default set stays at the
// bottom from program start to end.
//
// A business class is named by its model name ("Material" for TMaterial).

#include "platform/objectmodel/Model.h"

#include <QString>

#include <memory>
#include <vector>

namespace materials {

enum TAPIClassFlag : quint8 { acfListed = 0, acfEnabled = 1, acfCreatable = 2 };
inline constexpr quint8 kAPIFlagListed = 1, kAPIFlagEnabled = 2, kAPIFlagCreatable = 4;

class TAPIElements;

class TAPIElement {
public:
    explicit TAPIElement(TAPIElements* owner);
    virtual ~TAPIElement() = default;
    virtual QString GetName() const = 0;
    TAPIElements* Owner() const { return m_owner; }

private:
    TAPIElements* m_owner;
};

class TAPIClass : public TAPIElement {
public:
    TAPIClass(TAPIElements* owner, quint8 flags, const QString& businessClass);
    QString GetName() const override;
    const QString& BusinessClass() const { return m_class; }
    quint8 Flags() const { return m_flags; }
    bool GetListed() const { return m_flags & kAPIFlagListed; }
    bool GetEnabled() const { return m_flags & kAPIFlagEnabled; }
    bool GetCreatable() const { return m_flags & kAPIFlagCreatable; }
    void SetEnabled(bool value) { SetFlag(acfEnabled, value); }
    void SetFlag(int flag, bool value);

    // The Russian caption of a business class ("Группа сортаментов"); the class name ("TPropValue") for a class
    // without one. Descendants of a listed class get their own name.
    static QString GetClassCaption(const QString& businessClass);

private:
    QString m_class;
    quint8 m_flags;
};

class TAPIElements {
public:
    // A new set with the 27 entries of the catalog and their default flags.
    explicit TAPIElements(const om::TypeSystem* typeInfo = nullptr);
    // Type information of Source, default flags (Source's flags are not copied).
    static std::unique_ptr<TAPIElements> CreateFrom(const TAPIElements& source);

    int Count() const { return int(m_items.size()); }
    TAPIClass* GetItem(int index) const { return m_items.at(size_t(index)).get(); }
    TAPIClass* AddClass(const QString& businessClass, quint8 flags);
    TAPIClass* FindByClass(const QString& businessClass) const;  // exact class
    TAPIClass* FindByName(const QString& name) const;            // model name, without regard to case
    void SetFlagAll(int flag, bool value);
    int CountWithFlags(quint8 mask) const;

    const om::TypeSystem* TypeInfo() const { return m_typeInfo; }
    void SetTypeInfo(const om::TypeSystem* typeInfo) { m_typeInfo = typeInfo; }
    static QString GetClassExpressionName(const om::TypeSystem* typeInfo, const QString& businessClass);

    // Pushing does not hand the set over: whoever pushes pops and frees it.
    void Push();

private:
    friend class TAPIClass;
    friend class TAPIElement;
    const om::TypeSystem* m_typeInfo;
    std::vector<std::unique_ptr<TAPIClass>> m_items;
};

TAPIElements* PopAPIElements();
TAPIElements* GetCurrentAPIElements();
TAPIElements* GetDefaultAPIElements();
void SetAPIElementsTypeInfo(const om::TypeSystem* typeInfo);
// True when no entry of the current set is enabled, else whether the class's entry is.
bool IsAPIClassEnabled(const QString& businessClass);
inline QString GetClassCaption(const QString& businessClass) { return TAPIClass::GetClassCaption(businessClass); }

}  // namespace materials
