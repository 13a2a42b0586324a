file(REMOVE_RECURSE
  "CMakeFiles/tallyvane.dir/src/driver/main.cpp.o"
  "CMakeFiles/tallyvane.dir/src/driver/main.cpp.o.d"
  "tallyvane"
  "tallyvane.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/tallyvane.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
