/*
 * Gives each test its own empty host root, a folder named with a fresh GUID under the system's
 * temporary directory, and clears the host's records and injected failures before the test runs.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GSRoot/Guid.hpp"
#include "Host/detail/HostLog.hpp"
#include "InputOutput/FileSystem.hpp"

namespace vhost::testing {

// A fresh host root folder per test, with the host's records and injected failures cleared.
class TempRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("vessik-test-" + GS::Guid::Generate().ToUniString().ToUtf8());
        std::filesystem::create_directories(root_);
        IO::FileSystem::SetRoot(root_);
        ClearAllRecorded();
        ClearInjectedFailures();
    }

    void TearDown() override {
        ClearInjectedFailures();
        // The error_code form keeps a folder that cannot be removed from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

}  // namespace vhost::testing
