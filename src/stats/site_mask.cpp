// Site masking: addresses through inet_pton and inet_ntop, host names by their labels.
#include "stats/site_mask.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t longest_input = 63;  // a site name never holds more (the host field)

size_t put(char* name, size_t size, const char* text) {
  const int n = std::snprintf(name, size, "%s", text);
  return n < 0 ? 0 : static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

size_t put_ipv4_net(char* name, size_t size, const unsigned char* b) {
  const int n = std::snprintf(name, size, "%u.%u.%u.0", b[0], b[1], b[2]);
  return n < 0 ? 0 : static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

bool is_label_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_';
}

// The number of labels of a host name, or 0 when the text is none.
int host_labels(const char* text, size_t length) {
  if (length != 0 && text[length - 1] == '.') --length;
  if (length == 0) return 0;
  int labels = 1;
  size_t label_start = 0;
  bool all_digits = true;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (i == label_start) return 0;  // an empty label
      ++labels;
      label_start = i + 1;
      all_digits = true;
    } else if (is_label_char(c)) {
      if (c < '0' || c > '9') all_digits = false;
    } else {
      return 0;
    }
  }
  if (label_start == length || all_digits) return 0;
  return labels;
}

}  // namespace

size_t mask_site(char* name, size_t length, size_t size) {
  if (length > longest_input) return put(name, size, masked_unknown_site);
  char text[longest_input + 1];
  std::memcpy(text, name, length);
  text[length] = '\0';

  unsigned char address[16];
  if (inet_pton(AF_INET, text, address) == 1) {
    // Dotted decimal as inet_pton takes it (no leading zeros): the /24 is the text up to
    // its last dot, then 0.
    const size_t last_dot = static_cast<size_t>(std::strrchr(text, '.') - text);
    name[last_dot + 1] = '0';
    name[last_dot + 2] = '\0';
    return last_dot + 2;
  }

  if (std::memchr(text, ':', length) != nullptr) {
    char* start = text;
    if (*start == '[') {
      ++start;
      char* close = std::strchr(start, ']');
      if (close == nullptr || close[1] != '\0') return put(name, size, masked_unknown_site);
      *close = '\0';
    }
    if (char* zone = std::strchr(start, '%')) *zone = '\0';
    if (inet_pton(AF_INET6, start, address) != 1) return put(name, size, masked_unknown_site);
    static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(address, mapped, sizeof mapped) == 0)
      return put_ipv4_net(name, size, address + 12);
    std::memset(address + 6, 0, 10);
    char out[INET6_ADDRSTRLEN];
    if (inet_ntop(AF_INET6, address, out, sizeof out) == nullptr)
      return put(name, size, masked_unknown_site);
    return put(name, size, out);
  }

  const int labels = host_labels(text, length);
  if (labels == 0) return put(name, size, masked_unknown_site);
  if (labels <= 2) return length;
  return put(name, size, std::strchr(text, '.') + 1);
}
