// Saving pictures: the file names, the PNG written, never replacing a
// file, the file's mode, and the failures that leave nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graph/draw/snapshot.h"

namespace {

namespace fs = std::filesystem;

// Builds a broken-down time from calendar numbers as people write them. tm_year counts from 1900
// and tm_mon from 0, so Time(2026, 12, 7, ...) stores 126 and 11. Weekday, day of the year and
// daylight flag stay zero.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  return time;
}

// The first attempt carries no suffix; later ones append their number. Day 7 and hour 9 check the
// padding to two digits.
TEST(SnapshotName, DateTimeAndAttempt) {
  const std::tm time = Time(2026, 12, 7, 9, 5, 48);
  EXPECT_EQ(graph::SnapshotName(time, 1), "tarnel-20261207-090548.png");
  EXPECT_EQ(graph::SnapshotName(time, 2), "tarnel-20261207-090548-2.png");
  EXPECT_EQ(graph::SnapshotName(time, 10), "tarnel-20261207-090548-10.png");
}

// Gives each test an empty directory of its own. The names come from the fixed time_, so in a
// shared directory one test's pictures would push another's to a later attempt number.
class SavePng : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so it needs a writable string, which afterwards
    // holds the real path.
    std::string pattern = (fs::temp_directory_path() / "tarnel-snapshot-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Directory order is unspecified, hence the sort. Comparing the whole list also catches a
  // leftover temporary file.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The RGB bytes of a PNG file, rows from the top; empty if unreadable.
  static std::vector<uint8_t> Read(const std::string& path, int& width, int& height) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return {};
    // Must be set between the two read calls: PNG_IMAGE_SIZE computes the buffer from it, and the
    // finishing call converts the pixels to it, three bytes each.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) return {};
    width = int(png.width);
    height = int(png.height);
    return pixels;
  }

  fs::path dir_;
  const std::tm time_ = Time(2026, 12, 17, 11, 4, 3);
  // 3 x 2 pixels, every byte different.
  const std::vector<uint8_t> rgb_ = {1,  2,  3,  40, 50, 60, 70, 80, 90,
                                     11, 12, 13, 14, 15, 16, 255, 0, 128};
};

TEST_F(SavePng, WritesThePixelsRowsFromTheTop) {
  auto saved = graph::SavePng(dir_.string(), rgb_, 3, 2, time_, 0644);
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ(*saved, "tarnel-20261217-110403.png");
  int width = 0, height = 0;
  EXPECT_EQ(Read((dir_ / *saved).string(), width, height), rgb_);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(Files(), std::vector<std::string>{*saved});
}

TEST_F(SavePng, NeverReplacesAFile) {
  const std::string taken = "tarnel-20261217-110403.png";
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the first save.
  std::ofstream(dir_ / taken) << "someone else's";
  auto second = graph::SavePng(dir_.string(), rgb_, 3, 2, time_, 0644);
  auto third = graph::SavePng(dir_.string(), rgb_, 3, 2, time_, 0644);
  ASSERT_TRUE(second && third);
  EXPECT_EQ(*second, "tarnel-20261217-110403-2.png");
  EXPECT_EQ(*third, "tarnel-20261217-110403-3.png");
  std::ifstream kept(dir_ / taken);
  std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "someone else's");
  // Sorted by byte, '-' comes before '.', so the numbered names precede the plain one.
  EXPECT_EQ(Files(), (std::vector<std::string>{*second, *third, taken}));
}

// The picture gets the mode of a file made now under the umask, not the
// temporary file's 0600; reading the umask leaves it as it was.
TEST_F(SavePng, TheFileHasTheModeTheUmaskGivesANewFile) {
  // Each expected mode is 0666 with the umask's bits cleared: 027 takes group write and all of
  // others, leaving 0640.
  const struct {
    mode_t umask, expected;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {027, 0640}, {0, 0666}};
  auto modeOf = [](const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask);
    const mode_t before = umask(c.umask);
    const mode_t mode = graph::NewFileMode();
    const fs::path made = dir_ / "made";
    // A reference file made by the system while the case's umask is still in force. Had
    // NewFileMode left another umask behind, this file's mode would differ from the expected one.
    const int descriptor = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(before);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    auto saved = graph::SavePng(dir_.string(), rgb_, 3, 2, time_, mode);
    ASSERT_TRUE(saved) << saved.error().text;
    EXPECT_EQ(modeOf(made), c.expected);
    EXPECT_EQ(modeOf(dir_ / *saved), c.expected);
    // Without both removals the next round's O_EXCL open would fail and its picture would be named
    // as attempt 2.
    fs::remove(made);
    fs::remove(dir_ / *saved);
  }
}

TEST_F(SavePng, AFailureNamesTheFileAndTheReasonAndLeavesNothing) {
  std::ofstream(dir_ / "plain") << "a file, not a folder";
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {dir_ / "missing", "No such file or directory"},
      {dir_ / "plain", "Not a directory"},
  };
  for (const auto& [where, reason] : cases) {
    auto saved = graph::SavePng(where.string(), rgb_, 3, 2, time_, 0644);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text, "Cannot save tarnel-20261217-110403.png: " + reason);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"plain"});
}

// A write that fails part way, as on a full disk: a file size limit makes
// the writes beyond 200 bytes fail (EFBIG), which the viewer reports with
// the system's reason and cleans up after.
TEST_F(SavePng, AWriteFailingPartWayIsReportedAndLeavesNothing) {
  std::vector<uint8_t> noise(64 * 64 * 3);
  uint32_t state = 12345;
  for (uint8_t& byte : noise) {
    // Unsigned arithmetic wraps at 32 bits; the top byte is taken because the low bits of such a
    // generator repeat quickly. The first step gives state 87628868, hence byte 5. Noise hardly
    // compresses, so the 12288 bytes stay far above the limit.
    state = state * 1664525u + 1013904223u;
    byte = uint8_t(state >> 24);
  }
  struct rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG instead.
  const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit drops. The hard one stays, so an unprivileged process may raise it again.
  small.rlim_cur = 200;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto saved = graph::SavePng(dir_.string(), noise, 64, 64, time_, 0644);
  // Limit and handler return before the assertions, which may leave the test early, and before
  // anything else writes a file.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text, "Cannot save tarnel-20261217-110403.png: File too large");
  EXPECT_EQ(Files(), std::vector<std::string>{});
  // The same picture without the limit is saved.
  EXPECT_TRUE(graph::SavePng(dir_.string(), noise, 64, 64, time_, 0644));
}

}  // namespace
