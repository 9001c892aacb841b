// Saving the picture from the real viewer: P writes a PNG into the working
// directory whose pixels equal a capture of the window, and a second press
// right after gives a second file, never over the first; the file has the
// mode that the viewer's umask gives a new file.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "status_assert.h"

namespace {

namespace fs = std::filesystem;
using e2e::kStepTimeout;

// A working folder of its own, with the fixture chart and its data, so the
// pictures land there and not among the sources.
class Snapshot : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tarnel-e2e-snapshot-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    for (const char* name : {"fit_range.json", "far.csv"}) fs::copy_file(fs::path(e2e::FixtureDir()) / name, dir_ / name);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The pixels of a PNG file as a capture holds them; width 0 if unreadable.
  static e2e::Image Read(const fs::path& path) {
    e2e::Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) return image;
    image.width = int(png.width);
    image.height = int(png.height);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) image.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return image;
  }

  fs::path dir_;
};

TEST_F(Snapshot, PSavesWhatTheWindowShowsAndNeverOverwrites) {
  e2e::ViewerRun run;
  ASSERT_TRUE(Ok(run.Start("fit_range.json", {.workdir = dir_.string()})));
  e2e::XSession& session = run.session();
  auto shown = session.Capture();
  ASSERT_TRUE(Ok(shown));

  // Two taps, the second as soon as the first is saved (within the same
  // second, mostly). Taps in the same millisecond of the X server's clock
  // would be one press to the window system, which drops a press that
  // repeats the time of the one before.
  const std::regex saved(R"(Saved (tarnel-\d{8}-\d{6}(-2)?\.png))");
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Ok(session.TapKey(XK_p)));
    auto line = session.viewer().WaitForLineMatching(
        [&](std::string_view l) { return std::regex_match(std::string(l), saved); }, kStepTimeout);
    ASSERT_TRUE(Ok(line));
    names.push_back(line->substr(6));
  }
  ASSERT_NE(names[0], names[1]);
  // Within one second the second name takes -2; across a second boundary
  // it has a later stamp of its own.
  EXPECT_TRUE(names[1] == names[0].substr(0, names[0].size() - 4) + "-2.png" || names[1] > names[0]) << names[1];

  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected = {"far.csv", "fit_range.json", names[0], names[1]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const e2e::Image picture = Read(dir_ / name);
    ASSERT_EQ(picture.width, shown->width);
    ASSERT_EQ(picture.height, shown->height);
    EXPECT_TRUE(picture.pixels == shown->pixels);
  }

  auto output = run.Quit();
  ASSERT_TRUE(Ok(output));
  EXPECT_EQ(*output, "Saved " + names[0] + "\nSaved " + names[1] + "\nExit OK\n");
}

// The umask the viewer starts with decides the picture's mode, as for any
// file a program makes.
TEST_F(Snapshot, TheFileHasTheModeTheUmaskGives) {
  const struct {
    mode_t umask, expected;
  } cases[] = {{022, 0644}, {077, 0600}};
  const std::regex saved(R"(Saved (tarnel-\d{8}-\d{6}(-\d+)?\.png))");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask);
    e2e::ViewerRun run;
    // The viewer takes the umask from this process when it starts.
    const mode_t before = umask(c.umask);
    const korvo::Status started = run.Start("fit_range.json", {.workdir = dir_.string()});
    umask(before);
    ASSERT_TRUE(Ok(started));
    ASSERT_TRUE(Ok(run.session().TapKey(XK_p)));
    auto line = run.session().viewer().WaitForLineMatching(
        [&](std::string_view l) { return std::regex_match(std::string(l), saved); }, kStepTimeout);
    ASSERT_TRUE(Ok(line));
    struct stat status {};
    ASSERT_EQ(stat((dir_ / line->substr(6)).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.expected);
    ASSERT_TRUE(Ok(run.Quit()));
  }
}

}  // namespace
