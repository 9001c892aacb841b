// Saving the picture (key P): what the window shows, at the window's size,
// as a PNG file tarnel-YYYYMMDD-HHMMSS.png in the working directory. An
// existing file is never replaced: the name takes -2, -3, ... instead. The
// file is written under a temporary name in the same directory and renamed
// once complete, so a crash never leaves half a picture under the name.
// The file gets the mode the umask gives a new file, not the temporary
// file's private one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "korvo/result.h"

namespace graph {

// The file name of a picture taken at time (local time): attempt 1 is
// tarnel-YYYYMMDD-HHMMSS.png, attempt n >= 2 tarnel-YYYYMMDD-HHMMSS-n.png.
std::string SnapshotName(const std::tm& time, int attempt);

// The mode the umask gives a new file: 0666 less the umask's bits. The
// umask can only be read by setting it and back, which another thread
// creating a file meanwhile would see: call this before threads start.
mode_t NewFileMode();

// Writes rgb (width x height pixels, 3 bytes each, rows from the top) as an
// 8-bit RGB PNG into directory under the first name SnapshotName gives for
// time that no file holds yet, with mode (NewFileMode) where the file
// system keeps modes. Returns that name (without the directory).
// Fails with "Cannot save <file>: <reason>", <file> the first name, when
// the directory takes no new file or the write fails (a full disk); no
// file is left behind then.
korvo::Result<std::string> SavePng(const std::string& directory, const std::vector<uint8_t>& rgb, int width,
                                   int height, const std::tm& time, mode_t mode);

// Reads the window's back buffer (dimx x dimy, the frame just drawn and
// not yet swapped), saves it into the working directory with the current
// local time and mode, and prints "Saved <file>" or the failure. The viewer
// goes on either way. Needs a current GL context.
void SaveSnapshot(int dimx, int dimy, mode_t mode);

}  // namespace graph
