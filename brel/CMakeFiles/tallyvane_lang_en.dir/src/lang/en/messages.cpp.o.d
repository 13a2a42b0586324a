CMakeFiles/tallyvane_lang_en.dir/src/lang/en/messages.cpp.o: \
 /work/wt-lead/src/lang/en/messages.cpp /usr/include/stdc-predef.h \
 /work/wt-lead/src/lang/catalogue.h
