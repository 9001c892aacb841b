// Decoding and checking the View record.
#include "graph/data/view_config.h"

namespace graph {

// The unnamed pointer only selects this overload by its type; it is never read.
std::span<const korvo::JsonField<ViewConfig>> JsonFields(const ViewConfig*) {
  using korvo::Field;
  // Static, because the returned span refers to this array after the call ends.
  static const korvo::JsonField<ViewConfig> fields[] = {
      Field<&ViewConfig::Fit>("Fit"),   Field<&ViewConfig::XMin>("XMin"), Field<&ViewConfig::XMax>("XMax"),
      Field<&ViewConfig::YMin>("YMin"), Field<&ViewConfig::YMax>("YMax"), Field<&ViewConfig::Readout>("Readout"),
      Field<&ViewConfig::Legend>("Legend"),
      Field<&ViewConfig::LogX>("LogX"), Field<&ViewConfig::LogY>("LogY"),
  };
  return fields;
}

korvo::Status CheckViewConfig(const ViewConfig& config) {
  // Negating the less-than also refuses a NaN bound, which >= would let through; equal bounds fail
  // too. Fit is not consulted, so a fitted view still needs a valid range.
  if (!(config.XMin < config.XMax)) return korvo::Fail("View: empty x range, XMin must be less than XMax");
  if (!(config.YMin < config.YMax)) return korvo::Fail("View: empty y range, YMin must be less than YMax");
  return {};
}

}  // namespace graph
