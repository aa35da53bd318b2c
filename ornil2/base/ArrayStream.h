#pragma once
// Stream forms of the arrays. SArray: the count (WriteCOUNT), then each item with T's stream
// operator. PArray: the owns flag as one byte, the count, then each pointer with the stream's
// pointer operator for T (an object pointer for persistent classes, a nullable text for string).
// A count whose block would reach 2^31-1 bytes, or that is larger than the bytes left in the
// stream, fails the stream (state 8) before anything is allocated.
#include "ornil2/base/PArray.h"
#include "ornil2/base/SArray.h"
#include "outside/ornil1/Spool.h"
#include "outside/ornil1/Stream.h"

namespace ornil2 {

namespace detail {

// The count of a stored array, or 0 (the stream failed when the count was impossible).
inline unsigned ReadArrayCount(outside::ornil1::reader& in, std::size_t itemSize) {
    const unsigned n = outside::ornil1::ReadCOUNT(in, false);
    if (!in.good() || n == 0) return 0;
    // Every stored item takes at least one byte, so a count beyond the bytes left is damage.
    if (!ArrayBlock::FitsBlock(double(n), itemSize) || n > in.bytesLeft()) {
        in.setstate(outside::ornil1::kStateFailed);
        return 0;
    }
    return n;
}

// An item of a pointer array: an owning array claims a persistent item (a stream naming one object in
// two owning places fails); texts are always new.
template <class T>
T* ReadItem(outside::ornil1::reader& in, bool owns) {
    if constexpr (outside::ornil1::Persistent<T>) {
        if (owns) return outside::ornil1::readOwnedPointer<T>(in);
    }
    T* item = nullptr;
    in >> item;
    return item;
}

} // namespace detail

template <class T>
outside::ornil1::writer& operator<<(outside::ornil1::writer& out, const SArray<T>& a) {
    outside::ornil1::WriteCOUNT(out, a.Count());
    for (unsigned i = 0; i < a.Count() && out.good(); ++i) out << a[i];
    return out;
}

// The array is emptied first; it keeps the items read before a failure.
template <class T>
outside::ornil1::reader& operator>>(outside::ornil1::reader& in, SArray<T>& a) {
    a.Flush();
    if (!in.good()) return in;
    const unsigned n = detail::ReadArrayCount(in, sizeof(T));
    if (n == 0 || !a.SetSize(n, true)) return in;
    for (unsigned i = 0; i < n && in.good(); ++i) {
        T value{};
        in >> value;
        if (in.good()) a.Add(value);
    }
    return in;
}

template <class T>
outside::ornil1::writer& operator<<(outside::ornil1::writer& out, const PArray<T>& a) {
    out << static_cast<unsigned char>(a.OwnsElem() ? 1 : 0);
    outside::ornil1::WriteCOUNT(out, a.Count());
    for (unsigned i = 0; i < a.Count() && out.good(); ++i) out << static_cast<const T*>(a[i]);
    return out;
}

// The array is emptied first (deleting what it owns); the owns flag comes from the stream. Items that are not
// persistent objects are read as new ones that nothing else holds, so their array owns them whatever the flag
// says (a stream saying otherwise would leave them to no one).
template <class T>
outside::ornil1::reader& operator>>(outside::ornil1::reader& in, PArray<T>& a) {
    a.Flush();
    if (!in.good()) return in;
    unsigned char owns = 0;
    in >> owns;
    if (!in.good()) return in;
    a.OwnsElem(owns != 0 || !outside::ornil1::Persistent<T>);
    const unsigned n = detail::ReadArrayCount(in, sizeof(T*));
    if (n == 0 || !a.SetSize(n, true)) return in;
    for (unsigned i = 0; i < n && in.good(); ++i) {
        T* item = detail::ReadItem<T>(in, a.OwnsElem());
        // An item whose own read failed is kept, as what was read before a failure stays.
        if (in.good() || item) a.Add(item);
    }
    return in;
}

} // namespace ornil2
