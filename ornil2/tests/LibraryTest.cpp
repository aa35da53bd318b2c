#include <dlfcn.h>
#include <gtest/gtest.h>

// The host loads the library, starts it, reads the registered message and unloads it again.
TEST(Ornil2Library, LoadsStartsAndStops) {
    void* lib = ::dlopen(ORNIL2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    auto init = reinterpret_cast<int (*)()>(::dlsym(lib, "Ornil2Init"));
    auto shutdown = reinterpret_cast<void (*)()>(::dlsym(lib, "Ornil2Shutdown"));
    auto message = reinterpret_cast<unsigned (*)()>(::dlsym(lib, "Ornil2RegisterFileMessage"));
    ASSERT_TRUE(init && shutdown && message);
    EXPECT_EQ(message(), 0u);
    EXPECT_EQ(init(), 1);
    EXPECT_GE(message(), 0xC000u);
    shutdown();
    EXPECT_EQ(message(), 0u);
    EXPECT_EQ(::dlclose(lib), 0);
}
