/*
 * Remembers the outcome of file name searches while at least one activation is open. SetMultiCache
 * switches the caches together; the first activation of the file cache has the file observer fill
 * it, and ending the last one empties it. A record from CreateFSData serves as the key for
 * FindFound and IsKnownAbsent, and the Add methods store the answers. Search orders are walked by
 * index: GetPatternIndex, FirstKind, then NextKind until u'0', with KindSucceeded reporting the
 * kind that hit.
 */
#include "ornil2/documents/FileSearchCache.h"

#include <algorithm>

#include "ornil2/base/FileNames.h"
#include "ornil2/base/FileServices.h"
#include "ornil2/base/Runtime.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

struct Caches {
    FileSearchContainer files;
    ShortFileSearchContainer shortNames;
    StyleDefinitionsCacheHook styleHook = nullptr;
};

Caches*& cachesPointer() {
    static Caches* caches = nullptr;
    return caches;
}

Caches& caches() {
    Caches*& c = cachesPointer();
    if (!c) c = new Caches;
    return *c;
}

void makeCaches() { caches(); }
void destroyCaches() {
    delete cachesPointer();
    // Back to null, so that a later caches() call builds a new object instead of using the deleted
    // one.
    cachesPointer() = nullptr;
}

const StartupPart cachesPart(StartupStep::FileNames, 1, "file search caches", makeCaches, destroyCaches);

} // namespace

void FileNameCompareInfo::MakeName(const char16_t* name) {
    FileSearchContainer& cache = GetFileSearchContainer();
    // Linux has no long form of a name other than the name itself: its simple key (0 for no name) is the key.
    key = SimpleMakeName(name);
    if (cache.IsActive()) cache.RememberNameKey(key);
}

// Only one of the two keys is set; the other keeps 0xFFFFFFFF, so records keyed by file part never
// equal those keyed by whole name. A buffer that already holds text is used as it is and the name
// is then not looked at, which lets one buffer serve several kinds.
std::unique_ptr<FileSearchData> CreateFSData(char kind, const char16_t* name, std::u16string* fileName) {
    auto data = std::make_unique<FileSearchData>();
    data->kind = kind;
    if (fileName) {
        if (fileName->empty()) {
            char16_t part[o1::IOS_MAX_PATH];
            if (!name || o1::IOSFileExtract(name, part) != o1::IOS_OK || !*part) return nullptr;
            *fileName = part;
        }
        data->fileKey = SimpleMakeName(fileName->c_str());
    } else {
        data->nameKey = SimpleMakeName(name);
    }
    return data;
}

// ---- the file search cache ----

void FileSearchContainer::SetActive(bool on) {
    if (on) {
        // The count is already 1 when the observer fills the cache, so IsActive holds during the
        // filling unless the cache is disabled.
        if (count_++ == 0) GetSyFileObserver().FillSearchCache();
    } else if (count_ > 0) {
        --count_;
    }
    if (count_ == 0) {
        user1_.reset();
        user2_.reset();
        Clear();
    }
}

// Takes ownership only when it returns 1, deleting the object held before; on 0 the caller still
// owns the object.
int FileSearchContainer::SetUserObject1(AbstractContainer* object) {
    if (!IsActive()) return 0;
    user1_.reset(object);
    return 1;
}
AbstractContainer* FileSearchContainer::GetUserObject1() const { return IsActive() ? user1_.get() : nullptr; }
int FileSearchContainer::SetUserObject2(AbstractContainer* object) {
    if (!IsActive()) return 0;
    user2_.reset(object);
    return 1;
}
AbstractContainer* FileSearchContainer::GetUserObject2() const { return IsActive() ? user2_.get() : nullptr; }

bool FileSearchContainer::IsKnownAbsent(const FileSearchData& data) const { return absent_.count(data) != 0; }

// Appended records join the ordered set; of equal records the first stays.
void FileSearchContainer::sortFound() {
    // Equality ignores the path, so a record whose kind and keys are already in found_ is dropped
    // even if its path differs.
    for (FileSearchData& data : appended_) found_.insert(std::move(data));
    appended_.clear();
}

bool FileSearchContainer::FindFound(const FileSearchData& data, std::u16string& path) {
    sortFound();
    auto it = found_.find(data);
    if (it == found_.end()) return false;
    path = it->path;
    return true;
}

void FileSearchContainer::ReserveFound(std::size_t count) { appended_.reserve(appended_.size() + count); }

bool FileSearchContainer::AddFound(const FileSearchData& data) {
    // Appended records go in first, so an earlier append wins over this record and the result is
    // then false.
    sortFound();
    return found_.insert(data).second;
}

bool FileSearchContainer::AddFound(FileSearchData&& data) {
    sortFound();
    return found_.insert(std::move(data)).second;
}

void FileSearchContainer::AppendFound(const FileSearchData& data) { appended_.push_back(data); }

bool FileSearchContainer::AddAbsent(const FileSearchData& data) { return absent_.insert(data).second; }

