file(REMOVE_RECURSE
  "CMakeFiles/tallyvane_lang_en.dir/src/lang/en/messages.cpp.o"
  "CMakeFiles/tallyvane_lang_en.dir/src/lang/en/messages.cpp.o.d"
  "CMakeFiles/tallyvane_lang_en.dir/src/lang/en/names.cpp.o"
  "CMakeFiles/tallyvane_lang_en.dir/src/lang/en/names.cpp.o.d"
  "libtallyvane_lang_en.a"
  "libtallyvane_lang_en.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/tallyvane_lang_en.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
