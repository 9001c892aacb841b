// The follower thread: inotify events lead to reads of the files they
// concern; what is read is parsed (and decompressed) on this thread and
// handed over in batches.
#include "graph/data/follow_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "graph/data/csv.h"

namespace graph {

namespace {

constexpr size_t kReadBytes = 1 << 20;
// A long file is handed over in parts of this many bytes, so that the
// chart fills as it is read and no batch holds a whole large file.
constexpr uint64_t kHandOverBytes = 64 << 20;
// Batches of fewer values than this are joined while they wait.
constexpr size_t kJoinValues = 1 << 20;

// Events on the file itself (through whatever name it was reached), and on
// its folder for the file's name: written to, truncated, replaced, made.
constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVE_SELF | IN_DELETE_SELF;
constexpr uint32_t kFolderEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO;

// One followed file as the thread reads it.
struct Watched {
  explicit Watched(const FileFollower::Followed& file)
      : path(file.source.Filename), parse(file.source, file.origin) {
    std::filesystem::path name(path);
    folder = name.has_parent_path() ? name.parent_path().string() : ".";
    last = name.filename().string();
  }
  ~Watched() {
    if (descriptor >= 0) close(descriptor);
  }

  std::string path, folder, last;  // as written; its folder and its last part
  FollowParse parse;
  int descriptor = -1;
  bool opened = false;  // once the file was open: any later opening is a restart
  dev_t device = 0;
  ino_t inode = 0;
  off_t offset = 0;  // bytes read from the open file
  int filewatch = -1;
  int folderwatch = -1;
};

// True when the start of the open file says another kind than read, the
// file read so far being of kind read.
bool KindChanged(int descriptor, FollowedKind read) {
  if (read == FollowedKind::Undecided) return false;
  char start[2];
  const ssize_t got = pread(descriptor, start, sizeof start, 0);
  const FollowedKind now = KindOfStart(std::string_view(start, got > 0 ? size_t(got) : 0));
  return now != FollowedKind::Undecided && now != read;
}

}  // namespace

FileFollower::FileFollower(std::vector<Followed> files, std::function<void()> wake)
    : files_(std::move(files)), wake_(std::move(wake)), waiting_(files_.size()) {
  stopfd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { Run(); });
}

FileFollower::~FileFollower() {
  stopping_ = true;
  const uint64_t one = 1;
  if (write(stopfd_, &one, sizeof one) < 0) {
    // The thread also sees stopping_ at its next event; nothing else to do.
  }
  thread_.join();
  close(stopfd_);
}

std::vector<std::pair<size_t, FollowBatch>> FileFollower::Take(size_t maxValues) {
  std::vector<std::pair<size_t, FollowBatch>> taken;
  std::lock_guard lock(mutex_);
  size_t sources = 0;
  for (const std::deque<FollowBatch>& waiting : waiting_) sources += waiting.empty() ? 0 : 1;
  if (sources == 0) return taken;
  const size_t share = maxValues / sources;
  for (size_t i = 0; i < waiting_.size(); ++i) {
    std::deque<FollowBatch>& waiting = waiting_[i];
    if (waiting.empty()) continue;
    FollowBatch slice;
    size_t values = 0;
    while (!waiting.empty()) {
      FollowBatch& front = waiting.front();
      const size_t lines = front.Lines();
      if (lines == 0 || values + front.Values() <= share) {
        values += front.Values();
        slice.Append(std::move(front));
        waiting.pop_front();
        continue;
      }
      // Lines of this batch fit while values are left, and one always goes.
      const size_t perLine = front.Values() / lines;
      const size_t fit = std::max<size_t>((share - std::min(share, values)) / perLine, values == 0 ? 1 : 0);
      if (fit > 0) slice.Append(front.TakeFront(fit));
      break;
    }
    taken.emplace_back(files_[i].index, std::move(slice));
  }
  return taken;
}

bool FileFollower::Waiting() {
  std::lock_guard lock(mutex_);
  for (const std::deque<FollowBatch>& waiting : waiting_)
    if (!waiting.empty()) return true;
  return false;
}

