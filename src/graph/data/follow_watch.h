// The follower: one thread that watches the followed CSV files (inotify on
// each file and on its folder) and reads what they gain. A file that grows
// is read from where the last read ended, and only its new complete lines
// are parsed (follow_parse.h; a gzip file is decompressed member by member
// as it grows); a file that shrank, whose start changed between text and
// gzip data, or whose name now leads to another file (a new inode, as log
// rotation leaves it), is read again from its start. The values wait in batches for the main thread, which
// takes them between frames (Take) and makes what needs GL from them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "graph/data/config.h"
#include "graph/data/follow_parse.h"

namespace graph {

class FileFollower {
 public:
  // A followed source: its index in the configuration's CSVSources.
  struct Followed {
    size_t index;
    CSVSource source;
    std::shared_ptr<FollowedOrigin> origin = nullptr;  // of its time columns (time_columns.h)
  };

  // Starts the thread, which first reads every file from its start. wake is
  // called on that thread when batches come to wait where none waited
  // (glfwPostEmptyEvent wakes a main thread that waits for window events):
  // once per Take at most, not once per write, so a caller that leaves
  // batches waiting must look at Waiting before it sleeps. Parse messages
  // are printed on that thread, in line order per file.
  FileFollower(std::vector<Followed> files, std::function<void()> wake);
  // Stops the thread and waits for it.
  ~FileFollower();
  FileFollower(const FileFollower&) = delete;
  FileFollower& operator=(const FileFollower&) = delete;

  // The batches gathered since the last call, one per source that gained
  // something, with its index, holding at most maxValues values in all:
  // each source that has some gets an equal share, at least one line. What
  // is beyond waits, in order, for the next call, so that a burst is taken
  // in slices over several calls. Any thread.
  std::vector<std::pair<size_t, FollowBatch>> Take(size_t maxValues = SIZE_MAX);

  // True when batches wait to be taken. Any thread.
  bool Waiting();

  // Bytes read from the files so far. Any thread.
  uint64_t BytesRead() const { return bytesread_.load(); }

 private:
  void Run();

  std::vector<Followed> files_;
  std::function<void()> wake_;
  std::mutex mutex_;
  // By position in files_, under mutex_: the batches handed over and not
  // taken yet, oldest first.
  std::vector<std::deque<FollowBatch>> waiting_;
  std::atomic<uint64_t> bytesread_{0};
  std::atomic<bool> stopping_{false};
  int stopfd_ = -1;  // an eventfd that ends the thread's wait
  std::thread thread_;
};

}  // namespace graph
