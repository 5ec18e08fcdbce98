// The shared library as callers load it: exactly its C functions are visible, and they answer without a session.
#include "pelorin.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace {

// The C entry points that must resolve by name in the loaded library.
const char *const kExports[] = {"Sms_Proxy", "Sms_UseGateway", "Sms_Connect", "Sms_DisConnect", "Sms_Send", "Sms_Send2",
    "Sms_Send3", "Sms_SendEx", "Sms_SendEx2", "Sms_SendEx3", "Sms_SendLong", "Sms_Get", "Sms_Get2", "Sms_Get3",
    "Sms_Status", "Sms_KYSms", "Sms_GetCM", "Sms_GetMaxLen", "Sms_SetCMLocation", "Sms_isAword", "Sms_isRTX",
    "Sms_ChangePasswd", "Sms_CancelSms", "Sms_Peek3", "Sms_Consume"};

} // namespace

TEST(Library, ExportsItsFunctionsAndNothingElse)
{
    // RTLD_NOLOAD returns a handle only when the library is already in the process, which happens
    // here because the test binary is linked against it. dlclose drops the reference this adds.
    void *lib = dlopen("libPelorin.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char *name : kExports)
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // Two internal C++ symbols in mangled form. Finding neither shows that the library's internals
    // are not exported.
    for (const char *hidden :
        {"_ZN7pelorin7sessionEv", "_ZN7pelorin11des_encryptERKSt5arrayIhLm8EES3_NS_10DesFlavourE"})
        EXPECT_EQ(dlsym(lib, hidden), nullptr) << hidden;
    dlclose(lib);
}

TEST(Library, AnswersWithoutASession)
{
    // With no session, getters return -1 and leave buffers and id unchanged. Sms_SetCMLocation
    // echoes its argument, and a proxy type of 9 is refused with -7. Connect with a null host
    // fails with -1, and disconnecting with nothing open still returns 0.
    char phone[32] = "untouched", text[256] = "untouched", time[32] = "untouched", sig[32] = "untouched";
    int id = 42;
    EXPECT_EQ(Sms_Get(phone, text, time), -1);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(Sms_Peek3(nullptr, nullptr, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(Sms_GetMaxLen(), -1);
    EXPECT_EQ(Sms_GetCM(sig), -1);
    EXPECT_EQ(Sms_Send3(nullptr, nullptr, nullptr, nullptr, &id), -1);
    EXPECT_EQ(id, 42);
    EXPECT_EQ(Sms_SetCMLocation(3), 3);
    EXPECT_EQ(Sms_isAword(), 0);
    EXPECT_EQ(Sms_isRTX(), 0);
    EXPECT_EQ(Sms_Proxy(9, "bad host", 1080, nullptr, nullptr), -7);
    EXPECT_EQ(Sms_Proxy(0, nullptr, 1080, nullptr, nullptr), 0);
    EXPECT_EQ(Sms_Connect(nullptr, 1, nullptr, nullptr, 1, nullptr), -1) << "an empty host does not resolve";
    EXPECT_EQ(Sms_DisConnect(), 0);
}
