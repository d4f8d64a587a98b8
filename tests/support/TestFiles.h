#pragma once

// What the tests that write files share: a folder of the running test's own,
// and a file's bytes as they are.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <unistd.h>

// The whole content of a file, byte for byte; "" for a file that cannot be read.
inline std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Gives every test `folder`: empty at its start and removed at its end,
// named after the test and this process, since other checkouts may run the
// same tests at the same time.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() / ("tonalis1-" + std::string(test->test_suite_name()) + "-" +
                                                           std::to_string(::getpid()) + "-" + test->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // What the folder holds, hidden files too, not counting what is inside folders in it.
    int filesInFolder() const
    {
        return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
    }

    std::filesystem::path folder;
};
