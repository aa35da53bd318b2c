/*
 * Turns a stream of typed values into named 16-byte sums. The Add calls reduce a value to bytes
 * and pass them to the current sum's Mix, except AddSum, which adds another checksum's bytes
 * directly. Since Mix first shifts the state by an amount taken from the state itself, the result
 * depends on the order of the calls and on how values are split among them. OpenSum and CloseSum
 * work a stack of names that decides which sum is current; the sums are kept sorted by name and
 * remain after their name is closed.
 */
#include "ornil2/documents/CheckSum.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace ornil2 {

namespace o1 = outside::ornil1;

unsigned CTRL_SUM::Release() {
    // The count goes into a local because the members are gone once the object has deleted itself.
    const unsigned left = --references_;
    if (left == 0) delete this;
    return left;
}

// A fresh sum is all 0, so its parity is 0, no pass runs and the first bytes go in unchanged.
// Adding the int 1 twice: the first call leaves byte 0 at 01; the second finds parity 1, makes one
// pass (01 becomes 02) and XORs 01 in, giving 03. Empty input still runs the passes, so it too can
// change the state.
void CTRL_SUM::Mix(const void* bytes, std::size_t length) {
    std::uint8_t parity = 0;
    for (std::uint8_t b : state_) parity ^= b;
    // Each pass shifts every byte left; the top bit of byte k enters byte k + 1 before that byte is
    // shifted in the same pass, and the top bit of byte 15 enters byte 0.
    for (unsigned pass = 0; pass < parity; ++pass)
        for (std::size_t k = 0; k < 16; ++k) {
            const std::uint8_t t = state_[k];
            state_[k] = std::uint8_t(t << 1);
            if (t & 0x80) state_[(k + 1) % 16] |= 1;
        }
    const auto* b = static_cast<const std::uint8_t*>(bytes);
    // Input longer than the state folds over: byte 16 is XORed onto byte 0 again.
    for (std::size_t i = 0; i < length; ++i) state_[i % 16] ^= b[i];
}

std::u16string CheckSumNumberText(double value) {
    const double magnitude = std::fabs(value);
    // NaN fails both comparisons and needs its own test; infinity is caught by the upper limit.
    // Plain 0 also drops the sign, so -0.0 and -1e-10 both give "0.000000000". The longest text
    // left, "-100000000.000000000", has 20 characters and fits the buffer.
    if (magnitude < 1e-9 || magnitude > 1e8 || std::isnan(value)) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.9f", value);
    std::u16string wide;
    for (const char* p = text; *p; ++p) wide += char16_t(static_cast<unsigned char>(*p));
    return wide;
}

namespace {

// UTF-16LE bytes of the text, cut to `bytes` bytes.
std::vector<std::uint8_t> littleEndian(const char16_t* text, std::size_t characters, std::size_t bytes) {
    std::vector<std::uint8_t> out;
    out.reserve(characters * 2);
    for (std::size_t i = 0; i < characters; ++i) {
        out.push_back(std::uint8_t(text[i] & 0xFF));
        out.push_back(std::uint8_t(text[i] >> 8));
    }
    // The limit counts bytes, not characters: 3 keeps the first character and the low byte of the
    // second.
    out.resize(std::min(out.size(), bytes));
    return out;
}

template <class T>
std::array<std::uint8_t, sizeof(T)> bytesOf(T value) {
    std::array<std::uint8_t, sizeof(T)> out{};
    using U = std::make_unsigned_t<T>;
    // Unsigned, so the shifts bring in no sign bits; the low byte comes first whatever the host's
    // byte order. An int32 of -2 gives FE FF FF FF.
    U u = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = std::uint8_t(u >> (8 * i));
    return out;
}

} // namespace

class CheckSumResultImp final : public CheckSumResult {
public:
    // Making the working sum here gives current_ a valid index before the first Add call.
    CheckSumResultImp() { select(o1::string(kWorkingSumName)); }

