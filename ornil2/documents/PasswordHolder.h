#pragma once
// The passwords that protect objects inside one document. The host names each protectable object by
// a 64-bit floating-point key; the holder records which password guards which object, which
// protected object owns another (nested protection), the root password that opens every object, and
// the object the user is logged in to.
//
// No password text is kept or stored: a password is the 32-bit HashStr of the typed text and the
// hint comment the user gives. The protection is advisory only: an unsalted 32-bit hash is found by
// trying texts, and any text of the same hash opens the object. The document format fixes this form.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "outside/ornil1/Stream.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

class PasswordHolder {
public:
    static constexpr double kNoOwner = 1e137;
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    class Password {
    public:
        std::uint32_t GetId() const { return id_; }
        bool IsEmpty() const { return hash_ == 0; }
        const outside::ornil1::string& GetComment() const { return comment_; }
        void Setcomment(const outside::ornil1::string& comment) { comment_ = comment; }
        // 1 to 128 characters.
        static bool CheckSpelling(const outside::ornil1::string& text);
        static std::uint32_t Encript(const outside::ornil1::string& text);
        bool CheckPassword(const outside::ornil1::string& text) const { return Encript(text) == hash_; }
        bool DeletePassword(const outside::ornil1::string& text) const { return CheckPassword(text); }
        // When the password is empty or the old text checks: the new text (1 to 128 characters).
        bool SetPassword(const outside::ornil1::string& newText, const outside::ornil1::string& oldText);
        std::uint32_t Hash() const { return hash_; }
        friend bool operator==(const Password& a, const Password& b) { return a.id_ == b.id_; }
        friend bool operator<(const Password& a, const Password& b) { return a.id_ < b.id_; }

    private:
        friend class PasswordHolder;
        Password() = default;
        explicit Password(std::uint32_t id) : id_(id) {}
        Password(const outside::ornil1::string& text, const outside::ornil1::string& comment)
            : hash_(Encript(text)), comment_(comment) {}
        void SetId(std::uint32_t id) { id_ = id; }
        bool SetPassword(const outside::ornil1::string& text);
        void Read(outside::ornil1::reader& in);
        void Write(outside::ornil1::writer& out) const;

        std::uint32_t id_ = kNoId;
        std::uint32_t hash_ = 0;
        outside::ornil1::string comment_;
    };

    struct Link {
        double key = kNoOwner;
        std::uint32_t passwordId = kNoId;
        double owner = kNoOwner;
        Link() = default;
        explicit Link(double k) : key(k) {}
        Link(double k, std::uint32_t id, double o) : key(k), passwordId(id), owner(o) {}
        friend bool operator==(const Link& a, const Link& b) { return a.key == b.key; }
        friend bool operator<(const Link& a, const Link& b) { return a.key < b.key; }
    };

    PasswordHolder() = default;
    PasswordHolder(const PasswordHolder& other) { Assign(other); }
    PasswordHolder& operator=(const PasswordHolder& other) {
        Assign(other);
        return *this;
    }
    ~PasswordHolder() { Logout(); }
    void Assign(const PasswordHolder& other);
    bool operator==(const PasswordHolder& other) const;

    bool NeedLogin() const { return !passwords_.empty(); }
    // The password guarding the object, or null; the indices (when given) are -1 or the places found.
    const Password* GetPassword(double key, int* linkIndex = nullptr, int* passwordIndex = nullptr) const;
    Password* GetPassword(double key, int* linkIndex = nullptr, int* passwordIndex = nullptr);
    std::uint32_t GetNextPassId() const;

    bool Protect(double key, const outside::ornil1::string& text, const outside::ornil1::string& comment, bool root);
    bool Protect(double key);
    bool ProtectAs(double key, double modelKey);
    bool Unprotect(double key, const outside::ornil1::string& text);
    bool Unprotect(double key);
    bool ChangeProtect(double key, const outside::ornil1::string& newText, const outside::ornil1::string& oldText);
    bool Login(double key, const outside::ornil1::string& text);
    bool Login(double key);
    void Logout() { login_.reset(); }
    bool IsLoginTo(double key, bool strict) const;
    bool TryAccess(double key, const outside::ornil1::string& text) const;
    bool TryChange(double key, const outside::ornil1::string& text) const;
    // The ownership rule; a chain of owners longer than the links (a loop of a damaged stream) is false.
    bool CanChange(double key, bool nested) const;
    bool IsRootAccess(const outside::ornil1::string& text) const;
    bool GetOwnerSmth(double key, double& owner) const;

    bool Read(outside::ornil1::reader& in);
    bool Write(outside::ornil1::writer& out) const;

    // What the holder keeps (for the host's lists and the tests).
    const std::vector<std::unique_ptr<Password>>& Passwords() const { return passwords_; }
    const std::vector<Link>& Links() const { return links_; }
    const std::optional<Link>& LoginLink() const { return login_; }
    const std::optional<Link>& RootLink() const { return root_; }

protected:
    bool IsRootAccess(const Link& link) const { return root_ && root_->passwordId == link.passwordId; }
    void ClearOwner(double key);
    bool IsPassUsed(std::uint32_t id) const;
    static std::unique_ptr<Password> CreateNewPassword(const outside::ornil1::string& text,
                                                       const outside::ornil1::string& comment);

private:
    int findLink(double key) const;
    int findPassword(std::uint32_t id) const;
    void insertLink(const Link& link);
    void insertPassword(std::unique_ptr<Password> password);
    void removePasswordIfUnused(std::uint32_t id);
    void cleanRoot();

    std::vector<std::unique_ptr<Password>> passwords_;
    std::vector<Link> links_;
    std::optional<Link> login_;
    std::optional<Link> root_;
};

} // namespace ornil2
