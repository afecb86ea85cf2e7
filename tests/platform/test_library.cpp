// The library loader: Windows libraries are not found here unless a
// location is given for them; entry points resolve by name.
#include <gtest/gtest.h>

#include "platform/Library.h"

namespace platform {
namespace {

TEST(Library, WindowsLibrariesAreNotFound) {
  for (const char* name : {"uxtheme.dll", "UXTHEME.DLL", "kernel32.dll"}) EXPECT_EQ(LoadLibrary(name), nullptr) << name;
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  EXPECT_EQ(LoadLibrary("/no/such/library.so"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(GetProcAddress(nullptr, "IsAppThemed"), nullptr);
}

TEST(Library, ALocationRedirectsAName) {
  SetLibraryLocation("uxtheme.dll", FAKE_UXTHEME_PATH);
  HMODULE module = LoadLibrary("uxtheme.dll");
  SetLibraryLocation("uxtheme.dll", "");
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "IsAppThemed"), nullptr);
  EXPECT_EQ(GetProcAddress(module, "NoSuchEntryPoint"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(LoadLibrary("uxtheme.dll"), nullptr);
}

} // namespace
} // namespace platform
