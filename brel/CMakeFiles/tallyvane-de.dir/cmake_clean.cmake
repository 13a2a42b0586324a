file(REMOVE_RECURSE
  "CMakeFiles/tallyvane-de.dir/src/driver/main.cpp.o"
  "CMakeFiles/tallyvane-de.dir/src/driver/main.cpp.o.d"
  "tallyvane-de"
  "tallyvane-de.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/tallyvane-de.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
