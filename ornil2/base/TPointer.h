#pragma once

namespace ornil2 {

// Owns one object: a new pointer deletes the one held, and so does the destructor.
template <class T>
class TPointer {
public:
    TPointer(T* p = nullptr) : p_(p) {}
    TPointer(const TPointer&) = delete;
    TPointer& operator=(const TPointer&) = delete;
    ~TPointer() { delete p_; }

    TPointer& operator=(T* p) {
        if (p != p_) {
            delete p_;
            p_ = p;
        }
        return *this;
    }
    operator T*() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    bool operator!() const { return p_ == nullptr; }
    // Gives the object up without deleting it.
    T* Release() {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_;
};

} // namespace ornil2
