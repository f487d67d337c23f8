// The computer's name that the cloud rows and the group sessions carry:
// "ComputerName" of the configuration keeps two installations on one
// machine apart.

#include "app/program/computer_name.h"
#include "foundation/string_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallationComputerName, TheConfiguredNameWinsOverTheHostsName) {
  TConfigList config;
  EXPECT_EQ(installationComputerName(config), TStringUtils::getComputerName());
  config.storeStringValue("ComputerName", "  ");
  EXPECT_EQ(installationComputerName(config), TStringUtils::getComputerName()) << "a blank name counts as none";
  config.storeStringValue("ComputerName", " PC-B ");
  EXPECT_EQ(installationComputerName(config), "PC-B");
}

}  // namespace
