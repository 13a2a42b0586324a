# Empty dependencies file for tallyvane_core.
# This may be replaced when dependencies are built.
