// Followed sources at load: claiming their series names.
#include "graph/data/followed_source.h"

#include <unistd.h>

#include <memory>

#include "graph/data/csv.h"
#include "korvo/escape.h"
#include "korvo/print.h"

namespace graph {

namespace {

// Moves series into Data under name unless that name is taken: then the message is printed, the
// earlier definition stays, and series is destroyed on return.
void Claim(SeriesMap& Data, const std::string& name, const char* what, const CSVSource& source,
           std::unique_ptr<FollowedSeries> series) {
  if (Data.contains(name)) {
    korvo::Println("Multiple data sources called", korvo::EscapeName(name), what, korvo::EscapeName(source.Filename),
                   ")");
    return;
  }
  Data.emplace(name, std::move(series));
}

}  // namespace

korvo::Status RegisterFollowedSource(const CSVSource& source, size_t sourceindex, SeriesMap& Data) {
  korvo::Result<int> descriptor = OpenDataFile(source.Filename);
  if (!descriptor) return korvo::Fail(descriptor.error());
  // The open was only a test; the follower opens the file again by its name.
  close(*descriptor);
  const std::vector<std::string> names = CsvColumnNames(source);
  // The index counts refused names too: if the second of three names is taken, the third still
  // gets column 2, matching its place in a batch's columns.
  for (size_t i = 0; i < names.size(); ++i)
    Claim(Data, names[i], "(ignoring definition from", source, std::make_unique<FollowedSeries>(sourceindex, i));
  if (!source.RowName.empty())
    Claim(Data, source.RowName, "(ignoring row name definition from", source,
          std::make_unique<FollowedSeries>(sourceindex, FollowedSeries::kRowNumbers));
  return {};
}

}  // namespace graph
