#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ornil2/documents/PasswordHolder.h"
#include "outside/ornil1/Hash.h"

namespace ornil2 {
namespace {

namespace o1 = outside::ornil1;
using Holder = PasswordHolder;

o1::string t(const char16_t* s) { return o1::string(s); }

// One scripted scenario of the host's calls, step by step.
TEST(PasswordHolderTest, ScriptedScenario) {
    Holder h;
    EXPECT_FALSE(h.NeedLogin());
    EXPECT_FALSE(h.Login(1.0, t(u"x")));
    EXPECT_EQ(h.GetNextPassId(), 0u);
    ASSERT_TRUE(h.Protect(1.0, t(u"first"), t(u"hint one"), false));
    EXPECT_EQ(h.GetPassword(1.0)->GetId(), 0u);
    // Protecting again is refused and keeps password, owner and comment.
    EXPECT_FALSE(h.Protect(1.0, t(u"other"), t(u"hint two"), false));
    EXPECT_TRUE(h.GetPassword(1.0)->CheckPassword(t(u"first")));
    EXPECT_EQ(h.GetPassword(1.0)->GetComment(), t(u"hint one"));
    double owner = 0;
    EXPECT_FALSE(h.GetOwnerSmth(1.0, owner));
    // CanChange of an object without owner: true, nested false.
    EXPECT_TRUE(h.CanChange(1.0, false));
    EXPECT_FALSE(h.CanChange(1.0, true));
    // A wrong password logs nobody in.
    EXPECT_FALSE(h.Login(1.0, t(u"wrong")));
    EXPECT_FALSE(h.LoginLink().has_value());
    // Logged in to the first, protecting a second makes the first its owner.
    ASSERT_TRUE(h.Login(1.0, t(u"first")));
    ASSERT_TRUE(h.Protect(2.0, t(u"second"), t(u""), false));
    EXPECT_EQ(h.GetPassword(2.0)->GetId(), 1u);
    ASSERT_TRUE(h.GetOwnerSmth(2.0, owner));
    EXPECT_EQ(owner, 1.0);
    EXPECT_TRUE(h.CanChange(2.0, false));
    // Protect(key) gives the login's password and owner.
    ASSERT_TRUE(h.Protect(3.0));
    EXPECT_EQ(h.GetPassword(3.0)->GetId(), 0u);
    ASSERT_TRUE(h.GetOwnerSmth(3.0, owner));
    EXPECT_EQ(owner, 1.0);
    ASSERT_TRUE(h.ProtectAs(4.0, 2.0));
    EXPECT_EQ(h.GetPassword(4.0)->GetId(), 1u);
    h.Logout();
    EXPECT_FALSE(h.CanChange(2.0, false));
    // The highest id is given out again after its removal. Object 4 took its model's owner (1), so a login to
    // the model does not reach it; a login to the owner does.
    ASSERT_TRUE(h.Login(2.0, t(u"second")));
    EXPECT_FALSE(h.Unprotect(4.0));
    ASSERT_TRUE(h.Login(1.0, t(u"first")));
    ASSERT_TRUE(h.Unprotect(4.0));
    ASSERT_TRUE(h.Unprotect(2.0, t(u"second")));
    EXPECT_EQ(h.GetPassword(2.0), nullptr);
    EXPECT_EQ(h.GetNextPassId(), 1u);
    h.Logout();
    // The root password opens every object and goes with its last object.
    ASSERT_TRUE(h.Protect(10.0, t(u"root!"), t(u"root hint"), true));
    EXPECT_TRUE(h.RootLink().has_value());
    EXPECT_TRUE(h.TryAccess(1.0, t(u"root!")));
    EXPECT_TRUE(h.TryAccess(3.0, t(u"root!")));
    EXPECT_FALSE(h.TryAccess(3.0, t(u"second")));
    EXPECT_TRUE(h.TryAccess(99.0, t(u"anything")));
    ASSERT_TRUE(h.Login(1.0, t(u"root!")));
    EXPECT_TRUE(h.IsLoginTo(1.0, true));
    EXPECT_FALSE(h.IsLoginTo(10.0, false));  // a root text at another object gives no root rights
    ASSERT_TRUE(h.Login(10.0, t(u"root!")));
    EXPECT_TRUE(h.IsLoginTo(3.0, false));
    EXPECT_TRUE(h.CanChange(3.0, false));
    ASSERT_TRUE(h.Unprotect(10.0, t(u"root!")));
    EXPECT_FALSE(h.RootLink().has_value());
    EXPECT_FALSE(h.IsRootAccess(t(u"root!")));
    h.Logout();
    // Unprotect(key, text) leaves owned objects without owner; Unprotect(key) gives them the owner's owner.
    Holder chain;
    ASSERT_TRUE(chain.Protect(1.0, t(u"a"), t(u""), false));
    ASSERT_TRUE(chain.Login(1.0, t(u"a")));
    ASSERT_TRUE(chain.Protect(2.0, t(u"b"), t(u""), false));
    ASSERT_TRUE(chain.Login(2.0));  // owned by the login: moved without a password
    ASSERT_TRUE(chain.Protect(3.0, t(u"c"), t(u""), false));
    // Object 2 is changed by its owner's login (a login to 2 itself reaches only what 2 owns).
    EXPECT_FALSE(chain.Unprotect(2.0));
    ASSERT_TRUE(chain.Login(1.0, t(u"a")));
    Holder copy = chain;
    ASSERT_TRUE(copy.Unprotect(2.0));
    ASSERT_TRUE(copy.GetOwnerSmth(3.0, owner));
    EXPECT_EQ(owner, 1.0);
    ASSERT_TRUE(chain.Unprotect(2.0, t(u"b")));
    EXPECT_FALSE(chain.GetOwnerSmth(3.0, owner));
    // ChangeProtect while logged in needs no old text; the new text must have 1 to 128 characters.
    ASSERT_TRUE(chain.Login(1.0, t(u"a")));
    EXPECT_TRUE(chain.ChangeProtect(1.0, t(u"new"), t(u"")));
    EXPECT_TRUE(chain.GetPassword(1.0)->CheckPassword(t(u"new")));
    EXPECT_FALSE(chain.ChangeProtect(1.0, t(u""), t(u"")));
    EXPECT_FALSE(chain.ChangeProtect(1.0, o1::string(std::u16string(129, u'x')), t(u"")));
    EXPECT_TRUE(chain.ChangeProtect(1.0, o1::string(std::u16string(128, u'x')), t(u"")));
    chain.Logout();
    EXPECT_FALSE(chain.ChangeProtect(3.0, t(u"z"), t(u"wrong")));
    EXPECT_TRUE(chain.ChangeProtect(3.0, t(u"z"), t(u"c")));
}

std::vector<std::uint8_t> written(const Holder& h, std::int32_t version) {
    o1::membuf buf;
    o1::writer out(buf, version);
    EXPECT_TRUE(h.Write(out));
    return buf.take();
}

bool readBack(const std::vector<std::uint8_t>& bytes, std::int32_t version, Holder& h) {
    o1::membuf buf(bytes.data(), bytes.size());
    o1::reader in(buf, version);
    return h.Read(in);
}

TEST(PasswordHolderTest, StoredFormsByVersion) {
    Holder h;
    ASSERT_TRUE(h.Protect(1.0, t(u"Secret-Пароль"), t(u"my hint"), true));
    ASSERT_TRUE(h.Login(1.0, t(u"Secret-Пароль")));
    ASSERT_TRUE(h.Protect(2.0, t(u"two"), t(u""), false));
    h.Logout();
    // The container holds the hash and the comment, never the text's bytes.
    const std::vector<std::uint8_t> full = written(h, 0x0D001016);
    const std::u16string secret = u"Secret-Пароль";
    const auto* secretBytes = reinterpret_cast<const std::uint8_t*>(secret.data());
    EXPECT_EQ(std::search(full.begin(), full.end(), secretBytes, secretBytes + secret.size() * 2), full.end());
    const std::uint32_t hash = o1::HashStr(secret.c_str());
    const std::uint8_t hashBytes[] = {std::uint8_t(hash), std::uint8_t(hash >> 8), std::uint8_t(hash >> 16),
                                      std::uint8_t(hash >> 24)};
    EXPECT_NE(std::search(full.begin(), full.end(), std::begin(hashBytes), std::end(hashBytes)), full.end());
    Holder back;
    ASSERT_TRUE(readBack(full, 0x0D001016, back));
    EXPECT_TRUE(back == h);
    EXPECT_TRUE(back.RootLink().has_value());
    EXPECT_TRUE(back.TryAccess(2.0, t(u"Secret-Пароль")));
    double owner = 0;
    EXPECT_TRUE(back.GetOwnerSmth(2.0, owner));
    // Up to 0x0C00003C no owner keys; below 0x0C000046 no root.
    Holder old;
    ASSERT_TRUE(readBack(written(h, 0x0C00003C), 0x0C00003C, old));
    EXPECT_FALSE(old.GetOwnerSmth(2.0, owner));
    EXPECT_FALSE(old.RootLink().has_value());
    EXPECT_FALSE(old == h);
    Holder noRoot;
    ASSERT_TRUE(readBack(written(h, 0x0C000045), 0x0C000045, noRoot));
    EXPECT_TRUE(noRoot.GetOwnerSmth(2.0, owner));
    EXPECT_FALSE(noRoot.RootLink().has_value());
    // A damaged stream fails and keeps what was read.
    std::vector<std::uint8_t> cut(full.begin(), full.end() - 5);
    Holder damaged;
    EXPECT_FALSE(readBack(cut, 0x0D001016, damaged));
    EXPECT_EQ(damaged.Passwords().size(), 2u);
}

TEST(PasswordHolderTest, AnOwnerLoopOfADamagedStreamEndsFalse) {
    // Two links that own each other, written by hand in the stored form.
    o1::membuf buf;
    o1::writer out(buf, 0x0D001016);
    out << std::uint32_t(1) << std::uint32_t(0) << static_cast<unsigned long>(1234) << o1::string(u"");
    out << std::uint32_t(2) << 1.0 << std::uint32_t(0) << 2.0 << 2.0 << std::uint32_t(0) << 1.0;
    out << false;
    std::vector<std::uint8_t> bytes = buf.take();
    Holder h;
    ASSERT_TRUE(readBack(bytes, 0x0D001016, h));
    EXPECT_FALSE(h.CanChange(1.0, false));  // no login
    Holder logged = h;
    // A login to an object outside the loop: the walk ends, false.
    o1::membuf buf2;
    o1::writer out2(buf2, 0x0D001016);
    out2 << std::uint32_t(1) << std::uint32_t(0) << static_cast<unsigned long>(o1::HashStr(u"k")) << o1::string(u"");
    out2 << std::uint32_t(3) << 1.0 << std::uint32_t(0) << 2.0 << 2.0 << std::uint32_t(0) << 1.0 << 5.0
         << std::uint32_t(0) << 1e137;
    out2 << false;
    bytes = buf2.take();
    Holder loop;
    ASSERT_TRUE(readBack(bytes, 0x0D001016, loop));
    ASSERT_TRUE(loop.Login(5.0, t(u"k")));
    EXPECT_FALSE(loop.CanChange(1.0, false));
    EXPECT_FALSE(loop.CanChange(2.0, true));
}

TEST(PasswordHolderTest, CopiesAndEquality) {
    Holder a, b;
    ASSERT_TRUE(a.Protect(1.0, t(u"p"), t(u"c"), false));
    ASSERT_TRUE(b.Protect(1.0, t(u"q"), t(u"d"), false));
    EXPECT_TRUE(a == b);  // ids and keys, not hashes
    Holder c = a;
    EXPECT_TRUE(c == a);
    ASSERT_TRUE(c.Login(1.0, t(u"p")));
    EXPECT_FALSE(c == a);
    Holder d;
    d = c;
    EXPECT_TRUE(d.IsLoginTo(1.0, true));
    ASSERT_TRUE(b.Protect(2.0, t(u"r"), t(u""), true));
    Holder e;
    ASSERT_TRUE(e.Protect(1.0, t(u"p"), t(u""), false));
    ASSERT_TRUE(e.Protect(2.0, t(u"r"), t(u""), false));
    EXPECT_FALSE(b == e);  // a root and none
}

} // namespace
} // namespace ornil2
