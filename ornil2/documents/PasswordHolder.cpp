/*
 * Keeps two vectors in ascending order, passwords by id and links by object key, and finds entries
 * in both by binary search. A link joins a key to a password id, so several objects can share one
 * password, and removing the last link or root reference to a password removes the password too.
 * Login copies a link into login_; later calls judge rights from that copy, the chain of owners
 * and root_. Read and Write carry passwords, links and, in newer streams, the root, while the
 * login stays in memory.
 */
#include "ornil2/documents/PasswordHolder.h"

#include <algorithm>
#include <utility>

#include "outside/ornil1/Hash.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

namespace {

// Stream versions: owner keys above the first, the root from the second on.
constexpr std::int32_t kOwnerVersion = 0x0C00003C;
constexpr std::int32_t kRootVersion = 0x0C000046;

void readLink(o1::reader& in, PasswordHolder::Link& link) {
    in >> link.key >> link.passwordId;
    // Older streams have no owner field, so the link must say kNoOwner before the version is
    // checked.
    link.owner = PasswordHolder::kNoOwner;
    if (in.version() > kOwnerVersion) in >> link.owner;
}

void writeLink(o1::writer& out, const PasswordHolder::Link& link) {
    out << link.key << link.passwordId;
    // Must stay the same condition as in readLink, or the reader would take the next field for an
    // owner.
    if (out.version() > kOwnerVersion) out << link.owner;
}

} // namespace

// ---- one password ----

bool PasswordHolder::Password::CheckSpelling(const o1::string& text) {
    return text.length() >= 1 && text.length() <= 128;
}

std::uint32_t PasswordHolder::Password::Encript(const o1::string& text) { return o1::HashStr(text.c_str()); }

bool PasswordHolder::Password::SetPassword(const o1::string& text) {
    if (!CheckSpelling(text)) return false;
    hash_ = Encript(text);
    return true;
}

// An empty password, one whose hash is 0, takes the new text without a check of the old one; the
// new text must pass CheckSpelling in both cases.
bool PasswordHolder::Password::SetPassword(const o1::string& newText, const o1::string& oldText) {
    if (!IsEmpty() && !CheckPassword(oldText)) return false;
    return SetPassword(newText);
}

void PasswordHolder::Password::Read(o1::reader& in) {
    // The hash travels as unsigned long, the type Write puts out, and is cut back to the 32 bits
    // kept in memory.
    unsigned long hash = 0;
    in >> id_ >> hash >> comment_;
    hash_ = std::uint32_t(hash);
}

void PasswordHolder::Password::Write(o1::writer& out) const {
    out << id_ << static_cast<unsigned long>(hash_) << comment_;
}

// ---- the holder ----

void PasswordHolder::Assign(const PasswordHolder& other) {
    // In a self-assignment the clear below would destroy the source.
    if (&other == this) return;
    passwords_.clear();
    // Each password becomes a new object, so the holders share none. Links name passwords by id,
    // not by address, and therefore stay right in the copy.
    for (const auto& p : other.passwords_) passwords_.push_back(std::unique_ptr<Password>(new Password(*p)));
    links_ = other.links_;
    login_ = other.login_;
    root_ = other.root_;
}

// Compares password ids, link keys and the keys of login and root. Holders that differ just in a
// hash, a comment, or a link's owner or password id still compare equal.
bool PasswordHolder::operator==(const PasswordHolder& other) const {
    const auto sameKey = [](const std::optional<Link>& a, const std::optional<Link>& b) {
        return a.has_value() == b.has_value() && (!a || a->key == b->key);
    };
    if (!sameKey(login_, other.login_) || !sameKey(root_, other.root_)) return false;
    if (passwords_.size() != other.passwords_.size() || links_.size() != other.links_.size()) return false;
    for (std::size_t i = 0; i < passwords_.size(); ++i)
        if (passwords_[i]->id_ != other.passwords_[i]->id_) return false;
    for (std::size_t i = 0; i < links_.size(); ++i)
        if (links_[i].key != other.links_[i].key) return false;
    return true;
}

