
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-lead/src/driver/main.cpp" "CMakeFiles/tallyvane.dir/src/driver/main.cpp.o" "gcc" "CMakeFiles/tallyvane.dir/src/driver/main.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-lead/brel/CMakeFiles/tallyvane_core.dir/DependInfo.cmake"
  "/work/wt-lead/brel/CMakeFiles/tallyvane_lang_en.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
