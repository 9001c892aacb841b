// Decoding and checking the View record, and the view its range gives.
#include "graph/data/view_config.h"

namespace graph {

namespace {

// Scale and translation that map min..max onto -1..1, in double so that
// the rounding to single precision happens once. The translation is formed
// as 0 - centre so that a centred range gives +0, as NewChartView does.
void Place(float min, float max, float& scale, float& translate) {
  scale = float(2.0 / (double(max) - double(min)));
  translate = float(0.0 - (double(min) + double(max)) / 2);
}

}  // namespace

std::span<const korvo::JsonField<ViewConfig>> JsonFields(const ViewConfig*) {
  using korvo::Field;
  static const korvo::JsonField<ViewConfig> fields[] = {
      Field<&ViewConfig::Fit>("Fit"),   Field<&ViewConfig::XMin>("XMin"), Field<&ViewConfig::XMax>("XMax"),
      Field<&ViewConfig::YMin>("YMin"), Field<&ViewConfig::YMax>("YMax"), Field<&ViewConfig::Readout>("Readout"),
  };
  return fields;
}

korvo::Status CheckViewConfig(const ViewConfig& config) {
  if (!(config.XMin < config.XMax)) return korvo::Fail("View: empty x range, XMin must be less than XMax");
  if (!(config.YMin < config.YMax)) return korvo::Fail("View: empty y range, YMin must be less than YMax");
  return {};
}

ChartView RangeView(const ViewConfig& config) {
  ChartView view = NewChartView();
  Place(config.XMin, config.XMax, view.scalex, view.translatex);
  Place(config.YMin, config.YMax, view.scaley, view.translatey);
  return view;
}

}  // namespace graph