// Gives the link's index, or -1. With keys 2, 5 and 9, a search for 5 gives 1; a search for 6
// stops at 9, which is not equal, and gives -1.
int PasswordHolder::findLink(double key) const {
    auto it = std::lower_bound(links_.begin(), links_.end(), Link(key));
    return it != links_.end() && it->key == key ? int(it - links_.begin()) : -1;
}

int PasswordHolder::findPassword(std::uint32_t id) const {
    auto it = std::lower_bound(passwords_.begin(), passwords_.end(), id,
                               [](const std::unique_ptr<Password>& p, std::uint32_t v) { return p->id_ < v; });
    return it != passwords_.end() && (*it)->id_ == id ? int(it - passwords_.begin()) : -1;
}

// Inserting at the lower bound keeps the order that findLink needs. A key already present is not
// refused here, so callers check with findLink first.
void PasswordHolder::insertLink(const Link& link) {
    links_.insert(std::lower_bound(links_.begin(), links_.end(), link), link);
}

void PasswordHolder::insertPassword(std::unique_ptr<Password> password) {
    auto at = std::lower_bound(passwords_.begin(), passwords_.end(), password->id_,
                               [](const std::unique_ptr<Password>& p, std::uint32_t v) { return p->id_ < v; });
    passwords_.insert(at, std::move(password));
}

// Goes from key to link to password id to password. A link whose password is missing gives null
// with linkIndex set and passwordIndex -1.
const PasswordHolder::Password* PasswordHolder::GetPassword(double key, int* linkIndex, int* passwordIndex) const {
    if (linkIndex) *linkIndex = -1;
    if (passwordIndex) *passwordIndex = -1;
    const int l = findLink(key);
    if (l < 0) return nullptr;
    if (linkIndex) *linkIndex = l;
    const int p = findPassword(links_[std::size_t(l)].passwordId);
    if (p < 0) return nullptr;
    if (passwordIndex) *passwordIndex = p;
    return passwords_[std::size_t(p)].get();
}

PasswordHolder::Password* PasswordHolder::GetPassword(double key, int* linkIndex, int* passwordIndex) {
    return const_cast<Password*>(std::as_const(*this).GetPassword(key, linkIndex, passwordIndex));
}

// The last password has the largest id, so ids 0, 1 and 4 give 5. Gaps are not filled, but the id
// of a removed last password is given out again.
std::uint32_t PasswordHolder::GetNextPassId() const { return passwords_.empty() ? 0 : passwords_.back()->id_ + 1; }

std::unique_ptr<PasswordHolder::Password> PasswordHolder::CreateNewPassword(const o1::string& text,
                                                                            const o1::string& comment) {
    return std::unique_ptr<Password>(new Password(text, comment));
}

bool PasswordHolder::IsPassUsed(std::uint32_t id) const {
    if (root_ && root_->passwordId == id) return true;
    return std::any_of(links_.begin(), links_.end(), [id](const Link& l) { return l.passwordId == id; });
}

// The caller must drop its own link or root reference first, since IsPassUsed counts both.
void PasswordHolder::removePasswordIfUnused(std::uint32_t id) {
    if (IsPassUsed(id)) return;
    const int p = findPassword(id);
    if (p >= 0) passwords_.erase(passwords_.begin() + p);
}

// Makes a new password even when another has the same text, and records the object logged in to as
// the owner. Returns false when the key already has a link.
bool PasswordHolder::Protect(double key, const o1::string& text, const o1::string& comment, bool root) {
    if (findLink(key) >= 0) return false;
    std::unique_ptr<Password> password = CreateNewPassword(text, comment);
    const std::uint32_t id = GetNextPassId();
    password->SetId(id);
    const Link link(key, id, login_ ? login_->key : kNoOwner);
    insertPassword(std::move(password));
    insertLink(link);
    if (root) {
        if (root_) {
            const std::uint32_t old = root_->passwordId;
            // Cleared before the check, or the old root itself would count as a use. The old
            // password stays if a link still needs it.
            root_.reset();
            removePasswordIfUnused(old);
        }
        root_ = link;
    }
    return true;
}

