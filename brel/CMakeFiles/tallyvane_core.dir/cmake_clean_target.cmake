file(REMOVE_RECURSE
  "libtallyvane_core.a"
)
