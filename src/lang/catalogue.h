// The message catalogue: every word the program shows a user, as named 8-bit texts.
// Each edition (lang/en, lang/de) defines every entry below; nothing else differs
// between them. German texts are ISO 8859-1 bytes, written as escapes in the source.
// Only msg_title is writable (report title, replaced by -t or ReportTitle).
#pragma once

// Run messages on the console.
extern const char msg_language[];
extern const char msg_charset[];  // the character set of the edition's texts
extern const char msg_records[];
extern const char msg_ignored[];
extern const char msg_bad[];
extern const char msg_in[];
extern const char msg_seconds[];
extern const char msg_log_open_error[];
extern const char msg_using_log[];
extern const char msg_dir_error[];
extern const char msg_output_in[];
extern const char msg_current_dir[];
extern const char msg_hostname[];
extern const char msg_ignoring_history[];
extern const char msg_no_valid_records[];
extern const char msg_restore_error[];
extern const char msg_save_error[];
extern const char msg_no_mem_sites[];
extern const char msg_no_mem_refs[];
extern const char msg_no_mem_urls[];
extern const char msg_no_mem_countries[];
extern const char msg_no_mem_agents[];
extern const char msg_oversized_record[];
extern const char msg_config_open_error[];
extern const char msg_bad_keyword[];
extern const char msg_trunc_host[];
extern const char msg_trunc_date[];
extern const char msg_trunc_request[];
extern const char msg_trunc_referrer[];
extern const char msg_bad_date[];
extern const char msg_header_record[];
extern const char msg_bad_record[];
extern const char msg_add_day_site_error[];
extern const char msg_add_site_error[];
extern const char msg_add_url_error[];
extern const char msg_add_agent_error[];
extern const char msg_add_ref_error[];
extern const char msg_trunc_string[];
extern const char msg_history_not_found[];
extern const char msg_reading_history[];
extern const char msg_saving_history[];
extern const char msg_history_write_error[];
extern const char msg_history_bad_record[];
extern const char msg_history_bad_line[];  // a month line holding values out of range
extern const char msg_history_too_old[];   // a month reported but older than the history's twelve
extern const char msg_history_read_error[];  // a history name that is not a readable file
extern const char msg_history_too_long[];    // the history read stops at its line bound
extern const char msg_reading_run_data[];
extern const char msg_saving_run_data[];
extern const char msg_run_data_not_found[];
extern const char msg_run_data_read_error[];  // a state name that is not a readable file
extern const char msg_not_regular_file[];     // the reason: a FIFO, device or directory
extern const char msg_generating_report[];
extern const char msg_generating_summary[];
extern const char msg_file_open_error[];
extern const char msg_write_error[];  // an output file that could not be written completely
extern const char msg_lock_wait[];    // another run holds the output directory's lock
extern const char msg_lock_error[];   // the output directory cannot be locked; the run ends
extern const char msg_gzip_error[];  // a compressed log that cannot be read to its end
extern const char msg_log_read_error[];  // a log whose read failed; the reason follows
extern const char msg_decode_no_memory[];  // a compressed log its decoder has no memory for
extern const char msg_log_line[];    // "line": a bad record's place in one of several logs
extern const char msg_stdin_twice[]; // "-" named among the logs more than once
extern const char msg_geoip_open_error[];  // a country database that cannot be used
// A LogFormat that cannot be read: msg_format_error, one of the problems, the directive.
extern const char msg_format_error[];
extern const char msg_format_unknown[];
extern const char msg_format_time[];
extern const char msg_format_no_time[];
extern const char msg_format_no_request[];
extern const char msg_format_adjacent[];
extern const char msg_format_unfinished[];
extern const char msg_format_too_long[];
extern const char msg_virtual_host_format[];
extern const char msg_format_guess[];  // no LogFormat, but a preset reads the first lines
extern const char msg_empty_log[];     // -p over logs without a line: nothing to do
extern const char msg_log_named_twice[];  // a log whose text is that of one named before it
// The end line of the line warnings not shown: the lead, then a count and the words
// of each kind (over-long lines, cut host, date, request and referrer fields, bad
// records, bad dates).
extern const char msg_warnings_not_shown[];
extern const char msg_more_oversized[];
extern const char msg_more_cut_hosts[];
extern const char msg_more_cut_dates[];
extern const char msg_more_cut_requests[];
extern const char msg_more_cut_referrers[];
extern const char msg_more_bad_records[];
extern const char msg_more_bad_dates[];
extern const char msg_progress_lines[];  // "lines" of the progress line at a terminal
// More lines held back for ReorderSeconds than may be; the count follows.
extern const char msg_reorder_full[];