// Gives the object the password of the login and makes the login object its owner. With nobody
// logged in nothing is added, yet the result is true; false means the key was already linked.
bool PasswordHolder::Protect(double key) {
    if (findLink(key) >= 0) return false;
    if (!login_) return true;
    insertLink(Link(key, login_->passwordId, login_->key));
    return true;
}

// The new link takes the model's password and also its owner, so both objects become siblings. An
// unprotected model adds nothing and gives true.
bool PasswordHolder::ProtectAs(double key, double modelKey) {
    if (findLink(key) >= 0) return false;
    const int model = findLink(modelKey);
    if (model < 0) return true;
    const Link& m = links_[std::size_t(model)];
    insertLink(Link(key, m.passwordId, m.owner));
    return true;
}

// Say A is owned by B, B by C, and the login is C. The first step finds owner B and moves up, the
// second finds owner C and gives true. An object without an owner gives true when asked with
// nested false, even without a login; once the walk has moved up, reaching an unowned object gives
// false.
bool PasswordHolder::CanChange(double key, bool nested) const {
    // Each step goes one owner up; more steps than links means the owners form a loop.
    for (std::size_t step = 0; step <= links_.size(); ++step) {
        const int l = findLink(key);
        if (l < 0 || links_[std::size_t(l)].owner == kNoOwner) return !nested;
        if (!login_) return false;
        if (IsRootAccess(*login_)) return true;
        const double owner = links_[std::size_t(l)].owner;
        if (owner == login_->key) return true;
        key = owner;
        nested = true;
    }
    return false;
}

bool PasswordHolder::GetOwnerSmth(double key, double& owner) const {
    const int l = findLink(key);
    if (l < 0 || links_[std::size_t(l)].owner == kNoOwner) return false;
    owner = links_[std::size_t(l)].owner;
    return true;
}

// Hands the objects owned by key to key's own owner, or to nobody if key has no owner or no link.
// The result thus depends on whether key's link is still in links_.
void PasswordHolder::ClearOwner(double key) {
    double newOwner = kNoOwner;
    if (!GetOwnerSmth(key, newOwner)) newOwner = kNoOwner;
    for (Link& link : links_)
        if (link.owner != kNoOwner && link.owner == key) link.owner = newOwner;
}

void PasswordHolder::cleanRoot() {
    if (!root_) return;
    const Link root = *root_;
    // The root lives only while some link uses its password. root_ must be empty when
    // removePasswordIfUnused runs, as it would otherwise keep the password.
    root_.reset();
    if (std::any_of(links_.begin(), links_.end(), [&](const Link& l) { return l.passwordId == root.passwordId; })) {
        root_ = root;
        return;
    }
    removePasswordIfUnused(root.passwordId);
}

bool PasswordHolder::Unprotect(double key, const o1::string& text) {
    int l = -1;
    const Password* password = GetPassword(key, &l);
    if (!password) return false;
    if (!CanChange(key, false)) return false;
    if (!password->CheckPassword(text) && !IsRootAccess(text)) return false;
    const std::uint32_t id = password->id_;
    links_.erase(links_.begin() + l);
    // The link is already erased, so no owner is found and the objects that key owned become
    // unowned.
    ClearOwner(key);
    removePasswordIfUnused(id);
    cleanRoot();
    return true;
}

// Asks for no text: a login of some kind and a true CanChange are enough.
bool PasswordHolder::Unprotect(double key) {
    const int l = findLink(key);
    if (!login_ || l < 0) return false;
    if (!CanChange(key, false)) return false;
    // Runs while the link is still in place, so the objects that key owned pass to key's owner.
    ClearOwner(key);
    const std::uint32_t id = links_[std::size_t(l)].passwordId;
    links_.erase(links_.begin() + l);
    removePasswordIfUnused(id);
    cleanRoot();
    return true;
}

