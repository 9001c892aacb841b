// The CSV loader. Files of hundreds of megabytes are common, so the loader
// reads fixed chunks (never the whole file), resolves each field position to
// its column once per source, and grows columns in blocks instead of
// reallocating, so that memory stays near the size of the values themselves.
#include "graph/csv.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "graph/numparse.h"
#include "korvo/print.h"

namespace graph {

namespace {

constexpr size_t kChunkBytes = 1 << 20;
constexpr size_t kFirstBlockValues = 1024;      // room for the first 1000 values
constexpr size_t kLargestBlockValues = 1 << 20;  // 4 MiB blocks once a column is long
constexpr size_t kHugePageBytes = 2 << 20;

// Asks for huge pages on the whole huge pages inside [start, start + bytes),
// memory not yet touched, so that filling it takes few page faults.
void AdviseHugePages(void* start, size_t bytes) {
  uintptr_t first = (reinterpret_cast<uintptr_t>(start) + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  uintptr_t last = (reinterpret_cast<uintptr_t>(start) + bytes) / kHugePageBytes * kHugePageBytes;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// A column while it is being read: values in blocks of doubling size, mapped
// straight from the system so that freeing one returns its memory at once.
// Large blocks sit on huge-page boundaries and ask for huge pages, which
// saves most page faults on long columns.
class ColumnBuilder {
 public:
  ColumnBuilder() = default;
  ColumnBuilder(const ColumnBuilder&) = delete;
  ColumnBuilder& operator=(const ColumnBuilder&) = delete;
  ~ColumnBuilder() {
    for (const Block& block : blocks_) Unmap(block);
  }

  void Append(float value) {
    if (next_ == end_) Grow();
    *next_++ = value;
  }

  // Moves the values into a list of exactly their number, releasing each
  // block once it is copied, so the peak stays near one copy of the values.
  std::vector<float> Take() {
    std::vector<float> values;
    values.reserve(full_ + (blocks_.empty() ? 0 : next_ - blocks_.back().values));
    AdviseHugePages(values.data(), values.capacity() * sizeof(float));
    for (size_t i = 0; i < blocks_.size(); ++i) {
      const Block& block = blocks_[i];
      const float* stop = i + 1 == blocks_.size() ? next_ : block.values + block.capacity;
      values.insert(values.end(), static_cast<const float*>(block.values), stop);
      Unmap(block);
    }
    blocks_.clear();
    next_ = end_ = nullptr;
    full_ = 0;
    return values;
  }

 private:
  struct Block {
    float* values;
    size_t capacity;
  };

  static void Unmap(const Block& block) { munmap(block.values, block.capacity * sizeof(float)); }

  void Grow() {
    size_t capacity = blocks_.empty() ? kFirstBlockValues : std::min(blocks_.back().capacity * 2, kLargestBlockValues);
    size_t bytes = capacity * sizeof(float);
    bool huge = bytes >= kHugePageBytes;
    size_t mapped = huge ? bytes + kHugePageBytes : bytes;
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) throw std::bad_alloc();
    char* start = static_cast<char*>(base);
    if (huge) {
      // Trim the mapping to a huge-page aligned block of exactly bytes.
      uintptr_t address = reinterpret_cast<uintptr_t>(base);
      char* aligned = start + ((kHugePageBytes - address % kHugePageBytes) % kHugePageBytes);
      if (aligned != start) munmap(start, aligned - start);
      if (char* tail = aligned + bytes; tail != start + mapped) munmap(tail, start + mapped - tail);
      madvise(aligned, bytes, MADV_HUGEPAGE);
      start = aligned;
    }
    if (!blocks_.empty()) full_ += blocks_.back().capacity;
    blocks_.push_back({reinterpret_cast<float*>(start), capacity});
    next_ = blocks_.back().values;
    end_ = next_ + capacity;
  }

  std::vector<Block> blocks_;
  float* next_ = nullptr;
  float* end_ = nullptr;
  size_t full_ = 0;  // values in all blocks but the last
};

// The working state of one load: the line count and the columns being built.
class CsvLoad {
 public:
  explicit CsvLoad(const CSVSource& source) : source_(source) {
    // One builder per distinct name; every position of a name shares it.
    for (const std::string& name : source.ColumnNames) {
      ColumnBuilder* target = nullptr;
      if (!name.empty()) {
        size_t i = 0;
        while (i < names_.size() && names_[i] != name) ++i;
        if (i == names_.size()) {
          names_.push_back(name);
          columns_.push_back(std::make_unique<ColumnBuilder>());
        }
        target = columns_[i].get();
      }
      targets_.push_back(target);
    }
    while (!targets_.empty() && targets_.back() == nullptr) targets_.pop_back();
  }

  // Reads all of reader, or up to the line where reading stops.
  void Read(ByteReader& reader) {
    std::unique_ptr<char[]> buffer(new char[kMaxLineBytes + kChunkBytes]);
    size_t carry = 0;  // bytes of an unfinished line at the buffer's start
    for (;;) {
      korvo::Result<size_t> got = reader.Read(buffer.get() + carry, kChunkBytes);
      if (!got) return Stop(got.error().text);
      if (*got == 0) {
        if (carry > 0) Line(buffer.get(), buffer.get() + carry);
        return;
      }
      const char* end = buffer.get() + carry + *got;
      const char* line = buffer.get();
      while (const void* feed = std::memchr(line, '\n', end - line)) {
        const char* lineEnd = static_cast<const char*>(feed);
        if (static_cast<size_t>(lineEnd - line) > kMaxLineBytes) return StopLongLine();
        Line(line, lineEnd);
        line = lineEnd + 1;
      }
      carry = end - line;
      if (carry > kMaxLineBytes) return StopLongLine();
      std::memmove(buffer.get(), line, carry);
    }
  }

  // Stores the columns and the RowName series in Data, earlier names first.
  void Register(SeriesMap& Data) {
    if (dataLines_ > 0) {
      for (size_t i = 0; i < names_.size(); ++i) {
        if (Data.contains(names_[i])) {
          korvo::Println("Multiple data sources called", names_[i], "(ignoring definition from", source_.Filename, ")");
          continue;
        }
        Data.emplace(names_[i], std::make_unique<DataSeriesArr>(columns_[i]->Take()));
      }
    }
    if (source_.RowName.empty()) return;
    if (Data.contains(source_.RowName)) {
      korvo::Println("Multiple data sources called", source_.RowName, "(ignoring row name definition from",
                     source_.Filename, ")");
      return;
    }
    // Data lines are consecutive from the first one on, so their numbers
    // need not be kept while reading.
    std::vector<float> indexes(dataLines_);
    for (int64_t i = 0; i < dataLines_; ++i)
      indexes[i] = static_cast<float>(firstDataLine_ + i) + source_.RowOffset;
    Data.emplace(source_.RowName, std::make_unique<DataSeriesArr>(std::move(indexes)));
  }

 private:
  // One line without its line feed.
  void Line(const char* line, const char* end) {
    if (row_ < source_.SkipRows) {
      ++row_;
      return;
    }
    int64_t n = ++row_;
    if (dataLines_++ == 0) firstDataLine_ = n;
    if (end != line && end[-1] == '\r') --end;
    const char* field = line;  // start of field k; nullptr once the line has no more fields
    for (size_t k = 0; k < targets_.size(); ++k) {
      ColumnBuilder* target = targets_[k];
      if (field == nullptr) {
        if (target) target->Append(0);
        continue;
      }
      const char* fieldEnd;
      if (target) {
        FieldParse parsed = ParseField(field, end);
        if (!parsed.ok) korvo::Println("Parse line", n, "col", k, "as float failed");
        target->Append(parsed.value);
        fieldEnd = parsed.end;
      } else {
        fieldEnd = FieldEnd(field, end);
      }
      field = fieldEnd == end ? nullptr : fieldEnd + 1;
    }
  }

  void Stop(const std::string& reason) {
    korvo::Println("Stopped reading", source_.Filename, "at line", std::to_string(row_ + 1) + ":", reason);
  }

  void StopLongLine() { Stop("line longer than " + std::to_string(kMaxLineBytes) + " bytes"); }

  const CSVSource& source_;
  std::vector<std::string> names_;                     // distinct non-empty names, first occurrence first
  std::vector<std::unique_ptr<ColumnBuilder>> columns_;  // by names_
  std::vector<ColumnBuilder*> targets_;                // by field position, up to the last named one
  int64_t row_ = 0;                                    // lines read so far, skipped ones included
  int64_t dataLines_ = 0;
  int64_t firstDataLine_ = 0;
};

class FileReader : public ByteReader {
 public:
  explicit FileReader(int descriptor) : descriptor_(descriptor) {}
  ~FileReader() override { close(descriptor_); }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = read(descriptor_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) return korvo::Fail(std::strerror(errno));
    }
  }

