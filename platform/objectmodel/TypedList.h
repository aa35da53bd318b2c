#pragma once
// Support of the typed list classes of generated code.

#include "platform/objectmodel/System.h"

namespace om {

// Iterates an object list as objects of a generated class.
template <class T> class TypedIterator {
public:
    explicit TypedIterator(std::vector<Object*>::const_iterator it) : m_it(it) {}
    T* operator*() const { return static_cast<T*>(*m_it); }
    TypedIterator& operator++() {
        ++m_it;
        return *this;
    }
    bool operator!=(const TypedIterator& other) const { return m_it != other.m_it; }
    bool operator==(const TypedIterator& other) const { return m_it == other.m_it; }

private:
    std::vector<Object*>::const_iterator m_it;
};

// The root of the typed list classes: a view of one object list (a member's list or a standalone one).
class TypedListBase {
public:
    explicit TypedListBase(ObjectList* list) : m_list(list) {}
    int Count() const { return m_list->count(); }
    bool IsEmpty() const { return m_list->isEmpty(); }
    void Remove(Object* object) { m_list->remove(object); }
    void RemoveAt(int index) { m_list->removeAt(index); }
    void Clear() { m_list->clear(); }
    ObjectList& list() const { return *m_list; }

protected:
    // Creates an object of `className` and appends it, one step: when appending fails the object is discarded.
    Object* addNewOf(QStringView className) {
        if (!m_list->owner()) throw Error(QStringLiteral("A list without owner cannot create its elements"));
        System& system = m_list->owner()->objectSystem();
        Object* created = system.create(className);
        try {
            m_list->add(created);
        } catch (...) {
            system.deleteObject(created);
            throw;
        }
        return created;
    }
    ObjectList* m_list;
};

}  // namespace om
