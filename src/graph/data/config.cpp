// Decoding the chart configuration file into its records.
#include "graph/data/config.h"

#include "graph/data/csv_dialect.h"
#include "graph/data/time_columns.h"

namespace graph {

using korvo::Field;

// Ties the JSON keys of the configuration file to the members of its records, then decodes and
// checks the text. The type of the pointer argument selects the JsonFields overload; its value is
// not read. DecodeConfig has the event decoder fill a Config, then runs the view, dialect and time
// checks on the finished records, stopping at the first error.
std::span<const korvo::JsonField<CSVSource>> JsonFields(const CSVSource*) {
  static const korvo::JsonField<CSVSource> fields[] = {
      Field<&CSVSource::Filename>("Filename"), Field<&CSVSource::ColumnNames>("ColumnNames"),
      Field<&CSVSource::RowName>("RowName"),   Field<&CSVSource::SkipRows>("SkipRows"),
      Field<&CSVSource::RowOffset>("RowOffset"), Field<&CSVSource::Follow>("Follow"),
      Field<&CSVSource::Header>("Header"), Field<&CSVSource::Separator>("Separator"),
      Field<&CSVSource::Missing>("Missing"), Field<&CSVSource::Comment>("Comment"),
      Field<&CSVSource::Times>("Times"),
  };
  // The span refers to the static array, so it stays valid after the return; over an ordinary
  // local array it would dangle.
  return fields;
}

std::span<const korvo::JsonField<ConstSource>> JsonFields(const ConstSource*) {
  static const korvo::JsonField<ConstSource> fields[] = {
      Field<&ConstSource::Name>("Name"),
      Field<&ConstSource::Value>("Value"),
  };
  return fields;
}

std::span<const korvo::JsonField<PlotConfig>> JsonFields(const PlotConfig*) {
  // A member added here also needs its line in PlotJson (config_json.cpp), or the written
  // configuration loses it.
  static const korvo::JsonField<PlotConfig> fields[] = {
      Field<&PlotConfig::Name>("Name"), Field<&PlotConfig::Style>("Style"),
      Field<&PlotConfig::RandomizeColor>("RandomizeColor"),
      Field<&PlotConfig::X>("X"),       Field<&PlotConfig::Y>("Y"),
      Field<&PlotConfig::Z>("Z"),       Field<&PlotConfig::S>("S"),
      Field<&PlotConfig::R>("R"),       Field<&PlotConfig::G>("G"),
      Field<&PlotConfig::B>("B"),       Field<&PlotConfig::A>("A"),
      Field<&PlotConfig::CY>("CY"),     Field<&PlotConfig::MinY>("MinY"),
      Field<&PlotConfig::MaxY>("MaxY"), Field<&PlotConfig::Hidden>("Hidden"),
  };
  return fields;
}

std::span<const korvo::JsonField<Config>> JsonFields(const Config*) {
  static const korvo::JsonField<Config> fields[] = {
      Field<&Config::CSVSources>("CSVSources"),
      Field<&Config::ConstSources>("ConstSources"),
      Field<&Config::Plots>("Plots"),
      Field<&Config::View>("View"),
      Field<&Config::Follow>("Follow"),
  };
  return fields;
}

// A source cannot opt out: with config.Follow set, one whose own Follow is false is followed too.
bool Followed(const Config& config, const CSVSource& source) { return config.Follow || source.Follow; }

korvo::Result<Config> DecodeConfig(std::string_view text, const std::string& filename) {
  auto config = korvo::DecodeJsonEvents<Config>(text, filename);
  // The decoder was given filename, so its error passes through unchanged; the checks below are
  // not given it, so their errors get the prefix here.
  if (!config) return config;
  if (auto checked = CheckViewConfig(config->View); !checked) return korvo::Fail(filename + ": " + checked.error().text);
  if (auto checked = CheckCsvDialects(*config); !checked) return korvo::Fail(filename + ": " + checked.error().text);
  if (auto checked = CheckTimeFormats(*config); !checked) return korvo::Fail(filename + ": " + checked.error().text);
  return config;
}

}  // namespace graph
