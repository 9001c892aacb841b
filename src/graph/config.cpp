// Decoding the chart configuration file into its records.
#include "graph/config.h"

namespace graph {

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

void DecodeFields(korvo::JsonDecoder& decoder, const korvo::Json& object, Config& out, const std::string& path) {
  decoder.Field(object, "CSVSources", out.CSVSources, path);
  decoder.Field(object, "ConstSources", out.ConstSources, path);
  decoder.Field(object, "Plots", out.Plots, path);
  decoder.Field(object, "View", out.View, path);
}

korvo::Result<Config> DecodeConfig(std::string_view text, const std::string& filename) {
  auto config = korvo::DecodeJson<Config>(text, filename);
  if (!config) return config;
  if (auto checked = CheckViewConfig(config->View); !checked) return korvo::Fail(filename + ": " + checked.error().text);
  return config;
}

}  // namespace graph