// A login to this object or to the root password spares the old text. The change reaches every
// object linked to the same password.
bool PasswordHolder::ChangeProtect(double key, const o1::string& newText, const o1::string& oldText) {
    Password* password = GetPassword(key);
    if (!password) return false;
    if (!CanChange(key, false)) return false;
    if (IsLoginTo(key, false)) return password->SetPassword(newText);
    return password->SetPassword(newText, oldText);
}

bool PasswordHolder::Login(double key, const o1::string& text) {
    if (passwords_.empty()) return false;
    // The earlier login ends before the text is checked, so a failed attempt leaves nobody logged
    // in.
    Logout();
    int l = -1;
    const Password* password = GetPassword(key, &l);
    if (!password) return false;
    if (!password->CheckPassword(text) && !IsRootAccess(text)) return false;
    login_ = links_[std::size_t(l)];
    return true;
}

// Moves the login to another object without a text, when both share a password, the login has root
// access, or the owner chain leads to it. Passing nested as true makes an unowned object fail that
// last test. A refusal keeps the current login.
bool PasswordHolder::Login(double key) {
    if (!login_) return false;
    int l = -1;
    const Password* password = GetPassword(key, &l);
    if (!password) return false;
    const Link& link = links_[std::size_t(l)];
    if (login_->passwordId != link.passwordId && !IsRootAccess(*login_) && !CanChange(key, true)) return false;
    const Link copy = link;
    Logout();
    login_ = copy;
    return true;
}

bool PasswordHolder::IsLoginTo(double key, bool strict) const {
    if (!login_) return false;
    return login_->key == key || (!strict && IsRootAccess(*login_));
}

// An object without a link opens to any text; a link whose password is missing opens to the root
// text alone.
bool PasswordHolder::TryAccess(double key, const o1::string& text) const {
    const Password* password = GetPassword(key);
    if (findLink(key) < 0) return true;
    return (password && password->CheckPassword(text)) || IsRootAccess(text);
}

bool PasswordHolder::TryChange(double key, const o1::string& text) const {
    return CanChange(key, false) && TryAccess(key, text);
}

bool PasswordHolder::IsRootAccess(const o1::string& text) const {
    if (!root_) return false;
    const int p = findPassword(root_->passwordId);
    return p >= 0 && passwords_[std::size_t(p)]->CheckPassword(text);
}

// Appends entries in stream order without sorting, so it needs an empty holder and a stream in the
// ascending order that Write puts out.
bool PasswordHolder::Read(o1::reader& in) {
    std::uint32_t count = o1::ReadCOUNT(in, true);
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        std::unique_ptr<Password> p(new Password());
        p->Read(in);
        if (!in.good()) break;
        passwords_.push_back(std::move(p));
    }
    if (!in.good()) return false;
    count = o1::ReadCOUNT(in, true);
    for (std::uint32_t i = 0; i < count && in.good(); ++i) {
        Link link;
        readLink(in, link);
        // A link cut short by the end of the stream is not kept.
        if (in.good()) links_.push_back(link);
    }
    if (in.good() && in.version() >= kRootVersion) {
        bool hasRoot = false;
        in >> hasRoot;
        if (in.good() && hasRoot) {
            Link root;
            readLink(in, root);
            if (in.good()) root_ = root;
        }
    }
    return in.good();
}

bool PasswordHolder::Write(o1::writer& out) const {
    out << std::uint32_t(passwords_.size());
    for (const auto& p : passwords_) p->Write(out);
    out << std::uint32_t(links_.size());
    for (const Link& link : links_) writeLink(out, link);
    if (out.version() >= kRootVersion) {
        // The flag tells Read whether a root link follows.
        out << root_.has_value();
        if (root_) writeLink(out, *root_);
    }
    return out.good();
}

} // namespace ornil2