    void* QueryInterface(unsigned) override { return nullptr; }
    unsigned AddRef() override { return ++references_; }
    unsigned Release() override {
        const unsigned left = --references_;
        if (left == 0) delete this;
        return left;
    }
    void GetSums(std::vector<SumInfo*>& sums) override {
        for (CTRL_SUM* sum : sums_) {
            if (sum->Name() == o1::string(kWorkingSumName)) continue;
            sum->AddRef();
            sums.push_back(sum);
        }
    }
    void OpenSum(const char16_t* name) override {
        stack_.emplace_back(name ? name : u"");
        // Opening a name used before continues its sum, since select makes a new one only when the
        // name is not found.
        select(stack_.back());
    }
    void CloseSum() override {
        // A close with no open name just selects the working sum again.
        if (!stack_.empty()) stack_.pop_back();
        select(stack_.empty() ? o1::string(kWorkingSumName) : stack_.back());
    }
    void ResetSum() override { current().State().fill(0); }
    SumInfo* GetCurrentSum() override { return &current(); }
    void AddSum(CheckSumResult& other) override {
        const std::uint8_t* data = other.GetCurrentSum()->GetData();
        for (std::size_t i = 0; i < 16; ++i) current().State()[i] = std::uint8_t(current().State()[i] + data[i]);
    }
    void AddData(const void* bytes, int length, int, CheckSumType) override {
        current().Mix(bytes, bytes && length > 0 ? std::size_t(length) : 0);
    }
    void AddString(const char16_t* text, int length, int, CheckSumType) override {
        std::size_t characters = 0;
        if (text)
            while (text[characters]) ++characters;
        // The character count serves as a byte count: "abcd" with length -1 mixes the 4 bytes 61
        // 00 62 00. A length beyond the text is cut by littleEndian.
        const std::size_t n = length < 0 ? characters : std::size_t(length);
        // n bytes of the text (never past its end).
        const std::vector<std::uint8_t> bytes = littleEndian(text ? text : u"", characters, n);
        current().Mix(bytes.data(), bytes.size());
    }
    void AddBool(bool value, int, CheckSumType) override {
        const std::uint8_t b = value ? 1 : 0;
        current().Mix(&b, 1);
    }
    void AddInt(std::int32_t value, int, CheckSumType) override { mix(bytesOf(value)); }
    void AddUInt(std::uint32_t value, int, CheckSumType) override { mix(bytesOf(value)); }
    void AddULong(std::uint32_t value, int tag, CheckSumType type) override { AddUInt(value, tag, type); }
    void AddShort(std::int16_t value, int, CheckSumType) override { mix(bytesOf(value)); }
    void AddFloat(float value, int tag, CheckSumType type) override { AddDouble(double(value), tag, type); }
    void AddDouble(double value, int, CheckSumType) override {
        const std::u16string text = CheckSumNumberText(value);
        const std::vector<std::uint8_t> bytes = littleEndian(text.c_str(), text.size(), text.size());
        current().Mix(bytes.data(), bytes.size());
    }
    std::int32_t SetVersion(std::int32_t version) override { return version_ = std::int32_t(ConvertCheckSumVersion(version)); }
    std::int32_t GetVersion() const override { return version_; }

private:
    ~CheckSumResultImp() override {
        for (CTRL_SUM* sum : sums_) delete sum;
    }
    template <std::size_t N>
    void mix(const std::array<std::uint8_t, N>& bytes) {
        current().Mix(bytes.data(), N);
    }
    CTRL_SUM& current() { return *sums_[current_]; }
    // The sum of that name becomes current; a new one (all 0) is made in name order.
    void select(const o1::string& name) {
        auto less = [](const CTRL_SUM* sum, const o1::string& n) { return sum->Name().compare(n) < 0; };
        // One search serves both finding and inserting: it gives the place where the name is or
        // belongs, which keeps the order that GetSums hands out.
        auto at = std::lower_bound(sums_.begin(), sums_.end(), name, less);
        if (at == sums_.end() || (*at)->Name().compare(name) != 0) at = sums_.insert(at, new CTRL_SUM(name));
        current_ = std::size_t(at - sums_.begin());
    }

    std::vector<CTRL_SUM*> sums_;
    // An index, because an insertion can move the entries; select sets it again after each one.
    std::size_t current_ = 0;
    unsigned references_ = 1;
    std::vector<o1::string> stack_;
    std::int32_t version_ = kCheckSumVersion;
};

CheckSumResult* GetCheckSumImp() { return new (std::nothrow) CheckSumResultImp(); }

long ConvertCheckSumResultVersion(int n) {
    static constexpr long codes[] = {-1, -5, -6, -10, -11, -15, -16};
    return n >= 1 && n <= 7 ? codes[n - 1] : 0;
}

// Generation 4, for example, has the code -10, which becomes 0x0C00004D here. Unlisted codes
// between -16 and -1, such as -3, come back unchanged, and so do versions from 0x0A001023 up to
// kCheckSumVersion. Everything else, 0 included, becomes kCheckSumVersion.
long ConvertCheckSumVersion(long v) {
    switch (v) {
    case -1: return 0x0A001023;
    case -5: return 0x0B000031;
    case -6: return 0x0B000032;
    case -10: return 0x0C00004D;
    case -11: return 0x0C00004E;
    case -15: return 0x0D000060;
    case -16: return kCheckSumVersion;
    default: break;
    }
    if (v < -16) return kCheckSumVersion;
    if (v < 0) return v;
    if (v < 0x0A001023) return kCheckSumVersion;
    if (v <= kCheckSumVersion) return v;
    return kCheckSumVersion;
}

} // namespace ornil2
