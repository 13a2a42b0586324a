# Empty dependencies file for tallyvane_lang_en.
# This may be replaced when dependencies are built.
