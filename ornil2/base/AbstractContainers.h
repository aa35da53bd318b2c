#pragma once
// Interface bases that documents implement and the library only passes on: a definition container of
// the host (a fragment's), held by the style banks for the host.
namespace ornil2 {

class AbstractDefContainer {
public:
    virtual ~AbstractDefContainer() = default;
};

} // namespace ornil2
