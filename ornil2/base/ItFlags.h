#pragma once
// A byte of bit flags behind two virtual operations, so that kinds of flags (text style flags, the
// flags of document records) can give the bits their own meaning and still be stored as one byte.
namespace ornil2 {

class ItFlags {
public:
    explicit ItFlags(unsigned char flags = 0) : flags_(flags) {}
    virtual ~ItFlags() = default;
    ItFlags(const ItFlags&) = default;
    ItFlags& operator=(const ItFlags&) = default;

    // Keeps the low 8 bits.
    virtual void InitFlags(unsigned short flags) { flags_ = static_cast<unsigned char>(flags); }
    virtual unsigned short GetFlags() const { return flags_; }

protected:
    bool bit(unsigned char mask) const { return (flags_ & mask) != 0; }
    void setBit(unsigned char mask, bool on) { flags_ = on ? flags_ | mask : flags_ & static_cast<unsigned char>(~mask); }

    unsigned char flags_ = 0;
};

} // namespace ornil2
