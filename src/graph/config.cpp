// Decoding the chart configuration file into its records.
#include "graph/config.h"

#include "graph/numparse.h"

namespace graph {

using korvo::Field;

// Decodes configuration text into a Config by one of two routes: DecodeConfig uses korvo's event
// decoder, DecodeConfigFromTree its tree decoder. The JsonFields tables pair each key with a
// member, while the DecodeFields overloads take an already parsed Json object and fill a record
// field by field. Both list the same keys, so a new member needs an entry in its table and in its
// DecodeFields, or the two lists disagree.
std::span<const korvo::JsonField<CSVSource>> JsonFields(const CSVSource*) {
  // Static because the returned span only points at the array, and a plain local would be gone on
  // return. It is built at the first call and shared by later ones.
  static const korvo::JsonField<CSVSource> fields[] = {
      Field<&CSVSource::Filename>("Filename"), Field<&CSVSource::ColumnNames>("ColumnNames"),
      Field<&CSVSource::RowName>("RowName"),   Field<&CSVSource::SkipRows>("SkipRows"),
      Field<&CSVSource::RowOffset>("RowOffset"),
  };
  return fields;
}

std::span<const korvo::JsonField<ConstSource>> JsonFields(const ConstSource*) {
  static const korvo::JsonField<ConstSource> fields[] = {
      Field<&ConstSource::Name>("Name"),
      Field<&ConstSource::Value>("Value"),
  };
  return fields;
}

// The pointer parameter has no name and is never read: its type alone picks the overload.
std::span<const korvo::JsonField<PlotConfig>> JsonFields(const PlotConfig*) {
  static const korvo::JsonField<PlotConfig> fields[] = {
      Field<&PlotConfig::Name>("Name"), Field<&PlotConfig::Style>("Style"),
      Field<&PlotConfig::RandomizeColor>("RandomizeColor"),
      Field<&PlotConfig::X>("X"),       Field<&PlotConfig::Y>("Y"),
      Field<&PlotConfig::Z>("Z"),       Field<&PlotConfig::S>("S"),
      Field<&PlotConfig::R>("R"),       Field<&PlotConfig::G>("G"),
      Field<&PlotConfig::B>("B"),       Field<&PlotConfig::A>("A"),
      Field<&PlotConfig::CY>("CY"),     Field<&PlotConfig::MinY>("MinY"),
      Field<&PlotConfig::MaxY>("MaxY"),
  };
  return fields;
}

std::span<const korvo::JsonField<Config>> JsonFields(const Config*) {
  static const korvo::JsonField<Config> fields[] = {
      Field<&Config::CSVSources>("CSVSources"),
      Field<&Config::ConstSources>("ConstSources"),
      Field<&Config::Plots>("Plots"),
  };
  return fields;
}

void DecodeFields(korvo::JsonDecoder& decoder, const korvo::Json& object, CSVSource& out, const std::string& path) {
  decoder.Field(object, "Filename", out.Filename, path);
  decoder.Field(object, "ColumnNames", out.ColumnNames, path);
  decoder.Field(object, "RowName", out.RowName, path);
  decoder.Field(object, "SkipRows", out.SkipRows, path);
  decoder.Field(object, "RowOffset", out.RowOffset, path);
}

void DecodeFields(korvo::JsonDecoder& decoder, const korvo::Json& object, ConstSource& out, const std::string& path) {
  decoder.Field(object, "Name", out.Name, path);
  decoder.Field(object, "Value", out.Value, path);
}

// Style and the channel names are stored as plain text; this function does not check them against
// known styles or loaded series.
void DecodeFields(korvo::JsonDecoder& decoder, const korvo::Json& object, PlotConfig& out, const std::string& path) {
  decoder.Field(object, "Name", out.Name, path);
  decoder.Field(object, "Style", out.Style, path);
  decoder.Field(object, "RandomizeColor", out.RandomizeColor, path);
  decoder.Field(object, "X", out.X, path);
  decoder.Field(object, "Y", out.Y, path);
  decoder.Field(object, "Z", out.Z, path);
  decoder.Field(object, "S", out.S, path);
  decoder.Field(object, "R", out.R, path);
  decoder.Field(object, "G", out.G, path);
  decoder.Field(object, "B", out.B, path);
  decoder.Field(object, "A", out.A, path);
  decoder.Field(object, "CY", out.CY, path);
  decoder.Field(object, "MinY", out.MinY, path);
  decoder.Field(object, "MaxY", out.MaxY, path);
}

// The lists hold CSVSource, ConstSource and PlotConfig records, which have overloads of their own
// above, so just the top-level keys are named here.
void DecodeFields(korvo::JsonDecoder& decoder, const korvo::Json& object, Config& out, const std::string& path) {
  decoder.Field(object, "CSVSources", out.CSVSources, path);
  decoder.Field(object, "ConstSources", out.ConstSources, path);
  decoder.Field(object, "Plots", out.Plots, path);
}

// ParseNumber is handed over as the number parser on this route; the tree route below passes none.
korvo::Result<Config> DecodeConfig(std::string_view text, const std::string& filename) {
  return korvo::DecodeJsonEvents<Config>(text, filename, ParseNumber);
}

korvo::Result<Config> DecodeConfigFromTree(std::string_view text, const std::string& filename) {
  return korvo::DecodeJson<Config>(text, filename);
}

}  // namespace graph
