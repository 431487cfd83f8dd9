// The shell's answers for features this build does not have: every request
// a user makes is answered, so a later press is never mistaken for success.
#include "host/services.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts overlapping matches, since each search restarts one byte past the previous match: "aa" is
// found twice in "aaa".
int count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(HostServices, EverySaveLoadAndMenuRequestIsAnsweredWithoutTheFeature) {
  // A default record installs no service, so each host_ call below falls back to printing a line
  // on stderr and returning 0.
  g_host_services = HostServices{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(host_native_save("native_save_1.bin"), 0);
  EXPECT_EQ(host_native_save("native_save_2.bin"), 0);
  EXPECT_EQ(host_native_load("native_save_3.bin"), 0);
  EXPECT_EQ(host_slot_menu_open(), 0);
  EXPECT_EQ(host_rewind_menu_open(), 0);
  // Asked twice, to show that every request is answered and not only the first; the count of 2
  // below checks it.
  EXPECT_EQ(host_rewind_menu_open(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(err, "[SAVE] save states are not available in this build; native_save_1.bin not saved\n"), 1) << err;
  EXPECT_EQ(count(err, "native_save_2.bin not saved\n"), 1) << err;
  EXPECT_EQ(count(err, "[LOAD] save states are not available in this build; native_save_3.bin not loaded\n"), 1) << err;
  EXPECT_EQ(count(err, "[SAVE] the save-slot menu is not available in this build\n"), 1) << err;
  EXPECT_EQ(count(err, "[rewind] the rewind menu is not available in this build\n"), 2) << err;
}

// Returns 1, so a result of 1 can only have come from this service and not from the fallback's 0.
int fake_save(const char*) { return 1; }

TEST(HostServices, AnInstalledServiceIsCalledInstead) {
  g_host_services = HostServices{};
  g_host_services.native_save = &fake_save;
  testing::internal::CaptureStderr();
  EXPECT_EQ(host_native_save("native_save_4.bin"), 1);
  // An empty stderr shows that the fallback's message is not printed once a service is installed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  g_host_services = HostServices{};
}

}  // namespace
