// The asset store: built-in entries shadow files, files are the fallback,
// later registrations win, and paths are normalised lexically.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "korvo/assets.h"

namespace {

// Runs the test inside a fresh temporary folder holding an assets tree.
class AssetStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old working directory is saved before the switch because the tests use relative paths
    // such as assets/shader, which must resolve inside the new folder.
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnel-assets-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and it holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::create_directories(folder_ / "assets/shader");
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    // Leave the folder before deleting it, so the process is never left in a removed working
    // directory.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  // The temporary stream closes at the end of the statement, so the content is on file before
  // LoadAsset runs. It creates no folders: the parent must exist.
  static void WriteFile(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

  std::filesystem::path previous_, folder_;
};

TEST_F(AssetStoreTest, WithoutBuiltInEntryReadsTheFile) {
  WriteFile("assets/shader/ondisk.vs", "from disk");
  auto data = korvo::LoadAsset("shader", "ondisk.vs");
  ASSERT_TRUE(data.has_value()) << data.error().text;
  EXPECT_EQ(*data, "from disk");
}

TEST_F(AssetStoreTest, BuiltInEntryShadowsTheFile) {
  WriteFile("assets/shader/both.vs", "from disk");
  // TearDown removes files but not registrations, so each test registers a name of its own.
  korvo::HardcodeAsset("shader", "both.vs", "built in");
  EXPECT_EQ(korvo::LoadAsset("shader", "both.vs").value(), "built in");
}

TEST_F(AssetStoreTest, SecondRegistrationWins) {
  korvo::HardcodeAsset("pipeline", "twice.json", "first");
  korvo::HardcodeAsset("pipeline", "twice.json", "second");
  EXPECT_EQ(korvo::LoadAsset("pipeline", "twice.json").value(), "second");
}

TEST_F(AssetStoreTest, EmptyBuiltInEntryIsNotAnError) {
  // No such file is written, so success here can only come from the empty entry itself.
  korvo::HardcodeAsset("shader", "empty.gs", "");
  auto data = korvo::LoadAsset("shader", "empty.gs");
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(*data, "");
}

TEST_F(AssetStoreTest, MissingFileErrorNamesThePathAndReason) {
  auto data = korvo::LoadAsset("tex", "absent.png");
  ASSERT_FALSE(data.has_value());
  EXPECT_NE(data.error().text.find("assets/tex/absent.png"), std::string::npos) << data.error().text;
  EXPECT_NE(data.error().text.find("No such file or directory"), std::string::npos) << data.error().text;
}

TEST_F(AssetStoreTest, DirectoryIsAReadError) {
  // On Linux a directory can be opened for reading and fail only when read, so this covers a
  // different failure from a missing file.
  std::filesystem::create_directories("assets/tex/folder.png");
  auto data = korvo::LoadAsset("tex", "folder.png");
  ASSERT_FALSE(data.has_value());
  EXPECT_NE(data.error().text.find("assets/tex/folder.png"), std::string::npos) << data.error().text;
}

TEST(AssetPath, NormalisesLexically) {
  struct Case {
    const char* kind;
    const char* name;
    const char* path;
  } cases[] = {
      {"shader", "graphpoints.vs", "assets/shader/graphpoints.vs"},
      {"shader", "./a//b.vs", "assets/shader/a/b.vs"},
      {"shader", "../tex/x.png", "assets/tex/x.png"},
      {"shader", "../../x", "x"},
      {"shader", "../../../x", "../x"},
      {"", "name", "assets/name"},
      {"tex", "", "assets/tex"},
  };
  // For "../../../x", two steps up cancel shader and assets and the third stays, giving "../x".
  for (const auto& c : cases) EXPECT_EQ(korvo::AssetPath(c.kind, c.name), c.path) << c.kind << " / " << c.name;
}

}  // namespace
