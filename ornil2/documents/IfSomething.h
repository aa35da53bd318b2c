#pragma once
// The host's numbered interfaces: QueryInterface with 0 or the object's own number adds a reference and
// gives the object; any other number gives null. Objects live by their reference counts.
namespace ornil2 {

class IfSomething {
public:
    virtual IfSomething* QueryInterface(unsigned number) = 0;
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;

protected:
    virtual ~IfSomething() = default;
};

} // namespace ornil2