// Usage text.
extern const char msg_usage[];
extern const char msg_usage_args[];
extern const char* const msg_help_lines[];  // the edition's help lines, in order
extern const int msg_help_count;            // how many msg_help_lines there are

// Words of the report pages and charts.
extern const char* msg_title;  // writable: -t or ReportTitle replace it
extern const char msg_summary_period[];
extern const char msg_generated[];
extern const char msg_menu_daily[];
extern const char msg_menu_hourly[];
extern const char msg_menu_urls[];
extern const char msg_menu_sites[];
extern const char msg_menu_agents[];
extern const char msg_menu_countries[];
extern const char msg_menu_referrers[];
extern const char msg_monthly_stats[];
extern const char msg_total_hits[];
extern const char msg_total_files[];
extern const char msg_total_kbytes[];
extern const char msg_unique_sites[];
extern const char msg_unique_refs[];
extern const char msg_unique_agents[];
extern const char msg_unique_urls[];
extern const char msg_max_hits_day[];
extern const char msg_max_hits_hour[];
extern const char msg_avg_hits_day[];
extern const char msg_avg_hits_hour[];
extern const char msg_hits_by_code[];
extern const char msg_daily_usage[];
extern const char msg_hourly_usage[];
extern const char msg_daily_stats[];
extern const char msg_hourly_stats[];
extern const char msg_day[];
extern const char msg_hour[];
extern const char msg_avg[];
extern const char msg_total[];
extern const char msg_hits[];
extern const char msg_files[];
extern const char msg_sites[];
extern const char msg_kbytes[];
extern const char msg_top[];
extern const char msg_of[];
extern const char msg_hostname_column[];
extern const char msg_url[];
extern const char msg_referrer[];
extern const char msg_user_agent[];
extern const char msg_total_sites[];
extern const char msg_total_urls[];
extern const char msg_total_refs[];
extern const char msg_total_agents[];
extern const char msg_country[];
extern const char msg_country_usage[];
extern const char msg_total_countries[];
extern const char msg_usage_summary[];
extern const char msg_last_12_months[];
extern const char msg_summary_by_month[];
extern const char msg_daily_avg[];
extern const char msg_monthly_totals[];
extern const char msg_month[];
extern const char msg_totals[];
extern const char msg_other[];
extern const char msg_bad_output_format[];

// Visits, visitors, pages and entry pages (Visits yes).
extern const char msg_page_type_error[];  // a PageType too long or beyond the 32 kept
extern const char msg_no_mem_visitors[];  // no memory for more visitors: the rest of the month's are not counted
extern const char msg_no_mem_entry_pages[];
extern const char msg_state_visits_dropped[];  // a state with visits restored by a run without Visits yes
extern const char msg_menu_visits[];
extern const char msg_menu_entry_pages[];
extern const char msg_unique_visitors[];
extern const char msg_total_visits[];
extern const char msg_total_pages[];
extern const char msg_daily_visits[];
extern const char msg_visitors[];
extern const char msg_visits[];
extern const char msg_pages[];
extern const char msg_entry_page[];
extern const char msg_total_entry_pages[];
// The robots counted apart and the browser and system families.
extern const char msg_pattern_skipped[];
extern const char msg_list_error[];
extern const char msg_list_not_a_list[];
extern const char msg_list_entry_without_pattern[];
extern const char msg_list_no_patterns[];
extern const char msg_state_robots_off[];
extern const char msg_menu_robots[];
extern const char msg_menu_browsers[];
extern const char msg_robot_hits[];
extern const char msg_robots_counted[];
extern const char msg_robots_title[];
extern const char msg_last_visit[];
extern const char msg_robot_kind[];
extern const char msg_robot[];
extern const char msg_ai_crawler[];
extern const char msg_browsers_title[];
extern const char msg_systems_title[];
extern const char msg_browser[];
extern const char msg_system[];

// Missing and failing pages (MissingPages yes).
extern const char msg_no_mem_missing[];
extern const char msg_state_missing_dropped[];  // a state with missing pages restored by a run without MissingPages yes
extern const char msg_menu_missing[];
extern const char msg_menu_failing[];
extern const char msg_total_missing[];
extern const char msg_total_missing_refs[];
extern const char msg_total_failing[];
// The referring sites.
extern const char msg_no_mem_refsites[];
// A state with masked sites restored by a run without AnonymizeSites yes.
extern const char msg_state_masked_sites[];
extern const char msg_menu_refsites[];
extern const char msg_total_refsites[];
extern const char msg_refsite[];
extern const char msg_family_visits[];