bool FileSearchContainer::RememberNameKey(std::uint32_t& key) {
    // keys_ stays sorted and free of duplicates, which this binary search relies on.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (it != keys_.end() && *it == key) return false;
    keys_.insert(it, key);
    return true;
}

// The index stays valid until Clear, and the same order text gives the same index again.
int FileSearchContainer::GetPatternIndex(const std::u16string& order) {
    for (std::size_t i = 0; i < ratings_.size(); ++i)
        if (ratings_[i].order == order) return int(i);
    Rating r;
    r.order = order;
    // Kind '1' starts at the highest count so that it sorts to the front. For "213" the first walk
    // gives 1, 2, 3; after a success of '3' the next one gives 1, 3, 2.
    for (char16_t kind : order) r.states.push_back({kind, kind == u'1' ? 0x7FFFFFFFu : 0u});
    r.cursor = r.states.empty() ? -1 : 0;
    ratings_.push_back(std::move(r));
    return int(ratings_.size() - 1);
}

// Kinds by their successes, most first, in an exchange sort (which is not stable: counts 1, 1, 2 come
// out third, second, first).
char16_t FileSearchContainer::FirstKind(int index) {
    if (index < 0 || std::size_t(index) >= ratings_.size()) return u'0';
    Rating& r = ratings_[std::size_t(index)];
    if (r.resort) {
        for (std::size_t i = 0; i + 1 < r.states.size(); ++i)
            for (std::size_t j = i + 1; j < r.states.size(); ++j)
                if (r.states[j].second > r.states[i].second) std::swap(r.states[i], r.states[j]);
        r.resort = false;
    }
    if (r.states.empty()) {
        r.cursor = -1;
        return u'0';
    }
    // The first kind is handed out here, so NextKind goes on from the second. The cursor belongs
    // to the rating: two walks of the same index at once would disturb each other.
    r.cursor = 1;
    return r.states[0].first;
}

char16_t FileSearchContainer::NextKind(int index) {
    if (index < 0 || std::size_t(index) >= ratings_.size()) return u'0';
    Rating& r = ratings_[std::size_t(index)];
    if (r.cursor >= 0 && std::size_t(r.cursor) < r.states.size()) return r.states[std::size_t(r.cursor++)].first;
    // Once the end is reached, further calls keep returning u'0' until FirstKind starts a new
    // walk.
    r.cursor = -1;
    return u'0';
}

void FileSearchContainer::KindSucceeded(char16_t kind, int index) {
    if (index < 0 || std::size_t(index) >= ratings_.size()) return;
    Rating& r = ratings_[std::size_t(index)];
    // At most one success is counted between two sorts: after the first, resort stays set until
    // FirstKind has sorted again.
    if (r.resort) return;
    for (auto& state : r.states)
        if (state.first == kind) {
            ++state.second;
            r.resort = true;
            return;
        }
}

bool FileSearchContainer::AddMissingRoot(const std::u16string& root) {
    if (IsMissingRoot(root)) return false;
    missingRoots_.push_back(root);
    return true;
}
bool FileSearchContainer::IsMissingRoot(const std::u16string& root) const {
    return std::find(missingRoots_.begin(), missingRoots_.end(), root) != missingRoots_.end();
}
bool FileSearchContainer::IsPresentRoot(const std::u16string& root) const {
    return std::find(presentRoots_.begin(), presentRoots_.end(), root) != presentRoots_.end();
}
bool FileSearchContainer::AddPresentRoot(const std::u16string& root) {
    if (IsPresentRoot(root)) return false;
    presentRoots_.push_back(root);
    return true;
}

// Returns the former state so that a caller can put it back. Activations are still counted and the
// contents kept while disabled.
bool FileSearchContainer::Disable(bool on) {
    const bool before = disabled_;
    disabled_ = on;
    return before;
}

// Pattern indexes handed out earlier lose their meaning here. The user objects, the activation
// count and the disabled flag are left alone.
void FileSearchContainer::Clear() {
    found_.clear();
    appended_.clear();
    absent_.clear();
    keys_.clear();
    ratings_.clear();
    missingRoots_.clear();
    presentRoots_.clear();
}

// ---- the short-name cache ----

void ShortFileSearchContainer::SetActive(bool on) {
    if (on)
        ++count_;
    else if (count_ > 0)
        --count_;
}

bool ShortFileSearchContainer::Disable(bool on) {
    const bool before = disabled_;
    disabled_ = on;
    return before;
}

FileSearchContainer& GetFileSearchContainer() { return caches().files; }
ShortFileSearchContainer& GetShortFileSearchContainer() { return caches().shortNames; }

void SetStyleDefinitionsCacheHook(StyleDefinitionsCacheHook hook) { caches().styleHook = hook; }

void SetMultiCache(int flag) {
    GetFileSearchContainer().SetActive(flag != 0);
    GetShortFileSearchContainer().SetActive(flag != 0);
    // The hook runs on each call, nested ones included, so it must do its own counting if it needs
    // any.
    if (caches().styleHook) caches().styleHook(flag != 0);
}

} // namespace ornil2
