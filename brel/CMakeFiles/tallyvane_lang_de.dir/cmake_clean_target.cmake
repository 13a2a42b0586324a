file(REMOVE_RECURSE
  "libtallyvane_lang_de.a"
)
