# Empty compiler generated dependencies file for tallyvane.
# This may be replaced when dependencies are built.
