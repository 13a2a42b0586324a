file(REMOVE_RECURSE
  "CMakeFiles/tallyvane_lang_de.dir/src/lang/de/messages.cpp.o"
  "CMakeFiles/tallyvane_lang_de.dir/src/lang/de/messages.cpp.o.d"
  "CMakeFiles/tallyvane_lang_de.dir/src/lang/de/names.cpp.o"
  "CMakeFiles/tallyvane_lang_de.dir/src/lang/de/names.cpp.o.d"
  "libtallyvane_lang_de.a"
  "libtallyvane_lang_de.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/tallyvane_lang_de.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
