// Escaping names for printing.
#include "korvo/escape.h"

#include <cstdint>

namespace korvo {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendByteEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xf];
}

// Four digits are enough because EscapeName passes nothing above U+2029. For 0x85 the shifts 12,
// 8, 4 and 0 pick 0, 0, 8 and 5.
void AppendCodePointEscape(std::string& out, uint32_t code) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xf];
}

}  // namespace

// Reads text[0] unchecked, so text must not be empty. code may hold a partial value or stay unset
// when 0 is returned, so use it only after a nonzero length.
size_t DecodeUtf8(std::string_view text, uint32_t& code) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  size_t length;
  uint32_t lowest;
  // 0xc0 and 0xc1 could only begin overlong forms, and bytes above 0xf4 only code points past
  // 0x10ffff.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, lowest = 0x80, code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, lowest = 0x800, code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, lowest = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    // Each continuation byte adds six bits: e2 80 a8 goes from 0x2 to 0x80 to 0x2028.
    code = code << 6 | (byte(i) & 0x3f);
  }
  if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

std::string EscapeName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    unsigned char byte = static_cast<unsigned char>(name[i]);
    if (byte >= 0x80) {
      uint32_t code;
      size_t length = DecodeUtf8(name.substr(i), code);
      if (length == 0) {
        // Only this one byte is consumed, so the next is tried as a fresh start: e2 followed by
        // "A" gives \xe2 and then a plain A.
        AppendByteEscape(out, byte);
        ++i;
      } else {
        if ((code >= 0x80 && code <= 0x9f) || code == 0x2028 || code == 0x2029)
          AppendCodePointEscape(out, code);
        else
          out.append(name.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (byte) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f)
          AppendByteEscape(out, byte);
        else
          out += static_cast<char>(byte);
    }
    ++i;
  }
  return out;
}

}  // namespace korvo