void FileFollower::Run() {
  const int inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  std::vector<std::unique_ptr<Watched>> watched;
  for (const Followed& file : files_) {
    watched.push_back(std::make_unique<Watched>(file));
    if (inotify >= 0) watched.back()->folderwatch = inotify_add_watch(inotify, watched.back()->folder.c_str(), kFolderEvents);
  }
  std::unique_ptr<char[]> buffer(new char[kReadBytes]);

  // Hands a batch over, and wakes the main thread when nothing waited: a
  // thread that has not taken the last batches yet was woken for them.
  auto handOver = [&](size_t i, FollowBatch& batch) {
    if (batch.Empty()) return;
    bool waited = false;
    {
      std::lock_guard lock(mutex_);
      for (const std::deque<FollowBatch>& waiting : waiting_) waited = waited || !waiting.empty();
      std::deque<FollowBatch>& waiting = waiting_[i];
      // A restart drops what waits; small batches join a small last one,
      // so that a taker that lags behind many small writes takes few
      // batches, and nothing large is copied here.
      if (batch.restart) waiting.clear();
      if (!waiting.empty() && waiting.back().Values() < kJoinValues && batch.Values() < kJoinValues)
        waiting.back().Append(std::exchange(batch, {}));
      else
        waiting.push_back(std::exchange(batch, {}));
    }
    if (!waited) wake_();
  };

  // Reads what file i gained since the last check.
  auto check = [&](size_t i) {
    Watched& w = *watched[i];
    FollowBatch batch;
    struct stat named{};
    const bool exists = stat(w.path.c_str(), &named) == 0;
    // A new file under the name: the old one was rotated away or replaced.
    if (w.descriptor >= 0 && exists && (named.st_ino != w.inode || named.st_dev != w.device)) {
      close(w.descriptor);
      w.descriptor = -1;
    }
    if (w.descriptor < 0) {
      if (!exists) return;
      korvo::Result<int> descriptor = OpenDataFile(w.path);
      if (!descriptor) return;
      w.descriptor = *descriptor;
      // A pipe must not stall the thread: reads answer at once.
      fcntl(w.descriptor, F_SETFL, fcntl(w.descriptor, F_GETFL) | O_NONBLOCK);
      struct stat opened{};
      fstat(w.descriptor, &opened);
      w.device = opened.st_dev;
      w.inode = opened.st_ino;
      w.offset = 0;
      if (w.opened) {
        w.parse.Restart();
        batch.restart = true;
      }
      w.opened = true;
      if (inotify >= 0) {
        const int watch = inotify_add_watch(inotify, w.path.c_str(), kFileEvents);
        if (w.filewatch >= 0 && w.filewatch != watch) inotify_rm_watch(inotify, w.filewatch);
        w.filewatch = watch;
      }
    }
    // A file shorter than what was read of it was truncated; one whose
    // start no longer says what was read (text rewritten as gzip data in
    // place, or the other way) was replaced beyond what was read: both are
    // read anew.
    struct stat now{};
    if (fstat(w.descriptor, &now) == 0 && S_ISREG(now.st_mode) &&
        (now.st_size < w.offset || KindChanged(w.descriptor, w.parse.kind()))) {
      lseek(w.descriptor, 0, SEEK_SET);
      w.offset = 0;
      w.parse.Restart();
      batch = {};
      batch.restart = true;
    }
    while (!stopping_) {
      const ssize_t got = read(w.descriptor, buffer.get(), kReadBytes);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      w.offset += got;
      bytesread_ += uint64_t(got);
      batch.bytesread += uint64_t(got);
      w.parse.Feed(std::string_view(buffer.get(), size_t(got)), batch);
      if (batch.bytesread >= kHandOverBytes) handOver(i, batch);
    }
    handOver(i, batch);
  };

  for (size_t i = 0; i < watched.size(); ++i) check(i);

  alignas(struct inotify_event) char events[64 * 1024];
  while (!stopping_) {
    pollfd waits[2] = {{stopfd_, POLLIN, 0}, {inotify, POLLIN, 0}};
    if (poll(waits, inotify >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
    if (stopping_ || (waits[0].revents & POLLIN)) break;
    std::vector<bool> due(watched.size(), false);
    for (;;) {
      const ssize_t got = read(inotify, events, sizeof events);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
        at += ssize_t(sizeof(struct inotify_event) + event->len);
        for (size_t i = 0; i < watched.size(); ++i) {
          const Watched& w = *watched[i];
          // Events were lost: every file is looked at.
          const bool overflow = event->mask & IN_Q_OVERFLOW;
          const bool ofFile = event->wd == w.filewatch;
          const bool ofName = event->wd == w.folderwatch && event->len > 0 && w.last == event->name;
          if (overflow || ofFile || ofName) due[i] = true;
        }
      }
    }
    for (size_t i = 0; i < watched.size(); ++i)
      if (due[i]) check(i);
  }
  if (inotify >= 0) close(inotify);
}

}  // namespace graph
