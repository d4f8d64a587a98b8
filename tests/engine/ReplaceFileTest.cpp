#include "ReplaceFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

class ReplaceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("replace-file-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string contentOf(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int filesInFolder() { return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator())); }

    fs::path folder;
};

TEST_F(ReplaceFileTest, ReplacesTheTargetWholeAndLeavesNoTemporaryFile)
{
    const fs::path target = folder / "design.tnw";
    writeFileReplacing(target, "old content that is longer");
    writeFileReplacing(target, "new");
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(filesInFolder(), 1);
}

TEST_F(ReplaceFileTest, AFailureNamesTheFileAndLeavesEverythingAsItWas)
{
    const fs::path missingFolder = folder / "missing" / "design.tnw";
    try {
        writeFileReplacing(missingFolder, "x");
        FAIL() << "wrote into a folder that does not exist";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(missingFolder.string()), std::string::npos) << error.what();
    }
    const fs::path aFolder = folder / "taken";
    fs::create_directory(aFolder);
    EXPECT_THROW(writeFileReplacing(aFolder, "x"), FileError);
    EXPECT_TRUE(fs::is_directory(aFolder));
    EXPECT_EQ(filesInFolder(), 1) << "no temporary file may stay behind";
}

TEST_F(ReplaceFileTest, AnUncommittedFileNeverReachesTheTarget)
{
    const fs::path target = folder / "design.tnw";
    writeFileReplacing(target, "kept");
    {
        ReplaceFile abandoned(target);
        std::ofstream(abandoned.temporaryPath()) << "half writ";
    }
    EXPECT_EQ(contentOf(target), "kept");
    EXPECT_EQ(filesInFolder(), 1);
}