 private:
  int descriptor_;
};

class BytesReader : public ByteReader {
 public:
  explicit BytesReader(std::string_view bytes) : rest_(bytes) {}

  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    size_t count = std::min(size, rest_.size());
    std::memcpy(buffer, rest_.data(), count);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
};

class StreamReader : public ByteReader {
 public:
  explicit StreamReader(std::istream& stream) : stream_(stream) {}

  korvo::Result<size_t> Read(char* buffer, size_t size) override {
    stream_.read(buffer, static_cast<std::streamsize>(size));
    if (stream_.bad()) return korvo::Fail("stream read failed");
    return static_cast<size_t>(stream_.gcount());
  }

 private:
  std::istream& stream_;
};

}  // namespace

void LoadCsv(const CSVSource& source, ByteReader& reader, SeriesMap& Data) {
  CsvLoad load(source);
  load.Read(reader);
  load.Register(Data);
}

void LoadCsvBytes(const CSVSource& source, std::string_view bytes, SeriesMap& Data) {
  BytesReader reader(bytes);
  LoadCsv(source, reader, Data);
}

void LoadCsvStream(const CSVSource& source, std::istream& stream, SeriesMap& Data) {
  StreamReader reader(stream);
  LoadCsv(source, reader, Data);
}

korvo::Status CSVSource::addToChart(SeriesMap& Data) const {
  // Opening a named pipe without a writer would wait for one forever; open
  // without waiting, then read as usual (such a pipe reads as empty).
  int descriptor = open(Filename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return korvo::Fail("open " + Filename + ": " + std::strerror(errno));
  // A device is no data file: /dev/urandom never ends and would fill memory
  // with parse failures, a disk would be read whole.
  if (struct stat status{}; fstat(descriptor, &status) == 0 && (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))) {
    close(descriptor);
    return korvo::Fail("open " + Filename + ": a device, not a file");
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  FileReader reader(descriptor);
  LoadCsv(*this, reader, Data);
  return {};
}

}  // namespace graph
