#pragma once
// The files a document refers to (style libraries, linked rasters, an outside editor's temporary
// file): each use with its kind, and a handler the host may give to move the references elsewhere.
#include <cstdint>
#include <functional>

#include "ornil2/base/FileNames.h"
#include "ornil2/base/PArray.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

// The kind of a referenced file (raster objects use 12, a linked raster file, and 18, the temporary
// file of an outside raster editor).
using VanDocExternalFileType = int;

class VanDocExternalFileUse {
public:
    VanDocExternalFileUse(const outside::ornil1::string& name, VanDocExternalFileType type, void* data, bool flag1,
                          bool flag2, bool flag3, bool flag4)
        : type_(type), data_(data), flags_{flag1, flag2, flag3, flag4} {
        SetFileName(name);
    }

    const outside::ornil1::string& GetFileName() const { return name_; }
    // The name's hash follows.
    void SetFileName(const outside::ornil1::string& name) {
        name_ = name;
        hash_ = SimpleMakeName(name_.c_str());
    }
    VanDocExternalFileType GetType() const { return type_; }
    void* GetData() const { return data_; }
    bool GetFlag(int i) const { return i >= 0 && i < 4 && flags_[i]; }
    std::uint32_t GetHash() const { return hash_; }

    // By kind, then by the name's hash.
    friend bool operator<(const VanDocExternalFileUse& a, const VanDocExternalFileUse& b) {
        return a.type_ != b.type_ ? a.type_ < b.type_ : a.hash_ < b.hash_;
    }
    friend bool operator==(const VanDocExternalFileUse& a, const VanDocExternalFileUse& b) {
        return a.type_ == b.type_ && a.hash_ == b.hash_ && a.data_ == b.data_ && a.flags_[0] == b.flags_[0];
    }

private:
    outside::ornil1::string name_;
    VanDocExternalFileType type_;
    void* data_;
    bool flags_[4];
    std::uint32_t hash_ = 0;
};

// What the host gives to move references: the handler answers a new name for a file (null to keep
// it); `changed` tells afterwards whether any reference moved.
struct ExternalFilesHandlingParam {
    std::function<const char16_t*(VanDocExternalFileType, const char16_t*)> handler;
    bool changed = false;
};

// Adds a use to the sorted list unless an equal one is there; nothing for a null or empty name.
void AddFileNameWithCheck(SPArray<VanDocExternalFileUse>& list, VanDocExternalFileType type, const char16_t* name,
                          void* data, bool flag1, bool flag2, bool flag3, bool flag4);
// Asks the handler for a new name of the file: true (name replaced, param marked changed) when it
// gave one; false without a param, a handler or a name.
bool CheckExternalFilesHandling(outside::ornil1::string& name, VanDocExternalFileType type,
                                ExternalFilesHandlingParam* param);

} // namespace ornil2
