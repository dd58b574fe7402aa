// The DLL's file properties carry the version the header states.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "voveved.h"

// The version is read from the file's resource, so the DLL is not loaded. ASSERT guards the steps
// whose output later lines dereference, and EXPECT lets the remaining fields report together.
TEST(VersionResource, FilePropertiesMatchTheHeader) {
    const char* dll = "voveved.dll";
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(dll, &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(dll, 0, size, info.data()));

    // fixed, and text further down, point into info, so the buffer must outlive them.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    // Each DWORD packs two 16-bit parts: 1.2.3 gives ms 0x00010002 and ls 0x00030000, so the
    // fourth part must be zero.
    const DWORD ms = (VOVEVED_VERSION_MAJOR << 16) | VOVEVED_VERSION_MINOR;
    const DWORD ls = VOVEVED_VERSION_PATCH << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, ls);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, ls);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));

    for (const char* key : {"FileVersion", "ProductVersion"}) {
        char* text = nullptr;
        std::string path = std::string("\\StringFileInfo\\040904B0\\") + key;
        ASSERT_TRUE(
            VerQueryValueA(info.data(), path.c_str(), reinterpret_cast<void**>(&text), &length))
            << key;
        EXPECT_STREQ(text, VOVEVED_VERSION_STRING) << key;
    }
}
