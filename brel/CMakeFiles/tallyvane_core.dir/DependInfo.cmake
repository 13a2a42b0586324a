
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-lead/src/agents/browser_list.cpp" "CMakeFiles/tallyvane_core.dir/src/agents/browser_list.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/agents/browser_list.cpp.o.d"
  "/work/wt-lead/src/agents/pattern_file.cpp" "CMakeFiles/tallyvane_core.dir/src/agents/pattern_file.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/agents/pattern_file.cpp.o.d"
  "/work/wt-lead/src/agents/robot_list.cpp" "CMakeFiles/tallyvane_core.dir/src/agents/robot_list.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/agents/robot_list.cpp.o.d"
  "/work/wt-lead/src/base/atomic_file.cpp" "CMakeFiles/tallyvane_core.dir/src/base/atomic_file.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/base/atomic_file.cpp.o.d"
  "/work/wt-lead/src/base/console.cpp" "CMakeFiles/tallyvane_core.dir/src/base/console.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/base/console.cpp.o.d"
  "/work/wt-lead/src/base/input_file.cpp" "CMakeFiles/tallyvane_core.dir/src/base/input_file.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/base/input_file.cpp.o.d"
  "/work/wt-lead/src/base/nlist.cpp" "CMakeFiles/tallyvane_core.dir/src/base/nlist.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/base/nlist.cpp.o.d"
  "/work/wt-lead/src/base/pieces.cpp" "CMakeFiles/tallyvane_core.dir/src/base/pieces.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/base/pieces.cpp.o.d"
  "/work/wt-lead/src/base/settings.cpp" "CMakeFiles/tallyvane_core.dir/src/base/settings.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/base/settings.cpp.o.d"
  "/work/wt-lead/src/base/terminal.cpp" "CMakeFiles/tallyvane_core.dir/src/base/terminal.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/base/terminal.cpp.o.d"
  "/work/wt-lead/src/charts/canvas.cpp" "CMakeFiles/tallyvane_core.dir/src/charts/canvas.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/charts/canvas.cpp.o.d"
  "/work/wt-lead/src/charts/month_charts.cpp" "CMakeFiles/tallyvane_core.dir/src/charts/month_charts.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/charts/month_charts.cpp.o.d"
  "/work/wt-lead/src/charts/pie.cpp" "CMakeFiles/tallyvane_core.dir/src/charts/pie.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/charts/pie.cpp.o.d"
  "/work/wt-lead/src/driver/config.cpp" "CMakeFiles/tallyvane_core.dir/src/driver/config.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/driver/config.cpp.o.d"
  "/work/wt-lead/src/driver/options.cpp" "CMakeFiles/tallyvane_core.dir/src/driver/options.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/driver/options.cpp.o.d"
  "/work/wt-lead/src/intake/agent.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/agent.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/agent.cpp.o.d"
  "/work/wt-lead/src/intake/format_guess.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/format_guess.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/format_guess.cpp.o.d"
  "/work/wt-lead/src/intake/line_warnings.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/line_warnings.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/line_warnings.cpp.o.d"
  "/work/wt-lead/src/intake/log_format.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/log_format.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/log_format.cpp.o.d"
  "/work/wt-lead/src/intake/log_input.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/log_input.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/log_input.cpp.o.d"
  "/work/wt-lead/src/intake/log_merge.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/log_merge.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/log_merge.cpp.o.d"
  "/work/wt-lead/src/intake/log_positions.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/log_positions.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/log_positions.cpp.o.d"
  "/work/wt-lead/src/intake/page_rule.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/page_rule.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/page_rule.cpp.o.d"
  "/work/wt-lead/src/intake/parser.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/parser.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/parser.cpp.o.d"
  "/work/wt-lead/src/intake/processors.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/processors.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/processors.cpp.o.d"
  "/work/wt-lead/src/intake/read_ahead.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/read_ahead.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/read_ahead.cpp.o.d"
  "/work/wt-lead/src/intake/read_loop.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/read_loop.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/read_loop.cpp.o.d"
  "/work/wt-lead/src/intake/record.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/record.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/record.cpp.o.d"
  "/work/wt-lead/src/intake/reorder.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/reorder.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/reorder.cpp.o.d"
  "/work/wt-lead/src/intake/url.cpp" "CMakeFiles/tallyvane_core.dir/src/intake/url.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/intake/url.cpp.o.d"
  "/work/wt-lead/src/lang/codes.cpp" "CMakeFiles/tallyvane_core.dir/src/lang/codes.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/lang/codes.cpp.o.d"
  "/work/wt-lead/src/persist/history.cpp" "CMakeFiles/tallyvane_core.dir/src/persist/history.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/persist/history.cpp.o.d"
  "/work/wt-lead/src/persist/run_lock.cpp" "CMakeFiles/tallyvane_core.dir/src/persist/run_lock.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/persist/run_lock.cpp.o.d"
  "/work/wt-lead/src/persist/state.cpp" "CMakeFiles/tallyvane_core.dir/src/persist/state.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/persist/state.cpp.o.d"
  "/work/wt-lead/src/report/agent_tables.cpp" "CMakeFiles/tallyvane_core.dir/src/report/agent_tables.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/agent_tables.cpp.o.d"
  "/work/wt-lead/src/report/countries.cpp" "CMakeFiles/tallyvane_core.dir/src/report/countries.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/countries.cpp.o.d"
  "/work/wt-lead/src/report/csv_export.cpp" "CMakeFiles/tallyvane_core.dir/src/report/csv_export.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/csv_export.cpp.o.d"
  "/work/wt-lead/src/report/export_file.cpp" "CMakeFiles/tallyvane_core.dir/src/report/export_file.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/export_file.cpp.o.d"
  "/work/wt-lead/src/report/export_text.cpp" "CMakeFiles/tallyvane_core.dir/src/report/export_text.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/export_text.cpp.o.d"
  "/work/wt-lead/src/report/frame.cpp" "CMakeFiles/tallyvane_core.dir/src/report/frame.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/frame.cpp.o.d"
  "/work/wt-lead/src/report/index_page.cpp" "CMakeFiles/tallyvane_core.dir/src/report/index_page.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/index_page.cpp.o.d"
  "/work/wt-lead/src/report/json_export.cpp" "CMakeFiles/tallyvane_core.dir/src/report/json_export.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/json_export.cpp.o.d"
  "/work/wt-lead/src/report/missing.cpp" "CMakeFiles/tallyvane_core.dir/src/report/missing.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/missing.cpp.o.d"
  "/work/wt-lead/src/report/month_outputs.cpp" "CMakeFiles/tallyvane_core.dir/src/report/month_outputs.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/month_outputs.cpp.o.d"
  "/work/wt-lead/src/report/month_page.cpp" "CMakeFiles/tallyvane_core.dir/src/report/month_page.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/month_page.cpp.o.d"
  "/work/wt-lead/src/report/top_tables.cpp" "CMakeFiles/tallyvane_core.dir/src/report/top_tables.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/top_tables.cpp.o.d"
  "/work/wt-lead/src/report/visits.cpp" "CMakeFiles/tallyvane_core.dir/src/report/visits.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/report/visits.cpp.o.d"
  "/work/wt-lead/src/stats/agent_kinds.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/agent_kinds.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/agent_kinds.cpp.o.d"
  "/work/wt-lead/src/stats/arena.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/arena.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/arena.cpp.o.d"
  "/work/wt-lead/src/stats/missing.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/missing.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/missing.cpp.o.d"
  "/work/wt-lead/src/stats/model.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/model.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/model.cpp.o.d"
  "/work/wt-lead/src/stats/positions.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/positions.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/positions.cpp.o.d"
  "/work/wt-lead/src/stats/referring_sites.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/referring_sites.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/referring_sites.cpp.o.d"
  "/work/wt-lead/src/stats/site_mask.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/site_mask.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/site_mask.cpp.o.d"
  "/work/wt-lead/src/stats/tables.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/tables.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/tables.cpp.o.d"
  "/work/wt-lead/src/stats/tallies.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/tallies.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/tallies.cpp.o.d"
  "/work/wt-lead/src/stats/visits.cpp" "CMakeFiles/tallyvane_core.dir/src/stats/visits.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/stats/visits.cpp.o.d"
  "/work/wt-lead/src/summary/agent_summary.cpp" "CMakeFiles/tallyvane_core.dir/src/summary/agent_summary.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/summary/agent_summary.cpp.o.d"
  "/work/wt-lead/src/summary/geoip.cpp" "CMakeFiles/tallyvane_core.dir/src/summary/geoip.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/summary/geoip.cpp.o.d"
  "/work/wt-lead/src/summary/month_summary.cpp" "CMakeFiles/tallyvane_core.dir/src/summary/month_summary.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/summary/month_summary.cpp.o.d"
  "/work/wt-lead/src/summary/site_walk.cpp" "CMakeFiles/tallyvane_core.dir/src/summary/site_walk.cpp.o" "gcc" "CMakeFiles/tallyvane_core.dir/src/summary/site_walk.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
