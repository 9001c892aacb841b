// Saving the picture: reading the window back, encoding it with libpng and
// placing the file without replacing another.
#include "graph/draw/snapshot.h"

#include <fcntl.h>
#include <png.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "korvo/err.h"
#include "korvo/escape.h"
#include "korvo/gl.h"
#include "korvo/print.h"

namespace graph {

namespace {

// Names tried before giving up: -2 up to -1000 within one second.
constexpr int kMaxAttempts = 1000;

std::string Join(const std::string& directory, const std::string& name) { return directory + "/" + name; }

// Encodes the picture into the open file; the reason when it fails.
korvo::Status WriteTo(int descriptor, const std::vector<uint8_t>& rgb, int width, int height) {
  FILE* file = fdopen(descriptor, "wb");
  if (!file) {
    const int error = errno;
    close(descriptor);
    return korvo::Fail(std::strerror(error));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(width);
  png.height = png_uint_32(height);
  png.format = PNG_FORMAT_RGB;
  errno = 0;
  const bool encoded = png_image_write_to_stdio(&png, file, 0, rgb.data(), width * 3, nullptr) != 0;
  // A failed write (a full disk) says why in errno; libpng only says that
  // it failed.
  int error = std::ferror(file) ? (errno ? errno : EIO) : 0;
  const std::string reason = encoded ? "" : png.message;
  png_image_free(&png);
  // Write errors may also show only when the buffer leaves for the disk.
  if (encoded && error == 0) {
    errno = 0;
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) error = errno ? errno : EIO;
  }
  if (std::fclose(file) != 0 && encoded && error == 0) error = errno ? errno : EIO;
  if (error != 0) return korvo::Fail(std::strerror(error));
  if (!encoded) return korvo::Fail(reason);
  return {};
}

// Gives the complete temporary file its name, unless a file has it: 0,
// EEXIST, or another errno.
int PlaceWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the no-replace rename: a hard link fails on an
  // existing name just the same.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

}  // namespace

std::string SnapshotName(const std::tm& time, int attempt) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &time);
  std::string name = std::string("tarnel-") + stamp;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".png";
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

korvo::Result<std::string> SavePng(const std::string& directory, const std::vector<uint8_t>& rgb, int width,
                                   int height, const std::tm& time, mode_t mode) {
  const std::string first = SnapshotName(time, 1);
  auto failed = [&](const std::string& reason) {
    return korvo::Fail("Cannot save " + korvo::EscapeName(first) + ": " + reason);
  };
  std::string temporary = Join(directory, ".tarnel-snapshot-XXXXXX");
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) return failed(std::strerror(errno));
  // The temporary file is made private (0600). A file system without modes
  // (FAT) refuses the change and gives its own; the picture is saved all
  // the same.
  fchmod(descriptor, mode);
  if (auto written = WriteTo(descriptor, rgb, width, height); !written) {
    unlink(temporary.c_str());
    return failed(written.error().text);
  }
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string name = SnapshotName(time, attempt);
    const int error = PlaceWithoutReplacing(temporary, Join(directory, name));
    if (error == 0) return name;
    if (error != EEXIST) {
      unlink(temporary.c_str());
      return failed(std::strerror(error));
    }
  }
  unlink(temporary.c_str());
  return failed(std::strerror(EEXIST));
}

void SaveSnapshot(int dimx, int dimy, mode_t mode) {
  if (dimx <= 0 || dimy <= 0) return;
  std::vector<uint8_t> bottomUp(size_t(dimx) * size_t(dimy) * 3);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, dimx, dimy, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  korvo::DumpErr();
  // GL rows run from the bottom, PNG rows from the top.
  const size_t stride = size_t(dimx) * 3;
  std::vector<uint8_t> rgb(bottomUp.size());
  for (int row = 0; row < dimy; ++row)
    std::memcpy(rgb.data() + size_t(row) * stride, bottomUp.data() + size_t(dimy - 1 - row) * stride, stride);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  auto saved = SavePng(".", rgb, dimx, dimy, local, mode);
  if (saved)
    korvo::Println("Saved", korvo::EscapeName(*saved));
  else
    korvo::Println(saved.error().text);
}

}  // namespace graph
