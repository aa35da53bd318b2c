#pragma once
// The file search caches, switched on around work that resolves many file names in a row (reading a
// document, registering its files) and emptied when it ends. The file search cache remembers, per search
// kind and name, where a file was found and where it is absent, which roots ("/", "//server/share")
// exist, and per search order which kinds succeed most often. The short-name cache has nothing to keep
// here (Linux names have no short form) but counts its activations as the callers expect.
#include <cstdint>
#include <memory>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

namespace ornil2 {

// The key of a file name; -1 (0xFFFFFFFF) stands for none.
class FileNameCompareInfo {
public:
    std::uint32_t key = 0xFFFFFFFFu;
    // The simple key of the name (its upper-cased text hashed), remembered while the cache is active.
    void MakeName(const char16_t* name);
    int Compare(const FileNameCompareInfo& other) const { return key < other.key ? -1 : key > other.key ? 1 : 0; }
};

// A place searched: the search kind, the name's key or the file-name part's key, and where the file was.
struct FileSearchData {
    char kind = 0;
    std::uint32_t nameKey = 0xFFFFFFFFu;
    std::uint32_t fileKey = 0xFFFFFFFFu;
    std::u16string path;
    friend bool operator==(const FileSearchData& a, const FileSearchData& b) {
        return a.kind == b.kind && a.nameKey == b.nameKey && a.fileKey == b.fileKey;
    }
    friend bool operator<(const FileSearchData& a, const FileSearchData& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.nameKey != b.nameKey) return a.nameKey < b.nameKey;
        return a.fileKey < b.fileKey;
    }
};

struct FileSearchDataHash {
    std::size_t operator()(const FileSearchData& d) const noexcept {
        return (std::size_t(d.nameKey) * 0x9E3779B97F4A7C15ull) ^ (std::size_t(d.fileKey) << 7) ^ std::size_t(d.kind);
    }
};

// A search record; with a file-name buffer (filled with the name's file-name part when empty) the record
// is keyed by that part, else by the whole name. Null when the name has no file-name part.
std::unique_ptr<FileSearchData> CreateFSData(char kind, const char16_t* name, std::u16string* fileName);

// A base for the caller's objects the cache keeps while it is active.
class AbstractContainer {
public:
    virtual ~AbstractContainer() = default;

protected:
    AbstractContainer() = default;
};

class FileSearchContainer {
public:
    // Nested activations; the first fills the cache with the file observer's files, the last empties it.
    void SetActive(bool on);
    int IsActive() const { return count_ > 0 && !disabled_ ? 1 : 0; }
    int SetUserObject1(AbstractContainer* object);
    AbstractContainer* GetUserObject1() const;
    int SetUserObject2(AbstractContainer* object);
    AbstractContainer* GetUserObject2() const;
    bool IsKnownAbsent(const FileSearchData& data) const;
    bool FindFound(const FileSearchData& data, std::u16string& path);
    void ReserveFound(std::size_t count);
    bool AddFound(const FileSearchData& data);
    bool AddFound(FileSearchData&& data);
    void AppendFound(const FileSearchData& data);
    bool AddAbsent(const FileSearchData& data);
    bool RememberNameKey(std::uint32_t& key);
    // Ratings of search orders: the kinds of an order, those that succeed most often first ('1' always).
    int GetPatternIndex(const std::u16string& order);
    char16_t FirstKind(int index);
    char16_t NextKind(int index);
    void KindSucceeded(char16_t kind, int index);
    bool AddMissingRoot(const std::u16string& root);
    bool IsMissingRoot(const std::u16string& root) const;
    bool IsPresentRoot(const std::u16string& root) const;
    bool AddPresentRoot(const std::u16string& root);
    bool Disable(bool on);
    void Clear();

    // Places tested on disk since the cache was last emptied (what the cache saves shows in it).
    std::size_t FoundCount() const { return found_.size() + appended_.size(); }
    std::size_t AbsentCount() const { return absent_.size(); }

private:
    struct Rating {
        int cursor = -1;
        std::vector<std::pair<char16_t, std::uint32_t>> states;
        bool resort = true;
        std::u16string order;
    };
    void sortFound();

    int count_ = 0;
    bool disabled_ = false;
    // Hashed sets: a lookup or insertion costs about one key comparison; appended records wait in
    // `appended_` until the next search.
    std::unordered_set<FileSearchData, FileSearchDataHash> found_;
    std::vector<FileSearchData> appended_;
    std::unordered_set<FileSearchData, FileSearchDataHash> absent_;
    std::vector<std::uint32_t> keys_;
    std::unique_ptr<AbstractContainer> user1_, user2_;
    std::vector<Rating> ratings_;
    std::vector<std::u16string> missingRoots_, presentRoots_;
};

// Linux names have no short (8.3) form: the cache only counts its activations.
class ShortFileSearchContainer {
public:
    void SetActive(bool on);
    int IsActive() const { return count_ > 0 && !disabled_ ? 1 : 0; }
    bool Disable(bool on);
    void Clear() {}

private:
    int count_ = 0;
    bool disabled_ = false;
};

FileSearchContainer& GetFileSearchContainer();
ShortFileSearchContainer& GetShortFileSearchContainer();
// Both caches on (1) or off (0), then the style definitions cache through its hook.
void SetMultiCache(int flag);
using StyleDefinitionsCacheHook = void (*)(bool on);
void SetStyleDefinitionsCacheHook(StyleDefinitionsCacheHook hook);

} // namespace ornil2
