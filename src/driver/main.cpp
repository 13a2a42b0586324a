// The program entry: gathers the settings, prepares the statistics store, runs the
// read loop (intake/read_loop) over the log, or over the merge of several logs
// (intake/log_merge), and finishes the run (reports, history,
// state, summary). It is the only place that ends the process with a status.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "driver/config.h"
#include "agents/browser_list.h"
#include "agents/robot_list.h"
#include "base/atomic_file.h"
#include "base/console.h"
#include "base/pieces.h"
#include "base/terminal.h"
#include "intake/format_guess.h"
#include "intake/log_format.h"
#include "intake/page_rule.h"
#include "stats/referring_sites.h"
#include "intake/log_input.h"
#include "intake/log_merge.h"
#include "intake/log_positions.h"
#include "intake/processors.h"
#include "driver/options.h"
#include "intake/read_ahead.h"
#include "intake/read_loop.h"
#include "base/settings.h"
#include "intake/record.h"
#include "lang/catalogue.h"
#include "lang/codes.h"
#include "stats/tallies.h"
#include "persist/history.h"
#include "persist/run_lock.h"
#include "persist/state.h"
#include "report/month_outputs.h"
#include "stats/model.h"
#include "stats/positions.h"
#include "stats/agent_kinds.h"
#include "summary/geoip.h"
#include "summary/month_summary.h"
#include "summary/site_walk.h"
#include "base/nlist.h"
#include "stats/tables.h"

