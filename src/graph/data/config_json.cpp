// Writing a configuration as JSON.
#include "graph/data/config_json.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

namespace graph {

namespace {

// Builds the JSON text of a Config from the inside out. Values become text first, Record joins
// them into one-line objects, List stacks those objects, and ConfigJson joins the lists with the
// view and the follow flag. Record leaves out values equal to their default, so the defaults used
// here must match those of the decoded structs for the text to read back as the same
// configuration.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Byte 0x01 becomes a backslash, u and 0001: six characters and the closing NUL, which fit
      // in the eight.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      out += escape;
    } else {
      // Bytes from 0x80 up, as in UTF-8 text, pass unchanged; the unsigned cast in the test above
      // keeps them from counting as negative where char is signed.
      out += c;
    }
  }
  return out + "\"";
}

std::string Number(float value) {
  char text[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same float: 0.1f
  // gives 0.1. It writes no closing NUL, so result.ptr marks the end.
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The fields of one record, written as "Key": value pairs on one line.
class Record {
 public:
  void Text(const char* key, const std::string& value) {
    if (!value.empty()) Add(key, Quoted(value));
  }
  void Flag(const char* key, bool value) {
    if (value) Add(key, "true");
  }
  void Float(const char* key, float value, float standard) {
    // A NaN standard compares unequal to everything, which forces the field to be written whatever
    // its value.
    if (value != standard) Add(key, Number(value));
  }
  void Integer(const char* key, int64_t value) {
    if (value != 0) Add(key, std::to_string(value));
  }
  void Texts(const char* key, const std::vector<std::string>& values) {
    if (values.empty()) return;
    std::string list = "[";
    for (size_t i = 0; i < values.size(); ++i) list += (i ? ", " : "") + Quoted(values[i]);
    Add(key, list + "]");
  }
  void TextMap(const char* key, const std::map<std::string, std::string>& values) {
    if (values.empty()) return;
    std::string object = "{";
    // The text starts as the brace alone, so a size above 1 means a pair is already there and a
    // comma is due.
    for (const auto& [name, value] : values) object += (object.size() > 1 ? ", " : "") + Quoted(name) + ": " + Quoted(value);
    Add(key, object + "}");
  }
  std::string Close() const { return "{" + fields_ + "}"; }
  bool Empty() const { return fields_.empty(); }

 private:
  // Takes value as finished JSON text and quotes only the key; callers quote strings themselves.
  // Keys appear in the order of the calls.
  void Add(const char* key, const std::string& value) {
    if (!fields_.empty()) fields_ += ", ";
    fields_ += Quoted(key) + ": " + value;
  }
  std::string fields_;
};

std::string SourceJson(const CSVSource& source) {
  Record record;
  record.Text("Filename", source.Filename);
  record.Texts("ColumnNames", source.ColumnNames);
  record.Text("RowName", source.RowName);
  record.Integer("SkipRows", source.SkipRows);
  record.Float("RowOffset", source.RowOffset, 0);
  record.Flag("Follow", source.Follow);
  record.Flag("Header", source.Header);
  record.Text("Separator", source.Separator);
  record.Texts("Missing", source.Missing);
  record.Text("Comment", source.Comment);
  record.TextMap("Times", source.Times);
  return record.Close();
}

std::string PlotJson(const PlotConfig& plot) {
  Record record;
  record.Text("Name", plot.Name);
  record.Text("Style", plot.Style);
  record.Float("RandomizeColor", plot.RandomizeColor, 0);
  // Pointers spare copying the names; they stay valid because plot outlives the loop. Unset
  // channels are empty and drop out in Text.
  const std::pair<const char*, const std::string*> channels[] = {
      {"X", &plot.X}, {"Y", &plot.Y}, {"Z", &plot.Z}, {"S", &plot.S},   {"R", &plot.R},       {"G", &plot.G},
      {"B", &plot.B}, {"A", &plot.A}, {"CY", &plot.CY}, {"MinY", &plot.MinY}, {"MaxY", &plot.MaxY}};
  for (const auto& [key, name] : channels) record.Text(key, *name);
  record.Flag("Hidden", plot.Hidden);
  return record.Close();
}

// A list of records, one per line.
template <class T, class Write>
std::string List(const char* key, const std::vector<T>& items, Write write) {
  std::string out = "  " + Quoted(key) + ": [";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ",\n    " : "\n    ") + write(items[i]);
  // An empty list closes on its own line as [], and its key is still written, unlike an empty list
  // inside a Record.
  return out + (items.empty() ? "]" : "\n  ]");
}

}  // namespace

std::string ConfigJson(const Config& config) {
  std::vector<std::string> parts;
  parts.push_back(List("CSVSources", config.CSVSources, SourceJson));
  parts.push_back(List("ConstSources", config.ConstSources, [](const ConstSource& constant) {
    Record record;
    record.Text("Name", constant.Name);
    // Written even when 0: a constant is there to be edited.
    record.Float("Value", constant.Value, std::numeric_limits<float>::quiet_NaN());
    return record.Close();
  }));
  parts.push_back(List("Plots", config.Plots, PlotJson));
  Record view;
  view.Flag("Fit", config.View.Fit);
  // With XMin at -1 and XMax at 5, only XMax is written.
  view.Float("XMin", config.View.XMin, -1);
  view.Float("XMax", config.View.XMax, 1);
  view.Float("YMin", config.View.YMin, -1);
  view.Float("YMax", config.View.YMax, 1);
  view.Flag("Readout", config.View.Readout);
  view.Flag("Legend", config.View.Legend);
  view.Flag("LogX", config.View.LogX);
  view.Flag("LogY", config.View.LogY);
  if (!view.Empty()) parts.push_back("  \"View\": " + view.Close());
  if (config.Follow) parts.push_back("  \"Follow\": true");
  std::string out = "{\n";
  // The last part gets no comma, which JSON would reject; the three lists are pushed
  // unconditionally, so parts is not empty.
  for (size_t i = 0; i < parts.size(); ++i) out += parts[i] + (i + 1 < parts.size() ? ",\n" : "\n");
  return out + "}";
}

}  // namespace graph
