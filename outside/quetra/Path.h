#pragma once
// A path to a component inside an assembly: the simple names of the components from the top down.
#include <cstdint>
#include <vector>

namespace outside::quetra {

class QgPath {
public:
    QgPath() = default;
    std::size_t Count() const { return names_.size(); }
    bool IsEmpty() const { return names_.empty(); }
    std::uint32_t operator[](std::size_t i) const { return names_[i]; }
    void Add(std::uint32_t name) { names_.push_back(name); }
    void SetRoom(std::size_t count) { names_.reserve(count); }
    void Clear() { names_.clear(); }
    const std::vector<std::uint32_t>& Names() const { return names_; }

private:
    std::vector<std::uint32_t> names_;
};

// The same names in the same order.
inline bool IsEqualPaths(const QgPath& a, const QgPath& b) { return a.Names() == b.Names(); }

} // namespace outside::quetra
