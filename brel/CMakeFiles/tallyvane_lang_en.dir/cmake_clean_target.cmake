file(REMOVE_RECURSE
  "libtallyvane_lang_en.a"
)
