// The command line: a single-letter option scanner that walks the argument vector in
// place (words are never reordered or copied), the mapping of each option onto the run
// settings, and the usage and version texts that end the process.
#include "driver/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/config.h"
#include "base/settings.h"
#include "lang/catalogue.h"
#include "base/nlist.h"

// A colon after a letter means that option takes an argument. A letter without one must be handled
// in the first switch of apply_option, since it arrives there with a null argument.
const char option_string[] = "c:dhigpqQvVGHTa:n:o:r:s:t:u:x:A:C:I:M:R:S:U:";

int option_index = 1;
// Letters of the current word already read, so word[option_pos + 1] is the next one; 0 means the
// word has just been reached.
int option_pos = 0;
char* option_arg = nullptr;
int option_letter = 0;
// Nonzero lets report print; main sets it to 0, so there a bad option is passed over silently.
int option_errors = 1;
bool option_dash_passed = false;

namespace {

enum { error_illegal = 1, error_missing = 2 };

const char maker_notice[] = "Copyright 2026 The Tallyvane developers. Free software, no warranty.";

void report(int kind, int letter) {
  if (!option_errors) return;
  std::fprintf(stderr, "-%c: ", letter);
  switch (kind) {
    case error_illegal:
      std::fputs("Illegal option.\n", stderr);
      break;
    case error_missing:
      std::fputs("An argument is required, but missing.\n", stderr);
      break;
    default:
      std::fputs("An unknown error occurred.\n", stderr);
      break;
  }
}

// Moves on to the next word once the current one has no letters left; right after an
// argument (option_pos 0) this also passes over a following word that is only "-".
void finish_word(int argc, char* const argv[]) {
  if (option_index >= argc) return;
  const char* v = argv[option_index];
  // In "-dp", after 'd' option_pos is 1 and v[2] is 'p', so the word stays; after 'p' it is 2,
  // v[3] is the end, and the scan moves on.
  if (v[0] == '-' && v[option_pos + 1] == '\0') {
    if (option_pos == 0) option_dash_passed = true;
    ++option_index;
    option_pos = 0;
  }
}

}  // namespace

// Needed before another argument vector is scanned. It turns messages back on, so a caller that
// wants silence clears option_errors afterwards.
void reset_option_scanner() {
  option_index = 1;
  option_pos = 0;
  option_arg = nullptr;
  option_letter = 0;
  option_errors = 1;
  option_dash_passed = false;
}

int next_option(int argc, char* const argv[], const char* options) {
  option_arg = nullptr;
  if (option_index >= argc) return -1;

  char* word = argv[option_index];
  if (word[0] != '-') return -1;

  option_letter = static_cast<unsigned char>(word[option_pos + 1]);
  // A lone "-" ends the options with option_index still on it, so command_logs returns it as a log
  // name.
  if (option_letter == '\0') return -1;
  if (option_letter == '-') {
    ++option_index;
    // The two long words a user tries first; any other word beginning with "--"
    // only ends the options.
    if (option_pos == 0 && std::strcmp(word, "--help") == 0) return option_long_help;
    if (option_pos == 0 && std::strcmp(word, "--version") == 0) return option_long_version;
    return -1;
  }
  ++option_pos;

  // A ':' typed as an option would otherwise match the argument marks in the option string.
  const char* known = (option_letter == ':') ? nullptr : std::strchr(options, option_letter);
  if (known == nullptr) {
    report(error_illegal, option_letter);
    finish_word(argc, argv);
    return '?';
  }

  int result = option_letter;
  if (known[1] == ':') {
    if (word[option_pos + 1] != '\0') {
      // The rest of the word is the argument: "-nhost" gives "host", and "-dnhost" gives the same
      // after 'd'.
      option_arg = &word[option_pos + 1];
      option_pos = 0;
      ++option_index;
    } else if (option_index + 1 < argc) {
      // The next word is taken whatever it begins with: "-n -d" makes "-d" the argument.
      option_arg = argv[option_index + 1];
      option_pos = 0;
      option_index += 2;
    } else {
      report(error_missing, option_letter);
      option_pos = 0;
      ++option_index;
      result = '?';
    }
  }
  finish_word(argc, argv);
  return result;
}

// Valid once next_option has returned -1, when option_index is at the first word that is no
// option. A "-" passed over earlier goes first, and the entries point into argv.
std::vector<const char*> command_logs(int argc, char* const argv[]) {
  std::vector<const char*> logs;
  if (option_dash_passed) logs.push_back("-");
  for (int i = option_index; i < argc; ++i) logs.push_back(argv[i]);
  return logs;
}

bool apply_option(int letter, char* arg, const char* program) {
  switch (letter) {
    // No break is needed: show_usage and show_version end the process.
    case 'h': show_usage(program, 1);
    case 'v':
    case 'V': show_version(1);
    case option_long_help: show_usage(program, 0);
    case option_long_version: show_version(0);
    case 'd': Debug = 1; return true;
    case 'g': use_local_time = 0; return true;
    case 'i': IgnoreHist = 1; return true;
    case 'p': Incremental = 1; return true;
    case 'q': verbosity = 1; return true;
    case 'Q': verbosity = 0; return true;
    case 'G': HourlyGraph = 0; return true;
    case 'H': HourlyStats = 0; return true;
    case 'T': TimeMe = 1; return true;
    default: break;
  }

  // Every remaining option takes an argument.
  if (arg == nullptr) return true;
  switch (letter) {
    // Applied as soon as it is met, so for single-valued settings the later one wins: "-S 10 -c
    // file" with TopSites 20 in the file leaves 20.
    case 'c': return read_config(arg, config_need::required);
    // The pointer is kept without a copy, as argv lasts for the whole run; values from a
    // configuration line need save_string.
    case 'n': HostName = arg; break;
    case 'o': OutputDir = arg; break;
    case 't': msg_title = arg; break;
    case 'x': HTMLExtension = arg; break;
    case 'a': nlist_add(arg, &hide_agent_list); break;
    case 'r': nlist_add(arg, &hide_ref_list); break;
    case 's': nlist_add(arg, &hide_site_list); break;
    case 'u': nlist_add(arg, &hide_url_list); break;
    case 'I': nlist_add(arg, &index_alias_list); break;
    // Counts are stored unchecked; main later sets negative Top counts to 0 and limits
    // TopCountries to country_count.
    case 'A': TopAgents = read_int(arg); break;
    case 'C': TopCountries = read_int(arg); break;
    case 'M': MangleAgents = read_int(arg); break;
    case 'R': TopReferrers = read_int(arg); break;
    case 'S': TopSites = read_int(arg); break;
    case 'U': TopURLs = read_int(arg); break;
    default: break;
  }
  return true;
}

void show_usage(const char* program, int status) {
  // A null pointer must not reach %s, so a missing program name prints as empty text.
  std::printf("%s: %s %s\n", msg_usage, program != nullptr ? program : "", msg_usage_args);
  for (int i = 0; i < msg_help_count; ++i) std::printf("%s\n", msg_help_lines[i]);
  std::fflush(stdout);
  std::exit(status);
}

// The status tells the callers apart: 1 for -v and -V, 0 for --version.
void show_version(int status) {
  std::printf("Tallyvane V%s-%s (%s %s) %s\n%s\n\n", version, patch_level, "", "", msg_language,
              maker_notice);
  std::fflush(stdout);
  std::exit(status);
}
