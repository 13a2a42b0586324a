# Empty dependencies file for tallyvane-de.
# This may be replaced when dependencies are built.
