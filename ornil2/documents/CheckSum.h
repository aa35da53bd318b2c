#pragma once
// Checksum objects: the host compares the content of objects by 16-byte sums that the objects add
// their significant values to, field by field. A checksum holds named sums, one of them current;
// "__WORK_TYPESUM__" is current while no name is open. Its version tells the objects which
// generation of the rules to follow. Objects live by reference counts (AddRef/Release).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "outside/ornil1/String.h"

namespace ornil2 {

inline constexpr const char16_t* kWorkingSumName = u"__WORK_TYPESUM__";
inline constexpr std::int32_t kCheckSumVersion = 0x0D001016;

// One named sum.
class SumInfo {
public:
    virtual void* QueryInterface(unsigned number) = 0;
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;
    virtual const char16_t* GetName() const = 0;
    virtual const std::uint8_t* GetData() const = 0;
    virtual int GetSize() const = 0;

protected:
    virtual ~SumInfo() = default;
};

class CTRL_SUM final : public SumInfo {
public:
    explicit CTRL_SUM(const outside::ornil1::string& name) : name_(name) {}
    void* QueryInterface(unsigned) override { return nullptr; }
    unsigned AddRef() override { return ++references_; }
    unsigned Release() override;
    const char16_t* GetName() const override { return name_.c_str(); }
    const std::uint8_t* GetData() const override { return state_.data(); }
    int GetSize() const override { return 16; }

    std::array<std::uint8_t, 16>& State() { return state_; }
    const outside::ornil1::string& Name() const { return name_; }
    // Mixes the bytes into the state (rotation by the state's parity, then XOR).
    void Mix(const void* bytes, std::size_t length);

private:
    friend class CheckSumResultImp;
    ~CTRL_SUM() override = default;
    std::array<std::uint8_t, 16> state_{};
    outside::ornil1::string name_;
    unsigned references_ = 1;
};

// Tag and type of an added value (the caller's field number and its own type); the sums ignore them.
using CheckSumType = const std::type_info*;

class CheckSumResult {
public:
    virtual void* QueryInterface(unsigned number) = 0;
    virtual unsigned AddRef() = 0;
    virtual unsigned Release() = 0;
    // Appends every sum but the working one, in name order, each with a reference added.
    virtual void GetSums(std::vector<SumInfo*>& sums) = 0;
    virtual void OpenSum(const char16_t* name) = 0;
    virtual void CloseSum() = 0;
    virtual void ResetSum() = 0;
    // Lent: no reference added.
    virtual SumInfo* GetCurrentSum() = 0;
    // The other's current sum added byte by byte (modulo 256), without mixing.
    virtual void AddSum(CheckSumResult& other) = 0;
    virtual void AddData(const void* bytes, int length, int tag, CheckSumType type) = 0;
    // A length below 0: the text's character count. Mixes that many bytes of the UTF-16LE text.
    virtual void AddString(const char16_t* text, int length, int tag, CheckSumType type) = 0;
    virtual void AddBool(bool value, int tag, CheckSumType type) = 0;
    virtual void AddInt(std::int32_t value, int tag, CheckSumType type) = 0;
    virtual void AddUInt(std::uint32_t value, int tag, CheckSumType type) = 0;
    virtual void AddULong(std::uint32_t value, int tag, CheckSumType type) = 0;
    virtual void AddShort(std::int16_t value, int tag, CheckSumType type) = 0;
    // The number's text ("%.9f"; magnitudes below 1e-9 or above 1e8 count as 0).
    virtual void AddFloat(float value, int tag, CheckSumType type) = 0;
    virtual void AddDouble(double value, int tag, CheckSumType type) = 0;
    virtual std::int32_t SetVersion(std::int32_t version) = 0;
    virtual std::int32_t GetVersion() const = 0;

protected:
    virtual ~CheckSumResult() = default;
};

// A new checksum with one reference; null when memory runs out.
CheckSumResult* GetCheckSumImp();
// The code of checksum generation n (1-7), else 0.
long ConvertCheckSumResultVersion(int n);
// The version a checksum of that code or version works with.
long ConvertCheckSumVersion(long v);
// The text a double is summed as (exposed for the tests).
std::u16string CheckSumNumberText(double value);

} // namespace ornil2
