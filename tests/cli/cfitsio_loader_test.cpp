// A missing cfitsio is a message for the user, not a crash at the first FITS call.
#include "cli/cfitsio_loader.h"

#include <gtest/gtest.h>

#include <string>

namespace slx {
namespace {

TEST(CfitsioLoader, AMissingLibraryIsNamedInTheMessage) {
  std::string error;
  EXPECT_EQ(OpenCfitsio("libcfitsio-not-installed.so.0", error), nullptr);
  EXPECT_NE(error.find("cfitsio library"), std::string::npos) << error;
  EXPECT_NE(error.find("libcfitsio-not-installed.so.0"), std::string::npos) << error;
  // The package recommends cfitsio only: the message says what to install.
  EXPECT_NE(error.find(std::string("install the package ") + kCfitsioPackage), std::string::npos)
      << error;
  EXPECT_EQ(std::string(kCfitsioPackage).rfind("libcfitsio", 0), 0u) << kCfitsioPackage;
}

TEST(CfitsioLoader, TheInstalledLibraryOpens) {
  std::string error;
  EXPECT_NE(OpenCfitsio(kCfitsioLibrary, error), nullptr) << error;
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace slx
