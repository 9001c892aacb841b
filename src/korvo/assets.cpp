// The asset store: the built-in table and the fallback to files on disk.
#include "korvo/assets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "korvo/escape.h"

namespace korvo {

namespace {

// The built-in table. It does not exist until the first registration, so a
// program that registers nothing reads every asset from disk.
std::unique_ptr<std::map<std::string, std::string, std::less<>>>& HardcodedAssets() {
  static std::unique_ptr<std::map<std::string, std::string, std::less<>>> table;
  return table;
}

// The key is joined as given, not normalised: "./a.png" misses a table entry registered as
// "a.png", although AssetPath gives both the same path.
std::string AssetKey(std::string_view kind, std::string_view name) {
  std::string key(kind);
  key += '/';
  key += name;
  return key;
}

}  // namespace

void HardcodeAsset(std::string_view kind, std::string_view name, std::string data) {
  // Taken by reference, so the table created below lands in the function's static pointer and
  // LoadAsset finds it.
  auto& table = HardcodedAssets();
  if (!table) table = std::make_unique<std::map<std::string, std::string, std::less<>>>();
  (*table)[AssetKey(kind, name)] = std::move(data);
}

std::string AssetPath(std::string_view kind, std::string_view name) {
  std::string joined = "assets/" + AssetKey(kind, name);
  // The parts are views into joined, which must stay unchanged until path is built.
  std::vector<std::string_view> parts;
  std::string_view rest = joined;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    // A ".." with nothing left to cancel is kept. Kind "shader" and name "../../../x" drop
    // "shader", then "assets", and the third ".." stays, giving "../x".
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string path;
  for (std::string_view part : parts) {
    if (!path.empty()) path += '/';
    path += part;
  }
  // Everything can cancel out, as with kind ".." and an empty name; the result is then the current
  // directory, not an empty string.
  return path.empty() ? "." : path;
}

Result<std::string> ReadWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return Fail("open " + EscapeName(path) + ": " + std::strerror(errno));
  std::string data;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) data.append(buffer, got);
  // fread returns 0 both at the end of the file and on an error, so only ferror tells them apart.
  // errno is saved before fclose, which may overwrite it.
  bool failed = std::ferror(file);
  int reason = errno;
  std::fclose(file);
  if (failed) return Fail("read " + EscapeName(path) + ": " + std::strerror(reason));
  return data;
}

Result<std::string> LoadAsset(std::string_view kind, std::string_view name) {
  // The pointer is null until the first HardcodeAsset, and the lookup then goes straight to disk.
  if (const auto& table = HardcodedAssets()) {
    if (auto found = table->find(AssetKey(kind, name)); found != table->end()) return found->second;
  }
  return ReadWholeFile(AssetPath(kind, name));
}

}  // namespace korvo
