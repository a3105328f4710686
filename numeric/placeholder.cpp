// Replaced by the numeric routines.