namespace {

const char local_config[] = "tallyvane.conf";
const char system_config[] = "/etc/tallyvane.conf";

// A month that is done (at its roll-over, or the run's last month at the end): stored
// into its history slot, summed up once, and written from that summary.
void report_month() {
  // A month older than the history's newest twelve gets its page, but keeps the newer
  // months in the history and on the index.
  if (!store_history_month())
    console_error("%s %s %d\n", msg_history_too_old, month_name[clock_month - 1], clock_year);
  write_month_outputs(build_month_summary());
}

// A log's name in messages: standard input is "STDIN".
const char* shown_name(const char* name) { return name != nullptr ? name : "STDIN"; }

// A log that cannot be opened, with the reason (always shown).
void report_open_error(const char* name, int error) {
  std::fprintf(stderr, "%s %s: %s\n", msg_log_open_error, shown_name(name), std::strerror(error));
}

// A log whose text ended early, with the reason; false when it went to its end.
bool report_failure(const char* name, const log_failure& failure) {
  switch (failure.fault) {
    case log_fault::none: return false;
    case log_fault::damaged: std::fprintf(stderr, "%s %s\n", msg_gzip_error, name); break;
    case log_fault::no_memory: std::fprintf(stderr, "%s %s\n", msg_decode_no_memory, name); break;
    case log_fault::unreadable:
      std::fprintf(stderr, "%s %s: %s\n", msg_log_read_error, name, std::strerror(failure.error));
      break;
  }
  return true;
}

// The logs the run reads, for their places in the incremental runs.
std::vector<log_stream*> run_streams;

// Several logs: every one is opened before any is read, each that cannot be opened is
// named, and then none is read. A log whose text begins as that of a log named before
// it (the same log named twice) is named in a warning and not read. At level 2 each
// log read is named in order.
bool open_merged_logs(const std::vector<const char*>& logs) {
  static std::vector<const char*> names;  // shown in messages until the end of the run
  std::vector<log_stream*> streams(logs.size(), nullptr);
  bool opened = true;
  std::vector<log_identity> ids(logs.size());
  for (size_t i = 0; i < logs.size(); ++i) {
    streams[i] = log_stream_open(logs[i]);
    if (streams[i] == nullptr) {
      report_open_error(logs[i], errno);
      opened = false;
      continue;
    }
    ids[i] = identify_log(*streams[i]);
    (void)log_stream_park(*streams[i]);  // many logs wait without memory or descriptors
  }
  if (!opened) {
    for (log_stream* s : streams) log_stream_close(s);
    return false;
  }
  std::vector<log_identity> kept_ids;
  for (size_t i = 0; i < logs.size(); ++i) {
    const log_identity& id = ids[i];
    bool twice = false;
    for (const log_identity& earlier : kept_ids) twice = twice || same_identity(id, earlier);
    if (twice) {
      console_error("%s %s\n", msg_log_named_twice, shown_name(logs[i]));
      log_stream_close(streams[i]);
      continue;
    }
    kept_ids.push_back(id);
    run_streams.push_back(streams[i]);
    names.push_back(shown_name(logs[i]));
  }
  for (const char* name : names) console_info("%s %s\n", msg_using_log, name);
  if (!merge_start(run_streams.data(), names.data(), static_cast<int>(run_streams.size()))) {
    report_open_error(names.front(), ENOMEM);
    return false;
  }
  return true;
}

bool file_exists(const char* path) { return ::access(path, F_OK) == 0; }

// The worker threads of the read loop: as many as the machine allows, or, for the tests
// that compare the two read loops, the number in TALLYVANE_WORKERS (0 reads line by
// line).
int read_workers(int processors) {
  const char* forced = std::getenv("TALLYVANE_WORKERS");
  if (forced == nullptr || forced[0] == '\0') return plan_read_ahead(processors);
  const int workers = read_int(forced);
  if (workers < 0) return 0;
  return workers > read_ahead_max_workers ? read_ahead_max_workers : workers;
}

// A zero-filled array of count slots, or nullptr (with the message, and the count
// set to 0) when it cannot be had; a count of 0 means no table and no array.
template <typename Node>
Node** make_top_array(int& count, const char* no_memory_message) {
  if (count == 0) return nullptr;
  Node** slots = nullptr;
  if (count > 0) slots = new (std::nothrow) Node*[static_cast<size_t>(count)]();
  if (slots == nullptr) {
    console_error("%s\n", no_memory_message);
    count = 0;
  }
  return slots;
}

// A negative Top count disables its table with the no-memory message, as an array of
// that size cannot be had.
void refuse_negative_top(int& count, const char* no_memory_message) {
  if (count >= 0) return;
  console_error("%s\n", no_memory_message);
  count = 0;
}

// elapsed: the seconds of the run's monotonic clock, with their fraction.
void print_summary(const read_counts& counts, double elapsed_seconds) {
  std::printf("%lu %s ", counts.read, msg_records);
  if (counts.ignored != 0) {
    std::printf("(%lu %s", counts.ignored, msg_ignored);
    if (counts.bad != 0)
      std::printf(", %lu %s) ", counts.bad, msg_bad);
    else
      std::printf(") ");
  } else if (counts.bad != 0) {
    std::printf("(%lu %s) ", counts.bad, msg_bad);
  }

  const float elapsed = static_cast<float>(elapsed_seconds);
  std::printf("%s %.2f %s", msg_in, elapsed, msg_seconds);

  // The rate is shown only when it makes sense: at least one second has passed and
  // the quotient lies between 1 and the number of records.
  if (elapsed >= 1.0f) {
    const float rate = static_cast<float>(counts.read) / elapsed;
    if (rate >= 1.0f && rate <= static_cast<float>(counts.read) && rate < 2147483647.0f) {
      std::printf(", %d/sec\n", static_cast<int>(rate));
      return;
    }
  }
  std::printf("\n");
}

// Loads the robot list with Robots apart and the browser list with Browsers yes; a list
// that cannot be used is named with its reason, and the run ends before anything is
// read or written.
bool load_agent_lists() {
  robots_apart = Robots == 1;
  browsers_counted = Browsers == 1;
  whole_agent.wanted = robots_apart || browsers_counted;
  const auto failed = [](const char* path, list_load outcome, const char* reason) {
    std::fprintf(stderr, "%s %s: %s\n", msg_list_error, path,
                 outcome == list_load::no_patterns ? msg_list_no_patterns : reason);
    return false;
  };
  char reason[256] = "";
  if (robots_apart) {
    const list_load outcome = robot_list_load(RobotList, reason, sizeof reason);
    if (outcome != list_load::loaded) return failed(RobotList, outcome, reason);
  }
  if (browsers_counted) {
    const list_load outcome = browser_list_load(BrowserList, reason, sizeof reason);
    if (outcome != list_load::loaded) return failed(BrowserList, outcome, reason);
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Before anything is printed: the edition's texts in UTF-8 on a UTF-8 terminal.
  terminal_setup();
  month_report = report_month;
  // A write beyond the file-size limit fails with EFBIG, which the file writers report,
  // instead of ending the process half way through the run.
  std::signal(SIGXFSZ, SIG_IGN);
  // On a single processor a warmer thread would only take turns with the run.
  const int processors = usable_processors();
  piece_set_warming(processors > 1);
  site_walk_threads = processors;

  // Settings: built-in alias, configuration file, then the command line.
  nlist_add("index.", &index_alias_list);
  if (file_exists(local_config))
    read_config(local_config);
  else if (file_exists(system_config))
    read_config(system_config);

  option_errors = 0;
  const char* program = argc > 0 ? argv[0] : "tallyvane";
  int letter;
  while ((letter = next_option(argc, argv, option_string)) != -1) {
    // A -c file that cannot be opened ends the run before anything is opened or written.
    if (letter != '?' && !apply_option(letter, option_arg, program)) return 1;
  }
  // Logs named on the command line replace LogFile; there "-" is standard input.
  std::vector<const char*> logs = command_logs(argc, argv);
  int stdin_count = 0;
  for (const char*& name : logs) {
    if (std::strcmp(name, "-") == 0) {
      name = nullptr;
      ++stdin_count;
    }
  }
  if (logs.empty()) logs.push_back(LogFile);
  LogFile = logs.front();

  // Preparation.
  reset_month_model();

  console_info("Tallyvane V%s-%s (%s %s) %s\n", version, patch_level, "", "", msg_language);

  page_rule_setup();
  referring_sites_setup();

  // A format that cannot be read stops the run before anything is opened or written.
  if (!log_format_setup()) return 1;
  // So does a robot or browser list that cannot be used.
  if (!load_agent_lists()) return 1;

  if (stdin_count > 1) {
    std::fprintf(stderr, "%s\n", msg_stdin_twice);
    return 1;
  }
  if (logs.size() > 1) {
    if (!open_merged_logs(logs)) return 1;
  } else {
    if (!log_open(LogFile)) {
      report_open_error(LogFile, errno);
      return 1;
    }
    console_info("%s %s\n", msg_using_log, shown_name(LogFile));
    run_streams.push_back(log_opened_stream());
  }

  // Without a LogFormat, a log whose first lines only a preset reads rightly is named
  // with that preset, once; the run reads it as before.
  if (LogFormat == nullptr) {
    for (const char* name : logs) {
      const char* preset = guess_log_preset(name);
      if (preset == nullptr) continue;
      console_error("%s LogFormat %s (%s)\n", msg_format_guess, preset, name);
      break;
    }
  }

  // The country database, like the log, is named relative to the starting directory.
  // One that cannot be used has been reported; the domain rule places every site.
  if (GeoIPDatabase != nullptr) (void)geoip_open(GeoIPDatabase);

  if (OutputDir != nullptr && ::chdir(OutputDir) != 0) {
    std::fprintf(stderr, "%s %s\n", msg_dir_error, OutputDir);
    return 1;
  }
  console_info("%s %s\n", msg_output_in, OutputDir != nullptr ? OutputDir : msg_current_dir);

  // One run at a time per output directory, from before the history and state are
  // read to the end of the process. A run that cannot hold the lock reads nothing.
  if (const int lock_error = run_lock_take(); lock_error != 0) {
    std::fprintf(stderr, "%s %s: %s\n", msg_lock_error, OutputDir != nullptr ? OutputDir : ".",
                 std::strerror(lock_error));
    return 2;
  }

  if (HostName == nullptr) HostName = "localhost";
  console_info("%s '%s'\n", msg_hostname, HostName);

  if (IgnoreHist)
    console_info("%s\n", msg_ignoring_history);
  else
    history_read();

  if (Incremental) {
    const int error = state_restore();
    if (error == state_needs_robots) {
      std::fprintf(stderr, "%s %s\n", msg_state_robots_off, IncrementalName);
      return 1;
    }
    // A refused state has already been put back to the start (reset_month_model).
    if (error != 0)
      console_error("%s %s (%d)\n", msg_restore_error, state_kept_name(), error);
    // Each log that keeps its text continues where the runs before stopped in it; the
    // time of the last record decides only for a state without positions, or for a
    // run whose logs have none (standard input, pipes).
    positions_begin_run();
    for (log_stream* s : run_streams) {
      (void)position_start(*s);
      if (merge_active()) (void)log_stream_park(*s);
    }
    if (positions_restored && positioned_logs() > 0) after_restore = 0;
  }

  if (TopCountries > country_count) TopCountries = country_count;
  // The arrays of the other top tables are sized by the report, by what each table
  // holds; a negative count is refused here as an array of that size would be.
  refuse_negative_top(TopSites, msg_no_mem_sites);
  top_countries = make_top_array<country_entry>(TopCountries, msg_no_mem_countries);
  refuse_negative_top(TopURLs, msg_no_mem_urls);
  refuse_negative_top(TopReferrers, msg_no_mem_refs);
  refuse_negative_top(TopAgents, msg_no_mem_agents);

  // Timed by a monotonic clock, which a change of the system time does not move.
  const auto start = std::chrono::steady_clock::now();
  // At a terminal, a long read shows its progress on standard error.
  progress_start();
  const read_counts counts = read_log(read_workers(processors));
  progress_stop();

  // End of the run. The summary line, of a run that went to its end.
  const auto summary = [&counts, start] {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (TimeMe || verbosity == 2) print_summary(counts, elapsed.count());
  };
  if (Incremental) positions_capture();
  bool damaged = false;
  if (merge_active()) {
    for (int i = 0; i < merge_log_count(); ++i)
      damaged = report_failure(merge_log_name(i), merge_log_failure(i)) || damaged;
    merge_stop();
  } else {
    log_close();
    damaged = report_failure(shown_name(LogFile), log_input_failure());
  }
  if (damaged) return 1;

  // With -p, a log without a single line (one rotated away and left empty) leaves
  // nothing to do: a note, and the files of the last run stay as they are.
  if (Incremental && counts.read == 0) {
    console_info("%s\n", msg_empty_log);
    summary();
    return 0;
  }

  if (!good_date_seen) {
    if (verbosity >= 1) std::printf("%s\n", msg_no_valid_records);
    return 1;
  }

  close_last_day();

  if (counts.read > counts.ignored + counts.bad) {
    report_month();
    write_index_outputs(build_year_summary());
    history_write();
    // The state is written atomically: a failed save (reported by state_save) leaves
    // the last complete state file in place.
    if (Incremental) {
      positions_finish_run();
      (void)state_save();
    }
  }

  summary();
  return output_failures != 0 ? 2 : 0;  // an output file could not be written
}
