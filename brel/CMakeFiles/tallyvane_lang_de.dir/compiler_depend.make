# Empty compiler generated dependencies file for tallyvane_lang_de.
# This may be replaced when dependencies are built.
